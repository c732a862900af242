// The Fillet tool and the "Every Corner of the Selection" command: a corner rounded off, chamfered
// or notched for a round cutter, or an earlier fillet taken out again; and the hover preview of what
// a click would do, drawn in red with a small label.
#pragma once
#include <cstdint>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct ViewProjector;

struct CornerTarget {
  DocObject obj;  // none when nothing is near
  int32_t vertex = -1;
  int32_t segment = -1;  // a fillet arc under the pointer (Round only)
};

// The nearest corner within tolerance over the objects of the current sheet; failing that, with
// the Round kind, the fillet arc under the pointer.
CornerTarget cornerOrFilletAt(AppContext& app, double x, double y, double tolerance);
// The size handed to the corner treatment: the radius, the chamfer size or the cutter's radius.
double cornerSize(AppContext& app);
void cornerPreview(AppContext& app, double x, double y, double tolerance);
// px, py: the pointer in pixels.
void drawCornerPreview(AppContext& app, Canvas& canvas, const ViewProjector& proj, double px, double py);
// The label cornerPreview's result shows beside the pointer; empty when there is nothing to show.
std::string cornerPreviewLabel(AppContext& app);

// One corner treated, or a fillet taken out, per click; true when the document changed.
bool filletToolClick(AppContext& app, double x, double y, double tolerance);
// Every corner of every selected vector at once, as one undo step; the number of corners changed.
int32_t filletSelectedCorners(AppContext& app);

}  // namespace mirsel
