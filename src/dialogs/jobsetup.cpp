/*
 * Edits a job on a private copy and draws the picture that explains how a two-sided board is
 * turned over. loadJobSetup must run first: it fills the form in the context's JobSetupState and
 * opens the dialog. In each later frame jobSetupWindow lets the rows read and change that form
 * directly, while the project's own job stays untouched. When it returns true, the caller takes
 * the result from the form; Cancel just closes the window, and the next load overwrites whatever
 * was typed.
 */
#include "dialogs/jobsetup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/text.h"
#include "dialogs/dialogsstate.h"
#include "document/docjson.h"
#include "gpu/color.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "tools/material.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The board colours of the turn-over picture: the top as it lies, the bottom after the turn, the
// orientation mark and the edge that moves.
constexpr Color kJobSetupTopBoard{0.86f, 0.74f, 0.55f, 1.0f};
constexpr Color kJobSetupBottomBoard{0.70f, 0.55f, 0.36f, 1.0f};
constexpr Color kJobSetupMark{0.36f, 0.25f, 0.13f, 1.0f};
constexpr Color kJobSetupHighlight{0.91f, 0.35f, 0.05f, 1.0f};

// The Model resolution list (resolutionChoices) stands for these values, in list order.
constexpr Resolution kJobSetupResolutions[] = {Resolution::low, Resolution::standard, Resolution::high, Resolution::veryHigh};

void jobSetupNameRow(UiContext& ui, Job& form) {
  const double s = ui.scale;
  // Here and in the rows below, the caption column is 120 units wide at scale 1, which lines up
  // the fields of a column.
  beginRow(ui, rowHeight(ui), {120 * s, -1});
  label(ui, "Name");
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  textInput(ui, widgetId(ui, "jobname"), form.name, r, "Untitled", false, false, "", false);
  noteWidget(ui, "Name", r);
  endRow(ui);
}

// A length of the job shown in the form's units and kept in millimetres.
void jobSetupLengthRow(UiContext& ui, Job& form, const std::string& caption, double& mm, double min, double max,
                       double step) {
  // The millimetre value is written only when the row reports a change. Converting back in every
  // frame could let rounding alter a length nobody touched.
  double shown = toJobUnits(form, mm);
  if (numberRow(ui, caption, shown, min, max, step, 3, unitName(form), 120 * ui.scale,
                form.units == Units::inches))
    mm = fromJobUnits(form, shown);
}

// Both buttons share one value, so two calls with the same variable form a single group of four,
// as the XY datum does.
void jobSetupRadioPair(UiContext& ui, int32_t& value, const std::string& a, int32_t va, const std::string& b,
                       int32_t vb) {
  beginRow(ui, rowHeight(ui), {-1, -1});
  radioButton(ui, a, value, va);
  radioButton(ui, b, value, vb);
  endRow(ui);
}

void jobSetupLeftColumn(AppContext& app, Job& form) {
  UiContext& ui = *app.ui;
  const double labelW = 120 * ui.scale;
  heading(ui, "Job");
  jobSetupNameRow(ui, form);
  // The unit is settled before the length rows are drawn, so a new choice shows in them within the
  // same frame. The stored sizes are in millimetres and do not change with it.
  int32_t units = form.units == Units::inches ? 1 : 0;
  if (comboRow(ui, "Units", units, {"mm", "inches"}, labelW)) form.units = units == 1 ? Units::inches : Units::mm;
  paragraph(ui, "The app's units: the same setting as Preferences > Units > Distance.", TextTone::muted);

  separator(ui);
  heading(ui, "Job Size");
  jobSetupLengthRow(ui, form, "Width (X)", form.width, 1, 100000, 1);
  jobSetupLengthRow(ui, form, "Height (Y)", form.height, 1, 100000, 1);
  jobSetupLengthRow(ui, form, "Thickness (Z)", form.thickness, 0.1, 10000, 0.5);

  separator(ui);
  heading(ui, "Z Zero Position");
  // The radio buttons work on an int32_t, so the enum is copied out, offered to them and copied
  // back. The button values are the enum's own, which keeps the cast back valid.
  int32_t zZero = int32_t(form.zZero);
  jobSetupRadioPair(ui, zZero, "Material Surface", int32_t(ZZero::materialSurface), "Machine Bed", int32_t(ZZero::machineBed));
  form.zZero = static_cast<ZZero>(zZero);

  heading(ui, "XY Datum Position");
  // All five buttons must be drawn on this one variable before it is stored, because any of them
  // may change it.
  int32_t origin = int32_t(form.origin);
  jobSetupRadioPair(ui, origin, "Bottom Left", int32_t(Origin::bottomLeft), "Bottom Right", int32_t(Origin::bottomRight));
  jobSetupRadioPair(ui, origin, "Top Left", int32_t(Origin::topLeft), "Top Right", int32_t(Origin::topRight));
  radioButton(ui, "Center", origin, int32_t(Origin::center));
  form.origin = static_cast<Origin>(origin);

  separator(ui);
  const auto found = std::find(std::begin(kJobSetupResolutions), std::end(kJobSetupResolutions), form.resolution);
  // The list position is the distance from the array's start, so Resolution::high gives 2. A
  // resolution outside the array gives -1, and the check below keeps that from being used as an
  // index.
  int32_t resolution =
      found == std::end(kJobSetupResolutions) ? -1 : static_cast<int32_t>(found - std::begin(kJobSetupResolutions));
  if (comboRow(ui, "Model resolution", resolution, resolutionChoices(), labelW) && resolution >= 0 &&
      resolution < 4)
    form.resolution = kJobSetupResolutions[resolution];
}

// The library's first material named as the form's, ASCII case ignored; -1 when none is.
int32_t jobSetupMaterialIndex(const AppContext& app, const std::string& name) {
  // Empty slots in the library are passed over, but they still count in the returned index.
  for (size_t i = 0; i < app.materials.size(); ++i)
    if (app.materials[i] && equalsIgnoringCase(app.materials[i]->name, name)) return static_cast<int32_t>(i);
  return -1;
}

void jobSetupMaterialRows(AppContext& app, Job& form) {
  UiContext& ui = *app.ui;
  const double labelW = 120 * ui.scale;
  // The extra first row shifts the library by one: material 2 is shown in row 3, and "not found"
  // (-1) lands on row 0. This holds only while materialNames gives one name per entry of
  // app.materials, in the same order.
  std::vector<std::string> items = {"(not set)"};
  for (std::string& name : materialNames(app)) items.push_back(std::move(name));
  const int32_t inLibrary = jobSetupMaterialIndex(app, form.material);
  // A material name that the library lacks is shown as "(not set)", yet the form keeps that name
  // until the user picks a row.
  int32_t material = inLibrary + 1;
  if (comboRow(ui, "Material", material, items, labelW)) {
    form.material = material <= 0 ? std::string() : items[static_cast<size_t>(material)];
    // Otherwise an appearance picked for the previous material would stay on the new one.
    form.skin.clear();
  }
  // An empty skin shows the chosen material's own appearance.
  const int32_t chosen = jobSetupMaterialIndex(app, form.material);
  // The material was looked up again because the list above may have changed it in this frame,
  // which leaves inLibrary out of date. With neither a skin nor a library material, the first
  // appearance is shown.
  int32_t skin = 0;
  if (!form.skin.empty())
    skin = materialSkinIndex(parseMaterialSkin(form.skin));
  else if (chosen >= 0)
    skin = materialSkinIndex(app.materials[static_cast<size_t>(chosen)]->skin);
  const std::vector<std::string> skins = materialSkinNames();
  if (comboRow(ui, "Appearance", skin, skins, labelW) && skin >= 0 && skin < static_cast<int32_t>(skins.size()))
    form.skin = materialSkinName(static_cast<MaterialSkin>(skin));
  paragraph(ui, "Tools use their cutting values for this material; the 3D view and the simulation paint the stock "
                "with the appearance.", TextTone::muted);
}

void jobSetupRightColumn(AppContext& app, Job& form) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  heading(ui, "Job Type");
  int32_t sides = form.doubleSided ? 1 : 0;
  jobSetupRadioPair(ui, sides, "Single sided", 0, "Double sided", 1);
  // Stored before the test below, so the flip rows and the picture appear or vanish in the frame
  // of the click. The flip direction itself is kept while the job is single sided.
  form.doubleSided = sides == 1;
  if (form.doubleSided) {
    beginRow(ui, rowHeight(ui), {120 * s, -1, -1});
    label(ui, "Flip direction");
    int32_t flip = form.flipHorizontal ? 1 : 0;
    radioButton(ui, "Horizontal", flip, 1);
    radioButton(ui, "Vertical", flip, 0);
    endRow(ui);
    form.flipHorizontal = flip == 1;
    turnOverDiagram(app, nextRect(ui, 170 * s, 0), form);
    paragraph(ui,
              std::string(form.flipHorizontal
                              ? "Turn the board over left to right, about the dashed line: its left edge ends up on "
                                "the right, the front stays at the front."
                              : "Turn the board over front to back, about the dashed line: its front edge ends up at "
                                "the back, the left stays on the left.") +
                  " The bottom side is shown as seen after the turn.",
              TextTone::muted);
  }
  separator(ui);
  heading(ui, "Material");
  jobSetupMaterialRows(app, form);
}

// Two columns with a divider when the body is wide enough, else one column.
void jobSetupBody(AppContext& app, Job& form) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect area = layoutRect(ui);
  // Below this width two columns would be too narrow for their captions and fields, so the same
  // two parts are stacked.
  if (area.w < 700 * s) {
    jobSetupLeftColumn(app, form);
    separator(ui);
    jobSetupRightColumn(app, form);
    return;
  }
  // Both columns start from the same top. At scale 1 an area 824 wide gives two columns of 400,
  // the second starting 424 from the left edge.
  const double gap = 24 * s, columnW = (area.w - gap) / 2, top = layoutCursorY(ui);
  pushLayoutRect(ui, {area.x, top, columnW, area.h});
  jobSetupLeftColumn(app, form);
  // Each column has its own layout box, which must be popped before the next is pushed; the popped
  // box tells how far down the column went.
  const LayoutBox left = popLayout(ui);
  pushLayoutRect(ui, {area.x + columnW + gap, top, columnW, area.h});
  jobSetupRightColumn(app, form);
  const LayoutBox right = popLayout(ui);
  // The divider follows the left column, less the spacing after its last row, and is at least 40
  // units long. The floor in the next line puts it on a whole pixel horizontally.
  const double length = std::max(left.cursorY - spacing(ui) - top, 40 * s);
  fillRect(*ui.canvas, {std::floor(area.x + columnW + gap / 2), top, 1, length}, ui.theme.divider);
  // The outer cursor did not move with the columns, so it is set below the longer one; otherwise
  // later content would be drawn over them.
  const double bottom = std::max(left.cursorY, right.cursorY);
  setLayoutCursorY(ui, bottom);
  extendLayout(ui, bottom);
}

// ---- the turn-over picture ----

struct JobSetupBoard {
  // The top left corner in the window and the size of one drawn board.
  double x = 0, y = 0, w = 0, h = 0;
};

// A rectangle given in the board's own frame, mirrored across its middle when asked.
Rect jobSetupOnBoard(const JobSetupBoard& b, double x, double y, double w, double h, bool mirrorX, bool mirrorY) {
  // The rectangle's own width is subtracted too, so the result is again a left edge: on a board
  // 100 wide, x = 20 with width 10 becomes 70.
  if (mirrorX) x = b.w - x - w;
  if (mirrorY) y = b.h - y - h;
  return {b.x + x, b.y + y, w, h};
}

void jobSetupDrawF(Canvas& canvas, const JobSetupBoard& b, const Color& colour, bool mirrorX, bool mirrorY) {
  // The letter is a stem and two arms, all measured from k, so its shape stays the same on a long
  // or a square board. On a board of 100 by 80, k is 41.6 and the stem starts at 20, 19.2. An F
  // has no symmetry, so a mirrored one can be told apart in either direction.
  const double k = 0.52 * std::min(b.w, b.h), x0 = 0.2 * b.w, y0 = (b.h - k) / 2;
  fillRect(canvas, jobSetupOnBoard(b, x0, y0, 0.2 * k, k, mirrorX, mirrorY), colour);
  fillRect(canvas, jobSetupOnBoard(b, x0, y0, 0.62 * k, 0.19 * k, mirrorX, mirrorY), colour);
  fillRect(canvas, jobSetupOnBoard(b, x0, y0 + 0.42 * k, 0.48 * k, 0.17 * k, mirrorX, mirrorY), colour);
}

void jobSetupDrawBoard(Canvas& canvas, const JobSetupBoard& b, const Color& fill, const Color& outline) {
  const Rect r{b.x, b.y, b.w, b.h};
  fillRect(canvas, r, fill);
  strokeRect(canvas, r, 1, outline);
}

// The edge that moves: left (or front) on the top board, right (or back) after the turn.
void jobSetupMovedEdge(Canvas& canvas, const JobSetupBoard& b, bool horizontal, bool after, double width) {
  if (horizontal) {
    const double x = after ? b.x + b.w : b.x;
    drawSegment(canvas, x, b.y, x, b.y + b.h, width, kJobSetupHighlight);
  } else {
    // Window y grows downwards, so the front edge of the board is at y + h and the back edge at y.
    const double y = after ? b.y : b.y + b.h;
    drawSegment(canvas, b.x, y, b.x + b.w, y, width, kJobSetupHighlight);
  }
}

void jobSetupArrow(UiContext& ui, const JobSetupBoard& top, const JobSetupBoard& bottom) {
  const double s = ui.scale, t = smallFontSize(ui);
  // The arrow spans the gap between the boards and stops 8 units short of each.
  const double x0 = top.x + top.w + 8 * s, x1 = bottom.x - 8 * s, mid = top.y + top.h / 2;
  std::vector<Vec2> points;
  // Half a sine wave in 20 steps: it starts and ends at mid height and rises 26 units at i = 10.
  for (int i = 0; i <= 20; ++i)
    points.push_back({x0 + (x1 - x0) * i / 20.0, mid - std::sin(std::numbers::pi * i / 20.0) * 26 * s});
  drawPolyline(*ui.canvas, points, 2 * s, kJobSetupHighlight, false);
  // The head points along the last step of the curve, so it follows the slope at which the line
  // arrives.
  const Vec2 last = points[20], before = points[19];
  double dx = last.x - before.x, dy = last.y - before.y;
  const double len = std::hypot(dx, dy);
  // If the last two points coincide there is no direction to normalise, and the head points right
  // instead of dividing by zero.
  if (len > 0) {
    dx /= len;
    dy /= len;
  } else {
    dx = 1;
    dy = 0;
  }
  // Half the width of the head, 3.85 units at scale 1. The tip lies 2 units past the curve's end
  // and the base 7 units before it; the base corners are set off at right angles to the direction.
  const double side = 0.55 * 7 * s;
  const Vec2 tip{last.x + dx * 2 * s, last.y + dy * 2 * s};
  const Vec2 base{last.x - dx * 7 * s, last.y - dy * 7 * s};
  fillTriangle(*ui.canvas, tip, {base.x - dy * side, base.y + dx * side}, {base.x + dy * side, base.y - dx * side},
               kJobSetupHighlight);
  // The caption sits just above the top of the arc, and its box is 10 units wider than the arrow
  // on each side.
  const double crest = mid - 26 * s;
  drawLabel(ui, "turn over", {x0 - 10 * s, crest - (t + 6 * s), x1 - x0 + 20 * s, t + 4 * s}, kJobSetupHighlight, 0.5,
            t, 0);
}

}  // namespace

JobSetupState& jobSetupOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.jobSetup) dialogs.jobSetup = std::make_shared<JobSetupState>();
  return *dialogs.jobSetup;
}

void loadJobSetup(AppContext& app, bool newJob) {
  JobSetupState& st = jobSetupOf(app);
  // Without an open document the form falls back to the new-job defaults, while st.newJob still
  // records what the caller asked for and so decides the title.
  st.form = newJob || !app.document ? newJobStock(app.settings) : baseJob(*app.document);
  st.newJob = newJob;
  if (!st.dialog) st.dialog = std::make_shared<DialogState>();
  st.dialog->open = true;
  st.dialog->placed = false;
}

bool jobSetupWindow(AppContext& app) {
  JobSetupState& st = jobSetupOf(app);
  // The dialog is null until loadJobSetup has run once, so calling this in every frame from the
  // start does nothing.
  if (!st.dialog || !st.dialog->open || !app.ui) return false;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // The label belongs to the shared UI context, so it is put back at the end for whatever is drawn
  // after this window.
  const std::string savedContext = ui.contextLabel;
  bool ok = false;
  if (beginDialog(ui, "jobsetup", st.newJob ? "New Job - Job Setup" : "Job Setup", st.dialog, 860 * s, 600 * s,
                  kStandardDialog)) {
    ui.contextLabel = "job";  // the dialog starts without one
    jobSetupBody(app, st.form);
    dialogFooter(ui, 0);
    beginRow(ui, rowHeight(ui), {-1, 90 * s, 90 * s});
    // The empty label takes up the stretching first column and pushes the buttons to the right.
    label(ui, "");
    ok = button(ui, "OK", ButtonKind::primary);
    if (button(ui, "Cancel")) st.dialog->open = false;
    endRow(ui);
    endDialog(ui);
  }
  // Closing leaves st.form as it is, so the caller can still read it after seeing true.
  if (ok) st.dialog->open = false;
  ui.contextLabel = savedContext;
  return ok;
}

void turnOverDiagram(AppContext& app, const Rect& r, const Job& form) {
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const double s = ui.scale, t = smallFontSize(ui);
  fillRoundRect(canvas, r, 4 * s, ui.theme.controlBg);
  strokeRoundRect(canvas, r, 4 * s, 1, ui.theme.border);

  // Both boards keep the job's proportions, within limits that keep a long board readable.
  const double aspect = std::clamp(form.width / std::max(form.height, 1e-6), 0.6, 2.4);
  // The 108 units are a margin of 12 at each side and 84 between the boards for the arrow. In a
  // picture 400 wide at scale 1 each slot is 146 wide. The height gives up the caption line and 30
  // units of space.
  const double slotW = (r.w - 108 * s) / 2, slotH = r.h - (t + 8 * s) - 30 * s;
  double w = slotW, h = slotW / aspect;
  // The board fills the slot's width unless it would then be too tall. With a slot of 146 by 120,
  // an aspect of 2 gives 146 by 73, while 0.6 would need a height of 243 and so becomes 72 by 120.
  if (h > slotH) {
    h = slotH;
    w = aspect * slotH;
  }
  const double slotY = r.y + 22 * s;
  const double topSlotX = r.x + 12 * s, bottomSlotX = r.x + r.w - 12 * s - slotW;
  // Each board is centred in its slot. Both have the same size and height in the picture, which
  // the arrow relies on when it takes its middle from the top board alone.
  const JobSetupBoard top{topSlotX + (slotW - w) / 2, slotY + (slotH - h) / 2, w, h};
  const JobSetupBoard bottom{bottomSlotX + (slotW - w) / 2, top.y, w, h};
  const bool horizontal = form.flipHorizontal;

  jobSetupDrawBoard(canvas, top, kJobSetupTopBoard, darken(kJobSetupBottomBoard, 0.2));
  jobSetupDrawF(canvas, top, kJobSetupMark, false, false);
  jobSetupMovedEdge(canvas, top, horizontal, false, 4 * s);
  // The dashed line is the axis of the turn: upright for a left to right turn, level for front to
  // back. It reaches 5 units past the board at both ends.
  if (horizontal)
    drawDashedLine(canvas, top.x + w / 2, top.y - 5 * s, top.x + w / 2, top.y + h + 5 * s, 1.5 * s, ui.theme.accent,
                   5 * s, 3 * s);
  else
    drawDashedLine(canvas, top.x - 5 * s, top.y + h / 2, top.x + w + 5 * s, top.y + h / 2, 1.5 * s, ui.theme.accent,
                   5 * s, 3 * s);

  jobSetupDrawBoard(canvas, bottom, kJobSetupBottomBoard, darken(kJobSetupBottomBoard, 0.3));
  // Exactly one direction is mirrored, the one the board is turned in, so the F looks as it would
  // if seen through the board from below. Mixing it towards the board's colour keeps it fainter
  // than the mark on the top.
  jobSetupDrawF(canvas, bottom, mixColor(kJobSetupBottomBoard, kJobSetupMark, 0.35), horizontal, !horizontal);
  jobSetupMovedEdge(canvas, bottom, horizontal, true, 4 * s);

  jobSetupArrow(ui, top, bottom);
  const double captionH = t + 8 * s, captionY = r.y + r.h - 2 * s - captionH;
  // The caption box is 24 units wider than the slot and starts at the picture's edge, 12 units
  // before it, so its middle is the middle of the slot.
  drawLabel(ui, "Top side up", {r.x, captionY, slotW + 24 * s, captionH}, ui.theme.textMuted, 0.5, t, 0);
  drawLabel(ui, "Bottom side up", {r.x + r.w - slotW - 24 * s, captionY, slotW + 24 * s, captionH},
            ui.theme.textMuted, 0.5, t, 0);
}

}  // namespace mirsel
