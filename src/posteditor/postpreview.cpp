// What the post being edited writes: G-code of a fixed sample job (or of the toolpaths ticked in
// Save Toolpaths) through the post, rebuilt once the typing rests; and the colours of the post
// text, taken from the checker's own line scanner so that colours and warnings agree.
#include "posteditor/posteditor.h"

#include <exception>

#include "base/lines.h"
#include "state/appcontext.h"
#include "tools/tool.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace {

// Typing that pauses this long (UI seconds) lets the preview catch up.
constexpr double kPreviewRestSeconds = 0.3;

// The tool comes from newTool, and only the number and the two feeds are replaced; a caller that
// needs a power or spindle speed sets it on the returned tool, as sampleToolpaths does.
Tool ppvTool(const std::string& name, ToolKind kind, double diameter, int32_t number, double feed, double plunge) {
  Tool t = newTool(name, kind, diameter);
  t->toolNumber = number;
  t->feedRate = feed;
  t->plungeRate = plunge;
  return t;
}

Move ppvMove(MoveKind kind, double x, double y, double z, double power) {
  Move m = newMove(kind, x, y, z);
  m.power = power;
  return m;
}

// The centre is given in the same absolute coordinates as the end point, not as an offset from the
// start; the start is wherever the previous move ended.
Move ppvArc(MoveKind kind, double x, double y, double z, double cx, double cy, double power) {
  Move m = ppvMove(kind, x, y, z, power);
  m.cx = cx;
  m.cy = cy;
  return m;
}

// Rapids in at Z 5, cuts an open outline and rapids out. The first arc runs from (50, 10) to (60,
// 20) about (50, 20), the second from (60, 40) to (50, 50) about (60, 50): both are quarter turns
// of radius 10, one in each direction. When changing a point, keep both ends of an arc equally far
// from its centre.
std::vector<Move> ppvProfileMoves(bool laser) {
  // A laser stays at Z 0 and works through power, while a mill goes down to -2 with power 0. The
  // laser's last cut drops from 80 to 40, so the sample also has a power change in the middle of a
  // path.
  const double cut = laser ? 0 : -2;
  const double on = laser ? 80 : 0;
  return {ppvMove(MoveKind::rapid, 10, 10, 5, 0),
          ppvMove(MoveKind::plunge, 10, 10, cut, on),
          ppvMove(MoveKind::feed, 50, 10, cut, on),
          ppvArc(MoveKind::arcCcw, 60, 20, cut, 50, 20, on),
          ppvMove(MoveKind::feed, 60, 40, cut, on),
          ppvArc(MoveKind::arcCw, 50, 50, cut, 60, 50, on),
          ppvMove(MoveKind::feed, 10, 50, cut, laser ? 40 : 0),
          ppvMove(MoveKind::rapid, 10, 50, 5, 0)};
}

}  // namespace

std::vector<Toolpath> sampleToolpaths(bool laser) {
  if (laser) {
    Tool t = ppvTool("Laser", ToolKind::laser, 0.2, 1, 1200, 400);
    t->power = 80;
    Toolpath profile = newToolpath("Sample profile", "Profile", t);
    profile->moves = ppvProfileMoves(true);
    return {profile};
  }
  // Milling gets two toolpaths whose tools have different numbers, 1 and 2, so the sample holds a
  // tool change; the laser job above has a single tool and none.
  Tool first = ppvTool("6 mm End Mill", ToolKind::endMill, 6, 1, 1200, 400);
  first->power = 80;
  Tool second = ppvTool("3 mm End Mill", ToolKind::endMill, 3, 2, 900, 300);
  second->spindleSpeed = 20000;
  Toolpath profile = newToolpath("Sample profile", "Profile", first);
  profile->moves = ppvProfileMoves(false);
  Toolpath pocket = newToolpath("Sample pocket", "Pocket", second);
  // A closed square of 20 mm sides at Z -1, which ends where it plunged before it lifts.
  pocket->moves = {ppvMove(MoveKind::rapid, 20, 20, 5, 0), ppvMove(MoveKind::plunge, 20, 20, -1, 0), ppvMove(MoveKind::feed, 40, 20, -1, 0),
                   ppvMove(MoveKind::feed, 40, 40, -1, 0), ppvMove(MoveKind::feed, 20, 40, -1, 0),  ppvMove(MoveKind::feed, 20, 20, -1, 0),
                   ppvMove(MoveKind::rapid, 20, 20, 5, 0)};
  return {profile, pocket};
}

// The job is large enough for the sample moves: they reach X 60 and Y 50 on a 100 by 60 sheet, and
// the deepest cut is 2 in a thickness of 18 measured from the top. The safe height of 5 equals the
// Z of the sample's rapids.
std::string samplePreviewText(const PostDef& post) {
  GcodeJob job;
  job.fileName = "sample.mirsel";
  job.xLength = 100;
  job.yLength = 60;
  job.zLength = 18;
  job.zZeroTop = true;
  job.homeZ = 20;
  job.safeZ = 5;
  GcodeOptions options;
  options.toolChangeMode = 1;
  return gcodeText(post, sampleToolpaths(post->laserSupport), job, "sample." + post->fileExtension, options);
}

void rebuildPreview(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  // The version is recorded before anything can fail or return early, so a post that gives an
  // error is not run again on each update; updatePreview waits for the next edit.
  ed.previewCounter = ed.editor ? ed.editor->version : 0;
  ed.previewLines.clear();
  if (!ed.builtPost) {
    ed.previewLines.push_back("( the post has an error: see below the text )");
    return;
  }
  std::string text;
  try {
    // Source 1 takes the ticked toolpaths; any other value shows the fixed sample.
    if (ed.previewSource == 1) {
      const PostEditorHooks& hooks = postEditorHooks();
      // A hook that is not set counts as nothing ticked, which ends in the message below.
      const std::vector<Toolpath> toolpaths =
          hooks.operationsToSave ? hooks.operationsToSave(app) : std::vector<Toolpath>{};
      if (toolpaths.empty()) {
        ed.previewLines.push_back("( no toolpaths ticked in Save Toolpaths )");
        return;
      }
      GcodeOptions options;
      GcodeJob job;
      // The hooks fill these structs in place, and an unset hook leaves the defaults. The tool
      // change test has to follow, as it corrects what the hook chose.
      if (hooks.postMachineOptions) hooks.postMachineOptions(app, options);
      if (hooks.postJobInfo) hooks.postJobInfo(app, job);
      // One program per tool cannot be shown as one text; the preview writes it with a changer.
      if (options.toolChangeMode == 0) options.toolChangeMode = 1;
      text = gcodeText(ed.builtPost, toolpaths, job, "", options);
    } else {
      text = samplePreviewText(ed.builtPost);
    }
  } catch (const std::exception& e) {
    // The failure becomes the preview's only line, since the list was cleared at the start and is
    // filled only after the text is complete.
    ed.previewLines.push_back(std::string("( error: ") + e.what() + " )");
    return;
  }
  // The pieces are views into text, so they must be used before it goes out of scope. Empty lines
  // at the end are then dropped.
  const std::vector<std::string_view> pieces = splitLines(text);
  ed.previewLines.assign(pieces.begin(), pieces.end());
  while (!ed.previewLines.empty() && ed.previewLines.back().empty()) ed.previewLines.pop_back();
}

void updatePreview(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  if (!ed.showPreview || !ed.editor || ed.previewCounter == ed.editor->version) return;
  const double now = app.ui ? app.ui->time : 0;
  // A counter of -1 rebuilds at once, without the rest. Otherwise, with a last edit at 10.0, a
  // call at 10.2 only asks for another redraw and a call at 10.4 rebuilds. Without that request no
  // further frame might come after the last key press, and the preview would stay behind.
  if (ed.previewCounter == -1 || now - ed.lastEditTime > kPreviewRestSeconds) rebuildPreview(app);
  else if (app.ui) app.ui->redraw = true;
}

Color postTokenColor(const Theme& theme, PostTextClass cls) {
  const Color& bg = theme.panelBg;
  // The background counts as dark when its channels average below one half: a grey of 0.2 adds up
  // to 0.6 and takes the dark column.
  const bool dark = double(bg.r) + double(bg.g) + double(bg.b) < 1.5;
  struct Pair {
    int32_t dark, light;
  };
  // Rows are picked by the numeric value of PostTextClass, so their order must follow the enum,
  // and a new class needs its row here.
  static constexpr Pair kPalette[] = {{0, 0},
                                      {0x8FB573, 0x5E7F45},
                                      {0xD08BEA, 0x9C36B5},
                                      {0x5CC8E0, 0x0F6E8C},
                                      {0x7FA8F0, 0x2D6FD0},
                                      {0xE0B070, 0x8A5A00},
                                      {0xF06292, 0xC2185B},
                                      {0, 0},
                                      {0xB39DF0, 0x6F42C1}};
  if (cls == PostTextClass::unknownToken) return theme.danger;
  // This also keeps values past varSpec from indexing beyond the palette.
  if (cls == PostTextClass::plain || cls > PostTextClass::varSpec) return theme.text;
  const Pair& p = kPalette[static_cast<size_t>(cls)];
  return hexColor(dark ? p.dark : p.light, 1.0);
}

// Plain stretches get no span, so the result may have gaps or be empty.
std::vector<ColorSpan> highlightPostLine(const std::string& line, const PostColorEnv& env) {
  std::vector<ColorSpan> spans;
  for (const PostSpan& s : classifyPostLine(line, env.known))
    if (s.cls != PostTextClass::plain) spans.push_back({s.start, s.end, postTokenColor(env.theme, s.cls)});
  return spans;
}

}  // namespace mirsel
