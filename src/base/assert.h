// Invariants checked in debug builds; in release the condition is still
// compiled, so it stays type-checked, but never evaluated.
#pragma once

#ifdef NDEBUG
#define OSPREL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#include <cassert>
#define OSPREL_ASSERT(condition) assert(condition)
#endif
