// The side panels' own part of the application context: what the side-panel forms keep between
// frames beyond the values they edit, which live in the context itself.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "panels/componenttree.h"
#include "panels/drawingsize.h"
#include "panels/openfiles.h"
#include "panels/passeditorstate.h"
#include "panels/selectionforms.h"
#include "panels/shapeforms.h"
#include "panels/textform.h"
#include "panels/toolpathlist.h"
#include "panels/transformsubforms.h"
#include "panels/vectoreditforms.h"
#include "operations/threadmill.h"
#include "state/appcontext.h"
#include "tools/tool.h"
#include "tools/toolquery.h"
#include "ui/context.h"
#include "ui/searchlist.h"

namespace mirsel {

struct InlayWizardState;  // panels/inlaywizard.h
struct FormToolDesignerState;  // panels/formtooldesigner.h
struct MouldingMeasureCache;  // panels/mouldingsections.h

// What the operation form's tool rows last wrote into the stored operation: when the operation
// holds something else, a command (opening a form, editing a toolpath) changed it since, and the
// rows take its values.
struct StoredFormTool {
  bool valid = false;
  int32_t toolIdx = 0;
  ToolRates rates;
  bool ratesCustom = false;
};

struct ComponentPreviews;
struct ComponentFormValues;  // panels/componentforms.h
struct ProfileFormState;

// A tool drop-down's rows and what they were made for: the index's revision, the query, "None" and
// the chosen tool.
struct ToolDropRows {
  uint64_t revision = 0;
  std::string query, noneText;
  bool noneOffered = false;
  int32_t chosenTool = -1;
  bool made = false;
  std::vector<SearchRow> rows;
};

struct PanelsState {
  // The procedure that draws each form kind (none: the kind is not drawn).
  std::array<std::function<bool(AppContext&)>, kFormKindCount> formDrawers;
  // The operation form's chosen tool: the library index it was chosen at and the tool's identity,
  // so that the form still cuts with that cutter after the library was reordered or shortened.
  int32_t chosenIndex = -1;
  int32_t chosenToolId = 0;
  std::string chosenToolName;
  StoredFormTool stored;
  // What the Thread Milling rows last wrote into the stored operation, for the same purpose.
  std::optional<ThreadMillParams> storedThreadMill;
  // The tool drop-downs' search text and highlighted row, by widget.
  std::unordered_map<WidgetId, std::pair<std::string, std::string>> toolSearches;
  // The library's folders and search texts the tool drop-downs search, and each open drop-down's
  // rows with what they were made for.
  ToolSearchIndex toolSearchIndex;
  std::unordered_map<WidgetId, ToolDropRows> toolDropRows;
  // The Drawing tab's Width, Height, Keep proportions, X and Y.
  DrawingSizeValues drawingSize;
  // The selection key they were last filled for, and the size field edited last (0 width, 1 height).
  std::string drawingSizeKey;
  int32_t drawingSizeLastEdited = 0;
  // The Edit Passes window: its selection and saved passes, and its dialog record (made on first
  // open).
  PassEditorState passEditor;
  std::shared_ptr<DialogState> passEditorDialog;
  // The Smooth Vectors form's options have had their first values.
  bool smoothVectorsReady = false;
  // The shared transform sub-forms, the shape forms and the text form.
  TransformFormValues transformForms;
  // Move, Scale and Rotate Selection.
  SelectionFormValues selectionForms;
  ShapeFormValues shapeForms;
  TextFormValues textForm;
  // The array, circular array, offset and nesting forms.
  VectorEditFormValues vectorEditForms;
  NestFormValues nestForm;
  // Files waiting to be imported, first in first out; the queue outlives frames, so files dropped
  // while a project loads are imported after it.
  std::deque<OpenRequest> openQueue;
  // Files of the queue whose import worked or started, since the program began.
  int64_t openedFiles = 0;
  // The Smooth Components and Reduce Height previews, and the rows of the sweep, extrude and rope
  // forms; each made on first use.
  std::shared_ptr<ComponentPreviews> componentPreviews;
  // The component forms' values, made on first use.
  std::shared_ptr<ComponentFormValues> componentForms;
  std::shared_ptr<ProfileFormState> profileForm;
  // The Inlay Wizard's state, made on first use (inlayWizardOf).
  std::shared_ptr<InlayWizardState> inlayWizard;
  // The Form Tool Designer's state, made on first use (formToolDesignerOf).
  std::shared_ptr<FormToolDesignerState> formToolDesigner;
  // The Layers tab: the sheet whose properties the Sheets section shows (apart from the current
  // one), the id of the layer whose properties are shown, and the text typed for a new layer.
  int32_t sheetsPanelSheet = 0;
  int32_t layersPanelLayer = 0;
  std::string newLayerName;
  // The Tabs form's "Number of tabs".
  int32_t tabCount = 4;
  // The Fit Model to Material window's record, made on first use.
  std::shared_ptr<DialogState> fitModelDialog;
  // The toolpath list's row being dragged.
  ToolpathDrag toolpathDrag;
  // The toolpath list's row look, made anew for each row.
  ToolpathRowLook toolpathRowLook;
  // The component tree's row being pressed or dragged.
  ComponentTreeDrag componentTreeDrag;
  // The component the Modeling tab's properties showed last (0 none), and the placement panel's
  // size and position fields with the key of the component and geometry they were filled from.
  int32_t propertiesComponentId = 0;
  std::string sizeEditKey;
  double sizeEditWidth = 0, sizeEditDepth = 0, sizeEditHeight = 0;
  double sizeEditX = 0, sizeEditY = 0;
  int32_t sizeEditLastField = 0;
  // The Moulding form's last measure of its rails and profile, made on first use.
  std::shared_ptr<MouldingMeasureCache> mouldingMeasure;
  // The "Machining time by toolpath" window's record, made on first open.
  std::shared_ptr<DialogState> timesDialog;
  // The Preview form's Previous and Next: the loaded toolpath Previous last went to and when (UI
  // seconds), so that a second Previous soon after goes one further back.
  int32_t previewStepIndex = -1;
  double previewStepTime = 0;
  // Where a pending jump of the simulation goes: the move and how far into it (0 at its start).
  int32_t previewSeekMove = 0;
  double previewSeekFraction = 0;
  // The guide-line dialog's window record, made on first open.
  std::shared_ptr<DialogState> guideLineWindow;
};

// The context's record, made on first use.
PanelsState& panelsOf(AppContext& app);

}  // namespace mirsel
