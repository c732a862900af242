// The Import 3D Model form: the file, the side that faces up, the turn, the width, the machining
// sides, the slice plane and the zero plane of a model brought in as a component, with a section
// diagram of where the model will stand in the material. The form only edits the import settings
// and reads the loader's report; loading, the live preview and the import itself are the project
// commands'. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct ModelImportInfo;
enum class UpAxis : uint8_t;

// The report is about this file: its key begins with the path followed by "|".
bool importReportIsFor(const ModelImportInfo& info, const std::string& path);
// ... and was made in this orientation (the side facing up, quarter turns).
bool importReportInOrientation(const ModelImportInfo& info, const std::string& path, UpAxis up, int32_t turns);

// The width "Fit inside stock" gives: the model at the largest scale at which it fits the job's
// width, height and thickness, only the part kept on this side counting against the thickness.
double importFitWidth(double jobWidth, double jobHeight, double thickness, Vec3 base, bool bothSides,
                      double slicePercent);
// "Slice at" as the depth of the slice plane below the model's top, and back to the percentage.
double importSliceDepth(double slicePercent, double height);
double importSliceFromDepth(double depth, double height);
// The height "Slice at" works in: the model's, or 1e-9 when it has none.
double importSliceHeight(double sizeZ);

// A file for the form: taken with no typed plane and the slice a new file starts with (half way up
// when both sides machine it), placed at point with atPoint (else where the import puts it), at an
// initial width (0: automatic).
void chooseImportModelFile(AppContext& app, const std::string& path, Vec2 point = {}, bool atPoint = false,
                           double width = 0);

// The section diagram's scales: a height of the model (from its bottom) to a z of the material
// (0 its top, below negative), a z to a pixel row, and the columns across the plot.
struct ImportSectionScale {
  double under = 0;      // height of the slice plane above the model's bottom
  double plane = 0;      // depth of the zero plane below the material top
  double k = 1;          // stretch of the part above the slice plane
  double thickness = 0;  // of the material
  double zLow = 0, zRange = 1e-6;
  Rect plot;
};
ImportSectionScale importSectionScale(double under, double plane, double k, double thickness, double sizeZ,
                                      const Rect& plot);
double importSectionZ(const ImportSectionScale& s, double h);
double importSectionRow(const ImportSectionScale& s, double z);
// The plot area inside the diagram's rectangle.
Rect importSectionPlot(const Rect& r, double scale);
// The horizontal extent the job and the model share (mm), and one column's width in pixels.
double importSectionExtent(double jobWidth, double modelWidth);
double importSectionColumnWidth(double modelWidth, double extent, double plotWidth, int32_t columns);

// One band of a model column, between two z of the material.
struct ImportSectionBand {
  double zLow = 0, zHigh = 0;
  Color colour;
};
// The bands of a column from its bottom to its top height; empty bands left out.
std::vector<ImportSectionBand> importSectionBands(const ImportSectionScale& s, double top, double bottom,
                                                  bool bothSides);

// The fixed colours of the diagram.
inline constexpr Color kImportKeptColour{0.86f, 0.74f, 0.55f, 1.0f};
inline constexpr Color kImportOtherSideColour{0.66f, 0.52f, 0.36f, 1.0f};
inline constexpr Color kImportLeftOutColour{0.6f, 0.6f, 0.6f, 0.35f};
inline constexpr Color kImportOutsideColour{0.84f, 0.15f, 0.15f, 1.0f};
inline constexpr Color kImportMaterialEdge{0.72f, 0.6f, 0.42f, 1.0f};
inline constexpr Color kImportMaterialFill{1.0f, 1.0f, 1.0f, 0.55f};

// The form of kind 19 for one frame; true when it drew.
bool importModelForm(AppContext& app);
// The section diagram in the rectangle.
void drawImportSection(AppContext& app, const Rect& rect);

}  // namespace mirsel
