// The driver's search sequence on lines made from strings, for the search and
// composite tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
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
  ~EditList() {
    while (head_ != nullptr) {
      EditNode* next = head_->next;
      std::free(head_);
      head_ = next;
    }
  }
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

// Points the run tables at the two files, searches as the driver does (zeroed
// vectors of SearchVectorSize entries, the line classes, a head node that is
// editTail, the end node closed afterwards) and returns the list. `classes`
// builds the classes, as the driver does unless a test wants others.
inline EditNode* SearchLines(LineRef* one, int n1, LineRef* two, int n2,
                             void (*classes)(const LineRef*, int, const LineRef*,
                                             int) = BuildSearchClasses) {
  std::vector<int16_t> forward(static_cast<size_t>(SearchVectorSize(n1, n2)));
  std::vector<int16_t> reverse(forward.size());
  forwardVector = forward.data();
  reverseVector = reverse.data();
  EditNode* head = static_cast<EditNode*>(std::malloc(sizeof(EditNode)));
  editTail = head;
  SelectCompareText();
  classes(one, n1, two, n2);
  SearchEdits(lineClassOne, n1, lineClassTwo, n2);
  FreeLineClasses();
  forwardVector = reverseVector = nullptr;
  *editTail = EditNode{nullptr, static_cast<int16_t>(n1), static_cast<int16_t>(n2),
                       static_cast<int16_t>(n1), static_cast<int16_t>(n2)};
  return head;
}

inline std::vector<Node> SearchRuns(StoredLines& one, StoredLines& two) {
  EditList list(SearchLines(one.table(), one.count(), two.table(), two.count()));
  return list.runs();
}

// A text of 0 to 12 letters a to c: as a file of one-letter lines, small
// pairs of such texts reach every shape of search often.
inline std::string RandomLetters(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> letter('a', 'c');
  std::string text(length(random), ' ');
  for (char& c : text) c = static_cast<char>(letter(random));
  return text;
}

// Fresh program-wide state for every test; the hooks report as the driver does.
class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    boundPending = 1;
    searchHooks = {
        [] {}, [] { Fatal("Maximum edit distance of %d exceeded\n", settings.maxEditDistance); },
        OutOfMemory};
  }
};
