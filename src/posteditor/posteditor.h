// The Post Processor Editor: its one state object, the list of posts it shows (the shipped posts
// are read only, the user's own files in "posts" of the configuration folder are editable), the
// check of the text, the commands that touch post files, the G-code preview, the colours of the
// post text and the window that ties them together. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "post/gcodewriter.h"
#include "post/postcheck.h"
#include "post/postdef.h"
#include "toolpaths/toolpath.h"
#include "ui/dialogs.h"
#include "ui/texteditor.h"
#include "ui/theme.h"

namespace mirsel {

struct AppContext;
struct GlyphAtlas;

struct PostEntry {
  std::string name;
  std::string path;
  bool builtIn = false;
  bool replacesBuiltIn = false;
  bool broken = false;
};

enum class PromptKind : uint8_t {
  none = 0,
  saveBeforeClose = 1,
  saveBeforeSwitch = 2,
  newName = 3,
  copyName = 4,
  confirmDelete = 5,
};

// What a save-or-discard question continues with.
enum class PendingAction : uint8_t { select = 0, newPost = 3, import_ = 6 };

struct PostEditor {
  DialogPtr window = std::make_shared<DialogState>();
  std::vector<PostEntry> entries;
  int32_t selected = 0;
  TextEditorPtr editor;
  std::string savedText;
  PostDef builtPost;
  std::vector<LintIssue> issues;
  std::vector<std::string> previewLines;
  int32_t previewCounter = -1;
  uint8_t previewSource = 0;  // 0 sample moves, 1 the toolpaths ticked in Save Toolpaths
  bool showPreview = true;
  PromptKind prompt = PromptKind::none;
  std::string pendingPath;
  std::string nameText;
  std::string findText;
  std::string status;
  bool statusIsError = false;
  int32_t tokenChoice = 0;
  bool wasOpen = false;
  bool showDetail = false;
  double footerHeight = 0;
  int32_t seenCounter = 0;
  double lastEditTime = 0;
  int64_t editorWidget = 0;  // the text widget's identity, for giving it the keyboard focus
  PendingAction pendingAction = PendingAction::select;
};

// What the editor takes from the parts of the program above it; the application fills these at
// start-up, tests put their own. Defaults: no ticked toolpaths, options and job left as they are,
// G-code lines drawn in the plain text colour.
struct PostEditorHooks {
  std::function<std::vector<Toolpath>(AppContext&)> operationsToSave;
  std::function<void(const AppContext&, GcodeOptions&)> postMachineOptions;
  std::function<void(const AppContext&, GcodeJob&)> postJobInfo;
  std::function<void(AppContext&, GlyphAtlas&, const std::string& line, Vec2 baseline, double size)> drawGcodeText;
};
PostEditorHooks& postEditorHooks();
void resetPostEditorHooks();

// The editor of the context, made on first use.
PostEditor& postEditorOf(AppContext& app);

// ---- the list and the selection ----
void refreshPostList(AppContext& app);
void reloadPostsAndSelect(AppContext& app, const std::string& path);
PostEntry selectedEntry(AppContext& app);
std::string postSavePath(AppContext& app, const PostEntry& entry);
void selectPost(AppContext& app, int32_t index);
void selectPostByPath(AppContext& app, const std::string& path);
bool editorChanged(AppContext& app);
void recheckPost(AppContext& app);
bool askBeforeSwitch(AppContext& app, PendingAction action, const std::string& path);
void continuePending(AppContext& app);

// ---- the commands: failures end in the status, never in an exception ----
bool savePost(AppContext& app);
void revertPost(AppContext& app);
bool createPost(AppContext& app, const std::string& name, const std::string& text);
void deletePost(AppContext& app);
void importPost(AppContext& app, const std::string& path);
void exportPost(AppContext& app, const std::string& path);
void choosePostImport(AppContext& app);
void choosePostExport(AppContext& app);
void openPostEditor(AppContext& app);
bool requestCloseEditor(AppContext& app);

// ---- paths and names ----
bool samePath(const std::string& a, const std::string& b);
std::string uniquePostPath(const std::string& folder, const std::string& base);
std::string postFileBase(std::string_view name);
std::string setPostName(std::string_view text, std::string_view name);
// The text a new post starts from.
const std::string& newPostTemplate();

// ---- the preview ----
std::vector<Toolpath> sampleToolpaths(bool laser);
std::string samplePreviewText(const PostDef& post);
void rebuildPreview(AppContext& app);
// Once a frame: rebuilds the preview when the text has rested, else asks for another frame.
void updatePreview(AppContext& app);

// ---- the colours of the post text ----
struct PostColorEnv {
  std::set<std::string> known;
  Theme theme;
};
Color postTokenColor(const Theme& theme, PostTextClass cls);
std::vector<ColorSpan> highlightPostLine(const std::string& line, const PostColorEnv& env);

// ---- the window ----
void drawPostEditor(AppContext& app);
void drawPostList(AppContext& app, const Rect& rect);
void drawEditorFooter(AppContext& app, const Rect& rect);
void drawPostPreview(AppContext& app, const Rect& rect);
void drawPostIssues(AppContext& app, const Rect& rect);

}  // namespace mirsel
