// Small glyph atlases with which the font list draws each family's name in its own face. One
// process-wide cache keeps them so that scrolling the list loads no font twice, and a load budget
// spreads the reading of new fonts over frames. Main thread only: it creates and frees GPU
// textures, so the drawing window's context must be current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/ttf.h"
#include "gpu/glyphatlas.h"

namespace mirsel {

// At most this many entries stay in the cache, unless more families than that are drawn in one
// frame (see evictFontPreview).
inline constexpr size_t kFontPreviewEntries = 40;
// New fonts read and parsed under one frame stamp.
inline constexpr int32_t kFontPreviewLoadsPerFrame = 3;
// Files larger than this are never parsed for a preview.
inline constexpr int64_t kFontPreviewLargestFile = 4000000;
// The side in pixels of a preview atlas's square texture.
inline constexpr int32_t kFontPreviewAtlasSide = 256;

struct FontPreviewEntry {
  GlyphAtlasPtr atlas;  // none when the family cannot be previewed; it is not tried again
  uint32_t lastUse = 0;
};

struct FontPreviewCache {
  // In the order the families were stored; that order breaks ties between equal stamps.
  std::vector<std::pair<std::string, FontPreviewEntry>> entries;
  // The load budget: the frame stamp of the latest load and the loads made under it.
  uint32_t loadStamp = 0;
  int32_t loadsUnderStamp = 0;
};

// The process's cache, created empty at start.
FontPreviewCache& fontPreviewCache();

struct FontPreview {
  GlyphAtlasPtr atlas;    // none when the family has no preview (yet)
  bool deferred = false;  // the frame's loads are used up: ask again in a later frame
};

// The preview atlas of a family's regular face. The frame stamp is the same for every call within
// one frame and grows from frame to frame. A font that cannot be read, is too large, does not parse
// or lacks a visible glyph for its own name gives no atlas and reports nothing.
FontPreview fontPreviewAtlas(const std::string& family, uint32_t frameStamp);

// Whether the face shows the UTF-8 text: every code point other than U+0020 is in its character
// map, and at least one of them has an outline.
bool fontCoversText(Font& font, std::string_view text);

// Drops the least recently used entry (the first in table order on equal stamps) among those not
// used under the frame stamp, destroying its texture at once; an atlas handed out in this frame
// may still be drawn when the frame's draws are flushed, so those entries stay. Returns whether an
// entry was dropped.
bool evictFontPreview(uint32_t frameStamp);

}  // namespace mirsel
