/*
 * Draws the model import form afresh each frame and does the arithmetic behind its size, slice and
 * section diagram. Rows write directly into the shared ModelImportState, and importFormFacts
 * combines that with the loader's report and the preview component. The facts are gathered again
 * after the sides row, because its choice can change them within the same frame. For the diagram,
 * importSectionScale fixes one mapping from model height to material z to pixel row, and
 * importSectionBands uses it to split a model column into coloured bands.
 */
#include "panels/importmodelform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/modelimport.h"
#include "actions/modelplanes.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "panels/formframe.h"
#include "panels/uiscopes.h"
#include "relief/mesh.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/settingsseams.h"
#include "state/units.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/componenttransforms.h"
#include "views/handles.h"

namespace mirsel {

namespace {

// Stands in for a zero height, which importSliceFromDepth would otherwise divide by.
constexpr double kImportNoHeight = 1e-9;

// What one frame of the form knows of the model: the loader's report for the present file and,
// while it is current, the preview component on the side being edited.
struct ImportFormFacts {
  // Compares the path alone, so a report made in an earlier orientation still counts here.
  bool withInfo = false;
  bool bothSides = false;
  ComponentPtr preview;  // set only while current
  // Borrowed from activeRelief and meant for the current frame; not owned.
  Relief* model = nullptr;
  double sizeZ = 0, under = 0;
};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

ImportFormFacts importFormFacts(AppContext& app) {
  ImportFormFacts f;
  const ModelImportState& st = modelImportOf(app);
  const ModelImportInfo& info = actionsOf(app).importInfo;
  f.withInfo = !st.importPath.empty() && importReportIsFor(info, st.importPath) && info.error.empty();
  f.bothSides = importOnBothSides(app);
  // Copied whichever file the report is about; the form checks withInfo before showing these
  // numbers.
  f.sizeZ = info.height;
  f.under = info.sliceDepth;
  const int32_t side = std::clamp(app.document->activeSide, 0, 1);
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  if (relief && importPreviewIsCurrent(app)) {
    // The slot may be empty even though the model pointer gets set, so the functions below test
    // `preview`, not `model`.
    f.preview = st.preview.components[size_t(side)];
    f.model = relief.get();
  }
  return f;
}

// The preview component's footprint, width and depth.
Vec2 previewFootprint(const ImportFormFacts& f) {
  const Bounds b = componentRect(*f.model, *f.preview);
  // Written as a negation so that NaN bounds, like inverted ones, give a zero footprint.
  if (!(b.maxX >= b.minX)) return {0, 0};
  return {b.maxX - b.minX, b.maxY - b.minY};
}

// How high the part above the slice plane stands: the preview's own height while it is current.
double keptHeight(const ImportFormFacts& f) {
  if (f.preview) return componentZPlacement(*f.model, f.preview).height;
  // A report height of 40 with the slice plane 15 above the bottom leaves 25.
  return f.sizeZ - f.under;
}

// The active sheet's zero plane when a model already stands there; NaN otherwise.
double sheetPlaneDepth(AppContext& app) {
  if (sheetHasNoModel(app)) return std::numeric_limits<double>::quiet_NaN();
  double p = currentPlaneHeight(app);
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  // The paired plane is a fallback for a sheet without its own, and is not asked for on a legacyZ
  // relief. The result can still be NaN, which importPlaneRows handles.
  if (std::isnan(p) && relief && !relief->legacyZ) p = pairedPlaneHeight(*relief, app.document->activeSheet);
  return p;
}

// "Original size" and "Fit inside stock" ask the loader again even when the key comes out equal.
void resetImportPreview(AppContext& app) {
  ModelImportState& st = modelImportOf(app);
  st.preview.key.clear();
  st.lastRequestedKey.clear();
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void importNotice(UiContext& ui, const std::string& text) {
  noticeText(ui, text, Icon::warning, {});
  // Reads the rectangle the notice has just left in lastRect, so no other widget may come between
  // the two calls.
  noteWidget(ui, text, ui.lastRect);
}

void mutedText(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

// Rows 2 to 7: the file, its orientation and its width.
void importFileRows(AppContext& app, ModelImportState& st) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  mutedText(ui, "File: " + (st.importPath.empty() ? std::string("(none)") : fileNameOf(st.importPath)));
  // The button comes first in the condition, so it is drawn even when no file chooser is set; a
  // click then does nothing.
  if (button(ui, "Choose file...", ButtonKind::normal, Icon::open) && settingsSeams().chooseFile)
    settingsSeams().chooseFile(app, FilePurpose::import3DModel, extensionsOf({FileKind::model, FileKind::clip}), "", "Import 3D Model");
  separator(ui);
  int32_t up = upAxisIndex(st.importUp);
  // The chosen position is cast straight to UpAxis, so these names must stay in the enum's order.
  if (comboRow(ui, "Facing up", up, {"Top", "Bottom", "Front", "Back", "Left", "Right"}, 110 * s))
    st.importUp = UpAxis(std::clamp(up, 0, 5));
  int32_t turn = st.importTurns;
  // The position in the list is the number of quarter turns, and it also forms part of the
  // loader's key.
  if (comboRow(ui, "Turn", turn, {"None", "90\xC2\xB0 left", "180\xC2\xB0", "90\xC2\xB0 right"}, 110 * s))
    st.importTurns = std::clamp(turn, 0, 3);
  lengthField(app, "Width (X)", st.importWidth, 0, 100000, 2, 110 * s, 0, 0);
  mutedText(ui, "Width scales all dimensions together. Zero chooses an initial size for this stock.");
}

// Rows 8 and 9: the size the model comes in at, and the two ways of sizing it from its report.
void importSizeRows(AppContext& app, ModelImportState& st, const ImportFormFacts& f) {
  UiContext& ui = *app.ui;
  const Job& job = app.document->job;
  const ModelImportInfo& info = actionsOf(app).importInfo;
  Vec3 size{info.footprint.x, info.footprint.y, info.height};
  if (f.preview) {
    const Vec2 xy = previewFootprint(f);
    size = {xy.x, xy.y, componentReach(app, f.preview)};
  }
  mutedText(ui, "Size: " + formatJobLength(job, size.x, 2) + " x " + formatJobLength(job, size.y, 2) + " x " +
                    formatJobLength(job, size.z, 2));
  // Stricter than withInfo: after a quarter turn a 100 x 50 model is 50 wide, so sizing from the
  // earlier report would use the wrong side. Both buttons wait for a report in the present
  // orientation.
  const bool ready = info.extent.x > 0 && importReportInOrientation(info, st.importPath, st.importUp, st.importTurns);
  RowScope row(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Original size", ButtonKind::normal, Icon::none, 0, !ready)) {
    st.importWidth = info.extent.x;
    resetImportPreview(app);
  }
  if (button(ui, "Fit inside stock", ButtonKind::normal, Icon::none, 0, !ready)) {
    // Passes the mesh's full height; importFitWidth itself takes off the part below the slice.
    st.importWidth = importFitWidth(job.width, job.height, job.thickness, {info.extent.x, info.extent.y, info.meshHeight},
                                    f.bothSides, st.importSlice);
    const Bounds stock = stockRect(job);
    // The place is tied to this path and set to the middle of the stock. Turning off the
    // hand-placed plane lets the default level apply to the new size.
    st.placedPath = st.importPath;
    st.placedPos = {(stock.minX + stock.maxX) * 0.5, (stock.minY + stock.maxY) * 0.5};
    st.placed = true;
    st.importPlaceByHand = false;
    resetImportPreview(app);
  }
}

// Row 11: which sides machine the model; a slice that only made sense for the other choice follows.
void importSidesRow(AppContext& app, ModelImportState& st) {
  UiContext& ui = *app.ui;
  if (!app.document->job.doubleSided) return;
  int32_t choice = st.importThisSideOnly ? 1 : 0;
  bool changed = false;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    changed |= radioButton(ui, "Both sides", choice, 0);
    changed |= radioButton(ui, "This side only", choice, 1);
  }
  // Without this return the slice would be adjusted in every frame and could overwrite a value the
  // user typed.
  if (!changed) return;
  st.importThisSideOnly = choice == 1;
  // Only the two starting values swap: 50 becomes 0 for one side and 0 becomes 50 for both. A
  // slice of 30 survives either switch.
  if (st.importThisSideOnly && std::fabs(st.importSlice - 50) <= 1e-9) st.importSlice = 0;
  else if (!st.importThisSideOnly && st.importSlice < 1e-9) st.importSlice = 50;
}

// Row 12: the slice plane as a depth below the model's top.
void importSliceRow(AppContext& app, ModelImportState& st, const ImportFormFacts& f) {
  UiContext& ui = *app.ui;
  const double z = importSliceHeight(f.sizeZ);
  // The slice is stored as a percentage from the bottom but shown as a depth from the top. It is
  // written back only after an edit, and as a percentage it keeps its proportion when the model's
  // height changes.
  double depth = importSliceDepth(st.importSlice, z);
  if (lengthField(app, "Slice at", depth, 0, z, 3, 110 * ui.scale, 0, 0))
    st.importSlice = importSliceFromDepth(depth, z);
  const Job& job = app.document->job;
  // Taken from the report, not from the field, so in the frame of an edit it still tells the plane
  // of the last report.
  std::string text = "The plane is " + formatJobLength(job, f.sizeZ - f.under, 2) + " below the model's top";
  if (f.bothSides) text += "; what is under it is cut from the other side.";
  else if (f.under > 1e-9) text += "; what is under it is left out.";
  else text += ", under the whole model.";
  mutedText(ui, text);
}

// Row 13: the zero plane, the sheet's when a model already stands there, else the program's or the
// user's.
void importPlaneRows(AppContext& app, ModelImportState& st, const ImportFormFacts& f) {
  UiContext& ui = *app.ui;
  const Job& job = app.document->job;
  const ModelImportInfo& info = actionsOf(app).importInfo;
  const double sheetPlane = sheetPlaneDepth(app);
  // A sheet can have a model and yet no known plane; NaN then leads on to the rows for choosing
  // one.
  if (!sheetHasNoModel(app) && !std::isnan(sheetPlane)) {
    mutedText(ui, "The plane is the model's zero plane, " + formatJobLength(job, sheetPlane, 2) +
                      " below the surface (Modeling > Model).");
    return;
  }
  checkbox(ui, "Place the plane myself", st.importPlaceByHand);
  if (st.importPlaceByHand) {
    // Zero means no depth has been typed, as chooseImportModelFile leaves it, so the field starts
    // from the default level.
    if (f.withInfo && st.importPlaneDepth == 0) st.importPlaneDepth = defaultImportLevel(app, info);
    lengthField(app, "Plane depth", st.importPlaneDepth, -1000, 1000, 3, 110 * ui.scale, 0, 0);
  } else if (f.withInfo) {
    mutedText(ui, "Plane depth: " + formatJobLength(job, defaultImportLevel(app, info), 2) +
                      (f.bothSides ? ", the model centred in the material" : ""));
  }
  mutedText(ui, "This first model sets the zero plane that every model stands on.");
}

// Row 15: a model standing out of the material top, or through its bottom when the other side
// machines the rest.
bool modelOutsideMaterial(AppContext& app, const ImportFormFacts& f) {
  // Depths count downwards from the material top. With the plane at 10 and 12 kept above it, 10 -
  // 12 = -2: the model stands 2 out of the top. With 8 under the plane and a thickness of 15, 10 +
  // 8 = 18 passes the bottom, which matters only when both sides are cut.
  const double plane = importBaseLevel(app, actionsOf(app).importInfo);
  const double above = keptHeight(f);
  if (plane - above < -1e-6) return true;
  return f.bothSides && plane + f.under > app.document->job.thickness + 1e-6;
}

// Row 16: why there is nothing to show yet.
void importWaitingRows(AppContext& app, const ModelImportState& st) {
  UiContext& ui = *app.ui;
  const ModelImportInfo& info = actionsOf(app).importInfo;
  // An error belonging to a previously chosen file is not shown for the new one.
  if (!info.error.empty() && importReportIsFor(info, st.importPath))
    importNotice(ui, "The model could not be read: " + info.error);
  else if (!st.importPath.empty())
    mutedText(ui, "Reading the model...");
}

// The labels of the diagram's left margin.
void importSectionLabel(UiContext& ui, const Rect& rect, double y, const std::string& text, const Color& colour) {
  const double fs = smallFontSize(ui);
  // The box is 1.4 font sizes high and centred 0.6 above y, which puts the text just over its
  // line.
  drawLabel(ui, text, {rect.x + 8 * ui.scale, y - 0.6 * fs - 0.7 * fs, 70 * ui.scale, 1.4 * fs}, colour, 0, fs, 0);
}

}  // namespace

bool importReportIsFor(const ModelImportInfo& info, const std::string& path) {
  // The bar closes the path, so a path that is merely the beginning of another one does not match
  // that file's key.
  return !path.empty() && startsWith(info.key, path + "|");
}

bool importReportInOrientation(const ModelImportInfo& info, const std::string& path, UpAxis up, int32_t turns) {
  return !path.empty() && startsWith(info.key, path + "|" + upAxisName(up) + "|" + std::to_string(turns) + "|");
}

double importFitWidth(double jobWidth, double jobHeight, double thickness, Vec3 base, bool bothSides,
                      double slicePercent) {
  // On one side, the share below the slice does not use up thickness. For a 200 x 100 job 20 thick
  // and a 100 x 50 x 30 model sliced at 50, the ratios are 2, 2 and 20 / 15, so the width is
  // 133.3. With both sides the last ratio is 20 / 30 and the width 66.7.
  const double keep = bothSides ? 1.0 : 1.0 - std::clamp(slicePercent / 100, 0.0, 1.0);
  // Keeps a flat model, or a slice of 100 that keeps nothing, from dividing by zero; that
  // dimension then hardly limits the scale.
  auto atLeast = [](double d) { return d <= 0.001 ? 0.001 : d; };
  const double scale = std::min({jobWidth / atLeast(base.x), jobHeight / atLeast(base.y),
                                 thickness / atLeast(base.z * keep)});
  return scale * base.x;
}

// NaN fails the comparison as well and ends up at the floor.
double importSliceHeight(double sizeZ) { return sizeZ > kImportNoHeight ? sizeZ : kImportNoHeight; }

double importSliceDepth(double slicePercent, double height) {
  // A slice of 25 in a model 40 high lies 0.75 * 40 = 30 below its top.
  return (1 - std::clamp(slicePercent / 100, 0.0, 1.0)) * height;
}

// The inverse of importSliceDepth: 30 of 40 gives 25 again. The height must be above zero, hence
// importSliceHeight.
double importSliceFromDepth(double depth, double height) { return std::clamp((1 - depth / height) * 100, 0.0, 100.0); }

// Facing side, turn and choice of machining sides carry over from the file before; path, place,
// width, plane depth and slice start anew.
void chooseImportModelFile(AppContext& app, const std::string& path, Vec2 point, bool atPoint, double width) {
  ModelImportState& st = modelImportOf(app);
  st.importPath = path;
  st.placedPath = atPoint ? path : std::string();
  st.placedPos = atPoint ? point : Vec2{};
  st.placed = atPoint;
  // A negative or NaN width also falls back to 0.
  st.importWidth = width > 0 ? width : 0;
  st.importPlaneDepth = 0;
  st.importSlice = importOnBothSides(app) ? 50 : 0;
}

ImportSectionScale importSectionScale(double under, double plane, double k, double thickness, double sizeZ,
                                      const Rect& plot) {
  ImportSectionScale s;
  s.under = under;
  s.plane = plane;
  s.k = k;
  s.thickness = thickness;
  s.plot = plot;
  // importSectionZ reads under, plane and k, so these must be filled in before this call; zLow and
  // zRange follow from its results.
  const double z0 = importSectionZ(s, 0);
  // The range reaches down to the deeper of the model's and the material's bottom. With under 15,
  // plane 10 and thickness 20, z0 is -25 and becomes zLow; a height of 40 at k 1 tops out at 15,
  // giving a range of 40.
  s.zLow = std::isnan(z0) ? -thickness : std::min(z0, -thickness);
  const double zTop = importSectionZ(s, sizeZ);
  // A model without a height reaches no higher than the material top.
  s.zRange = std::max((std::isnan(zTop) ? 0.0 : std::max(zTop, 0.0)) - s.zLow, 1e-6);
  return s;
}

double importSectionZ(const ImportSectionScale& s, double h) {
  // Both branches give -plane at the slice itself, so the parts meet without a gap. With under 15,
  // plane 10 and k 2, height 20 lies at z 0 and height 5, unstretched, at -20.
  return h > s.under ? (h - s.under) * s.k - s.plane : (h - s.under) - s.plane;
}

double importSectionRow(const ImportSectionScale& s, double z) {
  // Pixel rows grow downwards, so zLow falls on the plot's bottom edge and zLow + zRange on its
  // top edge.
  return s.plot.y + s.plot.h - (z - s.zLow) / s.zRange * s.plot.h;
}

Rect importSectionPlot(const Rect& r, double scale) {
  // The margins are 70 on the left for the labels, 10 at the top and right, and 20 at the bottom,
  // times the scale.
  return {r.x + 70 * scale, r.y + 10 * scale, r.w - 80 * scale, r.h - 30 * scale};
}

double importSectionExtent(double jobWidth, double modelWidth) {
  return std::isnan(modelWidth) ? jobWidth : std::max(jobWidth, modelWidth);
}

double importSectionColumnWidth(double modelWidth, double extent, double plotWidth, int32_t columns) {
  // The negated test rejects a NaN extent too. A width of 0 makes drawImportSection skip its
  // columns.
  if (columns <= 0 || !(extent > 0)) return 0;
  return modelWidth / extent * plotWidth / columns;
}

std::vector<ImportSectionBand> importSectionBands(const ImportSectionScale& s, double top, double bottom,
                                                  bool bothSides) {
  std::vector<ImportSectionBand> out;
  // A column with no height on either end yields no bands.
  if (std::isnan(top) || std::isnan(bottom)) return out;
  const double zt = importSectionZ(s, top), zb = importSectionZ(s, bottom), zp = -s.plane, t = -s.thickness;
  auto add = [&out](double lo, double hi, const Color& c) {
    // Drops empty and inverted ranges, which lets the calls below clip freely without first asking
    // whether the column reaches that zone.
    if (hi > lo) out.push_back({lo, hi, c});
  };
  // The column is cut at the material top (0), the plane (zp) and the material bottom (t). With
  // both sides cut, plane 10, thickness 20 and a column from -25 to 5, the kept band is -10 to 0,
  // the other side's -20 to -10, and the outside bands 0 to 5 and -25 to -20.
  add(std::max({zp, zb, t}), std::min(zt, 0.0), kImportKeptColour);
  add(std::max(zb, t), std::min({zt, zp, 0.0}), bothSides ? kImportOtherSideColour : kImportLeftOutColour);
  add(std::max(zb, 0.0), zt, kImportOutsideColour);
  add(zb, std::min(zt, t), bothSides || zt > zp ? kImportOutsideColour : kImportLeftOutColour);
  return out;
}

void drawImportSection(AppContext& app, const Rect& rect) {
  if (!app.ui || !app.document) return;
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double sc = ui.scale;
  const Theme& th = ui.theme;
  const Job& job = app.document->job;
  const ModelImportInfo& info = actionsOf(app).importInfo;
  const ImportFormFacts f = importFormFacts(app);
  fillRoundRect(c, rect, 4 * sc, th.controlBg);
  strokeRoundRect(c, rect, 4 * sc, 1, th.border);
  const Rect plot = importSectionPlot(rect, sc);
  const double kept = f.sizeZ - f.under;
  // Stretches the kept part to the height the preview really has: 30 against a reported 25 gives
  // 1.2. Without a preview, or with next to nothing kept, it stays 1.
  const double k = f.preview && kept > 1e-6 ? keptHeight(f) / kept : 1.0;
  const double plane = importBaseLevel(app, info);
  const ImportSectionScale s = importSectionScale(f.under, plane, k, job.thickness, f.sizeZ, plot);
  const double m = f.preview ? previewFootprint(f).x : info.footprint.x;
  const double extent = importSectionExtent(job.width, m);
  const double px = extent > 0 ? plot.w / extent : 0;
  const double yTop = importSectionRow(s, 0), yBottom = importSectionRow(s, -job.thickness);
  // Material and model are both centred on the shared extent, so the diagram shows their widths,
  // not where the model is placed.
  const Rect material{plot.x + (extent - job.width) * 0.5 * px, yTop, job.width * px, yBottom - yTop};
  fillRect(c, material, kImportMaterialFill);
  const int32_t n = kProfileColumns;
  const double colW = importSectionColumnWidth(m, extent, plot.w, n);
  const double left = plot.x + (extent - m) * 0.5 * px;
  for (int32_t i = 0; i < n && colW > 0; ++i) {
    const double x = left + i * colW;
    for (const ImportSectionBand& b :
         importSectionBands(s, info.profileTop[size_t(i)], info.profileBottom[size_t(i)], f.bothSides)) {
      const double y0 = importSectionRow(s, b.zHigh), y1 = importSectionRow(s, b.zLow);
      // Half a pixel of overlap hides seams between neighbouring columns.
      fillRect(c, {x, y0, colW + 0.5, y1 - y0}, b.colour);
    }
  }
  // Drawn after the columns, which would otherwise cover the edge.
  strokeRect(c, material, 1, kImportMaterialEdge);
  const double yPlane = importSectionRow(s, -plane);
  drawDashedLine(c, plot.x, yPlane, plot.x + plot.w, yPlane, 1.5 * sc, th.accent, 6, 4);
  // Up in the diagram is the side being edited, so the two side names swap on the bottom side.
  const bool bottomSide = job.doubleSided && app.document->activeSide == 1;
  importSectionLabel(ui, rect, yTop, bottomSide ? "Bottom side" : "Top", th.textMuted);
  importSectionLabel(ui, rect, yPlane, "Plane", th.accent);
  importSectionLabel(ui, rect, yBottom, !job.doubleSided ? "Bottom" : bottomSide ? "Top side" : "Bottom side",
                     th.textMuted);
  noteWidget(ui, "Section diagram", rect);
}

bool importModelForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ModelImportState& st = modelImportOf(app);
  formHelpButton(app, "Import 3D Model",
                 "Brings in STL, OBJ or 3D clipart as a component: turned the way you choose and cut at the slice "
                 "plane. The 3D view shows it as it will come in.");
  importFileRows(app, st);
  ImportFormFacts f = importFormFacts(app);
  if (f.withInfo) importSizeRows(app, st, f);
  separator(ui);
  importSidesRow(app, st);
  // The sides row may have just switched bothSides; the slice and plane rows need the new answer.
  f = importFormFacts(app);
  if (f.withInfo) importSliceRow(app, st, f);
  importPlaneRows(app, st, f);
  if (f.withInfo) {
    addSpace(ui, 4 * s);
    drawImportSection(app, nextRect(ui, 130 * s, 0));
    if (modelOutsideMaterial(app, f))
      importNotice(ui, "Part of the model is outside the material (red): it will not be carved. Make it smaller or "
                       "move the plane.");
  } else {
    importWaitingRows(app, st);
  }
  // Import depends on a current preview, so settings still being worked out cannot be confirmed.
  const FormFooter footer = formCloseButton(app, "Import", importPreviewIsCurrent(app), false);
  if (footer.primaryClicked) {
    // When the import is not confirmed the form stays open with its settings.
    if (confirmModelImport(app)) closeForm(app);
  } else if (footer.closeClicked) {
    closeForm(app);
  }
  return true;
}

}  // namespace mirsel
