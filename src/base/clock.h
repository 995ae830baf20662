// The monotonic clock, in nanoseconds.
#pragma once

#include <time.h>

#include <cstdint>

// Fine: to the nanosecond, for short waits. Coarse: a tick of a few
// milliseconds, and far cheaper to read, for what happens every 100 ms.
enum class ClockTick : uint8_t { Fine, Coarse };

inline int64_t MonotonicNanoseconds(ClockTick tick) {
  timespec now{};
  clock_gettime(tick == ClockTick::Coarse ? CLOCK_MONOTONIC_COARSE : CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
