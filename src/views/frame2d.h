// The 2D view's frame: every layer of the view drawn from the document, the open form and the
// current tool onto the main window's canvas, nothing kept between frames but the view's fields
// and its caches, then the view's input handled.
#pragma once
#include <memory>

#include "gpu/color.h"
#include "views/view2d.h"

namespace mirsel {

struct AppContext;
struct Canvas;

// What one frame of the 2D view draws with: the view state taken at its start, a second copy taken
// again before the vector overlays (the forms' drawing callbacks read that one), the canvas and the
// colour of the rubber band's dashed outline.
struct View2D {
  ViewXform xform;
  ViewXform cbXform;
  std::shared_ptr<Canvas> canvas;
  Color strokeColor;
};

// Draws the 2D view in the views record's viewRect and handles its input. An error of a pass ends
// the frame there and reaches the caller; the clip is popped and the draw time noted all the same.
void drawView2D(AppContext& app);

}  // namespace mirsel
