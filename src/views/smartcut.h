// The Smart Cut tool: where other vectors cross the vector under the pointer (cached while the
// pointer moves over it), the preview of what a click would take out, the press, the drag sweep
// and the release of a cutting gesture, and the one way a vector becomes pieces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Copies of the paths that may cut the object: the selected vectors or every visible one, on the
// current sheet and side, whose bounds come near the object's path.
std::vector<Path> cuttingPathsNear(AppContext& app, const DocObject& obj);
// Where other paths cross the object's path (segment + fraction, sorted), computed once per
// object and design state.
std::vector<double> crossingParams(AppContext& app, const DocObject& obj);
// The hover preview: the vector under the pointer, its crossing points and the section a click
// would take out.
void cutSectionPreview(AppContext& app, double x, double y, double tolerance);

// The press of a Smart Cut gesture: one "Smart Cut" undo step for the whole gesture, then the cut
// under the pointer.
bool beginSmartCut(AppContext& app, double x, double y, double tolerance);
// Cuts the vector under (x, y); true when the document changed.
bool smartCutAt(AppContext& app, double x, double y, double tolerance, bool pushUndo);
// The drag: cuts every vector the pointer passed over since the last point.
void smartCutSweep(AppContext& app, double x, double y, double tolerance);
// The release: a gesture that cut nothing leaves no undo step behind.
void endSmartCut(AppContext& app);

// Puts the pieces in the object's place: the object keeps the first, new objects that follow it in
// the list take the rest. No pieces deletes the object. Returns the objects holding the pieces.
std::vector<DocObject> replaceWithPieces(AppContext& app, const DocObject& obj, const std::vector<Path>& pieces,
                                         const std::string& defaultName);

}  // namespace mirsel
