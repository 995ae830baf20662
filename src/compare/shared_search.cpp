#include "compare/shared_search.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/clock.h"

namespace {

// A shared call. From an iteration on, the thread that made the call (the
// caller) writes the low half of every row and the worker the high half; a
// direction's row is split at one diagonal (forward k = 0, reverse
// c = -delta), so that each tests the meetings on its own diagonals of both
// directions. Each also writes kHaloWidth diagonals past its half, taken from
// the other's row at an exchange and one fewer each iteration after, so that
// the two trade rows only every kHaloWidth iterations. At an exchange the
// caller keeps the whole row (a checkpoint); when the worker is late, the
// caller goes on alone from the last one, so that it never waits long for a
// thread the system may not be running.
inline constexpr int kHaloWidth = 64;

// After this many calls that went on alone, a search shares no more.
inline constexpr int kLateWorkerLimit = 3;

}  // namespace

// The worker runs its half of one shared call at a time (its job), in search
// vectors of its own.
struct SearchWorker {
  pthread_t thread;
  std::atomic<uint32_t> posted{0};    // jobs posted; the last one ends the thread
  std::atomic<uint32_t> finished{0};  // the last job it finished
  std::atomic<bool> quit{false};
  int16_t* forwardVector = nullptr;
  int16_t* reverseVector = nullptr;
  // The rows of two exchanges, both directions: [exchange number % 2][0
  // forward, 1 reverse].
  int16_t* checkpointVectors[2][2] = {};
  int lateCalls = 0;     // calls that went on alone
  cpu_set_t processors;  // where the process may run
  int vectorSize = 0;

  // The job, written before it is posted: the call as the worker sees it.
  Call call{};
  std::atomic<uint32_t> joined{0};    // the last job the worker took up
  int firstExchange = 0;              // the rows the two start from
  std::atomic<int> checkpointed{-1};  // caller: the last exchange it wrote
  std::atomic<int> rowsDone{-1};      // worker: the last exchange whose rows it wrote
  std::atomic<int> tested{-1};        // worker: the last step it tested
  std::atomic<int> meeting{kNoStep};  // worker: the step of its meeting
  std::atomic<int> callerMeeting{kNoStep};
  std::atomic<bool> stop{false};  // caller: the job is over
  MiddleSnake snake{};            // the worker's meeting, written before `meeting`
  // The caller's alone: how long it waits for the worker, and where it
  // counts the exchanges.
  int64_t waitLimit = 0;
  SearchCounts* counts = nullptr;
};

namespace {

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A wait spins, and every so often gives the processor up in case the other
// thread waits for it on the same one.
class Spinner {
 public:
  void Spin() {
    if (++spins_ % 64 == 0) {
      sched_yield();
    } else {
      Pause();
    }
  }

 private:
  unsigned spins_ = 0;
};

// A search's shared calls come close together: between two the worker spins
// this many times (about 10 ms) before it sleeps.
inline constexpr int kSpinsBeforeSleep = 400000;

uint32_t WaitForPost(SearchWorker& worker, uint32_t seen) {
  Spinner spinner;
  for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
    uint32_t posted = worker.posted.load(std::memory_order_acquire);
    if (posted != seen) return posted;
    spinner.Spin();
  }
  for (;;) {
    worker.posted.wait(seen, std::memory_order_acquire);
    uint32_t posted = worker.posted.load(std::memory_order_acquire);
    if (posted != seen) return posted;
  }
}

// Whether `ready` holds within `waitLimit` nanoseconds.
template <typename Ready>
bool ReadyInTime(int64_t waitLimit, Ready ready) {
  if (ready()) return true;
  int64_t end = MonotonicNanoseconds(ClockTick::Fine) + waitLimit;
  for (;;) {
    for (int spin = 0; spin < 64; ++spin) {
      if (ready()) return true;
      Pause();
    }
    if (MonotonicNanoseconds(ClockTick::Fine) >= end) return ready();
    sched_yield();
  }
}

// floor(x / 2) and ceil(x / 2), for x of either sign.
inline int HalfDown(int x) { return x >> 1; }
inline int HalfUp(int x) { return (x + 1) >> 1; }

// Narrows a pass over the whole row to what `side` (0 the caller, 1 the
// worker) writes and tests of it: its half of the row, split at diagonal
// `split` (the caller's below it), and `halo` diagonals of the other half.
// Entry j holds diagonal 2j - d; `otherShift` turns it into the other
// direction's.
void NarrowPass(Pass& pass, int side, int split, int halo, const Diagonals& other, int otherShift) {
  int d = pass.d;
  int ownFirst = side == 0 ? 0 : std::max(HalfUp(split + d), 0);
  int ownLast = side == 0 ? std::min(HalfDown(split - 1 + d), d) : d;
  pass.first = side == 0 ? 0 : std::max(HalfUp(split - halo + d), 0);
  pass.last = side == 0 ? std::min(HalfDown(split - 1 + halo + d), d) : d;
  if (pass.other != nullptr) {
    int first = std::max(pass.checkFirst, ownFirst);
    TestWithin(pass, other, 2 * first - d + otherShift, first, std::min(pass.checkLast, ownLast));
  }
}

// Copies the diagonals lo..hi of the row of iteration d, every plane, from
// one set of diagonals to another.
void CopyDiagonals(const Diagonals& from, const Diagonals& to, int d, int lo, int hi) {
  // The row and its sentinels: -(d + 2)..d + 2, of d's parity.
  lo = std::max(lo, -d - 2);
  hi = std::min(hi, d + 2);
  lo += (lo + d) & 1;
  if (lo > hi) return;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::memcpy(to.entry(static_cast<Plane>(plane), lo), from.entry(static_cast<Plane>(plane), lo),
                sizeof(int16_t) * static_cast<size_t>((hi - lo) / 2 + 1));
  }
}

// The split of each direction: forward k = 0, reverse c = -delta.
inline int ForwardSplit(const Call&) { return 0; }
inline int ReverseSplit(const Call& call) { return -call.delta; }

Diagonals CheckpointOf(const SearchWorker& worker, const Call& call, int exchange, int direction) {
  int slot = ((exchange - worker.firstExchange) / kHaloWidth) & 1;
  return (direction == 0 ? call.forward : call.reverse)
      .In(worker.checkpointVectors[slot][direction]);
}

// Caller: the whole row of the exchange into its checkpoint, the low half
// from its own diagonals, the high half from the worker's (none at the first
// exchange, whose rows the caller wrote whole); then the halo from the
// worker's half into its own diagonals.
void WriteCheckpoint(SearchWorker& worker, const Call& call, int exchange, bool first) {
  for (int direction = 0; direction < 2; ++direction) {
    const Diagonals& own = direction == 0 ? call.forward : call.reverse;
    const Diagonals& workers = direction == 0 ? worker.call.forward : worker.call.reverse;
    int split = direction == 0 ? ForwardSplit(call) : ReverseSplit(call);
    Diagonals checkpoint = CheckpointOf(worker, call, exchange, direction);
    int d = exchange;
    if (first) {
      CopyDiagonals(own, checkpoint, d, -d - 2, d + 2);
    } else {
      CopyDiagonals(own, checkpoint, d, -d - 2, split - 1);
      CopyDiagonals(workers, checkpoint, d, split, d + 2);
      CopyDiagonals(checkpoint, own, d, split, split + kHaloWidth);
    }
  }
}

// Worker: its half and halo of the first exchange's row, or the halo of a
// later one's, from the checkpoint.
void TakeHalo(SearchWorker& worker, int exchange, bool first) {
  const Call& call = worker.call;
  for (int direction = 0; direction < 2; ++direction) {
    const Diagonals& own = direction == 0 ? call.forward : call.reverse;
    int split = direction == 0 ? ForwardSplit(call) : ReverseSplit(call);
    int d = exchange;
    CopyDiagonals(CheckpointOf(worker, call, exchange, direction), own, d, split - kHaloWidth - 1,
                  first ? d + 2 : split - 1);
  }
}

// The worker's half of the job, from the first exchange on.
void RunWorkerSide(SearchWorker& worker) {
  const Call& call = worker.call;
  Spinner spinner;
  while (worker.checkpointed.load(std::memory_order_acquire) < 0) {
    if (worker.stop.load(std::memory_order_relaxed)) return;
    spinner.Spin();
  }
  int exchange = worker.firstExchange;
  TakeHalo(worker, exchange, true);
  for (int d = exchange + 1; d <= call.limit; ++d) {
    int halo = kHaloWidth - (d - exchange - 1);
    for (int phase = 0; phase < 2; ++phase) {
      int step = 2 * d + phase;
      if (worker.stop.load(std::memory_order_relaxed) ||
          worker.callerMeeting.load(std::memory_order_relaxed) <= step) {
        return;
      }
      Pass pass = phase == 0 ? ForwardPass(call, d) : ReversePass(call, d);
      Meeting meeting;
      if (phase == 0) {
        NarrowPass(pass, 1, ForwardSplit(call), halo, call.reverse, -call.delta);
        meeting = RunPass<Direction::Forward>(pass, pass.other != nullptr, call.vector);
        if (meeting.j >= 0) worker.snake = ForwardSnake(pass, meeting);
      } else {
        NarrowPass(pass, 1, ReverseSplit(call), halo, call.forward, call.delta);
        meeting = RunPass<Direction::Reverse>(pass, pass.other != nullptr, call.vector);
        if (meeting.j >= 0) worker.snake = ReverseSnake(pass, meeting);
      }
      if (meeting.j >= 0) {
        worker.meeting.store(step, std::memory_order_release);
        return;
      }
      if (phase == 0) {
        CloseRow(call.forward, d, kBelowAll);
      } else {
        CloseRow(call.reverse, d, kAboveAll);
      }
      worker.tested.store(step, std::memory_order_release);
    }
    if (d == exchange + kHaloWidth && d < call.limit) {
      // The caller reads this row before it writes the checkpoint; the
      // iteration after next writes over it.
      worker.rowsDone.store(d, std::memory_order_release);
      while (worker.checkpointed.load(std::memory_order_acquire) < d) {
        if (worker.stop.load(std::memory_order_relaxed)) return;
        spinner.Spin();
      }
      TakeHalo(worker, d, false);
      exchange = d;
    }
  }
}

void* RunWorker(void* argument) {
  SearchWorker& worker = *static_cast<SearchWorker*>(argument);
  // Started away from the caller's processor; from here on wherever the
  // system likes.
  pthread_setaffinity_np(pthread_self(), sizeof worker.processors, &worker.processors);
  // Fresh pages cost the first write to them a fault each: this thread takes
  // them all before its first job, while the caller goes on alone.
  size_t bytes = sizeof(int16_t) * static_cast<size_t>(worker.vectorSize);
  std::memset(worker.forwardVector, 0, bytes);
  std::memset(worker.reverseVector, 0, bytes);
  for (auto& slot : worker.checkpointVectors) {
    for (int16_t* vector : slot) std::memset(vector, 0, bytes);
  }
  uint32_t seen = 0;
  for (;;) {
    seen = WaitForPost(worker, seen);
    if (worker.quit.load(std::memory_order_relaxed)) return nullptr;
    worker.joined.store(seen, std::memory_order_release);
    RunWorkerSide(worker);
    worker.finished.store(seen, std::memory_order_release);
  }
}

// Null when the process may run on one processor only, or the thread or its
// memory cannot be had: the search then runs alone. The thread takes no
// signals.
SearchWorker* StartWorker(int vectorSize) {
  if (vectorSize <= 0) return nullptr;
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2) {
    return nullptr;
  }
  void* memory = std::malloc(sizeof(SearchWorker));
  if (memory == nullptr) return nullptr;
  SearchWorker* worker = new (memory) SearchWorker();
  size_t bytes = sizeof(int16_t) * static_cast<size_t>(vectorSize);
  int16_t** vectors[] = {&worker->forwardVector,           &worker->reverseVector,
                         &worker->checkpointVectors[0][0], &worker->checkpointVectors[0][1],
                         &worker->checkpointVectors[1][0], &worker->checkpointVectors[1][1]};
  bool allocated = true;
  for (int16_t** vector : vectors) {
    *vector = static_cast<int16_t*>(std::malloc(bytes));
    allocated = allocated && *vector != nullptr;
  }
  worker->processors = processors;
  worker->vectorSize = vectorSize;
  int failed = 1;
  if (allocated) {
    // A new thread starts on its creator's processor, where the two would
    // take turns until the system moves one.
    cpu_set_t others = processors;
    int current = sched_getcpu();
    if (current >= 0 && current < CPU_SETSIZE) CPU_CLR(current, &others);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (CPU_COUNT(&others) > 0) pthread_attr_setaffinity_np(&attributes, sizeof others, &others);
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    failed = pthread_create(&worker->thread, &attributes, RunWorker, worker);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
  }
  if (failed != 0) {
    for (int16_t** vector : vectors) std::free(*vector);
    worker->~SearchWorker();
    std::free(memory);
    return nullptr;
  }
  return worker;
}

}  // namespace

void EndWorker(EditSearch& search) {
  SearchWorker* worker = search.worker;
  if (worker == nullptr) return;
  worker->stop.store(true, std::memory_order_relaxed);
  worker->quit.store(true, std::memory_order_relaxed);
  worker->posted.fetch_add(1, std::memory_order_release);
  worker->posted.notify_one();
  pthread_join(worker->thread, nullptr);
  std::free(worker->forwardVector);
  std::free(worker->reverseVector);
  for (auto& slot : worker->checkpointVectors) {
    for (int16_t* vector : slot) std::free(vector);
  }
  worker->~SearchWorker();
  std::free(worker);
  search.worker = nullptr;
}

namespace {

// The caller's half of a shared call from the exchange `exchange` on: the
// step of the call's first meeting and its snake, kNoStep past the limit.
// When the worker is late (at an exchange, or with the tests before the
// caller's meeting or the limit), the caller goes on alone from the last
// checkpoint.
int RunCallerSide(SearchWorker& worker, const Call& call, int exchange, MiddleSnake& snake) {
  auto goOnAlone = [&]() {
    worker.stop.store(true, std::memory_order_relaxed);
    ++worker.lateCalls;
    for (int direction = 0; direction < 2; ++direction) {
      const Diagonals& own = direction == 0 ? call.forward : call.reverse;
      CopyDiagonals(CheckpointOf(worker, call, exchange, direction), own, exchange, -exchange - 2,
                    exchange + 2);
    }
    return RunAlone(call, exchange + 1, call.limit, snake);
  };
  // The worker's meeting decides when it comes before `step`.
  auto workerMeetsBefore = [&](int step) {
    if (worker.meeting.load(std::memory_order_acquire) >= step) return false;
    snake = worker.snake;
    return true;
  };
  // Once the caller has a meeting at `step` or has passed the limit, the
  // worker's tests before it decide.
  auto settle = [&](int step) {
    bool inTime = ReadyInTime(worker.waitLimit, [&]() {
      return worker.tested.load(std::memory_order_acquire) >= step - 1 ||
             worker.meeting.load(std::memory_order_acquire) <= step;
    });
    if (!inTime) return goOnAlone();
    int workerStep = worker.meeting.load(std::memory_order_acquire);
    if (workerStep < step) {
      snake = worker.snake;
      step = workerStep;
    }
    worker.stop.store(true, std::memory_order_relaxed);
    return step;
  };
  for (int d = exchange + 1; d <= call.limit; ++d) {
    int halo = kHaloWidth - (d - exchange - 1);
    if (workerMeetsBefore(2 * d)) return worker.meeting.load(std::memory_order_relaxed);
    Pass pass = ForwardPass(call, d);
    NarrowPass(pass, 0, ForwardSplit(call), halo, call.reverse, -call.delta);
    Meeting meeting = RunPass<Direction::Forward>(pass, pass.other != nullptr, call.vector);
    if (meeting.j >= 0) {
      worker.callerMeeting.store(2 * d, std::memory_order_relaxed);
      snake = ForwardSnake(pass, meeting);
      return settle(2 * d);
    }
    CloseRow(call.forward, d, kBelowAll);
    if (workerMeetsBefore(2 * d + 1)) return worker.meeting.load(std::memory_order_relaxed);
    pass = ReversePass(call, d);
    NarrowPass(pass, 0, ReverseSplit(call), halo, call.forward, call.delta);
    meeting = RunPass<Direction::Reverse>(pass, pass.other != nullptr, call.vector);
    if (meeting.j >= 0) {
      worker.callerMeeting.store(2 * d + 1, std::memory_order_relaxed);
      snake = ReverseSnake(pass, meeting);
      return settle(2 * d + 1);
    }
    CloseRow(call.reverse, d, kAboveAll);
    if (d == exchange + kHaloWidth && d < call.limit) {
      bool inTime = ReadyInTime(worker.waitLimit, [&]() {
        return worker.rowsDone.load(std::memory_order_acquire) >= d ||
               worker.meeting.load(std::memory_order_acquire) != kNoStep;
      });
      if (workerMeetsBefore(2 * d + 2)) return worker.meeting.load(std::memory_order_relaxed);
      if (!inTime) return goOnAlone();
      WriteCheckpoint(worker, call, d, false);
      ++worker.counts->sharedExchanges;
      worker.checkpointed.store(d, std::memory_order_release);
      exchange = d;
    }
  }
  // Past the limit: the worker's tests up to it decide, and without a
  // meeting there is none.
  const int pastLimit = 2 * call.limit + 2;
  int step = settle(pastLimit);
  return step == pastLimit ? kNoStep : step;
}

}  // namespace

bool FindSharedMiddleSnake(EditSearch& search, const Call& call, int first,
                           uint8_t& progressCounter, MiddleSnake& snake) {
  if (search.worker == nullptr && !search.workerFailed) {
    search.worker = StartWorker(search.vectorSize);
    search.workerFailed = search.worker == nullptr;
  }
  SearchWorker* worker = search.worker;
  if (worker == nullptr || worker->lateCalls >= kLateWorkerLimit ||
      worker->finished.load(std::memory_order_acquire) !=
          worker->posted.load(std::memory_order_relaxed)) {
    return false;
  }
  worker->call = call;
  worker->call.forward = worker->call.forward.In(worker->forwardVector);
  worker->call.reverse = worker->call.reverse.In(worker->reverseVector);
  worker->checkpointed.store(-1, std::memory_order_relaxed);
  worker->rowsDone.store(-1, std::memory_order_relaxed);
  worker->tested.store(-1, std::memory_order_relaxed);
  worker->meeting.store(kNoStep, std::memory_order_relaxed);
  worker->callerMeeting.store(kNoStep, std::memory_order_relaxed);
  worker->stop.store(false, std::memory_order_relaxed);
  worker->waitLimit = search.tuning.sharedWaitLimit;
  worker->counts = search.counts;
  uint32_t job = worker->posted.fetch_add(1, std::memory_order_release) + 1;
  worker->posted.notify_one();
  // Alone until the worker has taken the job up; then the rows of the
  // iteration before are the first exchange.
  int step = kNoStep;
  int d = first;
  for (; d <= call.limit && step == kNoStep; ++d) {
    if (worker->joined.load(std::memory_order_acquire) == job) {
      worker->firstExchange = d - 1;
      WriteCheckpoint(*worker, call, d - 1, true);
      // The steps before are the caller's, tested alone.
      worker->tested.store(2 * d - 1, std::memory_order_relaxed);
      worker->checkpointed.store(d - 1, std::memory_order_release);
      ++search.counts->sharedCalls;
      step = RunCallerSide(*worker, call, d - 1, snake);
      break;
    }
    step = RunAlone(call, d, d, snake);
  }
  worker->stop.store(true, std::memory_order_relaxed);
  int last = step == kNoStep ? call.limit : step / 2;
  for (int iteration = first; iteration <= last; ++iteration) {
    CountProgress(search.hooks, progressCounter);
  }
  if (step == kNoStep) {
    EndWorker(search);
    search.hooks.boundExceeded();
    std::abort();  // the hook ends the process
  }
  return true;
}
