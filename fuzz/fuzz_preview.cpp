// Feeds arbitrary bytes to the stored-preview readers: the main preview from memory and from a
// file, and the sheet sections. None of them may raise.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "document/mirselfile.h"
#include "importexport/storedpreview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string preview = mirsel::previewFromBytes(bytes);
  if (!preview.empty() && (preview.size() < 8 || preview.size() > 2'000'000)) __builtin_trap();
  mirsel::readSheetPreviews(bytes);
  std::vector<std::string> bottoms, names;
  mirsel::readBottomsAndNames(bytes, bottoms, names);
  static const std::string path = "/tmp/fuzz_preview." + std::to_string(getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (mirsel::previewOfFile(path) != preview) __builtin_trap();
    mirsel::sheetPreviewsOfFile(path);
  }
  return 0;
}
