// The terminal key decoder on arbitrary byte sequences, taken as a terminal
// back-end takes them: decode the key at the front, wait for more bytes when
// it may be the beginning of a longer sequence, and give it up when none
// come. Every step must use at least one byte and no more than there are,
// and a key decided without waiting must not depend on the bytes after it.
// Byte 0 chooses UTF-8 and whether a terminal description's own sequences
// (some of them overlapping the common ones, one a lone ESC) are tried.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "viewer/screen/key_decoder.h"

namespace {

constexpr KeySequence kOwnSequences[] = {
    {"\x1b[11~", {0, 0x3B}},  {"\x1b[[A", {0, 0x3B}}, {"\x1bOw", {0xE0, 0x4F}},
    {"\x1b[3;5~", {0, 0x93}}, {"\x7f", {0x08, 0x0E}}, {"\x1b", {0x1B, 0x01}},
    {"\xc3\xa9", {0x82, 0}},  {"", {0, 0}},
};
constexpr int kOwnCount = sizeof kOwnSequences / sizeof kOwnSequences[0];

bool SameDecoding(const DecodedKey& a, const DecodedKey& b) {
  return a.status == b.status && a.length == b.length && a.pair.character == b.pair.character &&
         a.pair.scan == b.pair.scan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const KeySequence* own = (data[0] & 2) != 0 ? kOwnSequences : nullptr;
  const int ownCount = own != nullptr ? kOwnCount : 0;
  const uint8_t* bytes = data + 1;
  const int count = static_cast<int>(size - 1);
  for (int at = 0; at < count;) {
    const int left = count - at;
    DecodedKey key = DecodeKey(bytes + at, left, false, utf8, own, ownCount);
    if (key.status == DecodeStatus::Incomplete) {
      key = DecodeKey(bytes + at, left, true, utf8, own, ownCount);
      FUZZ_CHECK(key.status != DecodeStatus::Incomplete);
    } else {
      const DecodedKey alone = DecodeKey(bytes + at, key.length, true, utf8, own, ownCount);
      FUZZ_CHECK(key.length < 1 || key.length > left || SameDecoding(alone, key));
    }
    FUZZ_CHECK(key.length >= 1 && key.length <= left);
    at += key.length;
  }
  return 0;
}
