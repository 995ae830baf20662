// The keys that each of the viewer's two views answers, with the names that
// the help pages, the status lines, --help, the manual page and the README
// give them. Each view's binding table is held to its list when it compiles,
// and a test holds the texts to the lists, so that a key bound and left out
// of a text, or named and not bound, is found.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "viewer/screen/screen.h"

struct ViewKey {
  KeyCode key;
  std::string_view name;        // as --help and the manual page write it
  std::string_view arrow = {};  // what the help pages and the README show instead
};

inline constexpr ViewKey kCompositeViewKeys[] = {
    {Key::Down, "Down", "↓"},
    {Key::Up, "Up", "↑"},
    {Key::PgDn, "PgDn"},
    {Key::PgUp, "PgUp"},
    {Key::CtrlPgDn, "Ctrl-PgDn"},
    {Key::CtrlPgUp, "Ctrl-PgUp"},
    {Key::Right, "Right", "→"},
    {Key::Left, "Left", "←"},
    {Key::Home, "Home"},
    {Key::End, "End"},
    {Key::AltN, "Alt-N"},
    {Key::AltP, "Alt-P"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::Esc, "Esc"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::Del, "Del"},
    {Key::ShiftDel, "Shift-Del"},
    {Key::Ins, "Ins"},
    {Key::ShiftIns, "Shift-Ins"},
    {'j', "j"},
    {'k', "k"},
    {' ', "Space"},
    {'b', "b"},
    {'g', "g"},
    {'G', "G"},
    {'q', "q"},
    {'/', "/"},
    {'?', "?"},
    {'n', "n"},
    {'N', "N"},
    {':', ":"},
    {'w', "w"},
    {'.', "."},
};

inline constexpr ViewKey kSplitViewKeys[] = {
    {Key::Down, "Down", "↓"},
    {Key::Up, "Up", "↑"},
    {Key::Right, "Right", "→"},
    {Key::Left, "Left", "←"},
    {Key::Home, "Home"},
    {Key::End, "End"},
    {Key::AltN, "Alt-N"},
    {Key::AltP, "Alt-P"},
    {Key::F1, "F1"},
    {Key::F3, "F3"},
    {Key::Esc, "Esc"},
    {Key::F4, "F4"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {'j', "j"},
    {'k', "k"},
    {'q', "q"},
    {'/', "/"},
    {'?', "?"},
    {'n', "n"},
    {'N', "N"},
    {':', ":"},
    {'w', "w"},
    {Key::PgDn, "PgDn"},
    {Key::PgUp, "PgUp"},
    {'a', "a"},
};

// The keys that both views' loops read ahead of their binding tables: F9
// goes from one view to the other, F3, Esc and q leave the viewer.
inline constexpr KeyCode kViewLoopKeys[] = {Key::F9, Key::F3, Key::Esc, 'q'};

// q leaves as F3 does: the loops take it for F3 before they look at a key,
// so that whatever F3 does on the way out, q does too.
constexpr KeyCode AsLeaveKey(KeyCode key) { return key == 'q' ? Key::F3 : key; }

// The keys that leave the viewer, from either view, once the leave question
// (leave_question.h) lets them; pressed again in its box they leave.
constexpr bool IsLeaveKey(KeyCode key) { return key == Key::F3 || key == Key::Esc; }

namespace view_keys_detail {

constexpr bool Contains(std::span<const KeyCode> keys, KeyCode key) {
  for (KeyCode each : keys)
    if (each == key) return true;
  return false;
}

}  // namespace view_keys_detail

// Whether a view's binding table (rows with a `key`) and the loop keys bind
// exactly the keys of `keys`: the loop keys are listed, every other listed
// key has a row, and no row is left over once the resize is set aside (a
// row for a loop key, a second row for a key or a row for an unlisted key
// is one too many).
template <typename Binding, size_t kRows>
constexpr bool BindsExactly(const Binding (&bindings)[kRows], std::span<const ViewKey> keys) {
  using view_keys_detail::Contains;
  for (KeyCode loopKey : kViewLoopKeys) {
    bool listed = false;
    for (const ViewKey& key : keys) listed = listed || key.key == loopKey;
    if (!listed) return false;
  }
  KeyCode bound[kRows] = {};
  size_t count = 0;
  for (const Binding& binding : bindings)
    if (binding.key != Key::Resize) bound[count++] = binding.key;
  size_t listed = 0;
  for (const ViewKey& key : keys) {
    if (Contains(kViewLoopKeys, key.key)) continue;
    if (!Contains({bound, count}, key.key)) return false;
    ++listed;
  }
  return listed == count;
}
