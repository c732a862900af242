// Opens the bytes as a project file: the container, then the project JSON, as opening a project does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/mirselfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    mirsel::MirselFile f = mirsel::unpackMirsel(bytes, "", 64 << 20);
    mirsel::documentFromJson(mirsel::parseMirselJson(f.json, mirsel::projectJsonBudget()));
  } catch (const std::exception&) {
    // Every failure of a damaged project is an exception with a reason; only crashes matter here.
  }
  try {
    // The same bytes as bare project JSON, which reaches the document reader far more often.
    mirsel::documentFromJson(mirsel::parseJson(bytes, mirsel::projectJsonBudget()));
  } catch (const std::exception&) {
  }
  return 0;
}
