// What printing keeps in the application context: the choices of what the sheets contain, the
// company logo of the page headers, decoded once per path, and the sheets document with its
// window's state.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "gpu/gpu.h"
#include "pdf/pdfdoc.h"
#include "print/sheetsides.h"
#include "state/appcontext.h"

namespace mirsel {

struct PdfImage;
struct DialogState;

struct LogoCache {
  std::string path;  // empty while nothing was loaded
  std::shared_ptr<PdfImage> image;
};

// A component's picture for printed pages and the content key it was made for.
struct ComponentPicture {
  std::string key;
  std::shared_ptr<PdfImage> image;
};

struct PrintState {
  SheetOptions sheetOptions;
  LogoCache logoCache;
  // Component pictures by component id; never emptied, an entry is replaced when its key changes.
  // Made on the main thread, which owns the GPU that renders them.
  std::map<int32_t, ComponentPicture> componentImageCache;
  // The setup and tool sheets last built; the window shows it and Save PDF writes it.
  PdfDocPtr sheetsDoc;
  std::shared_ptr<DialogState> sheetsDialog;
  bool showSheetPages = false;  // a narrow window shows the pages instead of the choices
  // Preview scale in pixels per millimetre, UI scale included; 0 or less fits the page width.
  double sheetsZoom = 0;
  // The pictures' textures of the page previews, keyed by the image object itself so that its
  // address cannot be reused by another picture while the texture is cached.
  std::map<PdfImagePtr, GpuTexture> pageTextures;
};

// The context's printing record, made on first use.
PrintState& printOf(AppContext& app);

}  // namespace mirsel
