/*
 * Draws the Two Rail Sweep, Extrude and Rope forms, whose widgets write straight into
 * ProfileFormState and the shared RopeParams. Each form returns false unless a UI and a document
 * exist and its own kind is open; otherwise it draws its vector slots, notices, settings and
 * footer in that order. Slot buttons call the profile commands at once, while Apply, drawn last,
 * runs the build command on the values as edited in the same frame. Extrude and Rope show the same
 * list of drive curves, so a change made in one appears in the other. The rope form also keeps its
 * last crossing counts in ProfileFormState.
 */
#include "panels/modelbuildforms.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "actions/opforms.h"
#include "base/text.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/formframe.h"
#include "panels/formtexts.h"
#include "panels/profilecommands.h"
#include "panels/uiscopes.h"
#include "relief/relief.h"
#include "relief/rope.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/featurepickers.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Reported under its own name to the automation hooks and, while the context records them, kept
// in the table of named rectangles.
void mbfNameRect(UiContext& ui, const std::string& name, const Rect& r) {
  noteWidget(ui, name, r);
  if (ui.recordRects) ui.namedRects[name] = r;
}

void mbfMuted(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

// An explanation in the small size + 1, reported under its text.
void mbfSmallNote(UiContext& ui, const std::string& text) {
  const Rect box = layoutRect(ui);
  // The wrapped height is known only after the paragraph is laid out, so the reported rectangle is
  // measured from the cursor before and after it.
  const double top = layoutCursorY(ui);
  paragraph(ui, text, TextTone::muted, smallFontSize(ui) + ui.scale);
  noteWidget(ui, text, {box.x, top, box.w, layoutCursorY(ui) - top});
}

// These roles hold several ids and get an "Add selection" button with one row per entry; the other
// roles are drawn as a single vector on the slot's own row.
bool mbfListRole(int32_t role) { return role == prDriveCurve || role == prSweepSection; }

// The object's name as a slot shows it: empty when the object is gone.
std::string mbfObjectName(AppContext& app, int32_t id, bool& gone) {
  const DocObject object = app.document ? findObject(*app.document, id) : nullptr;
  // Reported separately from the name, because an existing object may have an empty name. Without
  // a document each id counts as gone.
  gone = !object;
  return object ? object->name : std::string();
}

// The text of one entry: its name (after its place when the list shows places), or the muted
// "(deleted)".
void mbfEntryText(AppContext& app, int32_t id, const std::string& place) {
  bool gone = false;
  const std::string name = mbfObjectName(app, id, gone);
  if (gone) mbfMuted(*app.ui, "(deleted)");
  else label(*app.ui, place + name);
}

// The square remove button of an entry; true when clicked.
bool mbfRemoveButton(UiContext& ui, const std::string& slotLabel, const std::string& reportName) {
  const Rect r = nextRect(ui, rowHeight(ui), rowHeight(ui));
  // The widget id is the same "remove" for each entry, so callers must draw each button inside an
  // id scope of its own; otherwise two entries would share one id.
  const bool clicked = iconButtonAt(ui, widgetId(ui, "remove"), Icon::close, r, "Remove from " + slotLabel, false, false);
  mbfNameRect(ui, reportName, r);
  return clicked;
}

// The lines of a message split at "\n", "\r\n" or "\r"; empty lines are left out.
std::vector<std::string> mbfMessageLines(const std::string& message) {
  std::string text;
  text.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    // "\r\n" becomes one break and a lone "\r" also becomes one, so "a\r\nb\rc" turns into
    // "a\nb\nc" before the split.
    if (message[i] == '\r') {
      text += '\n';
      if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
    } else {
      text += message[i];
    }
  }
  std::vector<std::string> out;
  for (std::string_view line : splitText(text, '\n'))
    if (!line.empty()) out.emplace_back(line);
  return out;
}

// Id 0 stands for an empty slot. The wrapping lets single-vector slots go through the same picker
// row as the lists.
std::vector<int32_t> mbfOne(int32_t id) { return id != 0 ? std::vector<int32_t>{id} : std::vector<int32_t>{}; }

// The footer of the three build forms: "Apply" runs the command and the form stays open.
void mbfApplyFooter(AppContext& app, void (*command)(AppContext&)) {
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  if (footer.primaryClicked) command(app);
  if (footer.closeClicked) closeForm(app);
}

// ---- Rope ----

constexpr double kRopeLabelCell = 116;

// The rope's crossings, worked out again only when the curves or the settings that shape them
// changed since the last frame.
struct RopeCrossingCount {
  int32_t all = 0;
  // Those among all whose picked flag is set, so this is never larger than all.
  int32_t byHand = 0;
};

RopeCrossingCount mbfRopeCrossings(AppContext& app, const RopeParams& params) {
  const std::vector<Path> curves = driveCurvePaths(app);
  ProfileFormState& st = profileFormOf(app);
  const std::string key = ropeCrossingsKey(curves, params);
  // The key is built each frame, but the search runs only when it differs from the stored one. A
  // setting that moves or reorders crossings must therefore be part of ropeCrossingsKey, or the
  // old counts stay on show. Without curves both counts are 0 and no search is made.
  if (key != st.crossingsKey) {
    st.crossingsKey = key;
    const std::vector<RopeCrossing> found = curves.empty() ? std::vector<RopeCrossing>{} : ropeCrossings(curves, params);
    st.crossingsFound = int32_t(found.size());
    st.crossingsByHand = int32_t(std::count_if(found.begin(), found.end(), [](const RopeCrossing& c) { return c.picked; }));
  }
  return {st.crossingsFound, st.crossingsByHand};
}

std::string mbfCrossingsText(const RopeCrossingCount& n) {
  // One crossing gives "1 crossing"; three with two picked give "3 crossings (2 switched by
  // hand)", after two leading spaces.
  std::string text = "  " + std::to_string(n.all) + (n.all == 1 ? " crossing" : " crossings");
  if (n.byHand > 0) text += " (" + std::to_string(n.byHand) + " switched by hand)";
  return text;
}

void mbfRopeLinkRows(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  {
    IdScope id(ui, "Link component");
    RowScope row(ui, rowHeight(ui), {92 * s, 104 * s, -1});
    label(ui, "Link component");
    if (button(ui, "Use selection")) useLinkComponent(app);
    // Read after the button has run, so the row shows the component that the click leaves in
    // place, or "(none)".
    const ComponentPtr link = linkComponent(app);
    if (link) label(ui, link->name);
    else mbfMuted(ui, "(none)");
  }
  mbfSmallNote(ui, "The component is repeated along the curve, its X along the rope and its Y across it, scaled to the "
                   "rope width.");
}

// Strands, lay length, twist and grooves of twisted and braided ropes.
void mbfRopeStrandRows(AppContext& app, RopeParams& p) {
  UiContext& ui = *app.ui;
  const double w = kRopeLabelCell * ui.scale;
  const bool braid = p.link == RopeLink::braided;
  // A braid is plaited from two or three strands whatever was set for twisted ones.
  if (braid) p.strands = std::clamp(p.strands, int32_t(2), int32_t(3));
  double strands = p.strands;
  // The row edits a double, so the result is cut to a whole number: 2.7 gives 2 strands.
  if (numberRow(ui, "Strands", strands, braid ? 2 : 1, braid ? 3 : 12, 1, 0, "", w))
    p.strands = int32_t(std::trunc(strands));
  lengthField(app, "Lay length", p.layLength, 0.1, 10000, 3, w, 0, 0);
  // Tests the strand count just edited, so the row comes or goes in the same frame. A three-strand
  // braid hides it, but the stored twist is kept.
  if (!braid || p.strands == 2) {
    // The enum value doubles as the combo index, so the labels must be listed in the order of the
    // TwistHand values. The Crossings and Link combos depend on their enums in the same way.
    int32_t twist = int32_t(p.twist);
    if (comboRow(ui, "Twist", twist, {twistHandLabel(TwistHand::right), twistHandLabel(TwistHand::left)}, w))
      p.twist = TwistHand(twist);
  }
  if (!braid) numberRow(ui, "Groove depth", p.grooveDepth, 0, 100, 5, 0, "%", w);
}

void mbfRopeCrossingRows(AppContext& app, RopeParams& p) {
  UiContext& ui = *app.ui;
  const double w = kRopeLabelCell * ui.scale;
  separator(ui);
  int32_t order = int32_t(p.crossings);
  if (comboRow(ui, "Crossings",
               order, {crossingOrderLabel(CrossingOrder::alternate), crossingOrderLabel(CrossingOrder::laterOnTop), crossingOrderLabel(CrossingOrder::earlierOnTop)},
               w))
    p.crossings = CrossingOrder(order);
  numberRow(ui, "Crossing height", p.crossingHeight, 0, 400, 10, 0, "%", w);
  // Counted after the crossing order and height were edited, so the text and the disabled state of
  // Pick Crossings follow this frame's values.
  const RopeCrossingCount n = mbfRopeCrossings(app, p);
  mbfMuted(ui, mbfCrossingsText(n));
  ViewsState& views = viewsOf(app);
  if (views.ropePickCrossings)
    reportedExplanation(ui, "Click a crossing in the 2D view to swap which pass goes over. The bold stroke shows the "
                            "pass on top.");
  RowScope row(ui, rowHeight(ui), {-1, -1});
  // Done is offered whenever picking is on, even if the crossings have since dropped to zero;
  // otherwise there would be no button here to leave the mode.
  if (views.ropePickCrossings) {
    if (button(ui, "Done", ButtonKind::primary)) views.ropePickCrossings = false;
  } else if (button(ui, "Pick Crossings", ButtonKind::normal, Icon::none, 0, n.all == 0)) {
    views.ropePickCrossings = true;
    // Crossings are clicked in the 2D view, so picking brings that view to the front.
    app.edit.mainView = MainView::design2D;
  }
  // The count above was already drawn, so the effect of clearing the picks shows no sooner than
  // the next frame.
  if (button(ui, "Reset Crossings", ButtonKind::normal, Icon::none, 0, p.picks.empty())) p.picks.clear();
}

}  // namespace

void vectorPickerRow(AppContext& app, const std::string& slotLabel, int32_t role, const std::vector<int32_t>& ids) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, h = rowHeight(ui);
  const bool list = mbfListRole(role);
  // Slots share button texts such as "Use selection"; the label's scope keeps the buttons of Rail
  // 1 and Rail 2 apart.
  IdScope scope(ui, slotLabel);
  int32_t removeId = 0;
  bool remove = false;
  {
    // Cells for the label, the action button, the name or count, and a square remove button. Empty
    // slots and lists leave the last cell unused.
    RowScope row(ui, h, {104 * s, 104 * s, -1, h});
    label(ui, slotLabel);
    const std::string action = list ? "Add selection" : "Use selection";
    const Rect r = nextRect(ui, h, 0);
    // A click acts before the entries are drawn. The list slots pass their own vector by
    // reference, so the count and rows below already show the change; single slots pass a copy
    // made by mbfOne and show it in the next frame.
    if (buttonEx(ui, widgetId(ui, action), action, r, ButtonKind::normal, Icon::none, false, false))
      useProfileSelection(app, role);
    mbfNameRect(ui, "Pick " + slotLabel, r);
    if (ids.empty()) {
      mbfMuted(ui, "(none)");
    } else if (list) {
      mbfMuted(ui, ids.size() == 1 ? "1 vector" : std::to_string(ids.size()) + " vectors");
    } else {
      mbfEntryText(app, ids[0], "");
      if (mbfRemoveButton(ui, slotLabel, "Remove " + slotLabel)) {
        remove = true;
        removeId = ids[0];
      }
    }
  }
  if (list) {
    for (size_t i = 0; i < ids.size(); ++i) {
      // Scoped by position, which keeps the remove buttons apart even if two entries have the same
      // name.
      IdScope entry(ui, i);
      RowScope row(ui, h, {104 * s, -1, h});
      skipCell(ui);
      // Places count from 1. The reported name always carries the place, as in "Remove Drive
      // curves 1", while the visible text shows it only from two entries on.
      const std::string place = std::to_string(i + 1);
      mbfEntryText(app, ids[i], ids.size() >= 2 ? place + ". " : "");
      if (mbfRemoveButton(ui, slotLabel, "Remove " + slotLabel + " " + place)) {
        remove = true;
        removeId = ids[i];
      }
    }
  }
  // The ids drawn came from the slot itself: it changes only now that they are all drawn.
  if (remove) clearProfileRow(app, role, removeId);
}

void formNotices(AppContext& app, const std::vector<std::string>& warnings) {
  UiContext& ui = *app.ui;
  const ProfileFormState& st = profileFormOf(app);
  // A message made in another form is kept but not shown here. The forms draw their notices above
  // the footer, so a complaint raised by Apply appears no sooner than the next frame.
  if (!st.message.empty() && st.messageForm == app.formKind)
    for (const std::string& line : mbfMessageLines(st.message)) reportedNotice(ui, line, Icon::warning);
  for (const std::string& warning : warnings) reportedNotice(ui, warning, Icon::warning);
}

bool twoRailSweepForm(AppContext& app) {
  if (!app.ui || !app.document || app.formKind != FormKind::sweep) return false;
  UiContext& ui = *app.ui;
  ProfileFormState& st = profileFormOf(app);
  formHelpButton(app, "Two Rail Sweep",
                 "Sweeps cross sections between two rail vectors. Select a vector in the 2D view, then assign it with "
                 "the buttons.");
  if (button(ui, "Use selection in order")) useSweepSelectionInOrder(app);
  vectorPickerRow(app, "Rail 1", prRail1, mbfOne(st.rail1));
  vectorPickerRow(app, "Rail 2", prRail2, mbfOne(st.rail2));
  vectorPickerRow(app, "Cross sections", prSweepSection, st.sections);
  // Checked after the slot rows, so the warnings match the assignments and removals made in this
  // frame.
  formNotices(app, checkSweepSetup(app));
  mbfSmallNote(ui, "The section's width is fitted between the rails; its height is measured from the line between its "
                   "end points. Several sections are spread along the rails in their order and the shape blends from "
                   "one to the next.");
  checkbox(ui, "Scale height with rail distance", st.scaleWithWidth);
  checkbox(ui, "Sharp corners", st.sharpCorners);
  lengthField(app, "Base height", st.baseHeight, -1000, 1000, 3, 100 * ui.scale, 0, 0);
  mbfApplyFooter(app, twoRailSweepCommand);
  return true;
}

bool extrudeForm(AppContext& app) {
  if (!app.ui || !app.document || app.formKind != FormKind::extrude) return false;
  UiContext& ui = *app.ui;
  ProfileFormState& st = profileFormOf(app);
  formHelpButton(app, "Extrude", "Extrudes a cross section along one or more drive curves at its drawn size.");
  vectorPickerRow(app, "Drive curves", prDriveCurve, st.driveCurves);
  vectorPickerRow(app, "Cross section", prExtrudeSection, mbfOne(st.section));
  // No setup check runs here, so the only notices are messages left by the commands.
  formNotices(app, {});
  mbfSmallNote(ui, "The section's width becomes the width of the extrusion, centred on the drive curve; its low-x side "
                   "lies to the left of the curve's direction.");
  // Sharp corners and base height have their own fields for Extrude, so changing them leaves the
  // sweep's settings alone.
  checkbox(ui, "Sharp corners", st.extrudeSharpCorners);
  lengthField(app, "Base height", st.extrudeBaseHeight, -1000, 1000, 3, 100 * ui.scale, 0, 0);
  mbfApplyFooter(app, extrudeCommand);
  return true;
}

bool ropeForm(AppContext& app) {
  if (!app.ui || !app.document || app.formKind != FormKind::rope) return false;
  UiContext& ui = *app.ui;
  const double w = kRopeLabelCell * ui.scale;
  // A reference, so each widget below edits the stored parameters directly and nothing has to be
  // copied back.
  RopeParams& p = modelFormsOf(app).ropeParams;
  formHelpButton(app, "Rope",
                 "Lays a rope along one or more drive curves. Where the curves cross, one pass goes over and the other "
                 "under.");
  vectorPickerRow(app, "Drive curves", prDriveCurve, profileFormOf(app).driveCurves);
  formNotices(app, {});
  int32_t link = int32_t(p.link);
  if (comboRow(ui, "Link", link, {ropeLinkLabel(RopeLink::twistedStrands), ropeLinkLabel(RopeLink::component), ropeLinkLabel(RopeLink::braided)},
               w))
    p.link = RopeLink(link);
  // Reads the link kind after the combo has written it, so the matching rows appear in the frame
  // of the change. Values of the rows that are hidden remain stored.
  if (p.link == RopeLink::component) mbfRopeLinkRows(app);
  lengthField(app, "Rope width", p.width, 0.1, 1000, 3, w, 0, 0);
  checkbox(ui, "Round sharp corners", p.roundCorners);
  if (p.link == RopeLink::component) {
    lengthField(app, "Link spacing", p.linkSpacing, -1000, 1000, 3, w, 0, 0);
  } else {
    lengthField(app, "Rope height", p.height, 0.01, 1000, 3, w, 0, 0);
    mbfRopeStrandRows(app, p);
  }
  // Drawn after width, height and strands, so the crossing key is built from their current values.
  // Base height comes later, and an edit to it is seen by the key only in the next frame.
  mbfRopeCrossingRows(app, p);
  separator(ui);
  lengthField(app, "Base height", p.baseHeight, -1000, 1000, 3, w, 0, 0);
  mbfApplyFooter(app, ropeCommand);
  return true;
}

}  // namespace mirsel
