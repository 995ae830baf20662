// The question before the viewer ends with lines removed or restored since
// the composite was last written, on the fake terminal: when it is asked,
// what its box shows, and which keys leave or stay.
#include "viewer/leave_question.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

using Keys = std::vector<KeyCode>;

Keys Typed(const std::string& text) { return Keys(text.begin(), text.end()); }

Keys operator+(Keys keys, const Keys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// On 25 rows the box takes rows 9 to 15, columns 7 to 71, its frame rows 10
// to 14, columns 10 to 68.
constexpr int kBoxTop = 9;
constexpr char kStatus[] =
    "F1=Help F2=Write F3=Exit F4=Number F5=Show F6=View F7=√one F8=√two F9=Split";
constexpr char kSplitStatus[] = "F1=Help F3=Exit F4=Number F9=Merge F10=Horizontal";

bool ShowsBox(const Snapshot& screen) {
  return RenderRow(screen.text[kBoxTop + 2]).find("Composite file not written") !=
         std::string::npos;
}

class LeaveQuestionTest : public LettersViewTest {
 protected:
  void SetUp() override {
    LettersViewTest::SetUp();
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    LettersViewTest::TearDown();
    static_cast<void>(chdir("/"));
  }
  TempDir dir_;
};

// The viewer reads keys + {leave} and then, only when it asks, one of the
// closing Escs, which answers the box.
TEST_F(LeaveQuestionTest, AskedOnlyAfterARemovalOrARestore) {
  struct Row {
    const char* name;
    const char* kinds;
    Keys keys;
    bool asks;
  };
  const Row rows[] = {
      {"nothing done", "CCDCC", {}, false},
      {"moves and views only",
       "CCDCC",
       {Key::AltN, Key::F4, Key::F5, Key::F6, Key::F6, Key::F6},
       false},
      {"F8 with no insertion to remove", "CCDCC", {Key::F8}, false},
      {"Ins on a run that is not removed", "CCDCC", {Key::Ins, Key::ShiftIns}, false},
      {"Del", "CCDCC", {Key::Del}, true},
      {"Shift-Del", "CCDCC", {Key::ShiftDel}, true},
      {"F7", "CCDCC", {Key::F7}, true},
      {"a removed line shown only", "CCdCC", {Key::F5, Key::Down, Key::Down}, false},
      {"Ins", "CCdCC", {Key::F5, Key::Down, Key::Down, Key::Ins}, true},
      {"Shift-Ins", "CCdCC", {Key::F5, Key::Down, Key::Down, Key::ShiftIns}, true},
      {"written", "CCDCC", Keys{Key::Del, Key::F2} + Typed("out") + Keys{Key::Enter}, false},
      {"removed again after the write", "CDCIC",
       Keys{Key::Del, Key::F2} + Typed("out") + Keys{Key::Enter, Key::AltN, Key::Del}, true},
      {"a write that failed", "CCDCC",
       Keys{Key::Del, Key::F2} + Typed("sub") + Keys{Key::Enter, 'x'}, true},
  };
  mkdir((dir_.path() + "/sub").c_str(), 0755);
  for (const Row& row : rows) {
    for (KeyCode leave : {Key::Esc, Key::F3}) {
      SCOPED_TRACE(std::string(row.name) + (leave == Key::F3 ? ", F3" : ", Esc"));
      Build(row.kinds);
      const auto& screens = Run(row.keys + Keys{leave});
      const size_t read = row.keys.size() + 1;
      ASSERT_EQ(screens.size(), row.asks ? read + 1 : read);
      EXPECT_EQ(ShowsBox(screens.back()), row.asks);
      std::remove("out");
    }
  }
}

TEST_F(LeaveQuestionTest, TheBoxSaysTheCompositeWasNotWrittenAndWhichKeysLeave) {
  Build("CCDCC");
  const Snapshot& box = Run({Key::Del, Key::Esc})[2];
  EXPECT_EQ(RenderRows(box.text, kBoxTop, kBoxTop + 7),
            "\n"
            "          ╔═════════════════════════════════════════════════════════╗\n"
            "          ║ Composite file not written                              ║\n"
            "          ╟─────────────────────────────────────────────────────────╢\n"
            "          ║ Use  Esc  or  F3  again to exit, any other key to stay. ║\n"
            "          ╚═════════════════════════════════════════════════════════╝\n"
            "\n"
            "\n");
  const std::string message(65, '\x4F');
  EXPECT_EQ(box.attributes[kBoxTop + 2].substr(7, 65), message);
  std::string keys = message;
  keys.replace(9, 5, 5, '\x0F');
  keys.replace(18, 4, 4, '\x0F');
  EXPECT_EQ(box.attributes[kBoxTop + 4].substr(7, 65), keys);
  EXPECT_EQ(box.attributes[kBoxTop + 7].substr(9, 65), std::string(65, '\x07'));  // the shadow
  EXPECT_FALSE(box.cursorVisible);
}

TEST_F(LeaveQuestionTest, AnyOtherKeyClosesTheBoxAndStays) {
  Build("CCDCC");
  const auto& screens = Run({Key::Del, Key::Esc, 'x', Key::Down});
  ASSERT_EQ(screens.size(), 5u);  // and then the closing Escs: asked again, then left
  EXPECT_TRUE(ShowsBox(screens[2]));
  EXPECT_EQ(screens[3].text, screens[1].text);
  EXPECT_EQ(screens[3].attributes, screens[1].attributes);
  EXPECT_TRUE(screens[3].cursorVisible);
  EXPECT_EQ(screens[3].cursorRow, screens[1].cursorRow);
  EXPECT_EQ(screens[4].cursorRow, screens[1].cursorRow + 1);  // the view goes on
}

TEST_F(LeaveQuestionTest, EscOrF3AgainLeaves) {
  for (KeyCode again : {Key::Esc, Key::F3}) {
    Build("CCDCC");
    EXPECT_EQ(Run({Key::Del, Key::F3, again}).size(), 3u);
  }
}

TEST_F(LeaveQuestionTest, AResizeRedrawsTheBoxAtItsNewPlace) {
  Build("CCDCC");
  resizes_ = {{100, 31}};
  const Snapshot& box = Run({Key::Del, Key::Esc, Key::Resize})[3];
  EXPECT_EQ(box.text[12 + 2].find("Composite file not written"), 22u);
  EXPECT_EQ(RenderRow(box.text[30]).find(kStatus), 0u);  // the position follows it
}

// In the split view the box opens over both windows, and staying keeps the
// split view.
TEST_F(LeaveQuestionTest, TheSplitViewAsksOverItself) {
  Build("CCDCC");
  const auto& screens = Run({Key::Del, Key::F9, Key::F3, 'x', Key::F3, Key::F3});
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_TRUE(ShowsBox(screens[3]));
  EXPECT_EQ(RenderRow(screens[3].text[24]), kSplitStatus);
  EXPECT_FALSE(ShowsBox(screens[4]));
  EXPECT_EQ(screens[4].text, screens[2].text);
  EXPECT_TRUE(ShowsBox(screens[5]));

  Build("CCDCC");
  EXPECT_EQ(Run({Key::F9, Key::Esc}).size(), 2u);  // nothing removed: one key
}

}  // namespace
