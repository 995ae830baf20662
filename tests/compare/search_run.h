// The search on lines made from strings, for the search and composite tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "compare/edit_search.h"
#include "compare/line_equality.h"
#include "input/line_store.h"
#include "support/stored_lines.h"

// The four line positions of one EditNode.
struct Node {
  int startOne, startTwo, endOne, endTwo;
  bool operator==(const Node&) const = default;
};

inline void PrintTo(const Node& run, std::ostream* out) {
  *out << "(" << run.startOne << ", " << run.startTwo << ", " << run.endOne << ", " << run.endTwo
       << ")";
}

// The nodes that one search made, head first and end node last; frees them.
class EditList {
 public:
  explicit EditList(EditNode* head) : head_(head) {}
  ~EditList() { FreeEditList(head_); }
  EditList(const EditList&) = delete;
  EditList& operator=(const EditList&) = delete;

  const EditNode* head() const { return head_; }
  std::vector<Node> runs() const {
    std::vector<Node> runs;
    for (const EditNode* node = head_; node != nullptr; node = node->next) {
      runs.push_back({node->startOne, node->startTwo, node->endOne, node->endTwo});
    }
    return runs;
  }

 private:
  EditNode* head_;
};

// The dots that the searches of a test asked for, counted by kTestHooks.
inline int progressDots = 0;

inline void NoSearchBegins() {}
inline void CountProgressDot() { ++progressDots; }
[[noreturn]] inline void ReportBoundExceeded() {
  Fatal("Maximum edit distance of %d exceeded\n", settings.maxEditDistance);
}
[[noreturn]] inline void ReportOutOfMemory() { OutOfMemory(); }
// How often the searches of a test spent their step budget.
inline int budgetsSpent = 0;
inline void CountBudgetSpent() { ++budgetsSpent; }

// The hooks of the tests: the dots and the spent budgets are counted, and an
// exceeded bound or a failed allocation ends the process as in a run.
inline constexpr SearchHooks kTestHooks = {NoSearchBegins, CountProgressDot, ReportBoundExceeded,
                                           ReportOutOfMemory, CountBudgetSpent};

// What the vectors hold before the search: in the forward one more than any
// x, in the reverse one less, so that a path started from an entry the
// search had not written would overshoot, and its script show it.
inline constexpr int16_t kUnwrittenForward = 0x7F7F;
inline constexpr int16_t kUnwrittenReverse = -0x7F7F;

// Searches the two files under settings.maxEditDistance, with the classes,
// the tuning and the counts of `setup` (the run's unless a test wants
// others), on vectors of the markers above, and returns the list.
inline EditNode* SearchLines(LineRef* one, int n1, LineRef* two, int n2, SearchSetup setup = {},
                             const SearchHooks& hooks = kTestHooks) {
  std::vector<int16_t> forward(static_cast<size_t>(SearchVectorSize(n1, n2)), kUnwrittenForward);
  std::vector<int16_t> reverse(forward.size(), kUnwrittenReverse);
  setup.forwardVector = forward.data();
  setup.reverseVector = reverse.data();
  return SearchEditList(one, n1, two, n2, settings.maxEditDistance, hooks, setup);
}

inline std::vector<Node> SearchRuns(StoredLines& one, StoredLines& two,
                                    const SearchSetup& setup = {}) {
  EditList list(SearchLines(one.table(), one.count(), two.table(), two.count(), setup));
  return list.runs();
}

// The sanitizer builds, which look for other faults than the many rounds of
// a random test do, make do with fewer rounds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// A text of 0 to 12 letters a to c: as a file of one-letter lines, small
// pairs of such texts reach every shape of search often.
inline std::string RandomLetters(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> letter('a', 'c');
  std::string text(length(random), ' ');
  for (char& c : text) c = static_cast<char>(letter(random));
  return text;
}

// Fresh program-wide state for every test.
class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    progressDots = 0;
    budgetsSpent = 0;
  }
};
