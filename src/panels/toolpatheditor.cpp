/*
 * Draws the side-panel form for every toolpath operation kind and starts, cancels, saves or closes
 * from its buttons. The installer registers one drawer for all kinds of the toolpath family; the
 * drawer reads the open kind from app.formKind and picks the title, texts, section and foot rows
 * by it. The form's tool is taken before the section that shows it. Name and second tool are
 * edited in place in the operation held by the actions state, and the main tool is chosen through
 * app.toolIndex, so nothing has to be copied back when a button is pressed.
 */
#include "panels/toolpatheditor.h"

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/calcbar.h"
#include "panels/chamfersection.h"
#include "panels/drillsections.h"
#include "panels/formframe.h"
#include "panels/inlaysection.h"
#include "panels/lasersections.h"
#include "panels/mouldingsections.h"
#include "panels/operationcommands.h"
#include "panels/operationform.h"
#include "panels/optionrows.h"
#include "panels/profilepocket.h"
#include "panels/reliefsections.h"
#include "panels/toolchoice.h"
#include "panels/uiscopes.h"
#include "panels/vcarvesections.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Asks the same family set that installToolpathEditorForm walks, so the kinds that have this
// drawer and the kinds it agrees to draw cannot drift apart.
bool isEditorKind(FormKind kind) { return kindInSet(formFamilyKinds(FormFamily::toolpath), kind); }

// The kind's own rows. The kinds whose sections are not drawn here yet show their tool rows.
void kindSection(AppContext& app, FormKind kind, const Tool& tool) {
  switch (kind) {
    case FormKind::profile: profileSection(app, tool); break;
    case FormKind::pocket: pocketSection(app, tool); break;
    case FormKind::vCarve: vcarveSection(app, tool); break;
    case FormKind::engrave: engraveSection(app); break;
    case FormKind::prism: prismSection(app, tool); break;
    case FormKind::chamfer: chamferSection(app, tool); break;
    case FormKind::drill: drillSection(app, tool); break;
    case FormKind::threadMill: threadMillSection(app, tool); break;
    case FormKind::laserCut: laserCutSection(app, tool); break;
    case FormKind::laserFill: laserFillSection(app, tool); break;
    case FormKind::laserPicture: laserPictureSection(app, tool); break;
    case FormKind::rough3D: rough3dSection(app, tool); break;
    case FormKind::finish3D: finish3dSection(app); break;
    case FormKind::fluting: flutingSection(app); break;
    case FormKind::texture: textureSection(app, tool); break;
    case FormKind::edgeForm: edgeFormSection(app, tool); break;
    case FormKind::moulding: mouldingSection(app, tool); break;
    case FormKind::inlay: inlaySection(app, tool); break;
    case FormKind::photoVCarve: photoVCarveSection(app, tool); break;
    default: toolRowsOfKind(app, kind); break;
  }
}

// Decides only whether footRows draws the row for keeping model tabs; a new kind goes without it
// until it is added here.
bool keepsModelTabs(FormKind kind) {
  return kind == FormKind::profile || kind == FormKind::pocket || kind == FormKind::rough3D || kind == FormKind::finish3D;
}

// The 3D and laser kinds never reach the material bottom through a cut depth of their own.
bool checksMaterialBottom(FormKind kind) {
  // Written as a list of exceptions, so a newly added kind gets the material bottom rows unless it
  // is named here.
  return kind != FormKind::rough3D && kind != FormKind::finish3D && kind != FormKind::laserCut && kind != FormKind::laserFill &&
         kind != FormKind::laserPicture;
}

// The kinds that work on a model or a picture rather than on the selected vectors.
bool countsSelection(FormKind kind) {
  return kind != FormKind::rough3D && kind != FormKind::finish3D && kind != FormKind::laserPicture && kind != FormKind::photoVCarve;
}

void nameRow(AppContext& app) {
  UiContext& ui = *app.ui;
  RowScope row(ui, rowHeight(ui), {60 * ui.scale, -1});
  label(ui, "Name");
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  // The field edits operation.name directly. What is typed therefore stays in the operation from
  // frame to frame, with no separate step to apply it.
  textInput(ui, widgetId(ui, "tpname"), actionsOf(app).operation.name, r, "", false, false, "", false);
  noteWidget(ui, "tpname", r);
}

void selectionRows(AppContext& app, FormKind kind) {
  // Without a document the count is 0, which gives the muted count line and skips the open vectors
  // notice.
  const size_t n = app.document ? selectedObjects(*app.document).size() : 0;
  if (countsSelection(kind))
    label(*app.ui, "  " + std::to_string(n) + " vector(s) selected", 0, 0, n == 0 ? TextTone::muted : TextTone::normal);
  // This does not depend on countsSelection: a kind without the count line can still get the
  // notice if needsClosedVectors says so. With nothing selected the question is not asked.
  if (n > 0 && needsClosedVectors(app, toOpKindCode(formKindIndex(kind)))) openVectorsNotice(app);
}

// The three buttons, of which at most one acts in a frame: the first, then "Save for later",
// then "Close".
void formButtons(AppContext& app, FormKind kind) {
  UiContext& ui = *app.ui;
  // Both flags are read once before the buttons are drawn, so the caption the user pressed and the
  // action taken below belong to the same state.
  const bool running = actionsOf(app).calculating;
  const bool editing = actionsOf(app).operation.editGroup != 0;
  addSpace(ui, 6 * ui.scale);
  bool first = false, later = false, close = false;
  {
    // While a calculation runs the first cell has the largest figure, 1.4 against 1.1 and 0.8, as
    // "Cancel calculation" is the longest caption; otherwise the three are equal.
    RowScope row(ui, rowHeight(ui), running ? std::vector<double>{-1.4, -1.1, -0.8} : std::vector<double>{-1, -1, -1});
    if (running) first = button(ui, "Cancel calculation", ButtonKind::danger, Icon::none, 0, calculationCancelling(app));
    else first = button(ui, editing ? "Recalculate" : "Calculate", ButtonKind::primary);
    later = button(ui, "Save for later", ButtonKind::normal, Icon::none, 0, running);
    close = button(ui, "Close");
  }
  if (first) {
    // The first button has two meanings, chosen by the same flag as its caption: cancel while
    // running, else calculate. An edited group changes only the caption here, as "Recalculate"
    // takes the same call as "Calculate".
    if (running) cancelCalculation(app);
    else calculateOperationForm(app, toOpKindCode(formKindIndex(kind)));
  } else if (later && !running) {
    // Reached only with no calculation running; the test repeats the state given to the button, so
    // the form is not saved in the middle of a run.
    saveOperationUncalculated(app, toOpKindCode(formKindIndex(kind)));
  } else if (close) {
    // Close is open to the user during a calculation as well, and this branch does not itself call
    // cancelCalculation.
    closeForm(app);
  }
}

void footRows(AppContext& app, FormKind kind) {
  UiContext& ui = *app.ui;
  if (keepsModelTabs(kind)) keepModelTabsRow(app);
  if (checksMaterialBottom(kind)) materialBottomRows(app);
  separator(ui);
  nameRow(app);
  selectionRows(app, kind);
  // The buttons come last, after the name field has run, so a name typed in this frame is already
  // in the operation when Calculate or Save acts.
  formButtons(app, kind);
}

}  // namespace

// formKindInfo is asked only for kinds of the toolpath family; the others get the general section
// without a lookup.
std::string toolpathHelpSection(FormKind kind) {
  return isEditorKind(kind) ? formKindInfo(kind).help : "toolpaths";
}

// A kind added to the family without a case here still gets its form, only with an empty
// description under the title.
std::string toolpathFormDescription(FormKind kind) {
  switch (kind) {
    case FormKind::profile: return "Cuts along the selected vectors on the outside, inside or on the line.";
    case FormKind::pocket: return "Clears the area inside the selected closed vectors.";
    case FormKind::drill: return "Drills at the centre of each selected vector.";
    case FormKind::vCarve: return "Carves the selected closed vectors with a V-bit, following the medial axis.";
    case FormKind::engrave: return "Traces the selected vectors on the line at a fixed depth.";
    case FormKind::rough3D: return "Removes bulk material above the relief in Z-level slices.";
    case FormKind::finish3D: return "Follows the relief surface with a fine stepover.";
    case FormKind::fluting: return "Follows open vectors with the depth ramping in and out.";
    case FormKind::prism:
      return "V-bit bevels rising from the vector outline to a ridge or flat top. Pocket the surrounding area "
             "separately to the same depth.";
    case FormKind::inlay:
      return "Female: the pocket the inlay goes in. Male: the inlay piece left standing with a band cleared around "
             "it. A V-bit gives sloped walls that wedge tight; an end mill gives straight walls.";
    case FormKind::texture:
      return "Random overlapping strokes of a ball nose scooping in and out of the surface, like a hand-textured "
             "surface.";
    case FormKind::laserCut:
      return "Follows the selected vectors with the beam, offset by half the kerf to the chosen side. The beam stays "
             "at the focus height; several passes cut thicker material.";
    case FormKind::laserFill:
      return "Fills the inside of the selected closed vectors with parallel burns, or rings that follow the outline "
             "inwards, the beam off between them.";
    case FormKind::laserPicture: return "Engraves the selected image line by line, the power following its darkness.";
    case FormKind::edgeForm:
      return "Runs a form tool along the selected vectors at one height, its cutting part reaching into the edge: "
             "mouldings, slots and undercuts.";
    case FormKind::moulding:
      return "Sweeps a profile along drive rails. Select the drive rail(s), then Shift-click the profile vector last.";
    case FormKind::threadMill:
      return "Cuts a thread round the centre of each selected vector by helical interpolation, inside a hole or "
             "round a stud.";
    case FormKind::chamfer:
      return "Bevels the edges along the selected vectors: a V-bit's flank cuts the slope, or any other tool at the "
             "angle you set.";
    case FormKind::photoVCarve:
      return "Carves the selected image as rows of V-bit grooves: deep, wide grooves where it is dark, shallow "
             "narrow ones (or none) where it is light.";
    default: return {};
  }
}

// The switch only settles the two labels, and the rows are drawn after it. A second label left
// null means no second row, so a kind without a case gets a single row called "Tool".
void toolRowsOfKind(AppContext& app, FormKind kind) {
  Operation& op = actionsOf(app).operation;
  const char* main = "Tool";
  const char* second = nullptr;
  switch (kind) {
    case FormKind::pocket: case FormKind::inlay: second = "Clear"; break;
    case FormKind::vCarve:
      main = "V-Bit";
      // The clearing tool is offered only while the flat depth is on. Switching it off hides the
      // row but leaves clearanceToolIdx as it was, so the choice is back when the option returns.
      if (op.vcarve.useFlatDepth) second = "Clear";
      break;
    case FormKind::prism: case FormKind::photoVCarve: main = "V-Bit"; break;
    case FormKind::laserCut: case FormKind::laserFill: case FormKind::laserPicture: main = "Laser"; break;
    case FormKind::edgeForm: main = "Form tool"; break;
    case FormKind::moulding:
      // As with the flat depth of a V-carve, the row follows the option each frame and the stored
      // index is not reset here.
      if (op.moulding.useClearance) second = "Clearance tool";
      break;
    default: break;
  }
  // The two indices count differently: the main tool's is the plain library index, while the
  // second tool's is shifted by one for "None". Library tool 2 is thus 2 in app.toolIndex but 3 in
  // op.clearanceToolIdx, and 0 there means no second tool.
  toolPickerRow(app, main, app.toolIndex, kMainTool, false);
  if (second) toolPickerRow(app, second, op.clearanceToolIdx, kSecondTool, true);
}

void toolpathEditorForm(AppContext& app) {
  if (!app.ui) return;
  // The kind is copied once, so head, section and foot agree even if something drawn on the way
  // changes app.formKind.
  const FormKind kind = app.formKind;
  if (!isEditorKind(kind)) return;
  UiContext& ui = *app.ui;
  ui.contextLabel = toolpathHelpSection(kind);
  // This has to precede toolAt, which reads the tool for the section. The handle is then fixed for
  // the frame: a tool picked in the section's own row reaches this variable in the next frame.
  takeFormTool(app);
  const Tool tool = toolAt(app, app.toolIndex);
  formHelpButton(app, formKindInfo(kind).title, toolpathFormDescription(kind));
  kindSection(app, kind, tool);
  footRows(app, kind);
}

// Kinds outside the family keep whatever drawer they have. The same function serves each
// registered kind because it finds the open one itself, so the drawer needs to capture nothing.
void installToolpathEditorForm(AppContext& app) {
  const FormKindSet kinds = formFamilyKinds(FormFamily::toolpath);
  for (int k = 0; k < int(kinds.size()); ++k)
    if (kinds.test(size_t(k)))
      setFormDrawer(app, toFormKind(k), [](AppContext& a) {
        toolpathEditorForm(a);
        return true;
      });
}

}  // namespace mirsel
