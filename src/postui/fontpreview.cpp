/*
 * Finds, loads and keeps the small atlases that show font families in their own face. A request is
 * answered from the cache if it can be; otherwise it must first win a place in the frame's load
 * budget, then the font is located, checked and turned into an atlas. Failures are stored like
 * successes, so a bad font costs one attempt. The frame stamp ties it together: it resets the
 * budget and protects entries in use from eviction.
 */
#include "postui/fontpreview.h"

#include <sys/stat.h>

#include "base/errors.h"
#include "base/utf8.h"
#include "fonts/registry.h"
#include "gpu/gpu.h"

namespace mirsel {

namespace {

// The pointer holds only until an entry is added or erased, since the entries live in a vector.
FontPreviewEntry* findEntry(FontPreviewCache& cache, const std::string& family) {
  for (auto& [name, entry] : cache.entries)
    if (name == family) return &entry;
  return nullptr;
}

// Takes one load from the frame's budget; false when the frame has used all of them.
bool takeLoad(FontPreviewCache& cache, uint32_t frameStamp) {
  // After three loads under stamp 7 a fourth is refused; the first request under stamp 8 sets the
  // count back to 0 and takes one.
  if (cache.loadStamp == frameStamp && cache.loadsUnderStamp >= kFontPreviewLoadsPerFrame) return false;
  if (cache.loadStamp != frameStamp) cache.loadsUnderStamp = 0;
  cache.loadStamp = frameStamp;
  ++cache.loadsUnderStamp;
  return true;
}

// The size of the file, or -1 when it cannot be looked at.
int64_t fileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

// The atlas of the family's regular face, or none when anything on the way fails.
GlyphAtlasPtr loadPreviewAtlas(const std::string& family) {
  // GpuLostError has its own handler ahead of the general one, and it leaves before
  // fontPreviewAtlas stores anything, so the family is not marked as having no preview.
  try {
    const std::string ref = findFontFile(fontRegistry(), family, false, false);
    if (ref.empty()) return nullptr;
    // The reference may carry a face index, which is split off to get the path on disk; loading
    // takes the whole reference.
    const int64_t size = fileSize(splitFaceIndex(ref).first);
    if (size < 0 || size > kFontPreviewLargestFile) return nullptr;
    FontPtr font = loadFontFile(ref);
    if (!font || !fontCoversText(*font, family)) return nullptr;
    return newGlyphAtlas(std::move(font), kFontPreviewAtlasSide);
  } catch (const GpuLostError&) {
    // Not a fault of this font: the whole drawing layer is gone.
    throw;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

FontPreviewCache& fontPreviewCache() {
  static FontPreviewCache cache;
  return cache;
}

bool fontCoversText(Font& font, std::string_view text) {
  bool visible = false;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decodeUtf8At(text, pos);
    pos += size_t(c.length);
    if (c.codePoint == 0x20) continue;
    if (!hasCodePoint(font, c.codePoint)) return false;
    // Outlines are read only until one is found; after that only the character map matters. Empty
    // text, or spaces alone, gives false.
    if (!visible && !glyphShape(font, glyphIndex(font, c.codePoint)).contours.empty()) visible = true;
  }
  return visible;
}

bool evictFontPreview(uint32_t frameStamp) {
  auto& entries = fontPreviewCache().entries;
  auto oldest = entries.end();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->second.lastUse == frameStamp) continue;
    // The strict comparison keeps the earlier entry on equal stamps.
    if (oldest == entries.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
  }
  if (oldest == entries.end()) return false;
  if (oldest->second.atlas && oldest->second.atlas->page->texture)
    gpuDestroyTexture(oldest->second.atlas->page->texture);
  entries.erase(oldest);
  return true;
}

FontPreview fontPreviewAtlas(const std::string& family, uint32_t frameStamp) {
  FontPreviewCache& cache = fontPreviewCache();
  if (FontPreviewEntry* known = findEntry(cache, family)) {
    known->lastUse = frameStamp;
    return {known->atlas, false};
  }
  // Nothing is stored for a deferred family, so a later frame tries it afresh.
  if (!takeLoad(cache, frameStamp)) return {nullptr, true};
  GlyphAtlasPtr atlas = loadPreviewAtlas(family);
  // Room is made before the new entry goes in; if every entry was used in this frame, none is
  // dropped and the cache grows past its limit.
  if (cache.entries.size() >= kFontPreviewEntries) evictFontPreview(frameStamp);
  cache.entries.push_back({family, {atlas, frameStamp}});
  return {std::move(atlas), false};
}

}  // namespace mirsel
