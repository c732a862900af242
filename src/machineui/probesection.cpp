/*
 * Draws the probing section of the machine panel and writes the instructions shown in it. The axis
 * ticks and centre choice live in the settings, the plate's sizes in the machine profile and the
 * zero's position in the job; drawProbeSection gathers them into a ProbeSetup that the picture,
 * the wording and the buttons share. The text functions build strings from a setup alone, so they
 * can be called without drawing anything. The section is redrawn from current state on each call,
 * and widgets that change a setting come before the setup is taken, so what follows them agrees
 * with the new ticks. A routine that pauses for the operator leaves its next step in the shared
 * probe state, and the section offers a button to carry on from there.
 */
#include "machineui/probesection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"
#include "document/document.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "machineui/machineui_internal.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/touchprobe.h"
#include "machineui/machinepanel.h"
#include "post/probing.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/settings.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Written as an opening instruction without a full stop, because probeSecPendingStep lowers its
// case and sets it between "Next: " and ", then press ...".
constexpr const char* kProbeSecLayOnBed =
    "Lay the plate flat on the bed beside the stock, its clip still on, and jog the tool over it, a few mm "
    "above";
constexpr const char* kProbeSecLayUnderTool =
    "Raise the tool, lay the plate flat on the stock under it, its clip on, and jog down to a few mm above "
    "it";

// "X and Y" when both are ticked, else the one ticked.
std::string probeSecAxisWords(const ProbeSetup& s) {
  // With neither axis ticked this still answers "Y", so callers check that X or Y is on first.
  if (s.probeX && s.probeY) return "X and Y";
  return s.probeX ? "X" : "Y";
}

// Builds the paragraph for a plate hooked over one corner; the caller has already made sure X or Y
// is ticked. With X and Z ticked at a left corner it says Z is probed first, then X against the
// plate's left edge.
std::string probeSecCornerParagraph(const ProbeSetup& s) {
  std::string edges;
  if (s.probeX && s.probeY)
    edges = "X and Y against the plate's edges";
  else if (s.probeX)
    edges = std::string("X against the plate's ") + (probeCornerOnLeft(s.probeCorner) ? "left" : "right") +
            " edge";
  else
    edges = std::string("Y against the plate's ") + (probeCornerAtFront(s.probeCorner) ? "front" : "back") +
            " edge";
  const std::string moves =
      s.probeZ ? "Z is probed onto the plate, then " + edges + " (the tool diameter allowed for). "
               : edges + " (the tool diameter allowed for). ";
  // The count picks the closing sentence: X alone gives 1, X and Y give 2 without Z, X and Z give
  // 2 with it. Three ticked axes leave the tail empty, as there is nothing left to qualify.
  const int axes = int(s.probeX) + int(s.probeY) + int(s.probeZ);
  std::string tail;
  if (axes == 1)
    tail = "Only the ticked axis moves.";
  else if (axes == 2 && !s.probeZ)
    tail = "Z touches the plate's top first to find its height, but is not zeroed.";
  else if (axes == 2)
    tail = "The unticked axis is not zeroed and ends where it started.";
  return "Hook the plate over the " + lowerText(probeCornerName(s.probeCorner)) +
         " corner of the stock, connect its clip and put the tool " + probePlacementText(s) + ". " + moves +
         "The zero ends on the job's origin. " + tail;
}

bool probeSecAnyAxis(const ProbeSetup& s) {
  return s.probeX || s.probeY || s.probeZ;
}

// The label cell of every row: 110 x scale.
double probeSecLabelWidth(const UiContext& ui) {
  // drawProbeSection writes the same 110 x scale for its own rows, so both have to change together
  // or the labels stop lining up.
  return 110 * ui.scale;
}

// Picks one line by priority: a running probe hides the previous result, then no result, then
// failure, then the position. The full form has a line to itself and shows three coordinates; the
// short form sits in a row's cell and shows Z alone.
void probeSecStatusLine(AppContext& app, const ControllerStatus& st, bool probing, bool full) {
  UiContext& ui = *app.ui;
  if (probing) {
    label(ui, "Probing...", 0, 0, TextTone::muted);
    return;
  }
  // The size check guards the reads of elements 0 to 2 below.
  if (st.probeCount <= 0 || st.probePos.size() < 3) {
    // The short form is the second cell of a two-cell row, so an empty label fills it; the full
    // form can simply leave its line out.
    if (!full) label(ui, "", 0, 0, TextTone::muted);
    return;
  }
  if (!st.probeOk) {
    label(ui, "Last probe failed", 0, 0, TextTone::muted);
    return;
  }
  if (full)
    label(ui,
          "Last probe at " + positionText(app, st.probePos[0]) + ", " + positionText(app, st.probePos[1]) +
              ", " + positionText(app, st.probePos[2]),
          0, 0, TextTone::muted);
  else
    label(ui, "Last probe Z " + positionText(app, st.probePos[2]), 0, 0, TextTone::muted);
}

// Compares the stock size found by probing with the job's. A side of zero or less counts as not
// measured and is left out of both texts, so a probe that measured X alone compares widths alone.
void probeSecMeasuredStock(AppContext& app) {
  UiContext& ui = *app.ui;
  const std::array<double, 2> measured = machineJobsOf(app).probe.measuredSize;
  if (measured[0] <= 0 && measured[1] <= 0) return;
  const Job& job = app.document->job;
  const double jobSides[2] = {job.width, job.height};
  std::string got, want;
  bool differs = false;
  for (int i = 0; i < 2; ++i) {
    if (measured[size_t(i)] <= 0) continue;
    if (!got.empty()) {
      got += " x ";
      want += " x ";
    }
    got += positionText(app, measured[size_t(i)]);
    want += positionText(app, jobSides[i]);
    // A gap of exactly 1 is still accepted. For a 100 x 50 job, a probed 101.4 x 50.2 differs by
    // 1.4 on the first side, which is enough for the warning; 100.8 x 50.2 gets the plain line.
    if (std::abs(measured[size_t(i)] - jobSides[i]) > 1) differs = true;
  }
  if (differs) {
    const std::string warning =
        "The stock probed " + got + " but Job Setup says " + want +
        ": the zero is on the stock's real centre, but check Job Setup, the toolpaths are "
        "laid out on its size.";
    noticeText(ui, warning, Icon::warning, {});
    noteWidget(ui, warning, ui.lastRect);
  } else
    label(ui, "Stock probed " + got + " " + unitSuffix(app) + " (Job Setup " + want + ")", 0, 0, TextTone::muted);
}

// The plate's fields; returns whether a profile value changed.
bool probeSecFields(AppContext& app, MachineProfile& p, bool xy) {
  UiContext& ui = *app.ui;
  const double lw = probeSecLabelWidth(ui);
  bool changed = false;
  if (xy) {
    // The tool diameter is kept as an override in the machine jobs state, not in the profile, so
    // editing it leaves the result false and causes no profile save.
    MachineJobsState& mj = machineJobsOf(app);
    double diameter = probeToolDiameter(app);
    if (lengthField(app, "Tool diameter", diameter, 0.01, 100, 3, lw, 0, 0.5))
      mj.probeToolDiameterOverride = std::max(0.01, diameter);
    // The field call stands on the right of |= so that it runs whatever came before; a
    // short-circuiting || would drop the later fields from the frame in which an earlier one
    // changed.
    changed |= lengthField(app, "Plate lip X", p.probeLipX, 0, 100, 3, lw, 0, 1);
    changed |= lengthField(app, "Plate lip Y", p.probeLipY, 0, 100, 3, lw, 0, 1);
    changed |= lengthField(app, "Lip drop", p.probeLipDrop, 0, 100, 1, lw, 0, 1);
  }
  changed |= lengthField(app, "Plate size", p.probePlateSize, 5, 300, 1, lw, 0, 5);
  changed |= lengthField(app, "Plate thickness", p.probeThickness, 0, 100, 3, lw, 0, 0.1);
  changed |= speedField(app, "Probe feed", p.probeFeed, 1, 5000, lw, 0);
  changed |= lengthField(app, "Max distance", p.probeDistance, 0.1, 500, 1, lw, 0, 1);
  changed |= lengthField(app, "Retract", p.probeRetract, 0, 100, 1, lw, 0, 1);
  return changed;
}

// Shows what the operator has to do before the routine can go on, with the button that does it.
// With no step waiting it draws nothing. Both Z steps start through runZProbe; the second corner
// has its own call.
void probeSecPendingStep(AppContext& app, const ProbeSetup& setup, ProbeNextStep step, bool disabled) {
  UiContext& ui = *app.ui;
  std::string notice, text;
  switch (step) {
    case ProbeNextStep::backRight:
      notice = "Next: hook the plate over the back right corner, jog the tool " +
               secondCornerPlacementText(setup) + ", then press Probe the back right corner.";
      text = "Probe the back right corner";
      break;
    case ProbeNextStep::stockZ:
      notice = "Next: " + lowerText(kProbeSecLayUnderTool) + ", then press Probe Z.";
      text = "Probe Z";
      break;
    case ProbeNextStep::bedZ:
      notice = "Next: " + lowerText(kProbeSecLayOnBed) + ", then press Probe Z on the bed.";
      text = "Probe Z on the bed";
      break;
    default:
      return;
  }
  noticeText(ui, notice, Icon::probe, {});
  noteWidget(ui, notice, ui.lastRect);
  if (!button(ui, text, ButtonKind::primary, Icon::probe, 0, disabled)) return;
  if (step == ProbeNextStep::backRight)
    probeBackRightCorner(app);
  else
    runZProbe(app);
}

}  // namespace

// Draws the three ticks and keeps one rule: when Z zero is the bed, Z can't be ticked together
// with X or Y. The result also reports a change made by that rule, so the caller saves it.
bool probeAxesRow(UiContext& ui, bool& x, bool& y, bool& z, bool zOnBed) {
  bool changed = false;
  // Settings can arrive with a forbidden mix, for example X and Z ticked while the job's zero was
  // on the stock and then moved to the bed. X and Y win and Z is dropped before the boxes are
  // drawn.
  if (zOnBed && z && (x || y)) {
    z = false;
    changed = true;
  }
  bool nx = x, ny = y, nz = z;
  // The tick made last wins: turning on X or Y clears Z, and turning on Z clears both others.
  // Unticking a box leaves the rest alone.
  if (checkbox(ui, "X", nx) && zOnBed && nx) nz = false;
  if (checkbox(ui, "Y", ny) && zOnBed && ny) nz = false;
  if (checkbox(ui, "Z", nz) && zOnBed && nz) nx = ny = false;
  // The |= keeps a change already made above, which this comparison can't see because z was
  // overwritten there.
  changed |= nx != x || ny != y || nz != z;
  x = nx;
  y = ny;
  z = nz;
  return changed;
}

// Empty when neither X nor Y is probed, and for two corners, where no single corner applies.
std::string probeCornerNote(const ProbeSetup& s) {
  if (!s.probeX && !s.probeY) return {};
  if (s.centreMode == CentreMode::twoCorners) return {};
  if (s.centreMode == CentreMode::mark)
    return "The job's origin is the centre of the stock. A program can't work out the half way point between "
           "two "
           "corners, so it zeroes X and Y on a centre mark you put the tool over (in the Machine tab, Probe "
           "can "
           "find the centre from two corners instead).";
  return "The plate goes on the " + lowerText(probeCornerName(s.probeCorner)) +
         " corner: the job's origin (Job Setup).";
}

// Empty unless Z zero is the bed. With X or Y ticked the ending depends on the place: the machine
// panel has a separate bed button, elsewhere the user is told to tick Z alone.
std::string probeBedNote(const ProbeSetup& s, bool machinePanel) {
  if (!s.zOnBed) return {};
  if (s.probeX || s.probeY) {
    const std::string head =
        "Z zero is the bed (Job Setup), so Z is probed on its own, with the plate laid flat on the bed "
        "beside the "
        "stock: ";
    if (machinePanel)
      return head + "probe " + probeSecAxisWords(s) +
             " here, then lay the plate on the bed and press Probe Z on the bed.";
    return head + "tick Z alone for that (X and Y can't be probed in the same go).";
  }
  if (s.probeZ)
    return "Z zero is the bed (Job Setup), so the plate goes flat on the bed beside the stock, not on the "
           "stock: the "
           "stock's thickness never decides where the bed is. The tool lifts over the stock's top "
           "afterwards.";
  return {};
}

// Works on a copy set up as a plain X/Y probe at the back right corner. Clearing the centre mode
// matters, as the placement is wanted for that corner and not for the whole centre routine.
std::string secondCornerPlacementText(const ProbeSetup& setup) {
  ProbeSetup s = setup;
  s.probeZ = false;
  s.probeCorner = ProbeCorner::backRight;
  s.centreMode = CentreMode::none;
  return probePlacementText(s);
}

// The centre modes are tested before the plain corner, and Z alone comes last, so a setup gets one
// main paragraph. With no axis ticked the list stays empty.
std::vector<std::string> probeExplanationParagraphs(const ProbeSetup& s) {
  std::vector<std::string> out;
  const bool xy = s.probeX || s.probeY;
  if (xy && s.centreMode == CentreMode::mark) {
    const std::string then = !s.probeZ ? "."
                             : s.zOnBed
                                 ? ", then you lay the plate flat on the bed beside the stock, jog the tool "
                                   "over it and press Probe Z on the bed."
                                 : ", then you raise the tool, lay the plate flat on the stock under it and "
                                   "press Probe Z.";
    out.push_back(
        "Mark the centre of the stock (lines drawn from corner to corner cross there) and put the tool " +
        probePlacementText(s) + ". Probe " + probeAxesText(s) + " zeroes " + probeSecAxisWords(s) +
        " where the tool stands" + then +
        " It is only as good as your eye (about half a mm): Two corners is more accurate.");
  } else if (xy && s.centreMode == CentreMode::twoCorners) {
    // The first corner is described as an ordinary corner probe, but it keeps the Z tick, unlike
    // the second corner, where Z is cleared.
    ProbeSetup first = s;
    first.centreMode = CentreMode::none;
    out.push_back(
        "The job's origin is the centre of the stock: it is found from two opposite corners. Hook the "
        "plate over the front left corner, connect its clip and put the tool " +
        probePlacementText(first) + ", then press Probe " + probeAxesText(s) +
        ". Then hook the plate over the back right corner, jog the tool " + secondCornerPlacementText(s) +
        " and press Probe the back right corner. " + probeSecAxisWords(s) +
        " zero goes half way between the corners, so the stock's size in Job Setup plays no part (the "
        "size probed is shown).");
  } else if (xy) {
    out.push_back(probeSecCornerParagraph(s));
    if (std::string note = probeCornerNote(s); !note.empty()) out.push_back(note);
  } else if (s.probeZ) {
    out.push_back(
        s.zOnBed
            ? "Lay the plate flat on the bed beside the stock, under the tool and a few mm below its tip, "
              "and connect its clip. The tool probes down, the work Z is set to the bed allowing for the "
              "plate's thickness, then the tool lifts over the stock's top."
            : "Lay the plate on the stock under the tool, a few mm below its tip, and connect its clip. "
              "The tool probes down, the work Z is set to the stock's top allowing for the plate's "
              "thickness, then the tool lifts off.");
  }
  // Added for X or Y alone, since the Z paragraph above already explains laying the plate on the
  // bed.
  if (xy)
    if (std::string note = probeBedNote(s, true); !note.empty()) out.push_back(note);
  return out;
}

void drawProbeExplanation(AppContext& app, const ProbeSetup& setup) {
  UiContext& ui = *app.ui;
  for (const std::string& text : probeExplanationParagraphs(setup))
    paragraph(ui, text, TextTone::muted, fontSize(ui));
}

// Sizes for the picture alone, raised to a minimum so that the plate stays visible: a thickness of
// 0, which the field allows, is drawn as 0.5 while the profile keeps its 0.
ProbeIllustration probeIllustrationParams(AppContext& app) {
  const ProbeSetup setup = currentProbeSetup(app);
  const MachineProfile p = currentMachine(app);
  const Job& job = app.document->job;
  ProbeIllustration out;
  out.plateLip = std::max(0.0, setup.probePlateX);
  out.plateSize = std::max(5.0, p.probePlateSize);
  out.plateThickness = std::max(0.5, setup.probePlateZ);
  out.lipDrop = std::max(0.0, p.probeLipDrop);
  out.toolDiameter = probeToolDiameter(app);
  out.stockThickness = job.thickness;
  out.zeroOnTop = job.zZero == ZZero::materialSurface;
  return out;
}

void drawProbeSection(AppContext& app) {
  if (!sectionHeader(app, "Probe", "mcprobe", Icon::probe, false)) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  MachineJobsState& mj = machineJobsOf(app);
  const Job& job = app.document->job;
  const bool zOnBed = job.zZero == ZZero::machineBed;

  beginRow(ui, rowHeight(ui), {110 * s, -1, -1, -1});
  label(ui, "Axes");
  if (probeAxesRow(ui, app.settings.probeX, app.settings.probeY, app.settings.probeZ, zOnBed))
    saveSettings(app);
  endRow(ui);
  const auto xyTicked = [&app] { return app.settings.probeX || app.settings.probeY; };

  // The choice matters only when X or Y is probed and the origin is the stock's centre.
  if (xyTicked() && job.origin == Origin::center) {
    beginRow(ui, rowHeight(ui), {110 * s, -1, -1});
    label(ui, "Centre");
    int32_t mark = app.settings.probeCentreMark ? 1 : 0;
    bool changed = false;
    {
      // Locked while a step is waiting, because changing the method between two corners would
      // leave the pending step belonging to the other one.
      DisabledScope probing(ui, mj.probe.nextStep != ProbeNextStep::none);
      changed = radioButton(ui, "Two corners", mark, 0);
      changed |= radioButton(ui, "Centre mark", mark, 1);
    }
    endRow(ui);
    if (changed && app.settings.probeCentreMark != (mark == 1)) {
      app.settings.probeCentreMark = mark == 1;
      saveSettings(app);
    }
  }

  ProbeSetup setup = currentProbeSetup(app);
  if (probeSecAnyAxis(setup)) {
    const double w = layoutRemainingWidth(ui);
    const Rect r = nextRect(ui, probeAnimationHeight(ui, w), 0);
    probeAnimation(app, r, setup, probeIllustrationParams(app));
    drawProbeExplanation(app, setup);
  }

  if (app.selectedMachine >= 0 && size_t(app.selectedMachine) < app.machines.size()) {
    if (probeSecFields(app, app.machines[size_t(app.selectedMachine)], xyTicked()))
      saveMachinesAndSelection(app);
  } else {
    MachineProfile scratch = currentMachine(app);
    if (probeSecFields(app, scratch, xyTicked()) && !app.machines.empty()) saveMachinesAndSelection(app);
  }

  // Taken again because the fields above may have changed the profile since the picture was drawn.
  setup = currentProbeSetup(app);
  const bool anyAxis = probeSecAnyAxis(setup);
  if (!anyAxis) {
    noticeText(ui, "Tick the axes to probe.", Icon::warning, {});
    noteWidget(ui, "Tick the axes to probe.", ui.lastRect);
  }
  const bool probing = mj.probe.routineActive || mj.probe.zProbePending != 0;
  if (probing && button(ui, "Stop probe", ButtonKind::danger, Icon::stop)) stopProbe(app);
  // Starting is barred while the machine can't jog or a probe is running. The stop button is drawn
  // before this and isn't held by it.
  const bool locked = !canJog(app) || probing;
  if (!probing) probeSecPendingStep(app, setup, mj.probe.nextStep, locked);
  probeSecMeasuredStock(app);

  const ControllerStatus& st = app.machineStatus;
  beginRow(ui, rowHeight(ui), {-1, -1});
  // Keeps one button highlighted: while a step is waiting, the button for that step is the primary
  // one and this one, which starts over, turns plain.
  const bool primary = probing || mj.probe.nextStep == ProbeNextStep::none;
  if (button(ui, "Probe " + probeAxesText(setup), primary ? ButtonKind::primary : ButtonKind::normal, Icon::probe, 0,
             locked || !anyAxis))
    startProbe(app);
  // The second cell holds the Z button when X or Y is ticked, which moves the status to its own
  // line below the row. On the bed that button needs no Z tick, since probeAxesRow clears Z beside
  // X or Y.
  if (xyTicked()) {
    if (button(ui, zOnBed ? "Probe Z on the bed" : "Probe Z only", ButtonKind::normal, Icon::none, 0,
               locked || !(app.settings.probeZ || zOnBed)))
      runZProbe(app);
  } else {
    probeSecStatusLine(app, st, probing, false);
  }
  endRow(ui);
  if (xyTicked()) probeSecStatusLine(app, st, probing, true);
  buttonErrorNotice(app, "probe");
  smallSpace(ui);
}

}  // namespace mirsel
