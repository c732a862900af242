// Files brought into the open design: vector files (SVG, DXF, LightBurn) become path and group
// objects at once, pictures are decoded on the calculation worker and placed when a later frame
// collects them. Which files these are is told by state/filekinds.h. Main thread; each command says
// its outcome on the status line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "actions/operation.h"
#include "document/document.h"
#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;
struct BitmapData;
struct LbShape;

// Imports one file; with atPoint the content is centred on (x, y), job millimetres (a drop). True
// when vectors were added or a picture load was started.
bool importFile(AppContext& app, const std::string& path, double x, double y, bool atPoint);
// The objects of a vector file's text by its lower-case extension; the format reader's ValueError
// when the text is not of that format. Other extensions give nothing. With note given, it receives
// in words what the reader left out (block references, <use> elements, contours whose coordinates
// overflowed), "" when nothing was.
std::vector<DocObject> vectorsFromFile(std::string_view extension, std::string_view text,
                                       const std::string& defaultName, std::string* note = nullptr);
std::vector<DocObject> lightBurnShapesToObjects(const std::vector<LbShape>& shapes);
// Places the objects (beside the stock they are brought onto it; at the point when asked) and adds
// them under the step "Import " + label, selected. A note of what the reader left out follows the
// status after "; ", so that nothing is lost without a word, even when nothing could be imported.
bool addImportedVectors(AppContext& app, std::vector<DocObject> objects, const std::string& label, double x,
                        double y, bool atPoint, const std::string& note = "");
bool importImageFile(AppContext& app, const std::string& path, double x, double y, bool atPoint);
// Hands a picture (a file, or encoded bytes when the path is empty) to the calculation worker;
// refused with "Busy; please wait" while a picture or a project is loading.
bool requestImportImage(AppContext& app, const std::string& path, std::string bytes, const std::string& name,
                        double x, double y, bool atPoint);
// The worker's picture as a bitmap object within 80 % of the stock, its aspect kept.
void placeImportedImage(AppContext& app, std::shared_ptr<BitmapData> bitmap, const std::string& name, double x,
                        double y, bool atPoint);
// The paths of a kind Import opens, in their order.
std::vector<std::string> supportedImportFiles(const std::vector<std::string>& paths);
// A laser operation a LightBurn file brought with its cut settings, calculated at once and stored
// as a finished calculation would be; nothing is stored when it makes no cuts.
std::vector<Toolpath> calculateImportedOperation(AppContext& app, OpKindCode kind, const Operation& operation,
                                                 const std::vector<int32_t>& sourceIds);
// Ready objects under one undo step (clipart, dropped content); nothing for none.
void addObjects(AppContext& app, const std::vector<DocObject>& objects, const std::string& stepName, bool select);

// Polylines for the tab and start-point tools and the LightBurn export. The first closed path of at
// least 3 vertices, flattened to 0.05 mm; empty when the object has none (open paths never count).
Polyline firstPathPoints(const DocObjectData& obj);

}  // namespace mirsel
