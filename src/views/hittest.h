// What lies under the pointer: the design object, the 3D component, and the path whose node the
// Node Edit tool works on. World millimetres in, a tolerance in millimetres that the caller derives
// from pixels and the zoom; nothing is changed.
#pragma once
#include <cstdint>
#include <memory>

#include "document/document.h"

namespace mirsel {

struct AppContext;
struct Component;
struct ViewProjector;

// On the active sheet (and side of a two-sided job), its layer visible and not locked.
bool objectTakesPart(const DocumentData& doc, const DocObjectData& obj);
// The top-most object with an outline within tolerance (edges count); only where none is, the
// top-most image containing the point. A vector thus wins near its outline even under an image.
DocObject pickObject(AppContext& app, double x, double y, double tolerance);
// The top-most visible top-level component whose (masked) cell holds the point.
std::shared_ptr<Component> pickComponent(AppContext& app, double x, double y);
// Which part of the Tilt/Fade direction line is under the pointer (screen pixels): 0 its first
// point, 1 its second, 2 the line, -1 nothing. The first point wins a tie.
int32_t tiltFadeHandleAt(AppContext& app, const ViewProjector& proj, double px, double py);
// The path object whose node the Node Edit tool has selected; null when the selection is stale.
DocObject nodeEditTarget(AppContext& app);

}  // namespace mirsel
