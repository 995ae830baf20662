// The loader on arbitrary bytes: every file either loads into exactly the
// lines that a plain byte-by-byte reading gives, or ends in the error that
// reading meets. The first two bytes choose the tab width, LIMITS, whether trailing
// blanks are removed, whether the file is mapped or read in chunks, and how
// far a filler of long lines pushes the rest of the input towards the end of
// the first chunk, so that line ends and tabs straddle the chunk boundary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/settings.h"
#include "fuzz_support.h"
#include "input/input_file.h"
#include "input/line_store.h"
#include "input/loader.h"
#include "reference_loader.h"

namespace {

// Lines of 'f' that fill `size` bytes, each ended by LF.
std::string Filler(size_t size) {
  std::string filler;
  while (filler.size() < size) {
    size_t line = std::min<size_t>(size - filler.size(), 1000);
    filler.append(line - 1, 'f');
    filler.push_back('\n');
  }
  return filler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static InputFile input;
  settings = Settings{};
  settings.tabWidth = static_cast<int16_t>(2 + (data[0] & 0x7F) % 63);
  settings.limits = data[0] >> 7;
  settings.stripTrailing = data[1] & 1;
  mapInputFiles = (data[1] & 2) != 0;
  std::string bytes;
  if ((data[1] & 4) != 0) bytes = Filler(kChunkSize - 1 - (data[1] >> 3));
  bytes.append(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto* file = reinterpret_cast<const uint8_t*>(bytes.data());

  ReferenceLoad reference = ReferenceLoadBytes(file, bytes.size(), settings.tabWidth,
                                               settings.stripTrailing == 1, settings.limits == 1);
  PrefixSharing sharing;
  LoadedFile loaded;
  if (!LoadAsTheRunDoes(input.Fill(file, bytes.size()), sharing, loaded)) {
    FUZZ_CHECK(reference.outcome != ReferenceOutcome::Lines);
    return 0;
  }
  UnmapBytes(sharing.bytesOne);
  FUZZ_CHECK(StoredAsTheReference(loaded.table, loaded.count, reference));
  FreeLoadedFile(loaded);
  return 0;
}
