// Reading ASCII DXF drawings into contours in millimetres: the units of the header, the names of
// the layer table, and the two-dimensional entities a design needs (LINE, ARC, CIRCLE, ELLIPSE,
// LWPOLYLINE, POLYLINE with its vertices, SPLINE). Everything else in a drawing is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// One contour of the drawing with the entity's layer ("0" when it names none) and colour number
// (256, "by layer", when it has none).
struct DxfShape {
  Path path;
  std::string layer;
  int32_t color = 256;
};

struct DxfDrawing {
  std::vector<DxfShape> shapes;  // in the order of the entities
  std::vector<std::string> layers;  // the layer table's names, each once, in table order
  double unitScale = 1.0;        // millimetres per drawing unit
  int32_t skippedInserts = 0;    // block references (INSERT) in the entities, which are not imported
  int32_t nonFinite = 0;         // contours left out because a coordinate overflowed to infinity
};

// Past this many points in one drawing the reader gives up: a hostile spline or polyline must not
// take all the memory of the machine.
inline constexpr size_t kDxfMaxPoints = 20'000'000;

// The whole reader. Text it does not understand gives an empty drawing; it raises only ValueError
// "DXF: the drawing has too many points to import" past kDxfMaxPoints.
DxfDrawing parseDxf(std::string_view text);

// Reads the file whole and parses it; the file layer's error when it cannot be read.
DxfDrawing readDxfFile(const std::string& path);

// What the reader left out, in words for the user ("3 block references (INSERT) were not
// imported"); empty when nothing was.
std::string dxfImportNote(const DxfDrawing& drawing);

// Millimetres per unit of a $INSUNITS code; 1.0 for unitless and unknown codes.
double insUnitsScale(int32_t code);

// The shapes of a DXF text, for the import and paste commands: ValueError "DXF: not a DXF file"
// when the text holds not one group code with its value. A drawing of only entities the reader
// passes over gives an empty list, which the callers report as having no vectors.
std::vector<DxfShape> readDxfPaths(std::string_view text);
// The same check, keeping the whole drawing: its counts of what was left out go into the import's
// message (dxfImportNote).
DxfDrawing readDxfDrawing(std::string_view text);

// The same for a file (the clipart library); the file layer's error when it cannot be read.
std::vector<DxfShape> readDxfShapes(const std::string& path);

}  // namespace mirsel
