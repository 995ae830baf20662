// Linear-space variant of Myers' O(ND) search with the middle snake: each
// subproblem is searched from both corners at once until the two furthest-
// reaching paths meet; the snake where they meet is kept and the parts before
// and after it are solved the same way.
#include "compare/edit_search.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/memory.h"
#include "base/settings.h"
#include "compare/edit_search_internal.h"

namespace {

inline constexpr int kIterationsPerDot = 160;

// One dot in iterations 0, 160, 320, ... of a call.
void CountProgress(const SearchHooks& hooks, uint8_t& progressCounter) {
  if (settings.showWorking != 1) return;
  ++progressCounter;
  if (progressCounter == 1) {
    hooks.progressDot();
  } else if (progressCounter == kIterationsPerDot) {
    progressCounter = 0;
  }
}

// The dots of a call that ran iterations 0..iterations - 1.
void CountProgressOf(const SearchHooks& hooks, int iterations) {
  if (settings.showWorking != 1) return;
  for (int dot = 0; dot < iterations; dot += kIterationsPerDot) hooks.progressDot();
}

// The iteration bound of a call: the whole rectangle, or at the top level the
// limit, raised by one for an odd limit and an odd delta so that the last
// forward pass can reach a total equal to the limit.
int IterationBound(EditSearch& search, int n, int m) {
  int bound = n + m + 1;
  int limit = search.editLimit;
  if (limit != kNoEditLimit && bound > limit) {
    bound = limit;
    if (limit % 2 != 0 && (n - m) % 2 != 0) ++bound;
  }
  search.editLimit = kNoEditLimit;
  return bound;
}

// Every x of a call lies in -(N1 + N2) / 2 .. N1 + N2 (the values are not
// clipped to the rectangle, but grow by at most one an iteration outside it),
// so 16 bits hold them and these two stand below and above all of them. They
// fill the diagonals just outside the row of iteration D, so that the choice
// of the start needs no test for the ends: in the forward pass the deletion
// max(F[k-1] + 1, F[k+1]) loses to the insertion at k = -D and wins at k = D;
// in the reverse pass min(R[c+1] - 1, R[c-1]) likewise.
inline constexpr int16_t kBelowAll = -32000;
inline constexpr int16_t kAboveAll = 32000;

// Diagonals a call may touch beyond its bound on either side: the sentinels,
// and the lanes of a last group of 16 that run past a row's end (computed but
// never used).
inline constexpr int kDiagonalPadding = 40;

// One search vector as a call of bound L sees it: diagonal k of a plane is
// entry (k + bias) / 2 of the plane's half of k's parity. The call touches
// the diagonals -(L + 30) to L + 31 (the row of iteration L, its sentinels,
// and what the last group of lanes reads past either end of a row); with
// bias >= L + 30 and halves of L + kDiagonalPadding entries all of them fit.
struct Diagonals {
  int16_t* vector;
  int half;
  int bias;  // even, so that (k + bias) / 2 rounds down for every k

  int16_t* entry(Plane plane, int k) const {
    return vector + (2 * plane + (k & 1)) * half + ((k + bias) >> 1);
  }
  int16_t& reach(int k) const { return *entry(Reach, k); }
  Row row(int k) const {
    Row row;
    for (int plane = 0; plane < kPlaneCount; ++plane)
      row.planes[plane] = entry(static_cast<Plane>(plane), k);
    return row;
  }
};

Diagonals DiagonalsOf(int16_t* vector, int limit) {
  return Diagonals{vector, limit + kDiagonalPadding, (limit + kDiagonalPadding) & ~1};
}

// The pass one diagonal at a time: the reference that the vector passes are
// tested against.
template <Direction kDirection, bool kCheck>
Meeting ScalarPass(const Pass& pass) {
  const int16_t* in = pass.in.planes[Reach];
  int16_t* out = pass.out.planes[Reach];
  for (int j = pass.first; j <= pass.last; ++j) {
    int start = StartOf<kDirection>(in, j);
    int y = start - DiagonalOf<kDirection>(pass, j);
    int x = kDirection == Direction::Forward
                ? SlideForward(pass.a, pass.n, pass.b, pass.m, start, y)
                : SlideBack(pass.a, pass.b, start, y);
    out[j] = static_cast<int16_t>(x);
    if (kCheck && j >= pass.checkFirst && j <= pass.checkLast &&
        Meets<kDirection>(pass.other[j - pass.checkFirst], x)) {
      return Meeting{j, start};
    }
  }
  return kNoMeeting;
}

// `vector`: the call's choice of the vector passes (they carry classes from
// row to row, so a call runs one kind throughout).
template <Direction kDirection>
Meeting RunPass(const Pass& pass, bool check, bool vector) {
  if (vector) return VectorPass<kDirection>(pass, check);
  return check ? ScalarPass<kDirection, true>(pass) : ScalarPass<kDirection, false>(pass);
}

// The two diagonals a call starts from: forward (0, -1) on diagonal 1,
// reverse (n + 1, m) on reverse diagonal 1, with the classes their first
// steps compare.
void StartDiagonals(const Diagonals& forward, const Diagonals& reverse, const LineClass* a, int n,
                    const LineClass* b, int m) {
  forward.reach(-1) = kBelowAll;
  forward.reach(1) = 0;
  *forward.entry(DeletionOne, 1) = ClassOrNone(a, 1, n, kNoLineOne);
  *forward.entry(DeletionTwo, 1) = kNoLineTwo;
  *forward.entry(InsertionOne, 1) = a[0];
  *forward.entry(InsertionTwo, 1) = b[0];
  reverse.reach(-1) = kAboveAll;
  reverse.reach(1) = static_cast<int16_t>(n + 1);
  *reverse.entry(DeletionOne, 1) = a[n - 1];
  *reverse.entry(DeletionTwo, 1) = b[m - 1];
  *reverse.entry(InsertionOne, 1) = kNoLineOne;
  *reverse.entry(InsertionTwo, 1) = ClassOrNone(b, m - 2, m, kNoLineTwo);
}

// The diagonals of a row that its pass writes: lo..hi, of the row's parity.
// A bounded call drops from either end the paths that cannot lie on a
// shortest script; the rest of the row, and every row after it, are then
// what paths inside the band reach.
struct Band {
  int lo;
  int hi;
};

// The shortest script length from which a call on the stretches beside a
// middle snake is bounded from its start.
inline constexpr int kBoundedDistance = 512;

// What a bounded call knows: the length of its shortest script, and the
// unmatched lines of its stretches (edit_search_internal.h), counted from
// their first lines.
struct CostBound {
  const int16_t* unmatchedOne;  // unmatchedOne[x]: a[0..x) that equal no line of b
  const int16_t* unmatchedTwo;
  int n;
  int m;
  int distance;
};

// The fewest edits that take a path from (x, y) to (x + dx, y + dy) when
// `deletions` of the lines it passes in file one and `insertions` in file two
// equal no line of the other file: each of those is an edit, and the
// deletions outnumber the insertions by dx - dy.
inline int FewestEdits(int dx, int dy, int deletions, int insertions) {
  int excess = dx - dy;
  return std::max({std::abs(excess), 2 * deletions - excess, 2 * insertions + excess});
}

// Whether a forward path of d edits that reached x on diagonal k (or a
// reverse path that reached x back on it) may lie on a shortest script: it
// stays inside the rectangle, and d and the fewest edits still to come stay
// within the distance. Every point of a shortest script passes; the furthest
// point of a diagonal passes when any point of it that d edits reach does,
// for a shortest script is no longer from a point further along a diagonal.
template <Direction kDirection>
[[gnu::always_inline]] inline bool MayLead(const CostBound& bound, int d, int k, int x) {
  int y = x - k;
  if (x < 0 || y < 0 || x > bound.n || y > bound.m) return false;
  int rest;
  if constexpr (kDirection == Direction::Forward) {
    rest =
        FewestEdits(bound.n - x, bound.m - y, bound.unmatchedOne[bound.n] - bound.unmatchedOne[x],
                    bound.unmatchedTwo[bound.m] - bound.unmatchedTwo[y]);
  } else {
    rest = FewestEdits(x, y, bound.unmatchedOne[x] - bound.unmatchedOne[0],
                       bound.unmatchedTwo[y] - bound.unmatchedTwo[0]);
  }
  return d + rest <= bound.distance;
}

// The band of row d from the band of the row before: one more diagonal on
// either side, within -d..d.
inline Band NextBand(Band band, int d) {
  return Band{std::max(band.lo - 1, -d), std::min(band.hi + 1, d)};
}

// After row d's pass: a bounded call narrows the band from both ends while
// the path there may lead to no shortest script; then the diagonals just
// outside the band get the sentinel, for the next pass to read.
template <Direction kDirection>
Band CloseBand(const Diagonals& diagonals, Band band, int d, const CostBound* bound, int shift,
               int16_t sentinel) {
  if (bound != nullptr) {
    while (band.lo < band.hi &&
           !MayLead<kDirection>(*bound, d, band.lo + shift, diagonals.reach(band.lo))) {
      band.lo += 2;
    }
    while (band.hi > band.lo &&
           !MayLead<kDirection>(*bound, d, band.hi + shift, diagonals.reach(band.hi))) {
      band.hi -= 2;
    }
  }
  diagonals.reach(band.lo - 2) = sentinel;
  diagonals.reach(band.hi + 2) = sentinel;
  return band;
}

// Entry j of row d for diagonal k (of d's parity): (k + d) / 2, for k of
// either sign.
inline int EntryOf(int k, int d) { return (k + d) >> 1; }

// What the passes of one call of FindMiddleSnake share.
struct Call {
  bool vector;  // the call's kind of pass
  const LineClass* classes;
  int noLineTwo;
  const LineClass* a;
  int n;
  const LineClass* b;
  int m;
  int delta;
  int limit;
  Diagonals forward;
  Diagonals reverse;
};

// The diagonals just outside the row of iteration d, which the next pass
// reads: written once the pass has written the row (and its lanes past the
// row's end).
void CloseRow(const Diagonals& diagonals, int d, int16_t sentinel) {
  diagonals.reach(-d - 2) = sentinel;
  diagonals.reach(d + 2) = sentinel;
}

// Points the pass's test at the other direction's row `other` for the
// diagonals j = first..last of its own (none when first > last).
inline void TestWithin(Pass& pass, const Diagonals& other, int otherDiagonalOfFirst, int first,
                       int last) {
  pass.checkFirst = first;
  pass.checkLast = last;
  pass.other = first <= last ? &other.reach(otherDiagonalOfFirst) : nullptr;
}

// A call's passes: what stays the same from one to the next.
inline Pass PassOf(const Call& call) {
  return Pass{.classes = call.classes,
              .noLineTwo = call.noLineTwo,
              .a = call.a,
              .n = call.n,
              .b = call.b,
              .m = call.m,
              .d = 0,
              .delta = call.delta,
              .in = {},
              .out = {},
              .first = 0,
              .last = -1,
              .other = nullptr,
              .checkFirst = 0,
              .checkLast = -1};
}

// The band of a whole row d; row -1 holds the start diagonal alone.
inline Band WholeRow(int d) { return d < 0 ? Band{1, 1} : Band{-d, d}; }

// Points `pass` at iteration d's row of its direction over the band `own`,
// and its meeting test at the diagonals that lie in both bands (`other` is
// the other direction's, of the row the test reads). Forward diagonal
// k = 2j - d meets reverse diagonal k - delta, written in the iteration
// before, when |k - delta| <= d - 1 (odd delta only); reverse diagonal
// c = 2j - d meets forward diagonal c + delta, written in this iteration,
// when |c + delta| <= d (even delta only).
template <Direction kDirection>
[[gnu::always_inline]] inline void AimPass(Pass& pass, const Call& call, int d, Band own,
                                           Band other) {
  constexpr bool kForward = kDirection == Direction::Forward;
  const Diagonals& mine = kForward ? call.forward : call.reverse;
  const Diagonals& theirs = kForward ? call.reverse : call.forward;
  const int delta = call.delta;
  // Entry j's diagonal 2j - d is the other direction's 2j - d + shift.
  const int shift = kForward ? -delta : delta;
  pass.d = d;
  pass.in = mine.row(-d - 1);
  pass.out = mine.row(-d);
  pass.first = EntryOf(own.lo, d);
  pass.last = EntryOf(own.hi, d);
  int first = kForward ? std::max((delta + 1) / 2, 0) : std::max(-delta / 2, 0);
  int last = kForward ? std::min(d + (delta - 1) / 2, d) : std::min(d - delta / 2, d);
  first = std::max({first, pass.first, EntryOf(other.lo - shift, d)});
  last = std::min({last, pass.last, EntryOf(other.hi - shift, d)});
  const bool tests = (delta % 2 != 0) == kForward;
  TestWithin(pass, theirs, 2 * first - d + shift, first, tests ? last : first - 1);
}

// The forward and the reverse pass of iteration d over their whole rows.
inline Pass ForwardPass(const Call& call, int d) {
  Pass pass = PassOf(call);
  AimPass<Direction::Forward>(pass, call, d, WholeRow(d), WholeRow(d - 1));
  return pass;
}

inline Pass ReversePass(const Call& call, int d) {
  Pass pass = PassOf(call);
  AimPass<Direction::Reverse>(pass, call, d, WholeRow(d), WholeRow(d));
  return pass;
}

MiddleSnake ForwardSnake(const Pass& pass, Meeting meeting) {
  int k = DiagonalOf<Direction::Forward>(pass, meeting.j);
  int x = pass.out.planes[Reach][meeting.j];
  return MiddleSnake{2 * pass.d - 1, meeting.start, meeting.start - k, x, x - k};
}

MiddleSnake ReverseSnake(const Pass& pass, Meeting meeting) {
  int k = DiagonalOf<Direction::Reverse>(pass, meeting.j);
  int x = pass.out.planes[Reach][meeting.j];
  return MiddleSnake{2 * pass.d, x, x - k, meeting.start, meeting.start - k};
}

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

// The meeting tests as steps: iteration d's forward test is step 2d, its
// reverse test 2d + 1. At the same step, the caller's diagonals come first.
inline constexpr int kNoStep = 1 << 30;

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

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Whether `ready` holds within sharedWaitLimit nanoseconds.
template <typename Ready>
bool ReadyInTime(Ready ready) {
  if (ready()) return true;
  int64_t end = MonotonicNanoseconds() + sharedWaitLimit;
  for (;;) {
    for (int spin = 0; spin < 64; ++spin) {
      if (ready()) return true;
      Pause();
    }
    if (MonotonicNanoseconds() >= end) return ready();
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
  Diagonals diagonals = direction == 0 ? call.forward : call.reverse;
  diagonals.vector = worker.checkpointVectors[slot][direction];
  return diagonals;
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

// Iteration d of a call on one thread, in `pass` (PassOf the call): the
// forward pass over its band with its meeting test, then the reverse pass
// with its. The bands come in as the rows' of the iteration before and go
// out as this one's, narrowed when the call is bounded. The step of a
// meeting and its snake, or kNoStep.
[[gnu::always_inline]] inline int RunIteration(const Call& call, int d, Pass& pass,
                                               Band& forwardBand, Band& reverseBand,
                                               const CostBound* bound, MiddleSnake& snake) {
  forwardBand = NextBand(forwardBand, d);
  AimPass<Direction::Forward>(pass, call, d, forwardBand, reverseBand);
  Meeting meeting = RunPass<Direction::Forward>(pass, pass.other != nullptr, call.vector);
  if (meeting.j >= 0) {
    snake = ForwardSnake(pass, meeting);
    return 2 * d;
  }
  forwardBand = CloseBand<Direction::Forward>(call.forward, forwardBand, d, bound, 0, kBelowAll);
  reverseBand = NextBand(reverseBand, d);
  AimPass<Direction::Reverse>(pass, call, d, reverseBand, forwardBand);
  meeting = RunPass<Direction::Reverse>(pass, pass.other != nullptr, call.vector);
  if (meeting.j >= 0) {
    snake = ReverseSnake(pass, meeting);
    return 2 * d + 1;
  }
  reverseBand =
      CloseBand<Direction::Reverse>(call.reverse, reverseBand, d, bound, call.delta, kAboveAll);
  return kNoStep;
}

// Iterations first..last of a call on one thread, unbounded, its rows before
// them whole: the step of its meeting and the snake, or kNoStep.
int RunAlone(const Call& call, int first, int last, MiddleSnake& snake) {
  Pass pass = PassOf(call);
  Band forwardBand = WholeRow(first - 1);
  Band reverseBand = forwardBand;
  for (int d = first; d <= last; ++d) {
    int step = RunIteration(call, d, pass, forwardBand, reverseBand, nullptr, snake);
    if (step != kNoStep) return step;
  }
  return kNoStep;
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
    bool inTime = ReadyInTime([&]() {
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
      bool inTime = ReadyInTime([&]() {
        return worker.rowsDone.load(std::memory_order_acquire) >= d ||
               worker.meeting.load(std::memory_order_acquire) != kNoStep;
      });
      if (workerMeetsBefore(2 * d + 2)) return worker.meeting.load(std::memory_order_relaxed);
      if (!inTime) return goOnAlone();
      WriteCheckpoint(worker, call, d, false);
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

// Iterations first.. of a call, shared with the worker once it has taken the
// job up (until then the caller goes on alone); false, having done nothing,
// when the search has no worker, or it is still busy with an earlier call.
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
  worker->call.forward.vector = worker->forwardVector;
  worker->call.reverse.vector = worker->reverseVector;
  worker->checkpointed.store(-1, std::memory_order_relaxed);
  worker->rowsDone.store(-1, std::memory_order_relaxed);
  worker->tested.store(-1, std::memory_order_relaxed);
  worker->meeting.store(kNoStep, std::memory_order_relaxed);
  worker->callerMeeting.store(kNoStep, std::memory_order_relaxed);
  worker->stop.store(false, std::memory_order_relaxed);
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
      ++searchCounts.sharedCalls;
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

// Records the snake (x, y) -> (u, v) of the stretches a and b, in whole-file
// positions, in the open last node, and opens a new one behind it.
void AppendCommonRun(EditSearch& search, const LineClass* a, const LineClass* b, int x, int y,
                     int u, int v) {
  int baseOne = static_cast<int>(a - search.classOne);
  int baseTwo = static_cast<int>(b - search.classTwo);
  EditNode* tail = search.tail;
  tail->startOne = static_cast<int16_t>(baseOne + x);
  tail->startTwo = static_cast<int16_t>(baseTwo + y);
  tail->endOne = static_cast<int16_t>(baseOne + u);
  tail->endTwo = static_cast<int16_t>(baseTwo + v);
  EditNode* node = static_cast<EditNode*>(std::malloc(sizeof(EditNode)));
  if (node == nullptr) {
    EndWorker(search);
    search.hooks.outOfMemory();
    std::abort();  // the hook ends the process
  }
  *node = EditNode{nullptr, 0, 0, 0, 0};
  tail->next = node;
  search.tail = node;
}

// Marks `classMark` as seen in `side` (1: a, 2: b) during the stretch whose
// tag is `tag`; whether both stretches have now been seen to carry it.
inline bool SeenInBoth(uint32_t& classMark, uint32_t tag, uint32_t side) {
  if ((classMark & ~3u) != tag) classMark = tag;
  classMark |= side;
  return classMark == (tag | 3u);
}

// Whether no line of a (n lines) equals a line of b (m lines). Stretches
// whose first or last lines match are ruled out first; then both are walked
// side by side, so that a class they share stops the walk as soon as both
// have passed it, which for similar files is within a few lines.
bool NothingInCommon(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m) {
  if (a[0] == b[0] || a[n - 1] == b[m - 1]) return false;
  const uint32_t tag = ++search.mark << 2;
  uint32_t* marks = search.marks;
  for (int i = 0; i < n || i < m; ++i) {
    if (i < n && SeenInBoth(marks[a[i]], tag, 1)) return false;
    if (i < m && SeenInBoth(marks[b[i]], tag, 2)) return false;
  }
  return true;
}

// The calls that SearchEdits makes on stretches of n and m lines with no
// line in common, without their passes. Nothing slides, so after iteration D
// the forward pass has reached x = (D + k) / 2 on every diagonal k and the
// reverse pass x = n - (D - c) / 2 on every reverse diagonal c, whatever the
// ties. The two meet first in iteration ceil((n + m) / 2), on the first
// diagonal that iteration tests, with an empty snake: at (ceil((n - m) / 2),
// m) when n >= m, which leaves the part before it to search, and at
// (0, ceil((n + m) / 2)) when n < m, which leaves (n, floor((m - n) / 2))
// after it. Nothing is recorded; the dots and the limit see the iterations
// the passes would have run.
void SolveMatchFree(EditSearch& search, int n, int m) {
  ++searchCounts.matchFreeStretches;
  while (n >= 1 && m >= 1) {
    ++searchCounts.matchFreeCalls;
    int limit = IterationBound(search, n, m) / 2;
    int meeting = (n + m + 1) / 2;
    if (meeting > limit) {
      CountProgressOf(search.hooks, limit + 1);
      search.hooks.boundExceeded();
      std::abort();  // the hook ends the process
    }
    CountProgressOf(search.hooks, meeting + 1);
    if (n >= m) {
      n = (n - m + 1) / 2;
    } else {
      m = (m - n) / 2;
    }
  }
}

// Appends the common runs of the stretches a (n lines) and b (m lines) to the
// list, in file order; `distance` is the length of their shortest script, or
// kUnknownDistance. A middle snake of a script of length d leaves a shortest
// script of ceil(d / 2) before it and floor(d / 2) after it (the forward and
// the reverse path that met there).
void SearchEdits(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                 int distance) {
  if (n < 1 || m < 1) return;
  if (n + m >= matchFreeMinimum && search.marks != nullptr && NothingInCommon(search, a, n, b, m)) {
    SolveMatchFree(search, n, m);
    return;
  }
  MiddleSnake snake = FindMiddleSnake(search, a, n, b, m, distance);
  if (snake.d > 1) {
    SearchEdits(search, a, snake.x, b, snake.y, (snake.d + 1) / 2);
    if (snake.u > snake.x) AppendCommonRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
    SearchEdits(search, a + snake.u, n - snake.u, b + snake.v, m - snake.v, snake.d / 2);
  } else if (snake.d == 1) {
    // The one edit lies just before the snake, which starts at (p + 1, p)
    // after a deletion and at (p, p + 1) after an insertion, p being the
    // length of the common prefix.
    int prefix = n > m ? snake.y : snake.x;
    if (prefix > 0) AppendCommonRun(search, a, b, 0, 0, prefix, prefix);
    if (snake.u > snake.x) AppendCommonRun(search, a, b, snake.x, snake.y, snake.u, snake.v);
  } else if (n > 1) {
    // Equal stretches, met only at the top level: the identical marker
    // (1, 1, N1, N2) rather than a run.
    AppendCommonRun(search, a, b, 1, 1, n, m);
  }
}

// The length of a longest common subsequence of a (n lines) and b (m lines)
// when n * m is small, else 0.
int SmallCommonLength(const LineClass* a, int n, const LineClass* b, int m) {
  constexpr int kMostCells = 1024;
  if (n == 0 || m == 0 || n * m > kMostCells) return 0;
  int16_t row[kMostCells + 1];  // m <= kMostCells
  std::fill(row, row + m + 1, int16_t{0});
  for (int i = 0; i < n; ++i) {
    int16_t diagonal = 0;  // row[j] of the row before, for j - 1
    for (int j = 1; j <= m; ++j) {
      int16_t above = row[j];
      row[j] = a[i] == b[j - 1] ? static_cast<int16_t>(diagonal + 1) : std::max(above, row[j - 1]);
      diagonal = above;
    }
  }
  return row[m];
}

// Sets up the counts of the bounded calls: a block for the unmatched lines
// of each call's stretches (search.unmatchedOne and unmatchedTwo, filled per
// call), and search.mostEdits, the length of a script of the whole files
// that keeps a longest chain of lines that each file holds once and that
// follow each other in the same order in both, with the equal lines on
// either side of each anchor and a longest common part of what small gap
// is left between two: at least the length of a shortest one. False, having
// set nothing, when the memory is not to be had; the search then goes on
// without bounds. search.marks serves as the classes' scratch and is left
// clear.
bool CountUnmatchedLines(EditSearch& search) {
  const int n1 = search.lineCountOne;
  const int n2 = search.lineCountTwo;
  const LineClass* a = search.classOne;
  const LineClass* b = search.classTwo;
  // The chain's three rows of n1 + 1 first, the counts of both files after.
  const size_t entries = static_cast<size_t>(std::max(3 * (n1 + 1), n1 + n2 + 2));
  auto* block = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * entries));
  if (block == nullptr) return false;

  // Per class (every class is below n1 + n2): its place in file two, and
  // how often each file holds it (0, 1, or 2 for more).
  uint32_t* perClass = search.marks;
  constexpr uint32_t kOnceInOne = 1u << 16;
  constexpr uint32_t kOnceInTwo = 1u << 18;
  auto countIn = [](uint32_t entry, int shift) { return (entry >> shift) & 3u; };
  std::memset(perClass, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  for (int i = 0; i < n1; ++i) {
    if (countIn(perClass[a[i]], 16) < 2) perClass[a[i]] += kOnceInOne;
  }
  for (int i = 0; i < n2; ++i) {
    uint32_t& entry = perClass[b[i]];
    if (countIn(entry, 18) < 2) entry += kOnceInTwo;
    entry = (entry & ~0xFFFFu) | static_cast<uint32_t>(i);
  }
  auto placeTwo = [&](int lineOne) { return static_cast<int>(perClass[a[lineOne]] & 0xFFFFu); };

  // The longest chain, by the anchor that ends the best chain of each
  // length so far (the one with the smallest place in file two); in
  // similar files most anchors extend the longest.
  int16_t* anchorOne = block;         // the anchors, in file one's order
  int16_t* ends = block + n1 + 1;     // ends[l]: ends the best chain of l + 1
  int16_t* previous = ends + n1 + 1;  // each anchor's predecessor in its chain
  int anchors = 0;
  int longest = 0;
  for (int i = 0; i < n1; ++i) {
    uint32_t entry = perClass[a[i]];
    if (countIn(entry, 16) != 1 || countIn(entry, 18) != 1) continue;
    int place = placeTwo(i);
    int low = longest;
    if (longest > 0 && placeTwo(anchorOne[ends[longest - 1]]) >= place) {
      low = 0;
      int high = longest - 1;
      while (low < high) {
        int middle = (low + high) / 2;
        if (placeTwo(anchorOne[ends[middle]]) < place) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
    }
    anchorOne[anchors] = static_cast<int16_t>(i);
    previous[anchors] = static_cast<int16_t>(low > 0 ? ends[low - 1] : -1);
    ends[low] = static_cast<int16_t>(anchors);
    if (low == longest) ++longest;
    ++anchors;
  }
  // The chain in order, where `ends` was: lines of file one.
  int16_t* order = ends;
  for (int l = longest - 1, at = longest > 0 ? ends[longest - 1] : -1; l >= 0; --l) {
    order[l] = anchorOne[at];
    at = previous[at];
  }

  int kept = 0;
  int i = 0;
  int j = 0;
  for (int l = 0; l <= longest; ++l) {
    int nextOne = l < longest ? order[l] : n1;
    int nextTwo = l < longest ? placeTwo(nextOne) : n2;
    while (i < nextOne && j < nextTwo && a[i] == b[j]) {
      ++i;
      ++j;
      ++kept;
    }
    int backOne = nextOne;
    int backTwo = nextTwo;
    while (backOne > i && backTwo > j && a[backOne - 1] == b[backTwo - 1]) {
      --backOne;
      --backTwo;
      ++kept;
    }
    kept += SmallCommonLength(a + i, backOne - i, b + j, backTwo - j);
    if (l < longest) {
      ++kept;
      i = nextOne + 1;
      j = nextTwo + 1;
    }
  }
  std::memset(perClass, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  search.unmatchedOne = block;
  search.unmatchedTwo = block + n1 + 1;
  search.mostEdits = n1 + n2 - 2 * kept;
  return true;
}

// Per line of each stretch, how many of the lines before it equal no line of
// the other stretch (search.unmatchedOne and unmatchedTwo, from 0): the
// classes are tagged in search.marks as the match-free test tags them.
void CountUnmatchedInStretches(EditSearch& search, const LineClass* a, int n, const LineClass* b,
                               int m) {
  const uint32_t tag = ++search.mark << 2;
  uint32_t* marks = search.marks;
  for (int i = 0; i < m; ++i) marks[b[i]] = tag | 2;
  for (int i = 0; i < n; ++i)
    marks[a[i]] = (marks[a[i]] & ~3u) == tag ? (marks[a[i]] | 1) : (tag | 1);
  int16_t* one = search.unmatchedOne;
  int16_t* two = search.unmatchedTwo;
  one[0] = 0;
  for (int i = 0; i < n; ++i) one[i + 1] = static_cast<int16_t>(one[i] + ((marks[a[i]] & 2) == 0));
  two[0] = 0;
  for (int i = 0; i < m; ++i) two[i + 1] = static_cast<int16_t>(two[i] + ((marks[b[i]] & 1) == 0));
}

// The bound of a call on the stretches a and b of `distance` (or of the
// whole files, whose distance is at most search.mostEdits), once the
// unmatched lines are counted; false when the call has none.
bool SetUpBound(EditSearch& search, const LineClass* a, int n, const LineClass* b, int m,
                int distance, CostBound& bound) {
  if (!costBounds || search.lineCountOne == 0 || search.marks == nullptr) return false;
  if (search.unmatchedOne == nullptr) {
    if (search.boundsTried) return false;
    search.boundsTried = true;
    if (!CountUnmatchedLines(search)) return false;
  }
  if (distance == kUnknownDistance) {
    if (a != search.classOne || b != search.classTwo || n != search.lineCountOne ||
        m != search.lineCountTwo) {
      return false;
    }
    distance = search.mostEdits;
  }
  CountUnmatchedInStretches(search, a, n, b, m);
  bound = CostBound{.unmatchedOne = search.unmatchedOne,
                    .unmatchedTwo = search.unmatchedTwo,
                    .n = n,
                    .m = m,
                    .distance = distance};
  ++searchCounts.boundedCalls;
  return true;
}

int16_t* NewSearchVector(int n1, int n2) {
  return static_cast<int16_t*>(
      CheckedMalloc(sizeof(int16_t) * static_cast<size_t>(SearchVectorSize(n1, n2))));
}

}  // namespace

bool vectorPasses = ProcessorHasAvx2();
int vectorCallMinimum = 64;
bool costBounds = true;
int boundStartIteration = 256;
int sharedIterationMinimum = 1024;
int64_t sharedWaitLimit = 200'000;
// Shorter stretches cost the passes little.
int matchFreeMinimum = 48;
SearchCounts searchCounts;

// Every plane in two halves of L + kDiagonalPadding entries (DiagonalsOf), L
// being at most (N1 + N2 + 1) / 2.
int SearchVectorSize(int n1, int n2) {
  return kPlaneCount * 2 * ((n1 + n2 + 1) / 2 + kDiagonalPadding);
}

// Iteration D extends the furthest-reaching D-paths on diagonals k = x - y
// from (0, 0) and on reverse diagonals c (k = c + delta) from (n, m). A
// forward D-path meeting a reverse (D-1)-path gives 2D - 1 edits (odd delta);
// a reverse D-path meeting a forward D-path gives 2D (even delta). The first
// meeting in the order below decides the snake, and with it every common run
// the search keeps: ties take the deletion, diagonals are visited from -D up.
MiddleSnake FindMiddleSnake(EditSearch& search, const LineClass* a, int n, const LineClass* b,
                            int m, int distance) {
  const int limit = IterationBound(search, n, m) / 2;
  const Call call{.vector = vectorPasses && n + m >= vectorCallMinimum,
                  .classes = search.classes,
                  .noLineTwo = static_cast<int>(search.classTwo - 1 - search.classes),
                  .a = a,
                  .n = n,
                  .b = b,
                  .m = m,
                  .delta = n - m,
                  .limit = limit,
                  .forward = DiagonalsOf(search.forwardVector, limit),
                  .reverse = DiagonalsOf(search.reverseVector, limit)};
  StartDiagonals(call.forward, call.reverse, a, n, b, m);
  // A call that meets within its first boundStartIteration iterations
  // gains nothing from a bound; the first that does not sets the search's
  // counts up. Once they are, a call on the stretches beside a middle snake
  // with a longer script is bounded from its first iteration on: counting
  // its unmatched lines costs little beside its passes.
  CostBound costBound{};
  const CostBound* bound = nullptr;
  const int boundFrom =
      distance >= kBoundedDistance && search.unmatchedOne != nullptr ? 0 : boundStartIteration;
  Pass pass = PassOf(call);
  Band forwardBand = WholeRow(-1);
  Band reverseBand = forwardBand;
  uint8_t progressCounter = 0;
  MiddleSnake snake{};

  for (int d = 0; d <= limit; ++d) {
    // A long call whose bands have not narrowed yet shares its passes.
    if (d == sharedIterationMinimum && call.vector && forwardBand.lo == 1 - d &&
        forwardBand.hi == d - 1 && reverseBand.lo == 1 - d && reverseBand.hi == d - 1 &&
        FindSharedMiddleSnake(search, call, d, progressCounter, snake)) {
      return snake;
    }
    CountProgress(search.hooks, progressCounter);
    if (d == boundFrom && SetUpBound(search, a, n, b, m, distance, costBound)) {
      bound = &costBound;
    }
    if (RunIteration(call, d, pass, forwardBand, reverseBand, bound, snake) != kNoStep) {
      return snake;
    }
  }
  EndWorker(search);
  search.hooks.boundExceeded();
  std::abort();  // the hook ends the process
}

EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         uint16_t maxEditDistance, const SearchHooks& hooks) {
  return SearchEditList(one, n1, two, n2, maxEditDistance, hooks,
                        SearchSetup{BuildSearchClasses, nullptr, nullptr});
}

EditNode* SearchEditList(const LineRef* one, int n1, const LineRef* two, int n2,
                         uint16_t maxEditDistance, const SearchHooks& hooks,
                         const SearchSetup& setup) {
  // The classes first: the memory their table leaves behind serves the
  // vectors and the head node, allocated in that order.
  SelectCompareText();
  setup.buildClasses(one, n1, two, n2);
  bool ownVectors = setup.forwardVector == nullptr;
  EditSearch search{.classes = lineClasses,
                    .classOne = lineClassOne,
                    .classTwo = lineClassTwo,
                    .forwardVector = ownVectors ? NewSearchVector(n1, n2) : setup.forwardVector,
                    .reverseVector = ownVectors ? NewSearchVector(n1, n2) : setup.reverseVector,
                    .hooks = hooks,
                    .editLimit = maxEditDistance,
                    .tail = static_cast<EditNode*>(CheckedMalloc(sizeof(EditNode))),
                    .marks = nullptr,
                    .mark = 0,
                    .lineCountOne = n1,
                    .lineCountTwo = n2,
                    .vectorSize = SearchVectorSize(n1, n2)};
  EditNode* head = search.tail;
  // Every class is below n1 + n2.
  if (n1 + n2 >= matchFreeMinimum) {
    search.marks =
        static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * static_cast<size_t>(n1 + n2)));
    std::memset(search.marks, 0, sizeof(uint32_t) * static_cast<size_t>(n1 + n2));
  }

  hooks.searchBegins();
  SearchEdits(search, lineClassOne, n1, lineClassTwo, n2, kUnknownDistance);
  *search.tail = EditNode{nullptr, static_cast<int16_t>(n1), static_cast<int16_t>(n2),
                          static_cast<int16_t>(n1), static_cast<int16_t>(n2)};
  EndWorker(search);
  std::free(search.marks);
  std::free(search.unmatchedOne);  // the block of both counts
  if (ownVectors) {
    std::free(search.forwardVector);
    std::free(search.reverseVector);
  }
  FreeLineClasses();
  return head;
}

void FreeEditList(EditNode* head) {
  while (head != nullptr) {
    EditNode* next = head->next;
    std::free(head);
    head = next;
  }
}
