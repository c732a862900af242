// The views' own part of the application context: the 2D view's position, the drawing tools' and
// the drags' working data, the 3D view's navigation and the simulation's playback. The views keep
// it; the shell reads it to lay out the window. Which view is shown, the mouse tool, its drag and
// the simulation's play flags are the context's edit record (state/editmode.h).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "views/dimension.h"
#include "vectors/freehand.h"
#include "views/cutstate.h"
#include "views/batches.h"
#include "views/modeldepth.h"
#include "views/smoothstate.h"
#include "relief/rope.h"
#include "views/modeltabs.h"
#include "views/framestats.h"

namespace mirsel {

struct ModelViewState;
struct CloseUpDetail;

// The Shift constraint's guide line, drawn by the views while a drawing or a move is held to 45
// degrees: through origin at the angle (radians), at height z in the 3D view.
struct AngleGuide {
  bool shown = false;
  Vec2 origin;
  double z = 0;
  double angle = 0;
};

// Segment counts by kind of the last finished freehand path, and how many pointer positions its
// stroke held.
struct StrokeCounts {
  int32_t lines = 0, arcs = 0, curves = 0, points = 0;
};

// What a right click in the 2D view hit: the point, the path object under it and, with Node Edit,
// the path whose segment it lies on (ids, 0 none), and the pick tolerance in millimetres.
struct ContextClick2D {
  bool valid = false;
  Vec2 world;
  int32_t nodeObject = 0;
  int32_t pathObject = 0;
  double tolerance = 0;
};

// What a right click on a ruler hit: which ruler, the design coordinate along it (snapped to the
// minor ticks), and copies of the guides whose markers lay under the pointer there.
struct RulerClick {
  bool onTopRuler = false;
  double pos = 0;
  std::vector<Guide> guides;
};

struct ViewsState {
  // The Moulding form's "Pick Corners": clicks on drive-rail corners switch them between sharp and round.
  bool cornerPicking = false;
  // The Rope form's "Pick Crossings": clicks on crossings of its drive curves swap the pass on top.
  bool ropePickCrossings = false;
  double viewCentreX = 0, viewCentreY = 0;
  double viewZoom = 2.0;
  Rect viewRect;
  int32_t nodeIndex = -1;
  double simSpeed = 40;
  bool showMaterialBlock3D = true;
  bool debugInfo3D = false;

  // Drag bookkeeping of the selection, node and component drags (set by the view at the press).
  bool firstMove = false;
  bool gestureUndoPushed = false;  // the gesture in progress has pushed its undo step
  std::vector<DocObject> selectionSnapshot;  // clones of the selected objects at the press
  int32_t dragHandle = -1;                   // 0..7 scale handles, above 7 rotate
  Vec2 grabOffset;                           // pointer minus the grabbed handle at the press
  double selectionAngle = 0;                 // degrees of the rotation being dragged
  int32_t nodeEditObjectId = 0;
  Vec2 hoverPoint;
  AngleGuide angleGuide;
  bool lastInputTouch = false;  // the last pointer input came from a touch screen

  // The drawing tools' working data.
  Vec2 dragStart;
  std::vector<Vec2> drawPoints;  // Polyline, Measure, Arc, Dimension
  Path bezierPath;
  bool bezierPlacing = false;
  Path shapePreview;
  Stroke stroke;
  FreehandSettings strokeSettings;
  bool strokeSettingsReady = false;
  StrokeCounts lastStroke;
  // The drawing panel's values.
  double rectCornerRadius = 0;
  int32_t polygonSides = 6;
  int32_t starPoints = 5;
  double starInnerPercent = 50;

  // Node editing, Smart Cut and fillets.
  Vec2 nodeStart;               // where the dragged node or handle was at the press
  bool hoverValid = false;      // the pointer is over a view; hoverPoint is its world point
  double hoverTolerance = 0;    // 8 px over the zoom
  SmartCutState smartCut;
  FilletToolSettings fillet;
  FilletHover filletHover;
  int32_t cornersDone = 0;
  // The Dimension panel's values.
  DimensionSettings dimension;

  // Where the 2D view's drag in progress began and where the pointer was last frame (window
  // pixels), the design point under the press, and whether the drag has yet to record its undo step.
  Vec2 dragPressPx, dragLastPx, dragPressWorld;
  bool dragFresh = false;
  // The guide line being dragged: its index in the document's guides (-1 while a new one has not
  // yet left its ruler), its direction, whether it came out of a ruler, and whether the pointer is
  // over the ruler that deletes it.
  int32_t guideDragIndex = -1;
  bool guideDragVertical = false;
  bool guideDragNew = false;
  bool guideOverRuler = false;
  double guideDragPos = 0;  // where the drag last put the guide (its place at the press)
  // What the last right click on a ruler hit, for the ruler menu.
  RulerClick rulerClick;
  // The first guide within reach of the last right click on the view or a ruler; -1 none.
  int32_t contextGuide = -1;
  // The guide-line dialog: the guide it edits (-1 a new one) and the direction and position shown.
  AppDialogState guideDialog;
  int32_t guideDialogIndex = -1;
  bool guideDialogVertical = false;
  double guideDialogPos = 0;

  // The toolpaths' line geometry, one batch per toolpath of the document in its order, the toolpath
  // each was built from, and whether they must be built again.
  std::vector<LineBatchRef> toolpathLines;
  std::vector<Toolpath> toolpathLineOwners;
  // The owners' move revisions and colours when their batches were built: a toolpath recalculated
  // or recoloured in place keeps its place in the list but needs its batch again.
  std::vector<int64_t> toolpathLineRevisions;
  std::vector<std::array<float, 3>> toolpathLineColours;
  bool toolpathLinesStale = true;
  // What the 2D view's toolpath layer drew last frame: line segments, and its GPU time in
  // milliseconds (the timer's last result).
  int32_t toolpathSegments2D = 0;
  double toolpathGpuTime2D = 0;

  // The button that began the 2D view's drag.
  MouseButton dragButton = {};
  // The pointer's design position, written every frame it is over the 2D view.
  Vec2 mouseWorld;
  // What the last right click in the 2D view hit, for the commands of its context menu.
  ContextClick2D contextClick;
  // Copies of the guide lines under that right click, for the menu's guide commands.
  std::vector<Guide> contextGuides;
  // The Profile form's lead that a right click chose for the lead menu.
  int32_t leadMenuIndex = -1;
  // Seconds the 2D view took to draw, smoothed over frames.
  double view2DDrawSeconds = 0;
  // The Profile form's lead being dragged (index into its lead list, -1 none), which end (0 the
  // lead-in, 1 the lead-out) and the pointer minus the handle at the press; the manual tab being
  // dragged (-1 none).
  int32_t activeLead = -1;
  int32_t activeLeadEnd = 0;
  Vec2 leadGrabOffset;
  int32_t activeManualTab = -1;
  // The Tilt/Fade form's start and end points, the part being dragged (0 start, 1 end, 2 the line)
  // and the handle minus the pointer at the press.
  Vec2 tiltStart, tiltEnd;
  int32_t tiltHandle = -1;
  Vec2 tiltGrabOffset;
  // The rope's crossings, computed for the key text of its curves and settings, and how many times
  // they were computed.
  std::string ropeCrossingsKey;
  std::vector<RopeCrossing> ropeCrossingsCache;
  int32_t ropeCrossingsComputed = 0;
  // The Smooth Vectors form's preview and request.
  SmoothState smooth;
  // The toolpaths' swept meshes in toolpath order (none where a toolpath sweeps nothing), filled
  // with toolpathLines by the display cache.
  std::vector<SweepGeometryRef> toolpathSweeps;
  // The Model Tabs tool's selection and drag.
  ModelTabToolState modelTabTool;
  // The 3D model's terrain, overlay and drags (views/modelstate.h), made on first use.
  std::shared_ptr<ModelViewState> modelView;
  // The Fit Model to Material wizard's state.
  FitModelState fitModel;

  // The 3D view's rectangle in window pixels (rewritten by its frame), and the pointer position at
  // which it last probed the point under the pointer; (-1, -1) makes it probe again.
  Rect view3dRect;
  Vec2 hoverProbePx{-1, -1};
  // 3D navigation: the wheel zoom still easing in about its anchor (remaining is the natural
  // logarithm of the distance factor still to apply), and the pivot of the two-finger turn.
  bool zoomActive = false;
  Vec3 zoomAnchor;
  double zoomRemaining = 0;
  Vec2 zoomAnchorPointer;
  Vec3 turnPivot;
  bool turnPivotSet = false;
  // The preview's playback beside its play, to-the-end, seek flags and speed above: the move cut
  // partly so far and how far, the dwell being played, where the tool is drawn, the timed modes'
  // moves per slice and their timing. The seek target is the Preview form's
  // (viewHooks(app).previewSeekTarget).
  int32_t partialMove = -1;
  double partialFraction = 0;
  int32_t dwellMove = -1;
  double dwellLeft = 0;
  Vec3 toolPosition;
  bool toolPositionValid = false;
  int32_t simBatch = 0;
  bool simTimerReset = false;
  double sliceMs = 0;
  double sliceMsAverage = 0;
  // The 3D view's close-up detail of the model and of the preview (views/closeupdetail.h), made on
  // first use.
  std::shared_ptr<CloseUpDetail> closeUpDetail;
  // The 3D view's pointer: the world point under it (hoverHit3D: read from the depth of the last
  // frame), whether it was over the view and free last frame, the point an orbit turns about, a
  // press on the view cube (and whether it was a double click), the level of the plane a move drag
  // slides on with the point grabbed there, and the sculpt brush's centre on the model.
  Vec3 hoverPoint3D;
  bool hoverHit3D = false;
  bool view3dHovered = false, pointerOver3D = false;
  Vec3 orbitPivot;
  bool cubePressed = false, cubeDoubleClick = false;
  double dragPlaneZ = 0;
  Vec2 dragGrab3D;
  Vec2 brushCentre;
  bool brushHit = false;
  // A model tab's (bottom, top) z when a drag of its level handles began.
  Vec2 tabSpanAtPress;
  // The frame statistics the debug overlay shows (the shell, the UI and the 3D view fill them),
  // and the main loop's profiler of the work outside the frame.
  FrameStats stats;
  Profiler loopProfiler;
};

// The views' record of the context, made on first use.
ViewsState& viewsOf(AppContext& app);

// The toolpath line batches start again empty; keepToolpathLineOwner then notes, in the document's
// order, the toolpath each batch is built from.
void clearToolpathLines(ViewsState& v);
void keepToolpathLineOwner(ViewsState& v, const Toolpath& tp, LineBatchRef lines);
// True when the batches were not built from the document's toolpaths as they stand: a toolpath
// added, removed, replaced, recalculated or recoloured since. The views check it every frame, so
// no command that changes the toolpaths has to remember to ask for the rebuild.
bool toolpathLinesOutOfDate(AppContext& app);

}  // namespace mirsel
