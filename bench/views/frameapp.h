// What the view benchmarks share: the program's context on an off-screen window of the frame's
// size, with the Canvas, one font, the 3D renderer and an empty document; a 3D renderer looking at
// a box from the iso view.
#pragma once

#include <cstdint>

#include "../support/benchgl.h"
#include "../support/offscreenwindow.h"
#include "document/document.h"
#include "gpu/glyphatlas.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {

inline void startFrameApp(AppContext& app, CanvasPtr& canvas, int32_t width, int32_t height) {
  ensureBenchGl();
  auto window = offscreenWindow(width, height);
  canvas = newCanvasPipeline();
  static GlyphAtlasPtr font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  app.ui = newUiContext(window, canvas, font, font);
  app.canvas = canvas;
  app.renderer3d = newRenderer3D();
  app.document = makeDocument();
}

// A renderer of the view's size whose camera looks at the box from the iso view, the box filling it.
inline Renderer3DRef newIsoRenderer(int32_t width, int32_t height, const Bounds3& box) {
  Renderer3DRef renderer = newRenderer3D();
  Renderer3D& r = *renderer;
  r.camera.viewWidth = width, r.camera.viewHeight = height, r.camera.aspect = double(width) / height;
  setNamedView(r.camera, "iso");
  fitCameraToBox(r.camera, box, width, height, 20);
  setViewSize(r, width, height);
  return renderer;
}

}  // namespace mirsel
