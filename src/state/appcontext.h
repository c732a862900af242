// The one context of the running program: windows, project, libraries, preferences, folders and the
// state of every view, form and dialog. Every frame works on it; worker threads get copies instead.
// Groups that belong to the subsystems above this one are sub-records they define, held here
// through shared pointers, so this header names them only.
#pragma once
#include <array>
#include <map>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "operations/threadmill.h"
#include "state/editmode.h"
#include "state/formkind.h"
#include "state/settings.h"
#include "state/machines.h"
#include "state/texttool.h"
#include "tools/material.h"
#include "tools/tool.h"

namespace mirsel {

struct Window;
struct UiContext;
struct Canvas;
struct GlyphAtlas;
struct Renderer3D;
struct PostDefData;  // the post module's post processor; a PostDef is a shared pointer to one
// The shell's own fields (menus, views, forms, machine link, help ...), defined by the shell.
struct ShellState;
// The views' and the project commands' own fields, defined by those modules.
struct ViewsState;
struct ActionsState;
struct DesktopThemeQuestion;  // the desktop's light or dark answer on its way (thememode.cpp)
struct DialogsState;  // the dialogs' own fields (file chooser, boxes), defined by that module
struct PanelsState;  // the side panels' own fields, defined by that module
struct PrintState;  // the sheets', quotes' and printing's own fields (module print)
struct HelpState;  // the manual, the page being read and the manual's print jobs (module help)
struct PostEditor;  // the Post Processor Editor's state (module posteditor)
struct MachineJobsState;  // the machine link's application side and the current job (module machinejobs)
struct MachineUiState;  // the machine screens' windows (module machineui)
struct CrashReportsState;  // the pending crash reports and their dialog (module services)
struct UpdatesState;  // the updater's state and its window (module services)
struct DialogState;  // the UI toolkit's dialog record: the owner object of an extra window
// What the 3D view, its Machine view and the open form's overlays read of work above the views
// (module views).
struct Scene3DSources;
struct Machine3DSources;
struct FormOverlaySources;
// What the project commands and the views ask of the parts above them (modules actions and views).
struct ActionHooks;
struct ViewHooks;
struct AppContext;

// The window state of an application dialog: open shows it; set up is cleared whenever its texts
// change, so it is laid out afresh at its next frame. (Named apart from the UI toolkit's dialog
// record, which extra windows hold and which the shell includes beside this header.)
struct AppDialogState {
  bool open = false;
  bool setUp = false;
};

// One of the program's extra windows (help, tool database, machine console ...): a child of the
// main window with its own UI state and canvas. The shell opens, pumps and closes them.
struct OwnWindow {
  int32_t key = -1;  // names a window without owner object; -1 otherwise
  std::shared_ptr<Window> window;
  std::shared_ptr<UiContext> ui;
  std::shared_ptr<Canvas> canvas;
  int32_t redrawFrames = 3;      // frames still to draw after input
  bool redrawRequested = true;   // the UI asked for another frame
  double lastDrawTime = 0;       // seconds since start of the last frame drawn
  double lastFrameTime = 0;      // time base of the UI's frame step
  std::function<void(OwnWindow&)> beforePresent;  // runs after drawing, before presenting
  bool closing = false;          // to be closed at the next opportunity
  // The dialog the window shows. Weak: the dialog outlives its window, never the other way.
  std::weak_ptr<DialogState> ownerObject;
  std::function<void(AppContext&)> content;  // draws the owner's content
  std::shared_ptr<Window> parent;            // the window that had focus at opening
  int32_t spare = -1;
};

// One pane of a side panel: its strip of tabs, the one shown, and its share of the side's height.
struct DockPane {
  std::vector<int32_t> panels;
  int32_t active = 0;
  double weight = 1.0;
  bool operator==(const DockPane&) const = default;
};

// Where a hidden section came from.
struct HiddenSpot {
  int32_t tab = -1;
  int32_t index = 0;
  bool operator==(const HiddenSpot&) const = default;
};

// A section being dragged by its header, from the press until the shell drops or cancels it.
struct SectionDrag {
  bool active = false;
  bool moving = false;       // the pointer went far enough for the drag to count (the shell decides)
  std::string section;
  int32_t fromTab = -1;
  int32_t hoverTab = -1;     // the tab strip the drag hovers over; -1 none
  Vec2 start;                // pointer at the press
  double hoverSince = 0;     // UI time at which hovering over hoverTab began
};

// A tab being dragged along or between the tab strips; the shell drives it.
struct TabDrag {
  bool active = false;
  bool moved = false;
  int32_t tabId = -1;
  Vec2 pressPoint;
};

// The frame profiler: the named phases of a frame with their smoothed times in milliseconds.
struct Profiler {
  std::vector<std::string> names;
  std::vector<double> averages;
  int32_t index = 0;
  int64_t last = 0;                // nanoseconds of `clock`
  int64_t (*clock)() = nullptr;    // the monotonic clock when null; tests set their own
};

struct StatusLine {
  std::string message;
  double time = 0;  // the UI time at which it was set
};

struct AppContext {
  // 1. Window and drawing.
  std::shared_ptr<Window> window;
  std::shared_ptr<UiContext> ui;
  std::shared_ptr<Canvas> canvas;
  std::shared_ptr<Renderer3D> renderer3d;
  // 2. Project and libraries.
  Document document;
  std::vector<Tool> tools;
  std::vector<Material> materials;
  std::vector<std::shared_ptr<const PostDefData>> posts;
  int32_t postIndex = 0;
  // 3. Preferences.
  Settings settings;
  // A theme forced for this run by MIRSEL_THEME (-1 none, 0 light, 1 dark); never stored.
  int32_t themeOverride = -1;
  // Monotonic seconds of the last look at the desktop's light or dark preference, and the look
  // still running off the main thread (its answer is taken by a later frame).
  double lastThemeCheck = 0;
  std::shared_ptr<DesktopThemeQuestion> themeQuestion;
  // 4. Folders.
  std::string configDir;
  std::string assetsDir;
  std::string builtinPostsDir;
  // 5. View state.
  bool addToSelection = false;
  // The view shown, the mouse tool, its drag and the simulation's play flags.
  EditState edit;
  // The Text tool's panel values and its edit on the canvas.
  TextToolState textTool;
  // 7. Dock and panel placement.
  std::vector<std::shared_ptr<OwnWindow>> ownWindowList;
  std::array<std::vector<DockPane>, 2> dockSides;  // left, right; panes top to bottom
  std::map<int32_t, std::string> tabNames;         // dock tab id -> shown name; the existing tabs
  std::map<int32_t, std::vector<std::string>> tabSections;
  std::map<std::string, bool> sectionOpen;  // section id -> its header is open
  std::map<std::string, HiddenSpot> hiddenSections;
  double leftWidth = 0, rightWidth = 0;     // pixels; 0 lets the shell choose
  int32_t nextTabId = 8;
  bool dockChanged = false;
  int32_t activeSide = 0;            // the side panel that last became active
  int32_t drawingTab = -1;           // the tab whose sections the shell draws at the moment
  std::string sectionFilter;         // when set, only this section's header draws
  std::map<std::string, Rect> sectionRects;  // this frame's section headers, for drop targets
  // Transient dock interaction, cleared by a reset.
  SectionDrag sectionDrag;
  TabDrag tabDrag;
  std::string revealSection;
  bool renamingTab = false;
  int32_t renameTabId = -1;
  int32_t lastShownTab = -1;
  FormKind lastShownForm = FormKind::none;
  bool sectionMenuOpen = false;
  std::string sectionMenuSection;
  int32_t sectionMenuTab = -1;
  int32_t sectionMenuPage = 0, sectionMenuOffset = 0;  // the shell's page of that menu
  bool hiddenMenuRequested = false;                     // the menu bar asks for the hidden sections
  FormKind formKind = FormKind::none;
  // 9. The operation form's current tool and its cutting data.
  int32_t toolIndex = 0;
  ToolRates cutData;
  bool cutDataEdited = false;
  // The Thread Mill form's parameters; its pitch follows the current Thread Mill.
  ThreadMillParams threadMillForm = initThreadMillParams();
  // 10. Job heights, millimetres above the material top.
  double homeX = 0, homeY = 0, homeZ = 0, safeZ = 0;
  // The limits source the user chose for machining times (empty until chosen), and the times by
  // toolpath id; entries are validated by their values on every lookup, never emptied.
  std::string timeSource;
  std::map<int32_t, TimeCacheEntry> timeCache;
  // 12. Machines: the list in file order, the selected one (clamped wherever it is read), the
  // controller's status and settings as this frame copied them.
  std::vector<MachineProfile> machines;
  int32_t selectedMachine = 0;
  ControllerStatus machineStatus;
  ControllerSettings settingsCopy;
  int32_t settingsSeen = 0;
  // 17. Application dialogs.
  AppDialogState messageDialog;
  std::string messageTitle, messageText;
  AppDialogState questionDialog;
  std::string questionTitle, questionText, questionFirst, questionSecond, questionThird, questionAnswerId;
  // What the second button answers; empty when it only closes the question.
  std::string questionNoAnswerId;
  // The Import and Export Settings dialog's window, and a settings file opened from outside that
  // the dialog takes at its next frame (empty otherwise).
  std::shared_ptr<DialogState> settingsTransferWindow;
  std::string pendingSettingsFile;
  // 22. Status line and frame.
  StatusLine status;
  Profiler profiler;
  bool redrawRequested = false;
  // 31. UI fonts: regular, bold, oblique, bold oblique, monospaced.
  std::array<std::shared_ptr<GlyphAtlas>, 5> uiFonts;
  // What the views and the project commands keep, and everything the shell keeps on top.
  std::shared_ptr<ViewsState> views;
  std::shared_ptr<ActionsState> actions;
  // The views' sources of work above them: each entry starts with the views' own answer, and the
  // program puts in its forms', dialogs' and machine jobs' answers at start-up.
  std::shared_ptr<Scene3DSources> scene3DSources;
  std::shared_ptr<Machine3DSources> machine3DSources;
  std::shared_ptr<FormOverlaySources> formOverlaySources;
  // What the project commands and the views ask of the shell, the forms and the machine jobs: each
  // hook starts with the behaviour the program has without that part, and the program puts in its
  // own at start-up.
  std::shared_ptr<ActionHooks> actionHooks;
  std::shared_ptr<ViewHooks> viewHooks;
  std::shared_ptr<ShellState> shell;
  std::shared_ptr<DialogsState> dialogs;
  std::shared_ptr<PanelsState> panels;
  std::shared_ptr<PrintState> print;
  std::shared_ptr<HelpState> help;
  std::shared_ptr<MachineJobsState> machineJobs;
  std::shared_ptr<MachineUiState> machineUi;
  std::shared_ptr<PostEditor> postEditor;
  std::shared_ptr<CrashReportsState> crashReports;
  std::shared_ptr<UpdatesState> updates;
};

using AppContextRef = std::shared_ptr<AppContext>;
// What callbacks keep: a handle that does not keep a released context alive.
using AppContextHandle = std::weak_ptr<AppContext>;

// The process's one context; setting it releases the previous one.
void setAppContext(AppContextRef app);
void releaseAppContext();
AppContextRef appContext();

// Replaces the status line; the time is the UI's, unchanged while there is no UI.
void setStatus(AppContext& app, std::string message);
void showMessage(AppContext& app, std::string title, std::string text);
// A question asked while another is open replaces it. answerId is the first button's answer,
// noAnswerId the second's (empty: that button only closes the question).
void askQuestion(AppContext& app, std::string title, std::string text, std::string answerId, std::string first,
                 std::string second, std::string third = {}, std::string noAnswerId = {});
// "TITLE: NAME: MESSAGE" in the status line and "Mirsel can't read NAME: MESSAGE." in the message box.
void reportFileError(AppContext& app, const std::string& title, const std::string& path,
                     const std::string& message);

}  // namespace mirsel
