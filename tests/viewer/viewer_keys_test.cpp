// The keys each view binds, as its list gives them, against every place that
// names them for a user: the help pages and the status line as the fake
// terminal shows them, --help, the manual page and the README.
#include "viewer/viewer_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screen_text.h"
#include "support/viewer_run.h"
#include "viewer/screen/screen.h"

namespace {

using Names = std::set<std::string>;

// A highlighted key name on a help page, in the default colours.
constexpr char kKeyNameAttribute = 0x0F;

Names NamesOf(std::span<const ViewKey> keys) {
  Names names;
  for (const ViewKey& key : keys) names.emplace(key.name);
  return names;
}

// `token` by the name of the key it shows, when it is one of the arrows.
std::string ByName(std::span<const ViewKey> keys, const std::string& token) {
  for (const ViewKey& key : keys)
    if (!key.arrow.empty() && token == key.arrow) return std::string(key.name);
  return token;
}

Names WithoutEsc(Names names) {
  names.erase("Esc");
  return names;
}

bool IsCharacterKey(const ViewKey& key) { return key.key < 0x80 && key.name.size() == 1; }

// Every key name in running text: the names of the lists and any other
// that looks like a key, so that a text naming a key no view binds is seen.
// A character key is one standing alone between blanks (a comma or a full
// stop may follow it).
Names KeyNamesIn(std::span<const ViewKey> keys, const std::string& text) {
  static const std::regex kKeyName(
      "\\b((Ctrl|Alt|Shift)-[A-Za-z]+|F[0-9]+|PgDn|PgUp|Home|End|Del|Ins|Esc|Up|Down|Left|Right|"
      "Enter|Backspace|Tab|Space)\\b|↓|↑|→|←");
  Names names;
  for (std::sregex_iterator it(text.begin(), text.end(), kKeyName), end; it != end; ++it)
    names.insert(ByName(keys, it->str()));
  std::string characters;
  for (const ViewKey& key : keys)
    if (IsCharacterKey(key))
      characters += std::isalnum(key.key) ? std::string(key.name) : "\\" + std::string(key.name);
  if (characters.empty()) return names;
  const std::regex characterKey("(?:^|\\s)([" + characters + "])(?=[\\s,.]|$)");
  for (std::sregex_iterator it(text.begin(), text.end(), characterKey), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(OSPREL_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text between `from` (included) and the next `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// ---- The bindings ----

// A binding table as the views have them, their commands left out.
struct Row {
  KeyCode key;
};

constexpr ViewKey kFewKeys[] = {{Key::Down, "Down"}, {Key::F1, "F1"}, {Key::F3, "F3"},
                                {Key::Esc, "Esc"},   {Key::F9, "F9"}, {'q', "q"}};

TEST(BindsExactly, HoldsATableToItsListOfKeys) {
  const Row exact[] = {{Key::Down}, {Key::Resize}, {Key::F1}};
  const Row missing[] = {{Key::Down}};
  const Row extra[] = {{Key::Down}, {Key::F1}, {Key::F2}};
  const Row swapped[] = {{Key::Down}, {Key::F2}};
  const Row twice[] = {{Key::Down}, {Key::F1}, {Key::F1}};
  const Row loopKey[] = {{Key::Down}, {Key::F1}, {Key::Esc}};
  EXPECT_TRUE(BindsExactly(exact, kFewKeys));
  EXPECT_FALSE(BindsExactly(missing, kFewKeys));
  EXPECT_FALSE(BindsExactly(extra, kFewKeys));
  EXPECT_FALSE(BindsExactly(swapped, kFewKeys));
  EXPECT_FALSE(BindsExactly(twice, kFewKeys));
  EXPECT_FALSE(BindsExactly(loopKey, kFewKeys));
  // The loop's keys are the view's too, and so must be listed.
  EXPECT_FALSE(BindsExactly(exact, std::span(kFewKeys).first(5)));
}

// ---- The screens ----

// The highlighted runs of every row, each a key name between two blanks,
// and the "F1=" keys of the status line.
Names NamesOnScreen(std::span<const ViewKey> keys, const Snapshot& screen) {
  Names names;
  for (size_t row = 0; row < screen.text.size(); ++row) {
    const std::string& attributes = screen.attributes[row];
    for (size_t col = 0; col < attributes.size();) {
      if (attributes[col] != kKeyNameAttribute) {
        ++col;
        continue;
      }
      const size_t start = col;
      while (col < attributes.size() && attributes[col] == kKeyNameAttribute) ++col;
      std::string name = RenderRow(screen.text[row].substr(start, col - start));
      names.insert(ByName(keys, name.substr(name.find_first_not_of(' '))));
    }
  }
  const std::string status = RenderRow(screen.text.back());
  static const std::regex kStatusKey("(F[0-9]+)=");
  for (std::sregex_iterator it(status.begin(), status.end(), kStatusKey), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

// Esc, F3's other name, is left to the texts: the screens name F3 alone.
class ViewerKeysTest : public LettersViewTest {};

TEST_F(ViewerKeysTest, HelpPagesAndStatusLineNameEveryKeyOfTheCompositeView) {
  Build("CDIC");
  const auto& screens = Run({Key::F1, Key::PgDn, Key::PgDn, Key::Esc});
  Names shown;
  for (int page = 1; page <= 3; ++page)
    shown.merge(NamesOnScreen(kCompositeViewKeys, screens[page]));
  // The third page lists the split view's own character keys too.
  Names expected = WithoutEsc(NamesOf(kCompositeViewKeys));
  for (const ViewKey& key : kSplitViewKeys)
    if (IsCharacterKey(key)) expected.emplace(key.name);
  EXPECT_EQ(shown, expected);
}

// The character keys that the split view answers too are listed with the
// others on the composite view's third page; its own page keeps the keys it
// always had.
TEST_F(ViewerKeysTest, HelpPageAndStatusLineNameEveryKeyOfTheSplitView) {
  Build("CDIC");
  const auto& screens = Run({Key::F9, Key::F1, Key::Down});
  Names ownKeys;
  for (const ViewKey& key : kSplitViewKeys)
    if (!IsCharacterKey(key)) ownKeys.emplace(key.name);
  EXPECT_EQ(NamesOnScreen(kSplitViewKeys, screens[2]), WithoutEsc(ownKeys));
  const Names pageThree =
      NamesOnScreen(kCompositeViewKeys, Run({Key::F1, Key::PgDn, Key::PgDn, Key::Esc})[3]);
  for (const ViewKey& key : kSplitViewKeys) {
    if (IsCharacterKey(key)) {
      EXPECT_TRUE(pageThree.contains(std::string(key.name))) << key.name;
    }
  }
}

// ---- The texts ----

// --help tells the composite view's keys; the split view's own are left to
// its help page.
TEST(ViewerKeys, HelpTextNamesEveryKeyOfTheCompositeView) {
  TempDir dir;
  const RunResult result = RunOsprel({"--help"}, dir.path());
  const std::string keys = Between(result.out, "\nKeys ", "\n\n");
  ASSERT_NE(keys, "") << result.out;
  EXPECT_EQ(KeyNamesIn(kCompositeViewKeys, keys), NamesOf(kCompositeViewKeys));
}

// The KEYS section: a tagged paragraph per key of the composite view, then
// the split view's keys in the paragraph on F9.
TEST(ViewerKeys, ManualPageNamesEveryKeyOfBothViews) {
  std::string page = Between(SourceFile("doc/osprelp.1"), ".SH KEYS", "\n.SH ");
  ASSERT_NE(page, "");
  page = std::regex_replace(page, std::regex("\\\\-"), "-");
  page = std::regex_replace(page, std::regex("\\\\f[BIRP]"), "");
  Names tagged;
  static const std::regex kTag("\n\\.TP\n\\.BR? ([^\n]*)");
  for (std::sregex_iterator it(page.begin(), page.end(), kTag), end; it != end; ++it) {
    const std::string tag = std::regex_replace((*it)[1].str(), std::regex("\"[^\"]*\""), " ");
    std::istringstream words(tag);
    for (std::string word; words >> word;) tagged.insert(word);
  }
  EXPECT_EQ(tagged, NamesOf(kCompositeViewKeys));
  const std::string split = Between(page, "\nF9 shows", "\n.");
  ASSERT_NE(split, "");
  EXPECT_EQ(KeyNamesIn(kSplitViewKeys, split), NamesOf(kSplitViewKeys));
}

// The first cells of the table that follows `heading`.
Names ReadmeTableKeys(std::span<const ViewKey> keys, const std::string& readme,
                      const std::string& heading) {
  const std::string table = Between(Between(readme, heading, "\n#"), "| Key | Action |", "\n\n");
  Names names;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading row
  std::getline(lines, line);  // the rule under it
  while (std::getline(lines, line)) {
    std::istringstream words(line.substr(1, line.find('|', 1) - 1));
    for (std::string word; words >> word;) {
      if (word.back() == ',') word.pop_back();
      names.insert(ByName(keys, word));
    }
  }
  return names;
}

TEST(ViewerKeys, ReadmeTablesNameEveryKeyOfBothViews) {
  const std::string readme = SourceFile("README.md");
  EXPECT_EQ(ReadmeTableKeys(kCompositeViewKeys, readme, "\n## The viewer"),
            NamesOf(kCompositeViewKeys));
  EXPECT_EQ(ReadmeTableKeys(kSplitViewKeys, readme, "\n### The split view"),
            NamesOf(kSplitViewKeys));
}

}  // namespace
