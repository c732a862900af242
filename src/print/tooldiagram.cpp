/*
 * Fits a cutter's side view into a box and paints it on a page. layoutToolDiagram gets the
 * geometry in page millimetres from toolProfileDiagram, and drawToolDiagram moves it to its place
 * and adds it to the document. Line widths and text both derive from kDiagramLabelPt, so changing
 * that constant scales them together.
 */
#include "print/tooldiagram.h"

#include <vector>

#include "document/document.h"
#include "print/pageflow.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// Must stay equal to the unit layoutToolDiagram passes on. Labels of 6 pt are about 2.12 mm, so a
// unit is about 0.2 mm and an outline of 1.2 units about 0.24 mm.
double diagramUnit() { return ptToMm(kDiagramLabelPt) / 10.5; }

std::vector<Vec2> shifted(const std::vector<Vec2>& points, double dx, double dy) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& p : points) out.push_back({p.x + dx, p.y + dy});
  return out;
}

void fillPolygon(PdfDoc& doc, int32_t page, const std::vector<Vec2>& points, PdfColor color) {
  addPath(doc, page, points, 0, color, true, true);
}

}  // namespace

// Gives a at t = 0 and b at t = 1; t is not clamped.
PdfColor mixColor(PdfColor a, PdfColor b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

ToolDiagram layoutToolDiagram(AppContext& app, const PdfDoc& doc, const ToolData& tool, double boxWidth,
                              double boxHeight) {
  double labelMm = ptToMm(kDiagramLabelPt);
  DiagramOptions options;
  options.unit = labelMm / 10.5;
  options.labelLineHeight = labelMm * 1.15;
  // Measures with the size and face drawToolDiagram writes in, or the room kept for the labels
  // would not match the text.
  options.textMeasure = [&doc](const std::string& text) { return pdfTextWidth(doc, text, kDiagramLabelPt, PdfFace::regular); };
  options.lengthText = [&app](double mm) {
    Job job = app.document ? app.document->job : Job{};
    return formatJobLength(job, mm, 2);
  };
  options.maxWidth = boxWidth;
  options.maxHeight = boxHeight;
  options.maxToolWidth = 0.5 * boxWidth;
  options.showReach = false;
  return toolProfileDiagram(tool, options);
}

void drawToolDiagram(PdfDoc& doc, int32_t page, const ToolDiagram& diagram, double originX, double originY) {
  double u = diagramUnit();
  double dx = originX, dy = originY;
  PdfColor cutterFill = mixColor(diagramFill, accentColor, 0.35);
  // Later items cover earlier ones: the body's tints come first, then its outline, and the cutting
  // part after that so its accent colour lies over the dark line.
  fillPolygon(doc, page, shifted(diagram.silhouette, dx, dy), diagramFill);
  fillPolygon(doc, page, shifted(diagram.shank, dx, dy), mixColor(diagramFill, diagramInk, 0.06));
  fillPolygon(doc, page, shifted(diagram.neck, dx, dy), mixColor(diagramFill, diagramInk, 0.12));
  addPath(doc, page, shifted(diagram.silhouette, dx, dy), 1.2 * u, diagramInk, true, false);
  fillPolygon(doc, page, shifted(diagram.cuttingPart, dx, dy), cutterFill);
  addPath(doc, page, shifted(diagram.cuttingPart, dx, dy), 1.2 * u, accentColor, true, false);
  PdfColor fluteColor = mixColor(cutterFill, accentColor, 0.7);
  for (const std::vector<Vec2>& flute : diagram.fluteCurves)
    addPath(doc, page, shifted(flute, dx, dy), 0.9 * u, fluteColor, false, false);
  for (const DiagramLine& line : diagram.lines) {
    bool faint = line.kind == DiagramLineKind::centre;
    addLine(doc, page, dx + line.x1, dy + line.y1, dx + line.x2, dy + line.y2, faint ? 0.6 * u : 0.8 * u,
            faint ? mixColor(mutedColor, PdfColor{1, 1, 1}, 0.7) : mutedColor, faint);
  }
  // Label positions are top edges while text is placed by its baseline, so each label moves down
  // by 0.92 of its height.
  double baseline = 0.92 * ptToMm(kDiagramLabelPt);
  for (const DiagramLabel& label : diagram.labels)
    addText(doc, page, dx + label.x, dy + label.y + baseline, label.text, kDiagramLabelPt, PdfFace::regular, mutedColor);
}

}  // namespace mirsel
