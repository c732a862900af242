// The preview pictures that container files (projects, clips, clip packs) carry: the main one read
// without reading the whole file, every sheet's top and bottom with its name, and an image encoded
// as such a preview. Nothing here raises: a missing, foreign or damaged file has no preview.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/image.h"

namespace mirsel {

struct SheetPreview {
  int32_t sheet = 0;  // 0 for the first sheet
  bool bottom = false;
  std::string name;
  std::string png;  // empty when the stored bytes are no PNG
};

inline constexpr int64_t kPreviewMinBytes = 8;
inline constexpr int64_t kPreviewMaxBytes = 2'000'000;
inline constexpr int64_t kPreviewMaxSectionBytes = int64_t{64} << 20;

std::string previewFromBytes(std::string_view bytes);
std::string previewOfFile(const std::string& path);
std::vector<SheetPreview> sheetPreviewsOfFile(const std::string& path);
std::string imageToPng(const Image& image);

}  // namespace mirsel
