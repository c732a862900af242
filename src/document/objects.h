// Edits and queries of the design objects of a document: adding, finding and deleting, grouping,
// copies (also to the other side of a double-sided job), sides and sheets, transforms, bounds, the
// paths an object gives to toolpaths and avoid areas, text along a curve, and the selection with
// the order in which objects were picked. Unless a line says otherwise they work on the top-level
// list. Callers record an undo step before an edit.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"

namespace mirsel {

// The document takes the object: gives it ids, puts it on the active layer when it has none, on the
// active side and sheet, appends it (a handle the caller kept sees all of that); sets modified.
void addObject(DocumentData& doc, DocObject obj);
DocObject addPathObject(DocumentData& doc, const Path& path, std::string name);
// Depth-first, an object before its children; none when absent.
DocObject findObjectIn(const std::vector<DocObject>& list, int32_t id);
DocObject findObject(const DocumentData& doc, int32_t id);
void deleteObject(DocumentData& doc, int32_t id);
void deleteSelected(DocumentData& doc);

DocObject groupObjects(DocumentData& doc, const std::vector<DocObject>& members);
void ungroupObject(DocumentData& doc, const DocObject& group);
// A deep copy with the same ids; the picture is shared.
DocObject cloneObject(const DocObjectData& obj);
void assignObjContent(DocObjectData& target, const DocObjectData& source);
std::vector<DocObject> copyToOtherSide(DocumentData& doc, const std::vector<DocObject>& objs);
void setObjectSide(DocObjectData& obj, int32_t side);
void setObjectSheet(DocObjectData& obj, int32_t sheet);
void moveObjectsToSheet(DocumentData& doc, const std::vector<DocObject>& objs, int32_t sheet);

void transformObject(DocObjectData& obj, const Affine2& m);
Bounds bitmapBox(const DocObjectData& obj);
Bounds objectBounds(const DocObjectData& obj);
// The box of every object that has one; null entries and objects without bounds are skipped.
Bounds objectsBounds(const std::vector<DocObject>& objects);
Bounds selectionBounds(const DocumentData& doc);
Bounds visibleDesignBounds(const DocumentData& doc);

std::vector<Path> objectPaths(const DocObjectData& obj);
std::vector<Path> objectCutPaths(const DocObjectData& obj);
std::vector<Path> docSelectedPaths(const DocumentData& doc);
std::vector<Path> avoidPaths(const DocObjectData& obj);
std::vector<bool> objectPathAvoidFlags(const DocObjectData& obj, bool inherited);
bool hasAvoid(const DocObjectData& obj);
bool isClosedShape(const DocObjectData& obj);

double curveLength(const Path& curve);
double curveAnchorPos(const Path& curve, TextAlign align);
double textCurvePos(const TextProps& text);

std::vector<DocObject> selectedObjects(const DocumentData& doc);
bool anySelected(const DocumentData& doc);
void clearSelection(DocumentData& doc);
std::vector<DocObject> visibleObjects(const DocumentData& doc);
void selectAll(DocumentData& doc);
void selectObjectsById(DocumentData& doc, const std::vector<int32_t>& ids);
// Reconciles selectionOrder with the selection flags: deselected objects drop out, the picking
// order stays, newly selected objects follow in drawing order.
void syncSelectionOrder(DocumentData& doc);
std::vector<DocObject> selectedInOrder(DocumentData& doc);
int32_t lastSelectedId(const DocumentData& doc);

}  // namespace mirsel
