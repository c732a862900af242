// Single-key operations of the Node Edit tool at the pointer: C cuts a vector open, D deletes the
// segment under the pointer, P makes the point under the pointer the vector's start (and moves the
// start of its toolpaths with it).
#pragma once
#include <cstdint>
#include <string>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

struct NodeHit {
  DocObject obj;
  int32_t index = -1;
};

// The point of a path nearest (x, y), its parameter refined on the exact segment.
struct PathPoint {
  int32_t segment = 0;
  double t = 0;
  Vec2 point;
};

struct StartTarget {
  DocObject obj;
  Path path;  // a copy of the object's path, with a node inserted where the point lay on a segment
  int32_t index = -1;
  std::string message;
};

void vectorKeys(AppContext& app);
// The node of the selected plain vectors nearest (x, y) within tolerance; on equal distances the
// later one.
NodeHit nearestSelectedNode(AppContext& app, double x, double y, double tolerance);
PathPoint nearestOnPath(const Path& path, double x, double y);
void cutVectorAt(AppContext& app, double x, double y, double tolerance);
bool deleteSegmentAt(AppContext& app, double x, double y, double tolerance);
StartTarget startPointTarget(AppContext& app, double x, double y, double tolerance, const DocObject& obj);
bool setStartPointAt(AppContext& app, double x, double y, double tolerance, const DocObject& obj);

}  // namespace mirsel
