// A long call's passes shared with a second thread (the worker); see
// SearchTuning::sharedIterationMinimum. The worker's threads, atomics,
// processor affinity and signal mask stay in shared_search.cpp.
#pragma once

#include <cstdint>

#include "compare/edit_search_internal.h"
#include "compare/search_call.h"

// Runs iterations first.. of `call` (first > 0, its rows before them whole)
// to the call's end, shared with the worker: the call's middle snake in
// `snake` and its progress dots from iteration `first` on, counted on with
// `progressCounter`; past the call's limit it ends the search through
// hooks.boundExceeded. The first call that shares starts the worker; until
// the worker has taken a call up, the caller runs its iterations alone.
// False, having done nothing, when the search has no worker (one processor,
// or the thread or its memory could not be had), when the worker has been
// late for too many calls, or is still busy with an earlier one.
bool FindSharedMiddleSnake(EditSearch& search, const Call& call, int first,
                           uint8_t& progressCounter, MiddleSnake& snake);

// Ends the search's worker, if it has one, and frees what it holds: before
// the search returns, or before it ends the process through a hook.
void EndWorker(EditSearch& search);
