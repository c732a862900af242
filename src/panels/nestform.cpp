// The Nesting form: the nesting engine's options and the Nest button while no nest runs, the
// progress of the running nest with Stop and Cancel while one does. The form only reads what the
// frame's poll copied from the worker; it never waits for the worker.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "actions/toolpathlists.h"
#include "base/errors.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/formframe.h"
#include "panels/nestcommands.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "panels/vectoreditforms.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "vectors/nest.h"

namespace mirsel {

namespace {

// The Rotation list's orientations by entry.
constexpr std::array<int32_t, 8> kNestFormRotations = {1, 2, 4, 8, 12, 24, 36, 72};
// Seconds by entry of the Optimize list, 0 meaning until stopped. Must keep the length and order
// of kNestFormOptimizeNames, since one index is used for both.
constexpr std::array<double, 5> kNestFormSeconds = {2, 10, 30, 120, 0};

// Each name belongs to the count at the same place in kNestFormRotations, the step being 360°
// divided by the count: 24 gives "Every 15°", 72 gives "Every 5°". Add or move entries in both
// lists together.
const std::vector<std::string> kNestFormRotationNames = {
    "None", "0 / 180°", "0 / 90 / 180 / 270°", "Every 45°", "Every 30°", "Every 15°", "Every 10°", "Every 5°"};
const std::vector<std::string> kNestFormOptimizeNames = {"Quick (2 s)", "Normal (10 s)", "Better (30 s)",
                                                         "Best (2 min)", "Until stopped"};
// The order must follow the values of NestCorner, because the form casts between the index and the
// enum.
const std::vector<std::string> kNestFormCorners = {"Bottom left", "Bottom right", "Top left", "Top right"};
// Entry 1 stands for alongY being true.
const std::vector<std::string> kNestFormDirections = {"Along X", "Along Y"};
// The form compares the index with 1 to decide whether the nest goes inside a vector.
const std::vector<std::string> kNestFormTargets = {"The material", "Last selected vector"};

// A list index the form's own lists never give: an error, never stored or passed on.
void nestFormCheckIndex(const char* list, int32_t index, size_t count) {
  // With five entries, index 4 passes and 5 or -1 throws.
  if (index < 0 || size_t(index) >= count)
    throw IndexError(std::string(list) + " index " + std::to_string(index) + " out of range");
}

// The row works on a copy of the index, and the caller's value changes only after a pick has
// passed the check, so an exception leaves it as it was.
void nestFormComboRow(UiContext& ui, const std::string& caption, int32_t& index,
                      const std::vector<std::string>& items) {
  int32_t shown = index;
  if (comboRow(ui, caption, shown, items, 110 * ui.scale)) {
    nestFormCheckIndex(caption.c_str(), shown, items.size());
    index = shown;
  }
}

// Counts below 2 share the singular wording, so 0 also reads "1 nest tried".
std::string nestFormTries(int32_t tries) {
  return tries >= 2 ? std::to_string(tries) + " nests tried" : "1 nest tried";
}

// The rows write straight into the stored form values, so an edit is kept without a separate apply
// step and is there in the next frame.
void nestFormSettingsView(AppContext& app, NestFormValues& f) {
  UiContext& ui = *app.ui;
  NestSettings& s = f.nestSettings;
  const double labelWidth = 110 * ui.scale;
  lengthField(app, "Part spacing", s.partSpacing, 0, 1000, 2, labelWidth, 0, 0);
  lengthField(app, "Border gap", s.borderGap, 0, 1000, 2, labelWidth, 0, 0);
  // A stored count that is none of the list's shows as its third entry; picking that entry then
  // stores the entry's count, so the pick counts even though the shown entry does not change.
  int32_t rotation = nestRotationIndex(s.rotations);
  if (comboRowRepick(ui, "Rotation", rotation, kNestFormRotationNames, labelWidth)) {
    nestFormCheckIndex("Rotation", rotation, kNestFormRotations.size());
    s.rotations = kNestFormRotations[size_t(rotation)];
  }
  checkbox(ui, "Mirror parts", s.mirrorParts);
  checkbox(ui, "Allow parts inside other parts", s.allowInside);
  int32_t corner = int32_t(s.nestFrom);
  nestFormComboRow(ui, "Nest from", corner, kNestFormCorners);
  // The cast gives a listed corner: nestingForm checked the stored value before drawing, and the
  // row stores only checked picks.
  s.nestFrom = NestCorner(corner);
  int32_t direction = s.alongY ? 1 : 0;
  nestFormComboRow(ui, "Direction", direction, kNestFormDirections);
  s.alongY = direction == 1;
  nestFormComboRow(ui, "Nest into", f.nestInto, kNestFormTargets);
  const bool intoVector = f.nestInto == 1;
  // The hidden checkbox keeps its stored value, so going back to the material shows the earlier
  // choice. The call below passes false for it while a vector is the target.
  if (!intoVector) checkbox(ui, "Parts that do not fit go to new sheets", f.nestNewSheets);
  nestFormComboRow(ui, "Optimize", f.nestOptimize, kNestFormOptimizeNames);
  if (app.document->job.doubleSided)
    label(ui, "The other side's vectors under a part move with it", 0, 0, TextTone::muted);

  // Counts every selected object, the container included when nesting into a vector.
  const int32_t n = int32_t(selectedObjects(*app.document).size());
  std::string line;
  if (intoVector && n == 1) line = "Select the parts, then the vector to nest them inside";
  else if (isEmpty(selectionBounds(*app.document))) line = "Select the vectors to nest";
  else line = std::to_string(n) + " selected";
  label(ui, line, 0, 0, TextTone::muted);

  // Into a vector, two objects are the least that make sense, one part and its container. Whether
  // the container is closed is not tested here but by takeContainer after the click, which then
  // reports it on the status line.
  const bool canNest = intoVector ? n > 1 : n > 0;
  const FormFooter footer = formCloseButton(app, "Nest", canNest, false);
  if (footer.primaryClicked)
    nestCommand(app, s, f.nestNewSheets && !intoVector, intoVector, true, nestOptimizeSeconds(f.nestOptimize));
  if (footer.closeClicked) closeForm(app);
}

// Shown for as long as nestActive is set, in place of the settings, so these cannot be edited
// during a run. Both buttons only make a request.
void nestFormProgressView(AppContext& app) {
  UiContext& ui = *app.ui;
  label(ui, nestStatusLine(app, ui.time), 0, 0, TextTone::muted);
  // Empty until the state holds a result with placements, and then no row is drawn for it.
  const std::string best = nestBestLine(app);
  if (!best.empty()) label(ui, best, 0, 0, TextTone::muted);
  paragraph(ui,
            "Every nest tried places the parts in another order and other turns; the tightest is kept. Stop keeps the "
            "best so far; Cancel puts every part back.",
            TextTone::muted, smallFontSize(ui) + 1);
  addSpace(ui, 6 * ui.scale);
  RowScope row(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Stop", ButtonKind::primary)) stopNesting(app);
  if (button(ui, "Cancel")) requestNestCancel(app);
}

}  // namespace

// The values live in the panels' state, so they outlast the frame, and the reference returned is
// the stored set itself.
NestFormValues& nestFormValues(AppContext& app) { return panelsOf(app).nestForm; }

// A count of 8 gives entry 3. One not in the list, such as 6, gives entry 2 for display only; the
// stored 6 stays until the user picks an entry.
int32_t nestRotationIndex(int32_t rotations) {
  for (size_t i = 0; i < kNestFormRotations.size(); ++i)
    if (kNestFormRotations[i] == rotations) return int32_t(i);
  return 2;
}

// Entry 3 gives 120 seconds and entry 4 gives 0, no time limit. An index outside the list throws
// IndexError.
double nestOptimizeSeconds(int32_t index) {
  nestFormCheckIndex("Optimize", index, kNestFormSeconds.size());
  return kNestFormSeconds[size_t(index)];
}

// The first state that applies wins: a stop request hides a cancel request, and both hide the
// progress. now must come from the clock that set nestStartTime. With a limit of 30, a start at
// 100 and now at 112.4, 17.6 seconds remain and the line says "18 s left"; past the limit it stays
// at 0.
std::string nestStatusLine(AppContext& app, double now) {
  const NestState& nest = nestStateOf(app);
  if (nest.nestStopRequested) return "Stopping...";
  if (nest.nestCancelRequested) return "Cancelling...";
  if (!nest.nestGroupsBuilt) return "Working out the parts...";
  const std::string tries = nestFormTries(nest.nestTries);
  // Written as a negation so that a limit that is not a number also counts as no limit.
  if (!(nest.nestTimeLimit > 0)) return "Nesting until stopped... " + tries;
  const double left = std::max(0.0, nest.nestTimeLimit - (now - nest.nestStartTime));
  return "Nesting... " + std::to_string(std::llround(left)) + " s left, " + tries;
}

std::string nestBestLine(AppContext& app) {
  const NestState& nest = nestStateOf(app);
  const NestResult& best = nest.nestBest;
  if (best.placements.empty()) return "";
  std::string s = "Best so far: " + std::to_string(best.placedCount) + " of " +
                  std::to_string(nest.nestGroups.size()) + " parts fit";
  if (best.sheetCount >= 2) s += " over " + std::to_string(best.sheetCount) + " sheets";
  // A utilisation of 0.734 shows as 73%. A value that is not finite shows as 0, since converting
  // it to an integer would be undefined.
  const double percent = std::round(best.utilisation * 100);
  return s + ", " + std::to_string(std::isfinite(percent) ? int64_t(percent) : 0) + "% used";
}

// Draws nothing and returns false without a UI or a document. Settings with a spacing of 0 and a
// gap of 5 count as used and are kept, because the defaults need both at 0 or less. The index
// checks come after the defaults, so they test the values the rows will show.
bool nestingForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  NestFormValues& f = nestFormValues(app);
  NestSettings& s = f.nestSettings;
  // Spacing and gap both 0 or less mark settings never used: all of them take their defaults.
  if (s.partSpacing <= 0 && s.borderGap <= 0) initNestSettings(s);
  // Lists past their ends are errors before anything is drawn.
  nestFormCheckIndex("Nest from", int32_t(s.nestFrom), kNestFormCorners.size());
  // Checked against the names, while nestOptimizeSeconds checks against the seconds, which is one
  // more reason to keep the two lists equally long.
  nestFormCheckIndex("Optimize", f.nestOptimize, kNestFormOptimizeNames.size());
  nestFormCheckIndex("Nest into", f.nestInto, kNestFormTargets.size());
  formHelpButton(app, "Nesting",
                 "Arranges the selected parts on the material by their true shape, without overlaps, and keeps trying "
                 "other orders and turns for a tighter nest. A part is a group or a closed vector with the vectors "
                 "inside it.");
  if (nestStateOf(app).nestActive) nestFormProgressView(app);
  else nestFormSettingsView(app, f);
  return true;
}

}  // namespace mirsel
