#include "compare/line_equality.h"

#include "driver/settings.h"

namespace {

// Only the 26 ASCII capitals fold; bytes above 0x7F stay as they are.
inline uint8_t FoldCapital(uint8_t byte) {
  return (byte >= 0x41 && byte <= 0x5A) ? static_cast<uint8_t>(byte + 0x20) : byte;
}

}  // namespace

CompareTextFunction CompareText = CompareExact;

int16_t CompareExact(const uint8_t* textOne, const uint8_t* textTwo, int count) {
  for (int i = 0; i < count; ++i) {
    if (textOne[i] != textTwo[i]) return static_cast<int16_t>(textOne[i] - textTwo[i]);
  }
  return 0;
}

int16_t CompareFolded(const uint8_t* textOne, const uint8_t* textTwo, int count) {
  for (int i = 0; i < count; ++i) {
    if (textOne[i] == textTwo[i]) continue;
    uint8_t foldedOne = FoldCapital(textOne[i]);
    uint8_t foldedTwo = FoldCapital(textTwo[i]);
    if (foldedOne != foldedTwo) return static_cast<int16_t>(foldedOne - foldedTwo);
  }
  return 0;
}

void SelectCompareText() { CompareText = settings.ignoreCase != 0 ? CompareFolded : CompareExact; }

// The headers reject most unequal lines before a byte is read; after them the
// lengths are equal, so the whole stored text of both lines is compared.
bool LinesEqual(LineRef lineOne, LineRef lineTwo) {
  LineHeader headerOne = HeaderOf(lineOne);
  LineHeader headerTwo = HeaderOf(lineTwo);
  if (headerOne.length != headerTwo.length) return false;
  if (settings.ignoreLeading == 0 && headerOne.indent != headerTwo.indent) return false;
  return CompareText(lineOne, lineTwo, headerOne.length) == 0;
}
