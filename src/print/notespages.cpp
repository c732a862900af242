/*
 * Lays Markdown notes out as bands, draws them down the pages of a flow and finds the pictures
 * they refer to. A reference is looked up among the project's embedded files or as a file on disk,
 * turned into a key, and decoded only if the process-wide cache does not hold that key. The same
 * picture function serves measuring and drawing, so the cache also keeps the two from decoding
 * twice.
 */
#include "print/notespages.h"

#include <filesystem>
#include <map>

#include "base/fileio.h"
#include "codecs/bitmap.h"
#include "codecs/imageload.h"
#include "document/document.h"
#include "help/page.h"
#include "help/richlayout.h"
#include "help/richmarkdown.h"
#include "pdf/pdfimage.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

constexpr double kNotesBodyPt = 9.5;

// A project not yet saved has no folder, so the working directory stands in. With the error code,
// a failure there gives an empty path instead of an exception.
std::string projectFolder(const AppContext& app) {
  if (!app.document || app.document->path.empty()) {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
  }
  return std::filesystem::path(app.document->path).parent_path().string();
}

const NoteFile* embeddedNote(const AppContext& app, const std::string& reference) {
  static const std::string kPrefix = "embedded:";
  if (!app.document || reference.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
  std::string name = reference.substr(kPrefix.size());
  for (const NoteFile& file : app.document->noteFiles)
    if (file.name == name) return &file;
  return nullptr;
}

std::string localNotePath(const AppContext& app, std::string reference) {
  if (reference.compare(0, 7, "file://") == 0) reference.erase(0, 7);
  if (reference.empty() || reference.find("://") != std::string::npos || reference.compare(0, 9, "embedded:") == 0)
    return {};
  std::string path = reference[0] == '/' ? reference : (std::filesystem::path(projectFolder(app)) / reference).string();
  return isRegularFile(path) ? path : std::string();
}

std::map<std::string, PdfImagePtr>& notesImageCache() {
  static std::map<std::string, PdfImagePtr> cache;
  return cache;
}

}  // namespace

// Expects a page already started, and leaves the cursor below the last band so the caller can go
// on from there.
void drawNotesPages(AppContext& app, PageFlow& flow, const std::string& notes) {
  RichDocRef rich = markdownToRichDoc(notes);
  PdfImageFunction picture = [&app](const std::string& reference) { return notesImage(app, reference); };
  LayoutContext ctx = makePdfLayoutContext(flow.doc, picture, kNotesBodyPt);
  LaidOut laid = layoutRichText(*rich, ctx, flow.pageWidth - 2 * kPageMargin, {});
  // Bands follow one another without gaps (the spacing between blocks is part of their heights), so
  // the cursor moves by heights alone. A band never splits; one taller than a whole page stays on
  // the page it begins rather than leaving that page empty.
  bool bandOnPage = false;
  for (const LaidBand& band : laid.bands) {
    if (bandOnPage && flow.y + band.height > flow.pageHeight - kPageBottomRoom) {
      startPage(app, flow);
      bandOnPage = false;
    }
    for (const DrawItem& item : band.drawItems) drawItemPdf(*flow.doc, flow.page, item, kPageMargin, flow.y, picture);
    flow.y += band.height;
    bandOnPage = true;
  }
  destroyLaidOut(laid);
  destroyLayoutContext(ctx);
}

std::string noteImageKey(const AppContext& app, const std::string& reference) {
  // The hash makes an embedded picture whose bytes change under the same name count as a new one.
  if (const NoteFile* file = embeddedNote(app, reference))
    return reference + "#" + std::to_string(std::hash<std::string>{}(file->bytes));
  return localNotePath(app, reference);
}

NotePixels loadNoteImage(const AppContext& app, const std::string& reference) {
  try {
    Image image;
    if (const NoteFile* file = embeddedNote(app, reference)) {
      image = decodeImage(file->bytes);
    } else {
      std::string path = localNotePath(app, reference);
      if (path.empty()) return {};
      image = loadImage(path);
    }
    // No image and an image without area end the same way as a failed read: width and height 0,
    // which notesImage tests.
    if (!image || image->width <= 0 || image->height <= 0) return {};
    std::vector<uint8_t> rgba = toRgba(image);
    return {image->width, image->height, std::string(rgba.begin(), rgba.end())};
  } catch (const std::exception&) {
    return {};  // a picture that cannot be read prints as its frame
  }
}

PdfImagePtr notesImage(AppContext& app, const std::string& reference) {
  std::string key = noteImageKey(app, reference);
  // A reference that finds nothing is not cached, so a file that appears later is still picked up.
  if (key.empty()) return nullptr;
  auto& cache = notesImageCache();
  auto found = cache.find(key);
  // The entry is tested and not the picture in it, so a picture that failed once is answered with
  // none and not decoded again.
  if (found != cache.end()) return found->second;
  NotePixels pixels = loadNoteImage(app, reference);
  PdfImagePtr image;
  if (pixels.width > 0 && pixels.height > 0) image = newPdfImage(pixels.width, pixels.height, pixels.rgba);
  cache[key] = image;
  return image;
}

}  // namespace mirsel
