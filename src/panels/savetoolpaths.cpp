/*
 * Draws the Save Toolpaths form and works out the texts, file name and warnings it shows. Each
 * frame the form settles which toolpaths are to be written, sums up their tools, and passes both
 * to the rows below. The post, tool-change and probe rows edit the app's settings directly, so
 * later rows and notices follow a choice at once. Writing goes through the file chooser and
 * previewing through a panel hook; this code only starts them. The summary, name and notice
 * functions draw nothing and build their results from what they are given.
 */
#include "panels/savetoolpaths.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "actions/postlist.h"
#include "actions/recalc.h"
#include "actions/savegcode.h"
#include "actions/toolpathlists.h"
#include "base/fileio.h"
#include "base/text.h"
#include "document/document.h"
#include "document/sheets.h"
#include "panels/calcbar.h"
#include "panels/formframe.h"
#include "panels/panelhooks.h"
#include "panels/toolpathlist.h"
#include "panels/toolpathlistcommands.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "post/postdef.h"
#include "post/probing.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "state/machines.h"
#include "state/settingsseams.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The index is clamped on reading, so one left over from a longer list still finds a post: index 7
// with three posts gives the third. The result is null when there are no posts, and otherwise
// points into app.posts, which keeps ownership.
const PostDefData* saveChosenPost(const AppContext& app) {
  if (app.posts.empty()) return nullptr;
  return app.posts[size_t(std::clamp(app.postIndex, 0, int32_t(app.posts.size()) - 1))].get();
}

// Two tool records stand for one cutter when their library identities agree (by name for tools
// that have none).
bool saveSameTool(const ToolData& a, const ToolData& b) {
  // Ids decide only when both tools have one. If either id is 0 the names are compared, so a tool
  // with id 5 and one with id 0 match when both have the same name.
  if (a.id != 0 && b.id != 0) return a.id == b.id;
  return a.name == b.name;
}

// Accepts 1 to 16 ASCII letters, digits, underscores and hyphens. Dots and slashes fail, so "tap"
// passes and "../x" does not.
bool savePlainNamePart(const std::string& text) {
  if (text.empty() || text.size() > 16) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string saveCountText(int32_t n) {
  return std::to_string(n);
}

// The warnings above the save: the out-of-date toolpaths (or the running calculation) and the
// shank collisions.
void saveWarnings(AppContext& app) {
  // A running calculation takes the place of the out-of-date warning and its button. The shank
  // warning below is separate and can appear in either case.
  if (actionsOf(app).calculating) {
    calcBar(app);
  } else if (const int32_t stale = countOutdatedToolpaths(app); stale > 0) {
    formParagraph(app, "Warning: " + saveCountText(stale) + " toolpath(s) are out of date (vectors or model changed).");
    if (button(*app.ui, "Recalculate out of date")) recalculateToolpaths(app, false, true, {});
  }
  if (const int32_t shank = countShankWarnings(app); shank > 0)
    formNotice(app,
               saveCountText(shank) +
                   " toolpath(s) reach deeper than their tool's flutes next to standing material: the shank meets the "
                   "material (marked in the toolpath list; select one for details).",
               Icon::warning);
}

// The post processor, or where to put post files when there are none.
void savePostRow(AppContext& app) {
  UiContext& ui = *app.ui;
  if (app.posts.empty()) {
    const std::string text = "No post processors found in " + postsDir(app) + ". Copy .pp post processor files there.";
    pathLinkText(app, text, Icon::warning, {postsDir(app)});
    noteWidget(ui, text, ui.lastRect);
    return;
  }
  // The clamped index is written back because the combo edits it and the line after uses it to
  // look up the post. The settings remember the name, which still fits if the order of the posts
  // changes.
  app.postIndex = std::clamp(app.postIndex, 0, int32_t(app.posts.size()) - 1);
  if (comboRow(ui, "Post", app.postIndex, postNames(app), 60 * ui.scale))
    app.settings.lastPost = app.posts[size_t(app.postIndex)]->name;
  if (button(ui, "Edit post...", ButtonKind::normal, Icon::gcode)) panelHooks().openPostEditor(app);
}

// The tool-change workflow and what it means for these toolpaths.
void saveToolChangeRows(AppContext& app, const SaveToolSummary& summary) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Settings& st = app.settings;
  // Settled before the combo uses it as an index: 0 is a file per tool, 1 the post's own change, 2
  // a manual pause. The branches below read it after the combo, so the explanation matches a
  // choice just made.
  st.toolChangeMode = std::clamp(st.toolChangeMode, 0, 2);
  comboRow(ui, "Tool changes", st.toolChangeMode,
           {"One file per tool", "Post processor's tool change", "Pause for a manual change"}, 100 * s);
  const int32_t tools = int32_t(summary.tools.size());
  if (st.toolChangeMode == 0) {
    formParagraph(app, std::string("Each tool's toolpaths go to a file of their own, named after the file chosen with "
                                   "the tool number added") +
                           (tools < 2 ? "." : " (" + saveCountText(tools) + " files here)."));
  } else if (st.toolChangeMode == 1) {
    const PostDefData* post = saveChosenPost(app);
    // The post is tested before its blocks are searched, since saveChosenPost can return null.
    if (post && post->blocks.find("TOOLCHANGE"))
      formParagraph(app, "The post's TOOLCHANGE block is written at every change of tool (an ATC's M6, or whatever the "
                         "post says).");
    else
      formNotice(app,
                 "This post has no TOOLCHANGE block: tools would change without any command. Pick one of the other "
                 "workflows.",
                 Icon::warning);
  } else {
    formParagraph(app, "At every change of tool: spindle off, retract to the safe height, pause (M0) with the tool to "
                       "load in a comment; the next toolpath restarts the spindle.");
    checkbox(ui, "Park at a position before the pause", st.toolChangePark);
    // The positions are hidden while parking is off but keep their values.
    if (st.toolChangePark) {
      lengthField(app, "Park X", st.toolChangeX, -10000, 10000, 3, 100 * s, 0, 0);
      lengthField(app, "Park Y", st.toolChangeY, -10000, 10000, 3, 100 * s, 0, 0);
      lengthField(app, "Park Z", st.toolChangeZ, -10000, 10000, 3, 100 * s, 0, 0);
      formParagraph(app, "Park Z is the height the tool rises to before moving to the park position, room to take the "
                         "tool out; it is skipped when it is below the retract height (home Z or the safe height).");
    }
    label(ui, "G-code after the pause (| between lines)", 0, 0, TextTone::muted);
    textInput(ui, widgetId(ui, "tcextra"), st.toolChangeExtra, nextRect(ui, rowHeight(ui), 0), "", false, false, "",
              false);
  }
}

// When the touch-plate routine is written.
void saveProbeChoices(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  const bool perFile = st.toolChangeMode == 0;
  addSpace(ui, 4 * ui.scale);
  label(ui, "Touch plate probe (XYZ probe plate)", 0, 0, TextTone::normal, true);
  checkbox(ui, perFile ? "Probe at the start of every file" : "Probe at the start of the program",
           st.probeAtStart);
  // With a file per tool this setting has no effect on the form: the row for Z only and the probe
  // details ask for it just in the other two modes.
  checkbox(ui, "Probe after every tool change", st.probeAtChanges, perFile);
  if (!perFile && st.probeAtChanges) {
    RowScope row(ui, rowHeight(ui), {20 * ui.scale, -1});
    skipCell(ui);
    checkbox(ui, "Z only after a change (tool length)", st.probeChangesZOnly);
  }
}

// Sizes for the probe picture only; the settings are not changed. Lower limits keep the drawn
// plate from vanishing, so a plate thickness of 0 is drawn as 0.5. Without machine profiles the
// plate size and lip drop keep the defaults of ProbePictureSizes.
ProbePictureSizes saveProbeSizes(AppContext& app, const std::vector<Toolpath>& toSave) {
  const Settings& st = app.settings;
  ProbePictureSizes z;
  z.plateLip = std::max(st.probePlateX, 0.0);
  if (!app.machines.empty()) {
    const MachineProfile m = currentMachine(app);
    z.plateSize = std::max(m.probePlateSize, 5.0);
    z.lipDrop = std::max(m.probeLipDrop, 0.0);
  }
  z.plateThickness = std::max(st.probePlateZ, 0.5);
  // The first toolpath to be saved gives the diameter. An empty list, a null entry or a toolpath
  // without a tool falls back to 6.0, and the tests run in that order so that nothing null is
  // read.
  z.toolDiameter = !toSave.empty() && toSave.front() && toSave.front()->tool ? toSave.front()->tool->diameter : 6.0;
  z.stockThickness = app.document->job.thickness;
  z.zZeroTop = app.document->job.zZero == ZZero::materialSurface;
  return z;
}

// The axes, the plate's sizes and how the routine runs.
void saveProbeDetails(AppContext& app, const std::vector<Toolpath>& toSave) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Settings& st = app.settings;
  // With Z zero on the machine bed, the last argument makes Z exclude X and Y.
  probeAxisTicks(app, st.probeX, st.probeY, st.probeZ, app.document->job.zZero == ZZero::machineBed);
  lengthField(app, "Plate lip X", st.probePlateX, 0, 100, 3, 100 * s, 0, 0);
  lengthField(app, "Plate lip Y", st.probePlateY, 0, 100, 3, 100 * s, 0, 0);
  lengthField(app, "Plate thickness", st.probePlateZ, 0, 100, 3, 100 * s, 0, 0);
  lengthField(app, "Probe distance", st.probeDistance, 1, 200, 3, 100 * s, 0, 0);
  speedField(app, "Probe feed", st.probeFeed, 1, 2000, 100 * s, 0);
  // With no axis ticked there is no routine to picture or explain, so the rest is left out.
  if (!st.probeX && !st.probeY && !st.probeZ) {
    formNotice(app, "No axis is ticked: nothing will be probed.", Icon::warning);
    return;
  }
  // Read after the fields above, so the picture and the explanation show values edited in this
  // same frame.
  const ProbeSetup setup = saveProbeSetup(app);
  PanelHooks& hooks = panelHooks();
  const double width = layoutRemainingWidth(ui);
  const double height = hooks.probeAnimationHeight(app, width);
  // A height of 0 or less means no picture, and then no layout space is taken.
  if (height > 0) hooks.probeAnimation(app, nextRect(ui, height, 0), setup, saveProbeSizes(app, toSave));
  formParagraph(app, probeExplanation(setup));
  for (const std::string& note : {hooks.probeCornerNote(app, setup), hooks.bedZeroNote(app, setup)})
    if (!note.empty()) formParagraph(app, note);
}

// The "Save..." and "Preview G-code" buttons.
void saveButtons(AppContext& app, const std::vector<Toolpath>& toSave) {
  UiContext& ui = *app.ui;
  bool save = false, preview = false;
  {
    // The clicks are only noted inside the row. The chooser and the preview open after the scope
    // has ended and both buttons are drawn.
    RowScope row(ui, rowHeight(ui), {-1, -1});
    save = button(ui, "Save...", ButtonKind::primary, Icon::gcode);
    preview = button(ui, "Preview G-code");
  }
  // Saving needs toolpaths, a post and a file chooser; without any one of them the click does
  // nothing. The preview below asks only for toolpaths.
  if (save && !toSave.empty() && !app.posts.empty() && settingsSeams().chooseFile)
    settingsSeams().chooseFile(app, FilePurpose::saveToolpaths, {"." + saveFileExtension(app)}, saveDefaultFileName(app), "");
  if (preview && !toSave.empty()) panelHooks().showGcodePreview(app, gcodePreviewText(app, toSave));
}

}  // namespace

// Goes through the toolpaths in writing order and groups their tools by number. numbers and
// toolsByNumber run in parallel: entry i of one belongs to entry i of the other. Toolpaths that
// are null or have no tool are passed over and do not count as a change.
SaveToolSummary saveToolSummary(const std::vector<Toolpath>& toolpaths) {
  SaveToolSummary out;
  std::vector<int32_t> numbers;
  std::vector<std::vector<Tool>> toolsByNumber;
  const ToolData* previous = nullptr;
  for (const Toolpath& tp : toolpaths) {
    if (!tp || !tp->tool) continue;
    const ToolData& tool = *tp->tool;
    // Changes are counted by number against the last toolpath that had a tool. T1, T1, T2, T1
    // gives two changes but two entries in tools, since T1 is listed once.
    if (previous && previous->toolNumber != tool.toolNumber) ++out.changes;
    previous = &tool;
    const auto at = std::find(numbers.begin(), numbers.end(), tool.toolNumber);
    if (at == numbers.end()) {
      numbers.push_back(tool.toolNumber);
      toolsByNumber.push_back({tp->tool});
      // The label takes the name of the first tool met under the number; another tool with the
      // same number shows up in sharedNumbers instead.
      out.tools.push_back("T" + std::to_string(tool.toolNumber) + " " + tool.name);
      continue;
    }
    // The number is known already, so the tool is kept only if it is a different cutter from those
    // held under it. Repeated use of one cutter therefore raises no warning.
    std::vector<Tool>& same = toolsByNumber[size_t(at - numbers.begin())];
    if (std::none_of(same.begin(), same.end(), [&](const Tool& t) { return saveSameTool(*t, tool); }))
      same.push_back(tp->tool);
  }
  // One sentence for each number held by two or more cutters. The count of changes cannot reveal
  // these, because it compares numbers alone.
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (toolsByNumber[i].size() < 2) continue;
    std::vector<std::string> names;
    for (const Tool& t : toolsByNumber[i]) names.push_back(t->name);
    std::string text = "T";
    text += std::to_string(numbers[i]);
    text += " stands for two tools here (";
    text += joinText(names, ", ");
    text += "): the program changes no tool between them. Give each tool its own number (Tool Database).";
    out.sharedNumbers.push_back(std::move(text));
  }
  return out;
}

// Without a post, or with an extension that is empty or has a dot in it, such as ".tap", the
// result is "nc".
std::string saveFileExtension(const AppContext& app) {
  const PostDefData* post = saveChosenPost(app);
  // The extension comes from a post file anyone may have written: only a plain name part may
  // reach a file name or the chooser's filter.
  if (post && savePlainNamePart(post->fileExtension)) return post->fileExtension;
  return "nc";
}

std::string saveDefaultFileName(const AppContext& app) {
  std::string stem = app.document && !app.document->path.empty() ? lastPathPart(app.document->path) : "";
  // Only the last extension is cut, so "sign.v2.job" becomes "sign.v2". A dot in first place is
  // left alone, as cutting there would empty the name.
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  if (stem.empty()) stem = "toolpaths";
  return stem + "." + saveFileExtension(app);
}

std::string saveSheetLine(const AppContext& app) {
  if (!app.document) return {};
  const DocumentData& doc = *app.document;
  const bool twoSided = doc.job.doubleSided;
  // One single-sided sheet leaves nothing to confuse, so the line stays empty and the form draws
  // no label.
  if (doc.sheets.size() < 2 && !twoSided) return {};
  std::string line = "Writing " + sheetName(doc, doc.activeSheet);
  if (twoSided) line += doc.activeSide == 1 ? ", bottom side" : ", top side";
  return line + "; switch sheet or side for the others.";
}

// Fills a temporary set of G-code options from the app and keeps just the probe part, so the form
// does not work out the probe values a second way.
ProbeSetup saveProbeSetup(const AppContext& app) {
  GcodeOptions options;
  postMachineOptions(app, options);
  return options.probe;
}

std::string probeExplanation(const ProbeSetup& setup) {
  const bool centre = setup.centreMode == CentreMode::mark;
  // The number of ticked axes picks the wording further down: X and Y ticked give 2 and the
  // sentence about the other axes moving with the tool, while Z alone gives 1 and the shorter one.
  const int32_t axes = int32_t(setup.probeX) + int32_t(setup.probeY) + int32_t(setup.probeZ);
  std::string text = "Start each probe with the tool " + probePlacementText(setup);
  // The corner is named only when X or Y is probed from the plate. Z alone needs no corner, and in
  // the centre mode the tool's own place sets X and Y.
  if ((setup.probeX || setup.probeY) && !centre)
    text += " (the plate hooked over the " + lowerText(probeCornerName(setup.probeCorner)) + " corner of the stock).";
  else
    text += ".";
  text += axes != 1 && !centre ? " Only the ticked axes are zeroed: the others move round the plate with the tool."
                               : " Only the ticked axes move.";
  text += centre ? " The routine zeroes X and Y where the tool stands, probes Z from the plate laid flat, then pauses "
                   "so the plate can be taken off."
                 : " The routine zeroes the probed axes from the plate, moves the zero to the job's origin, then "
                   "pauses so the plate can be taken off.";
  return text + " Use a sender that lets you jog at a pause (Mirsel's machine control does).";
}

// Warns when post and toolpaths do not match, in either direction. No post counts as a post
// without laser support. A mixed list with a laser post gives no notice, since the second case
// needs a list with no laser toolpath at all.
std::string saveLaserNotice(const AppContext& app, const std::vector<Toolpath>& toolpaths) {
  const PostDefData* post = saveChosenPost(app);
  const bool laserPost = post && post->laserSupport;
  const bool anyLaser =
      std::any_of(toolpaths.begin(), toolpaths.end(), [](const Toolpath& tp) { return tp && isLaserToolpath(*tp); });
  if (anyLaser && !laserPost)
    return "Laser toolpath(s) selected but this post is not a laser post: no power commands will be written. Pick a "
           "Laser post.";
  if (!anyLaser && !toolpaths.empty() && laserPost)
    return "This is a laser post: spindle toolpaths will be written without spindle or Z commands.";
  return {};
}

// Draws the axis ticks and returns true when any of them changed, also when the change was made
// here and not by a click. With zAlone set, Z and the pair X and Y exclude each other.
bool probeAxisTicks(AppContext& app, bool& x, bool& y, bool& z, bool zAlone) {
  UiContext& ui = *app.ui;
  bool changed = false;
  // Settings made under another Z zero may hold all three ticks. Z gives way before the row is
  // drawn, so the boxes do not show a combination that is ruled out.
  if (zAlone && z && (x || y)) {
    z = false;
    changed = true;
  }
  RowScope row(ui, rowHeight(ui), {100 * ui.scale, -1, -1, -1});
  label(ui, "Axes");
  if (checkbox(ui, "X", x)) {
    changed = true;
    // The tick just made wins: with Z on, ticking X turns Z off, and ticking Z later turns both X
    // and Y off. Z is drawn after this, so its box shows the result at once.
    if (x && zAlone) z = false;
  }
  if (checkbox(ui, "Y", y)) {
    changed = true;
    if (y && zAlone) z = false;
  }
  if (checkbox(ui, "Z", z)) {
    changed = true;
    if (z && zAlone) x = y = false;
  }
  return changed;
}

void saveToolpathsForm(AppContext& app) {
  UiContext& ui = *app.ui;
  HelpSectionScope help(ui, "save-toolpaths");
  formHelpButton(app, "Save Toolpaths", "Writes G-code with a .pp post processor.");
  saveWarnings(app);
  savePostRow(app);
  if (const std::string line = saveSheetLine(app); !line.empty()) label(ui, line, 0, 0, TextTone::muted);
  ActionsState& a = actionsOf(app);
  // Clamped before the radio buttons compare it with 0, 1 and 2, so one of them is shown as
  // chosen.
  a.saveChoice = std::clamp(a.saveChoice, 0, 2);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1, -1});
    radioButton(ui, "Visible", a.saveChoice, 0);
    radioButton(ui, "Selected", a.saveChoice, 1);
    radioButton(ui, "All", a.saveChoice, 2);
  }
  if (!sheetOperations(app).empty()) {
    label(ui, "Toolpaths (tick the visible ones, click to select):", 0, 0, TextTone::muted);
    toolpathList(app, true);
    addSpace(ui, 4 * ui.scale);
  }
  // Read after the choice and the list, where ticks and clicks may change what is to be saved. The
  // count, the summary, the notices and the buttons then all use this one list.
  const std::vector<Toolpath> toSave = operationsToSave(app);
  label(ui, saveCountText(int32_t(toSave.size())) + " toolpath(s) will be written", 0, 0, TextTone::muted);
  const SaveToolSummary summary = saveToolSummary(toSave);
  separator(ui);
  saveToolChangeRows(app, summary);
  saveProbeChoices(app);
  const Settings& st = app.settings;
  // Probing after changes counts only when one file holds several tools, so in the mode with a
  // file per tool the start tick alone brings up the details.
  if (st.probeAtStart || (st.toolChangeMode != 0 && st.probeAtChanges)) saveProbeDetails(app, toSave);
  // The tool list appears from two distinct tool numbers on. Cutters sharing one number count once
  // here and are reported by the warnings below.
  if (summary.tools.size() > 1) {
    formNotice(app,
               "Tools: " + joinText(summary.tools, ", ") + " (" + saveCountText(summary.changes) + " tool change" +
                   (summary.changes == 1 ? "" : "s") + ")",
               Icon::info);
  }
  for (const std::string& shared : summary.sharedNumbers) formNotice(app, shared, Icon::warning);
  if (const std::string laser = saveLaserNotice(app, toSave); !laser.empty()) formNotice(app, laser, Icon::warning);
  saveButtons(app, toSave);
  if (button(ui, "Setup and tool sheets...", ButtonKind::normal, Icon::print)) panelHooks().rebuildSheets(app);
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
}

void registerSaveToolpathsForm(AppContext& app) {
  // The lambda captures nothing and gets the context with each call, so the registered drawer
  // holds no reference to app.
  setFormDrawer(app, FormKind::saveToolpaths, [](AppContext& a) {
    saveToolpathsForm(a);
    return true;
  });
}

}  // namespace mirsel
