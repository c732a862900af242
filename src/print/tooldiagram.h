// The side view of a cutter on a printed page: the same vector diagram the tool database draws on
// screen, asked for at the sheet's print sizes and painted as path, line and text items.
#pragma once

#include <cstdint>

#include "dialogs/tooldbdiagram.h"
#include "pdf/pdfdoc.h"

namespace mirsel {

struct AppContext;

inline constexpr PdfColor diagramFill{241.0 / 255, 243.0 / 255, 246.0 / 255};
inline constexpr PdfColor diagramInk{43.0 / 255, 47.0 / 255, 53.0 / 255};
// The labels' size in points.
inline constexpr double kDiagramLabelPt = 6;

PdfColor mixColor(PdfColor a, PdfColor b, double t);

// The diagram of the tool fitted into a box of page millimetres, labels measured with the
// document's regular face and lengths written in the project's units.
ToolDiagram layoutToolDiagram(AppContext& app, const PdfDoc& doc, const ToolData& tool, double boxWidth,
                              double boxHeight);
// Paints the diagram with its top-left corner at (originX, originY) on the page.
void drawToolDiagram(PdfDoc& doc, int32_t page, const ToolDiagram& diagram, double originX, double originY);

}  // namespace mirsel
