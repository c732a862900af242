// The tool editor page of the Tool Database window: every field of the selected tool for its kind,
// lengths kept in millimetres and shown in the window's size units, the side view beside or below
// the geometry, and the cutting data of the tool itself or of one stock material.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/materialdb.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbdiagram.h"
#include "quotes/shoprates.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "state/settingsseams.h"
#include "state/units.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "ui/canvas.h"
#include "ui/headings.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Draws the page of the selected tool afresh on each call and writes edits straight into that
// tool, as the rows take their values by reference and report a change. toolEditorPage puts units,
// scale and label width into one TdeView, then runs header, geometry, cutting data and footer in
// that order, each placed where the layout cursor was left. Lengths stay in millimetres and rates
// in the tool's own feed units; they are converted for a field and back only when it changed.
// drawToolPicture stands apart: it has a diagram built in its box's units and shifts it onto the
// canvas.
constexpr double kTdeMmPerInch = 25.4;

// How the page shows the tool this frame.
struct TdeView {
  // The references bind to objects owned elsewhere, so a view must not outlive the page call that
  // made it. Writing to t changes the database's tool at once, not a copy.
  AppContext& app;
  UiContext& ui;
  ToolData& t;
  bool inches = false;       // lengths in inches
  FeedUnits feedUnits = FeedUnits::mmPerMin;  // rates
  double s = 1;
  double labelW = 120;
};

// A warning that reports its text as a widget.
void tdeNotice(UiContext& ui, const std::string& text, Icon icon, const std::vector<TextLink>& links) {
  noticeText(ui, text, icon, links);
  noteWidget(ui, text, ui.lastRect);
}

// A labelled length row that can be shown disabled (muted label, no editing).
bool tdeLength(TdeView& v, const std::string& label, double& mm, double min, double max, int32_t decimals, double step,
               bool disabled = false) {
  // The limits and step come back in the shown unit together with the factor. For inches the
  // factor has to be 1/25.4, because the way back multiplies by kTdeMmPerInch: 12.7 mm is shown as
  // 0.5, and 0.5 typed is stored as 12.7.
  const LengthFieldLook look = lengthFieldLook(min, max, decimals, step, v.inches);
  double shown = mm * look.factor;
  // Without an edit mm is left untouched, so merely showing a tool in inches never rounds its
  // stored sizes.
  if (!numberRow(v.ui, label, shown, look.min, look.max, look.step, look.decimals, look.unit, v.labelW, v.inches,
                 disabled))
    return false;
  mm = v.inches ? shown * kTdeMmPerInch : shown;
  return true;
}

// A rate kept in the tool's feed units, shown in the page's.
bool tdeRate(TdeView& v, const std::string& label, double& rate, bool disabled) {
  // Two conversions meet in mm/min: from the tool's feed units to mm/min, then by the look's
  // factor to the page's. With a factor of 25.4, 2540 mm/min would show as 100. The upper limit of
  // 1000000 is in mm/min too, hence its division by the same factor.
  double mmPerMin = feedToMmPerMin(rate, v.t.feedUnits);
  const RateFieldLook look = rateFieldLook(v.feedUnits);
  double shown = mmPerMin / look.factor;
  if (!numberRow(v.ui, label, shown, 0, 1000000 / look.factor, look.step, look.decimals, look.unit, v.labelW, false,
                 disabled))
    return false;
  rate = feedFromMmPerMin(shown * look.factor, v.t.feedUnits);
  return true;
}

// The field works on a double, so the integer is copied out and rounded back only after a change.
// The id serves both as the widget's key and as the name the cell is noted under, apart from the
// caption.
bool tdeIntRow(TdeView& v, const std::string& caption, const std::string& id, int32_t& value, int32_t min,
               int32_t max) {
  beginRow(v.ui, rowHeight(v.ui), {v.labelW, -1});
  label(v.ui, caption);
  const Rect cell = nextRect(v.ui, rowHeight(v.ui), 0);
  double shown = value;
  const bool changed = numberFieldAt(v.ui, widgetId(v.ui, id), shown, cell, min, max, 1, 0, "", false, false);
  if (changed) value = int32_t(std::lround(shown));
  noteWidget(v.ui, id, cell);
  endRow(v.ui);
  return changed;
}

std::string tdeLengthText(const TdeView& v, double mm, int32_t decimals) {
  return formatLengthIn(mm, v.inches, decimals);
}

void tdeHeader(TdeView& v) {
  AppContext& app = v.app;
  ToolDbState& db = toolDbOf(app);
  dialogTextRow(v.ui, "Name", "toolname", v.t.name, v.labelW);
  const std::vector<std::string> folders = toolFolderList(app);
  std::vector<std::string> items{"No folder"};
  items.insert(items.end(), folders.begin(), folders.end());
  const auto found = std::find(folders.begin(), folders.end(), v.t.folder);
  // Item 0 is "No folder", so each real folder sits one place further down: the third folder has
  // offset 2, becomes 3 and is read back as items[3]. A folder missing from the list shows as 0
  // too, but the tool keeps its stored name until the user picks something.
  int32_t folder = v.t.folder.empty() || found == folders.end() ? 0 : int32_t(found - folders.begin()) + 1;
  if (comboRow(v.ui, "Folder", folder, items, v.labelW))
    setToolFolder(app, db.tool, folder > 0 ? items[size_t(folder)] : std::string());
  std::vector<std::string> kinds;
  for (int k = 0; k < kToolKindCount; ++k) kinds.push_back(toolKindName(toToolKind(k)));
  // The list is filled by toToolKind(k) for rising k, so toolKindIndex must be the exact inverse
  // or the combo would show one kind and store another.
  int32_t kind = toolKindIndex(v.t.kind);
  // The new kind is stored at once, so the geometry and cutting sections below already draw the
  // rows for it in this pass.
  if (comboRow(v.ui, "Tool type", kind, kinds, v.labelW)) v.t.kind = toToolKind(kind);
  int32_t units = v.t.inchUnits ? 1 : 0;
  if (comboRow(v.ui, "Units", units, {"mm", "inches"}, v.labelW)) setToolInchUnits(v.t, units == 1);
  // The note appears when the window's unit setting overrides the tool's own, since the numbers
  // typed then differ in unit from the one chosen above.
  if (v.inches != v.t.inchUnits)
    notedParagraph(v.ui,
              std::string("Kept in ") + (v.t.inchUnits ? "inches" : "mm") + ", shown in " +
                  (v.inches ? "inches" : "mm") + " (Show sizes in, at the bottom).",
              TextTone::muted, 0, {});
}

void tdeKindFields(TdeView& v) {
  ToolData& t = v.t;
  const ToolKind k = t.kind;
  if (k == ToolKind::laser) {
    // A laser keeps its beam width in the diameter field and has no other geometry, so the
    // function ends here.
    tdeLength(v, "Beam width (kerf)", t.diameter, 0.01, 10, 3, 0.01);
    return;
  }
  const double before = t.diameter;
  // The row has to come first in the condition: it must be drawn for every kind, while the rest
  // only decides whether a profile needs scaling.
  if (tdeLength(v, "Diameter (D)", t.diameter, 0.01, 500, 3, 0.5) && k == ToolKind::formTool && hasFormProfile(t)) {
    const double wanted = t.diameter;
    // The row has already stored the new diameter. Putting the old one back lets scaleFormProfile
    // start from a diameter that still matches the profile points: for a change from 10 to 12 it
    // finds a 10 mm tool and is asked for 12.
    t.diameter = before;
    scaleFormProfile(t, wanted);
  }
  if (k == ToolKind::vBit || k == ToolKind::engraving || k == ToolKind::drill) {
    numberRow(v.ui, "Included angle (A)", t.includedAngle, 1, 179, 1, 1, "°", v.labelW);
    tdeLength(v, "Tip (flat) diameter", t.tipDiameter, 0, 100, 3, 0.1);
  } else if (k == ToolKind::taperedBallNose) {
    // The ball is kept in tipDiameter, the same field that holds the flat tip of V-bits and
    // drills, so changing the kind carries the number over with a new meaning. Here it may not be
    // 0.
    tdeLength(v, "Ball diameter", t.tipDiameter, 0.01, 100, 3, 0.1);
    numberRow(v.ui, "Taper angle (incl.)", t.includedAngle, 0.5, 90, 0.5, 2, "°", v.labelW);
  } else if (k == ToolKind::radiusedEndMill) {
    tdeLength(v, "Corner radius", t.cornerRadius, 0, 100, 3, 0.1);
  } else if (k == ToolKind::threadMill) {
    numberRow(v.ui, "Included angle (A)", t.includedAngle, 1, 179, 1, 1, "°", v.labelW);
    tdeLength(v, "Pitch", t.threadPitch, 0, 20, 4, 0.05);
    tdeIntRow(v, "Rows of teeth", "threadrows", t.threadTeeth, 0, 200);
    // Pitch 0 is a valid setting and not a missing one. The rows of teeth count only with a pitch
    // above 0.
    if (t.threadPitch <= 0) {
      notedParagraph(v.ui,
                "Pitch 0: a single-point thread mill, one row of teeth that cuts any pitch, one turn of thread per "
                "turn round.",
                TextTone::muted, 0, {});
    } else {
      // The number comes from threadMillTeeth and not from the field, because 0 rows means as many
      // as the flute length holds.
      const int32_t n = threadMillTeeth(t);
      notedParagraph(v.ui,
                "Cuts " + std::to_string(n) + (n == 1 ? " turn" : " turns") + " of thread per turn round, " +
                    tdeLengthText(v, t.threadPitch, 3) + " apart" +
                    (t.threadTeeth < 1 ? " (rows 0: as many as the flute length holds)" : "") + ".",
                TextTone::muted, 0, {});
    }
  } else if (k == ToolKind::formTool) {
    if (hasFormProfile(t))
      notedParagraph(v.ui,
                "Profile: " + std::to_string(t.profile.size()) + " points, Ø " + tdeLengthText(v, t.diameter, 2) +
                    " x " + tdeLengthText(v, profileHeight(t), 2) + " high" +
                    (formToolUndercuts(t) ? ", undercut cutter" : ""),
                TextTone::muted, 0, {});
    else
      notedParagraph(v.ui,
                "No profile yet: the tool cuts as a flat end mill of its diameter. Design the cutter's half-section, "
                "from a drawn vector or a preset.",
                TextTone::muted, 0, {});
    if (button(v.ui, "Design profile...", ButtonKind::normal, Icon::shape))
      settingsSeams().openFormToolDesigner(v.app, toolDbOf(v.app).tool);
  }
}

void tdeBodyFields(TdeView& v) {
  ToolData& t = v.t;
  if (t.kind == ToolKind::laser) return;
  // With a profile the flute length follows from its height, so it is shown as text and cannot be
  // typed.
  if (t.kind == ToolKind::formTool && hasFormProfile(t))
    notedParagraph(v.ui, "Flute length " + tdeLengthText(v, profileHeight(t), 2) + " (the profile's height)", TextTone::muted, 0,
              {});
  else
    tdeLength(v, "Flute length", t.fluteLength, 0, 500, 2, 0);
  // Typing a shank size counts as confirming it. The flag is cleared before the test below, so the
  // warning is gone in the same pass.
  if (tdeLength(v, "Shank diameter", t.shankDiameter, 0, 100, 3, 0.5)) t.shankGuessed = false;
  if (t.shankGuessed) {
    tdeNotice(v.ui,
               std::string("The tool library this came from has no shank size for it") +
                   (t.shankDiameter > 0 ? ", so the shank is a guess" : "") +
                   ": check it against the bit and type the size, or say it is right.",
               Icon::warning, {});
    beginRow(v.ui, rowHeight(v.ui), {160 * v.s, -1});
    if (button(v.ui, "The Shank Is Right")) {
      // Accepts the guess without changing the size. Only the flag changes, and this is the one
      // place on the page that calls saveTools itself.
      t.shankGuessed = false;
      saveTools(v.app);
    }
    endRow(v.ui);
  }
  tdeLength(v, "Neck length", t.neckLength, 0, 500, 2, 1);
  tdeLength(v, "Overall length", t.overallLength, 0, 1000, 2, 1);
  // The tolerance keeps rounding from turning equal radii into "wider than": a 6 mm cutter on a 6
  // mm shank compares 3 with 3 and reads "as wide as", on an 8 mm shank 4 with 3 and reads "wider
  // than".
  if (shankLimitsReach(t))
    notedParagraph(v.ui,
              std::string("The shank is ") + (shankRadius(t) > toolRadius(t) + 0.000001 ? "wider than" : "as wide as") +
                  " the cut: the tool reaches " + tdeLengthText(v, toolReach(t), 2) +
                  " below it. Toolpaths that go deeper next to standing material are flagged.",
              TextTone::muted, 0, {});
  tdeIntRow(v, "Number of flutes", "flutes", t.numFlutes, 1, 12);
}

// The geometry with its picture beside it (wide) or below it (narrow); a laser has no picture.
void tdeGeometry(TdeView& v, bool narrow) {
  UiContext& ui = v.ui;
  separator(ui);
  heading(ui, "Geometry");
  const bool picture = v.t.kind != ToolKind::laser;
  if (!picture || narrow) {
    tdeKindFields(v);
    tdeBodyFields(v);
    if (picture) {
      const Rect pictureRect = nextRect(ui, 240 * v.s, 0);
      drawToolPicture(v.app, v.t, pictureRect, v.inches);
      noteWidget(ui, "toolpicture", pictureRect);
    }
    return;
  }
  const Rect form = layoutRect(ui);
  const double top = layoutCursorY(ui);
  // The picture takes 40 % of the width within limits. At scale 1 a form 600 wide gives it 240 and
  // leaves the fields 350 after the gap of 10; a form 400 wide gives 200, not 160.
  const double pictureW = std::clamp(0.4 * form.w, 200 * v.s, 280 * v.s);
  // The height of 1e6 is just a bound the rows will not reach. How much they really use is read
  // from the cursor afterwards.
  pushLayoutRect(ui, {form.x, top, std::max(form.w - pictureW - 10 * v.s, 0.0), 1e6});
  tdeKindFields(v);
  tdeBodyFields(v);
  // Must be read before popLayout, as the cursor belongs to the pushed column.
  const double fieldsBottom = layoutCursorY(ui);
  popLayout(ui);
  // The picture is as tall as the fields and at least 240 scaled units, so it can be drawn only
  // after them. It therefore also shows the edits made in this pass.
  const double pictureH = std::max(fieldsBottom - top, 240 * v.s);
  const Rect pictureRect{form.x + form.w - pictureW, top, pictureW, pictureH};
  drawToolPicture(v.app, v.t, pictureRect, v.inches);
  noteWidget(ui, "toolpicture", pictureRect);
  // The rows moved only the pushed column's cursor. The outer one is set below both columns by
  // hand, and the outer layout is told how far its content now goes; otherwise the next section
  // would be drawn over this one.
  setLayoutCursorY(ui, std::max(fieldsBottom, top + pictureH) + 6 * v.s);
  extendLayout(ui, layoutCursorY(ui));
}

void tdeMaterialRow(TdeView& v, ToolDbState& db, bool narrow) {
  UiContext& ui = v.ui;
  std::vector<std::string> items{"Tool defaults"};
  // Materials follow the defaults item, so combo index i + 1 stands for app.materials[i].
  // tdeChooseRates subtracts the 1 again.
  for (const Material& m : v.app.materials) items.push_back(m ? m->name : std::string());
  // The index outlives this call and the list may have become shorter. It is reset to the defaults
  // here, before the combo and tdeChooseRates use it.
  if (db.materialIndex < 0 || db.materialIndex >= int32_t(items.size())) db.materialIndex = 0;
  // A narrow page puts the label on a line of its own, so the row has one column fewer.
  if (narrow) {
    label(ui, "For material");
    beginRow(ui, rowHeight(ui), {-1, 110 * v.s});
  } else {
    beginRow(ui, rowHeight(ui), {v.labelW, -1, 90 * v.s});
    label(ui, "For material");
  }
  const Rect combo = nextRect(ui, rowHeight(ui), 0);
  comboList(ui, widgetId(ui, "tooldbmat"), db.materialIndex, items, combo, false);
  noteWidget(ui, "tooldbmat", combo);
  if (button(ui, "Materials...")) openMaterialDatabase(v.app);
  endRow(ui);
}

// Which cutting data the section edits: the defaults, a material's own entry, or the defaults shown
// disabled for a material without one.
struct TdeRatesChoice {
  std::string material;  // empty: the tool's defaults
  // Position in the tool's rates, or -1 for none. It holds only until entries are added or
  // removed, so it is looked up anew in each pass.
  int32_t entry = -1;
  bool disabled = false;
  // A copy for the fields to edit; tdeCutting decides whether and where it is written back.
  ToolRates shown;
};

// Draws the line with the Remove or Set values button and carries out a press at once, then
// settles the choice, so the fields below already match the result.
TdeRatesChoice tdeChooseRates(TdeView& v, const ToolDbState& db) {
  UiContext& ui = v.ui;
  TdeRatesChoice c;
  c.shown = toolDefaultRates(v.t);
  if (db.materialIndex <= 0) return c;
  c.material = v.app.materials[size_t(db.materialIndex - 1)]->name;
  c.entry = findToolRates(v.t, c.material);
  if (c.entry >= 0) {
    beginRow(ui, rowHeight(ui), {-1, 90 * v.s});
    label(ui, "Values used when the job's material is " + c.material + ".", 0, 0, TextTone::muted);
    if (button(ui, "Remove", ButtonKind::danger)) {
      removeToolRates(v.t, c.material);
      // After a removal the choice falls back to the defaults, which shown already holds, and the
      // fields come out disabled.
      c.entry = -1;
    }
    endRow(ui);
  } else {
    notedParagraph(ui, "No values of its own for " + c.material + " yet: the tool defaults below are used.", TextTone::muted, 0,
              {});
    if (button(ui, "Set values for " + c.material, ButtonKind::primary, Icon::plus)) {
      // The new entry starts as a copy of the defaults. Its position is then searched by name, as
      // is done for an entry that was already there.
      setToolRates(v.t, c.material, toolDefaultRates(v.t));
      c.entry = findToolRates(v.t, c.material);
    }
  }
  c.disabled = c.entry < 0;
  if (c.entry >= 0) c.shown = v.t.rates[size_t(c.entry)];
  return c;
}

bool tdeCuttingFields(TdeView& v, ToolRates& r, bool disabled) {
  UiContext& ui = v.ui;
  // The results are gathered with |=, which always makes the call. With || the rows after the
  // first change would not be drawn in that pass.
  bool changed = false;
  if (v.t.kind == ToolKind::laser) {
    // A laser's line interval is stored as the stepover.
    changed |= tdeLength(v, "Line interval", r.stepover, 0.001, 100, 3, 0.01, disabled);
    changed |= numberRow(ui, "Power", r.power, 0, 100, 5, 0, "%", v.labelW, false, disabled);
    // The focal length belongs to the tool and not to its rates. It stays editable when the rates
    // are disabled and does not count as a change to r.
    tdeLength(v, "Focal length", v.t.focalLength, 0, 500, 2, 0);
    notedParagraph(ui,
              "For a machine with Z: how far the module sits above the focus when Z zero is set on the material "
              "surface. 0 when Z zero is set with the beam already focused.",
              TextTone::muted, 0, {});
    separator(ui);
    heading(ui, "Speed");
    changed |= tdeRate(v, "Speed", r.feedRate, disabled);
    notedParagraph(ui, "The post processor turns the power into the controller's S value (a Grbl laser post prints S0..S1000).",
              TextTone::muted, 0, {});
    return changed;
  }
  changed |= tdeLength(v, "Pass depth", r.passDepth, 0.01, 500, 3, 0.5, disabled);
  beginRow(ui, rowHeight(ui), {v.labelW, -1, 80 * v.s});
  label(ui, "Stepover", 0, 0, disabled ? TextTone::muted : TextTone::normal);
  const LengthFieldLook look = lengthFieldLook(0.001, 500, 3, 0, v.inches);
  double shown = r.stepover * look.factor;
  const Rect cell = nextRect(ui, rowHeight(ui), 0);
  if (numberFieldAt(ui, widgetId(ui, "stepover"), shown, cell, look.min, look.max, look.step, look.decimals, look.unit,
                    v.inches, disabled)) {
    r.stepover = v.inches ? shown * kTdeMmPerInch : shown;
    changed = true;
  }
  noteWidget(ui, "stepover", cell);
  // Worked out after the length field, so it follows an edit made there in the same pass. A 2.4 mm
  // stepover on a 6 mm tool gives 40 %, and typing 50 stores 3 mm. A diameter of 0 shows 0 instead
  // of dividing by it.
  double pct = v.t.diameter > 0 ? r.stepover / v.t.diameter * 100 : 0;
  const Rect pctCell = nextRect(ui, rowHeight(ui), 0);
  if (numberFieldAt(ui, widgetId(ui, "stepoverpct"), pct, pctCell, 1, 200, 5, 1, "%", false, disabled)) {
    r.stepover = v.t.diameter * pct / 100;
    changed = true;
  }
  noteWidget(ui, "stepoverpct", pctCell);
  endRow(ui);
  separator(ui);
  heading(ui, "Feeds and Speeds");
  changed |= numberRow(ui, "Spindle speed", r.spindleSpeed, 0, 100000, 500, 0, "rpm", v.labelW, false, disabled);
  changed |= tdeRate(v, "Feed rate", r.feedRate, disabled);
  changed |= tdeRate(v, "Plunge rate", r.plungeRate, disabled);
  return changed;
}

void tdeCutting(TdeView& v, ToolDbState& db, bool narrow) {
  separator(v.ui);
  heading(v.ui, "Cutting Parameters");
  tdeMaterialRow(v, db, narrow);
  TdeRatesChoice c = tdeChooseRates(v, db);
  // c.shown is a copy, so a change has to be written back: to the tool's defaults when no material
  // is chosen, otherwise to the entry, after checking that its position still exists and still
  // carries that material's name.
  if (tdeCuttingFields(v, c.shown, c.disabled)) {
    if (c.material.empty()) {
      applyToolRates(v.t, c.shown);
    } else if (c.entry >= 0 && c.entry < int32_t(v.t.rates.size()) &&
               v.t.rates[size_t(c.entry)].material == c.material) {
      c.shown.material = c.material;
      v.t.rates[size_t(c.entry)] = c.shown;
    }
  }
  // Tested after the fields, so it judges the depth just typed. With flutes of 20 mm a depth of 20
  // passes and 20.5 warns; a flute length of 0 gives nothing to compare with.
  if (v.t.kind != ToolKind::laser && v.t.fluteLength > 0 && c.shown.passDepth > v.t.fluteLength + 0.000001)
    tdeNotice(v.ui, "The pass depth is more than the flute length: each pass would bury the flutes.", Icon::warning, {});
}

void tdeFooterFields(TdeView& v) {
  tdeIntRow(v, "Tool number", "toolnum", v.t.toolNumber, 0, 999);
  numberRow(v.ui, "Price", v.t.price, 0, 1000000000, 1, 2, v.app.settings.quoting.rates.currency, v.labelW);
  numberRow(v.ui, "Life", v.t.lifeHours, 0, 1000000, 1, 1, "h cutting", v.labelW);
  dialogTextRow(v.ui, "Notes", "toolnotes", v.t.notes, v.labelW);
  addSpace(v.ui, 8 * v.s);
}

}  // namespace

bool toolDbShowsInches(const AppContext& app, const ToolData& tool) {
  // 1 forces mm and 2 forces inches; any other value follows the tool's own units.
  const int32_t units = app.settings.toolDbUnits;
  return units == 2 || (units != 1 && tool.inchUnits);
}

FeedUnits toolDbFeedUnits(const AppContext& app, const ToolData& tool) {
  const int32_t units = app.settings.toolDbUnits;
  // Reads the setting just as toolDbShowsInches does, and the two must stay in step or lengths and
  // rates could appear in different systems. When nothing is forced, the tool's feed units decide,
  // not its inch flag.
  return units == 1 || units == 2 ? feedUnitsFor(tool.feedUnits, units == 2) : tool.feedUnits;
}

// The text is edited in place and the input's result is dropped, so a caller learns of a change
// only by looking at the string.
void dialogTextRow(UiContext& ui, const std::string& caption, const std::string& id, std::string& text,
                   double labelWidth) {
  beginRow(ui, rowHeight(ui), {labelWidth, -1});
  label(ui, caption);
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  textInput(ui, widgetId(ui, id), text, field, "", false, false, "", false);
  noteWidget(ui, id, field);
  endRow(ui);
}

void notedParagraph(UiContext& ui, const std::string& text, TextTone tone, double size,
                    const std::vector<TextLink>& links) {
  paragraph(ui, text, tone, size, links);
  // lastRect is read straight after the paragraph, before another widget can replace it.
  noteWidget(ui, text, ui.lastRect);
}

void toolEditorPage(AppContext& app, bool narrow) {
  ToolDbState& db = toolDbOf(app);
  if (!db.tool || !app.ui) return;
  TdeView v{app, *app.ui, *db.tool};
  // Both unit choices are made before the header runs, so units changed there reach the rows with
  // the next view.
  v.inches = toolDbShowsInches(app, *db.tool);
  v.feedUnits = toolDbFeedUnits(app, *db.tool);
  v.s = app.ui->scale;
  v.labelW = 120 * v.s;
  tdeHeader(v);
  tdeGeometry(v, narrow);
  tdeCutting(v, db, narrow);
  tdeFooterFields(v);
}

DiagramOptions toolPictureOptions(UiContext& ui, const Rect& rect, bool inches) {
  const double s = ui.scale;
  const double fs = smallFontSize(ui);
  DiagramOptions o;
  // Scales the drawing with the font: a small font of 10.5 gives 1, one of 21 gives 2.
  // drawToolPicture uses the same ratio for its line widths.
  o.unit = fs / 10.5;
  o.labelLineHeight = fs * 1.25;
  // Holds ui by reference, so the options must not outlive it. The size has to be the one
  // drawToolPicture draws with, or the labels would not fit their measured boxes.
  o.textMeasure = [&ui, fs](const std::string& text) { return textWidth(ui, text, fs, 0); };
  o.lengthText = [inches](double mm) { return formatLengthIn(mm, inches, 2); };
  // Leaves a margin of 8 scaled units on each side; a box smaller than that gives 0 and not a
  // negative size.
  o.maxWidth = std::max(rect.w - 16 * s, 0.0);
  o.maxHeight = std::max(rect.h - 16 * s, 0.0);
  o.maxToolWidth = 150 * s;
  o.showReach = true;
  return o;
}

void drawToolPicture(AppContext& app, const ToolData& tool, const Rect& rect, bool inches) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double fs = smallFontSize(ui);
  const double u = fs / 10.5;
  const DiagramOptions o = toolPictureOptions(ui, rect, inches);
  const ToolDiagram d = toolProfileDiagram(tool, o);
  // Two points or fewer enclose no area. Nothing is painted then, not even the background.
  if (d.silhouette.size() <= 2) return;
  const Theme& th = ui.theme;
  const Color& bg = th.panelBg;
  // Weighted brightness of the panel, with channels from 0 to 1: a grey of 0.2 counts as dark, one
  // of 0.95 as light. It selects the body and ink colours.
  const bool dark = 0.3 * bg.r + 0.59 * bg.g + 0.11 * bg.b < 0.5;
  const Color body = hexColor(dark ? 0xC9CED6 : 0xF1F3F6, 1);
  const Color ink = hexColor(dark ? 0x14161A : 0x2B2F35, 1);
  Canvas& c = *ui.canvas;
  fillRoundRect(c, rect, 4 * s, th.controlBg);
  // The diagram has its own origin; this offset centres it in the box and has to be added to every
  // point, line and label.
  const double ox = rect.x + (rect.w - d.width) / 2, oy = rect.y + (rect.h - d.height) / 2;
  const auto moved = [&](const std::vector<Vec2>& points) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back({p.x + ox, p.y + oy});
    return out;
  };
  const std::vector<Vec2> silhouette = moved(d.silhouette), cutting = moved(d.cuttingPart);
  // The order matters: the opaque body goes first, the translucent neck and shank tints over it,
  // then the outline, and the cutting part on top. Painted later, the body would hide them.
  fillPolygon(c, silhouette, body);
  if (!d.neck.empty()) fillPolygon(c, moved(d.neck), withAlpha(ink, 0.06));
  if (!d.shank.empty()) fillPolygon(c, moved(d.shank), withAlpha(ink, 0.12));
  drawPolyline(c, silhouette, 1.2 * u, ink, true);
  fillPolygon(c, cutting, withAlpha(th.accent, 0.35));
  drawPolyline(c, cutting, 1.2 * u, th.accent, true);
  for (const std::vector<Vec2>& curve : d.fluteCurves) drawPolyline(c, moved(curve), 0.9 * u, withAlpha(th.accent, 0.7), false);
  for (const DiagramLine& l : d.lines) {
    if (l.kind == DiagramLineKind::centre)
      drawDashedLine(c, l.x1 + ox, l.y1 + oy, l.x2 + ox, l.y2 + oy, 0.8 * u, withAlpha(th.textMuted, 0.7), 5 * u, 3 * u);
    else if (l.kind == DiagramLineKind::reach)
      drawDashedLine(c, l.x1 + ox, l.y1 + oy, l.x2 + ox, l.y2 + oy, u, th.danger, 4 * u, 3 * u);
    else
      drawSegment(c, l.x1 + ox, l.y1 + oy, l.x2 + ox, l.y2 + oy, 0.8 * u, th.textMuted);
  }
  for (const DiagramLabel& l : d.labels)
    drawLabel(ui, l.text, {l.x + ox, l.y + oy, l.w + 1, l.h}, l.kind == DiagramLineKind::reach ? th.danger : th.textMuted, 0, fs, 0);
}

}  // namespace mirsel
