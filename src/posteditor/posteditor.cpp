// The editor's model: the list of posts, loading and checking the text, and the commands that touch
// post files. Every write replaces the file whole through a temporary beside it, so a failed save
// leaves the previous file as it was.
#include "posteditor/posteditor.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "base/lines.h"
#include "base/text.h"
#include "state/appcontext.h"
#include "state/settingsseams.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace fs = std::filesystem;

namespace {

// The postsDir seam wins when it is set; otherwise the folder is "posts" under the configuration
// folder. The path is only named here, so whoever writes into it has to create it first.
std::string pedUserFolder(const AppContext& app) {
  return settingsSeams().postsDir ? settingsSeams().postsDir(app) : (fs::path(app.configDir) / "posts").string();
}

// Purely lexical: "a/./b" and "a/x/../b" both become "a/b". The disk is not consulted, so a link
// and its target stay two different paths.
std::string pedNormal(const std::string& path) {
  return fs::path(path).lexically_normal().string();
}

std::string pedFileName(const std::string& path) {
  return fs::path(path).filename().string();
}

void pedSetStatus(PostEditor& ed, std::string text, bool error) {
  ed.status = std::move(text);
  ed.statusIsError = error;
}

// A bare file name has an empty parent and needs no folder. A folder that cannot be made throws,
// which savePost turns into its status.
void pedMakeFolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
}

void pedReloadAppPosts(AppContext& app) {
  if (settingsSeams().loadPosts) settingsSeams().loadPosts(app);
}

// Reads the shipped folder itself instead of app.posts, because there a user's post of the same
// name may have taken the built-in's place.
std::set<std::string> pedBuiltinNames(const AppContext& app) {
  std::set<std::string> names;
  for (const PostDef& p : listPostFiles(app.builtinPostsDir, {}))
    if (p) names.insert(p->name);
  return names;
}

// The user's files the application does not list: those that fail to load, and those whose post
// another user file of the same name replaced.
void pedAppendUnlisted(AppContext& app, PostEditor& ed, const std::set<std::string>& listed) {
  std::error_code ec;
  // A user folder that does not exist yet sets ec, which just means there is nothing to add.
  fs::directory_iterator it(pedUserFolder(app), ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string path = it->path().string();
    if (!endsWithIgnoringCase(path, ".pp") || !isRegularFile(path)) continue;
    // refreshPostList stores normalised paths in the set, so the lookup has to normalise too.
    if (listed.count(pedNormal(path))) continue;
    bool broken = false;
    // Loaded only to see whether it throws. A file that loads but is not listed is merely hidden
    // by another one, so it is not marked broken.
    try {
      (void)loadPostFile(path, {app.builtinPostsDir});
    } catch (const std::exception&) {
      broken = true;
    }
    // The file's stem serves as the name, since a broken file yields no post to take one from.
    ed.entries.push_back({it->path().stem().string(), path, false, false, broken});
  }
}

}  // namespace

PostEditorHooks& postEditorHooks() {
  static PostEditorHooks hooks;
  return hooks;
}

void resetPostEditorHooks() {
  postEditorHooks() = PostEditorHooks{};
}

PostEditor& postEditorOf(AppContext& app) {
  if (!app.postEditor) app.postEditor = std::make_shared<PostEditor>();
  return *app.postEditor;
}

// An empty path equals nothing, not even another empty one. Callers use this: looking up "" finds
// no entry.
bool samePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return pedNormal(a) == pedNormal(b);
}

// Rebuilds the entries from app.posts and then the unlisted user files. The selected index is not
// touched, so afterwards it may stand for another post or lie past the end until a caller selects
// again.
void refreshPostList(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  ed.entries.clear();
  const std::set<std::string> builtinNames = pedBuiltinNames(app);
  std::set<std::string> listed;
  for (const PostDef& p : app.posts) {
    if (!p) continue;
    PostEntry e;
    e.name = p->name;
    e.path = p->sourcePath;
    e.builtIn = samePath(fs::path(p->sourcePath).parent_path().string(), app.builtinPostsDir);
    e.replacesBuiltIn = !e.builtIn && builtinNames.count(e.name) > 0;
    listed.insert(pedNormal(e.path));
    ed.entries.push_back(std::move(e));
  }
  pedAppendUnlisted(app, ed, listed);
}

namespace {

int32_t pedIndexOfPath(const PostEditor& ed, const std::string& path) {
  for (size_t i = 0; i < ed.entries.size(); ++i)
    if (samePath(ed.entries[i].path, path)) return int32_t(i);
  return -1;
}

}  // namespace

// Moves the index only and leaves the editor's text alone, which lets savePost keep the text being
// worked on. Callers that want the file's text follow up with selectPostByPath. If the path is not
// found, the index stays as it was.
void reloadPostsAndSelect(AppContext& app, const std::string& path) {
  pedReloadAppPosts(app);
  refreshPostList(app);
  PostEditor& ed = postEditorOf(app);
  const int32_t i = pedIndexOfPath(ed, path);
  if (i >= 0) ed.selected = i;
}

// Returns a copy, so callers can go on using it after the list has been rebuilt. An index out of
// range gives an entry with an empty path.
PostEntry selectedEntry(AppContext& app) {
  const PostEditor& ed = postEditorOf(app);
  if (ed.selected < 0 || size_t(ed.selected) >= ed.entries.size()) return {};
  return ed.entries[size_t(ed.selected)];
}

// A shipped file is never the target: saving a built-in goes to the same file name in the user's
// folder.
std::string postSavePath(AppContext& app, const PostEntry& entry) {
  if (entry.builtIn) return (fs::path(pedUserFolder(app)) / pedFileName(entry.path)).string();
  return entry.path;
}

// Replaces the text without asking, so a caller that must protect unsaved edits goes through
// askBeforeSwitch first. Any open prompt is closed.
void selectPost(AppContext& app, int32_t index) {
  PostEditor& ed = postEditorOf(app);
  // With 3 entries an index of 7 becomes 2. With none, the inner max turns the upper bound -1 into
  // 0, as clamp needs a bound not below the lower one.
  ed.selected = std::clamp(index, 0, std::max(int32_t(ed.entries.size()) - 1, 0));
  ed.prompt = PromptKind::none;
  if (!ed.editor) ed.editor = newTextEditor("");
  if (ed.entries.empty()) {
    setEditorText(*ed.editor, "");
  } else {
    const std::string& path = ed.entries[size_t(ed.selected)].path;
    try {
      setEditorText(*ed.editor, readFileBytes(path));
      ed.status.clear();
      ed.statusIsError = false;
    } catch (const std::exception& e) {
      setEditorText(*ed.editor, "");
      pedSetStatus(ed, "Cannot read " + path + ": " + e.what(), true);
    }
  }
  // Taken back from the editor, not from the file's bytes, so anything the editor does to the text
  // while loading it does not count as a change.
  ed.savedText = editorText(*ed.editor);
  // Marks the load as already seen; otherwise the window would take it for typing and check the
  // text a second time.
  ed.seenCounter = ed.editor->version;
  recheckPost(app);
  ed.previewCounter = -1;
}

// A path that is not in the list, the empty one included, selects the first entry.
void selectPostByPath(AppContext& app, const std::string& path) {
  selectPost(app, std::max(pedIndexOfPath(postEditorOf(app), path), 0));
}

// Compares whole texts, not version counters, so an edit that is typed and then undone counts as
// no change.
bool editorChanged(AppContext& app) {
  const PostEditor& ed = postEditorOf(app);
  return ed.editor && editorText(*ed.editor) != ed.savedText;
}

// Checks the text as if it already lay where savePost would put it; without an entry, a file
// "new.pp" in the user's folder stands in. Replaces the built post, the issues and the editor's
// marks together.
void recheckPost(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  if (!ed.editor) return;
  const PostEntry entry = selectedEntry(app);
  const std::string path =
      entry.path.empty() ? (fs::path(pedUserFolder(app)) / "new.pp").string() : postSavePath(app, entry);
  LintResult r = lintPost(editorText(*ed.editor), path, {app.builtinPostsDir});
  ed.builtPost = std::move(r.post);
  ed.issues = std::move(r.issues);
  ed.editor->marks.clear();
  const Color errorColor = app.ui ? app.ui->theme.danger : darkTheme().danger;
  for (const LintIssue& issue : ed.issues)
    if (issue.line > 0)
      ed.editor->marks.push_back({issue.line - 1, issue.isError ? errorColor : hexColor(0xD08A00, 1.0)});
}

// True means the caller may go on at once. On false it must stop: the action is stored, the footer
// asks, and continuePending resumes it after the answer.
bool askBeforeSwitch(AppContext& app, PendingAction action, const std::string& path) {
  if (!editorChanged(app)) return true;
  PostEditor& ed = postEditorOf(app);
  ed.prompt = PromptKind::saveBeforeSwitch;
  ed.pendingPath = path;
  ed.pendingAction = action;
  return false;
}

// A stored path means a post was clicked in the list; New and Import store an empty one.
void continuePending(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  if (!ed.pendingPath.empty()) {
    selectPostByPath(app, ed.pendingPath);
    return;
  }
  // New goes on to the name prompt; Select has nothing more to ask, Import opens the file chooser.
  ed.prompt = ed.pendingAction == PendingAction::newPost ? PromptKind::newName : PromptKind::none;
  if (ed.prompt == PromptKind::newName) ed.nameText.clear();
  if (ed.pendingAction == PendingAction::import_) choosePostImport(app);
}

bool savePost(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  if (ed.entries.empty() || !ed.editor) return false;
  // Copied before the reload, because the status below needs to know whether the post was built-in
  // before saving, while the selection then moves to the user's copy.
  const PostEntry entry = selectedEntry(app);
  const std::string path = postSavePath(app, entry);
  try {
    pedMakeFolderOf(path);
    const std::string text = editorText(*ed.editor);
    writeFileReplacing(path, text + "\n");
    // The newline added to the file is left out here, since editorChanged compares against the
    // bare editor text.
    ed.savedText = text;
    reloadPostsAndSelect(app, path);
    recheckPost(app);
  } catch (const std::exception& e) {
    pedSetStatus(ed, "Could not save " + path + ": " + e.what(), true);
    return false;
  }
  std::string status =
      entry.builtIn ? "Saved your copy to " + path + "; it replaces the built-in post." : "Saved " + path + ".";
  if (!ed.builtPost) status += " It has an error, so it is not in the Post lists until that is fixed.";
  pedSetStatus(ed, std::move(status), false);
  return true;
}

// Selecting the same entry again reads its file anew. The status is set last because selectPost
// clears it.
void revertPost(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  selectPost(app, ed.selected);
  pedSetStatus(ed, "Changes discarded.", false);
}

std::string postFileBase(std::string_view name) {
  // Letters, digits, "-" and "_" stay; a run of blanks becomes one "_"; every other byte is
  // dropped, so "e.g. My router (mm)" gives eg_My_router_mm.
  std::string base;
  for (char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) base += c;
    else if (isAsciiSpace(c) && !base.empty() && base.back() != '_') base += '_';
  }
  // Underscores at the ends go: "__a b_" becomes "__a_b_" and then "a_b". If nothing else is left,
  // the name is "post".
  const size_t first = base.find_first_not_of('_');
  if (first == std::string::npos) return "post";
  const size_t last = base.find_last_not_of('_');
  return base.substr(first, last - first + 1);
}

// If mill.pp and mill_2.pp exist, base "mill" gives mill_3.pp; the plain name comes first and
// numbering starts at 2.
std::string uniquePostPath(const std::string& folder, const std::string& base) {
  const fs::path dir(folder);
  std::string path = (dir / (base + ".pp")).string();
  for (int n = 2; isRegularFile(path); ++n) path = (dir / (base + "_" + std::to_string(n) + ".pp")).string();
  return path;
}

// Replaces the first line that starts with POST_NAME, in any letter case and after any leading
// blanks, and holds a "=". The whole line is rewritten; without such a line the name goes in at
// the top.
std::string setPostName(std::string_view text, std::string_view name) {
  const std::vector<std::string_view> pieces = splitLines(text);
  std::vector<std::string> lines(pieces.begin(), pieces.end());
  const std::string nameLine = "POST_NAME = \"" + std::string(name) + "\"";
  for (std::string& line : lines) {
    const std::string upper = upperText(trimSpace(line));
    if (upper.rfind("POST_NAME", 0) == 0 && upper.find('=') != std::string::npos) {
      line = nameLine;
      return joinText(lines, "\n");
    }
  }
  lines.insert(lines.begin(), nameLine);
  return joinText(lines, "\n");
}

// Returns false with the reason in the status, which lets the name question stay open. The name is
// compared exactly, letter case included, with the loaded posts; the file name is derived from it
// separately and made unique.
bool createPost(AppContext& app, const std::string& rawName, const std::string& text) {
  PostEditor& ed = postEditorOf(app);
  const std::string name(trimSpace(rawName));
  if (name.empty()) {
    pedSetStatus(ed, "Type a name for the post.", true);
    return false;
  }
  for (const PostDef& p : app.posts)
    if (p && p->name == name) {
      pedSetStatus(ed, "There is already a post called " + name + ".", true);
      return false;
    }
  const std::string folder = pedUserFolder(app);
  const std::string path = uniquePostPath(folder, postFileBase(name));
  try {
    fs::create_directories(folder);
    writeFileReplacing(path, setPostName(text, name) + "\n");
  } catch (const std::exception& e) {
    pedSetStatus(ed, "Could not save " + path + ": " + e.what(), true);
    return false;
  }
  reloadPostsAndSelect(app, path);
  // The reload only moved the index; this loads the new file into the editor. It also clears the
  // status, so the message comes after it.
  selectPostByPath(app, path);
  pedSetStatus(ed, "Made " + path + ".", false);
  return true;
}

void deletePost(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  const PostEntry entry = selectedEntry(app);
  if (entry.path.empty() || entry.builtIn) return;
  std::error_code ec;
  fs::remove(entry.path, ec);
  if (ec) {
    pedSetStatus(ed, "Could not delete " + entry.path + ": " + ec.message(), true);
    return;
  }
  // The empty path matches no entry, so this only refreshes the lists; the new selection is made
  // below.
  reloadPostsAndSelect(app, "");
  if (entry.replacesBuiltIn) {
    std::string back;
    // After the reload the name belongs to another file again, and its path is selected. If no
    // post has that name, the first entry is taken.
    for (const PostDef& p : app.posts)
      if (p && p->name == entry.name) back = p->sourcePath;
    selectPostByPath(app, back);
    pedSetStatus(ed, "Deleted your copy; the built-in " + entry.name + " is back.", false);
  } else {
    selectPostByPath(app, "");
    pedSetStatus(ed, "Deleted " + entry.path + ".", false);
  }
}

void importPost(AppContext& app, const std::string& path) {
  PostEditor& ed = postEditorOf(app);
  try {
    const std::string bytes = readFileBytes(path);
    // The chosen file's name is only a name: the copy always lands in the user's post folder.
    const std::string folder = pedUserFolder(app);
    // Keeps the chosen file's stem and adds a number if it is taken, so an import does not
    // overwrite an existing post.
    const std::string dest = uniquePostPath(folder, fs::path(path).stem().string());
    fs::create_directories(folder);
    writeFileReplacing(dest, bytes);
    reloadPostsAndSelect(app, dest);
    selectPostByPath(app, dest);
    std::string status = "Imported " + pedFileName(path) + " as " + dest + ".";
    // selectPostByPath has just checked the imported text, so builtPost speaks for the new file. A
    // post with errors is imported all the same.
    if (!ed.builtPost) status += " It has an error, shown below.";
    pedSetStatus(ed, std::move(status), false);
  } catch (const std::exception& e) {
    pedSetStatus(ed, "Could not import " + path + ": " + e.what(), true);
  }
}

// Writes the text as it stands in the editor, unsaved edits included. savedText is left alone, so
// the post still counts as changed afterwards.
void exportPost(AppContext& app, const std::string& path) {
  PostEditor& ed = postEditorOf(app);
  try {
    writeFileReplacing(path, (ed.editor ? editorText(*ed.editor) : std::string()) + "\n");
    pedSetStatus(ed, "Exported to " + path + ".", false);
  } catch (const std::exception& e) {
    pedSetStatus(ed, "Could not export to " + path + ": " + e.what(), true);
  }
}

void choosePostImport(AppContext& app) {
  if (settingsSeams().chooseFile) settingsSeams().chooseFile(app, FilePurpose::importPost, {".pp"}, "", "");
}

void choosePostExport(AppContext& app) {
  const PostEntry entry = selectedEntry(app);
  const std::string name = entry.path.empty() ? "post.pp" : pedFileName(entry.path);
  if (settingsSeams().chooseFile) settingsSeams().chooseFile(app, FilePurpose::exportPost, {".pp"}, name, "");
}

void openPostEditor(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  // Opening an already open window does nothing, as selecting again would throw away unsaved
  // edits.
  if (ed.window->open) return;
  refreshPostList(app);
  std::string path;
  if (!app.posts.empty()) {
    const size_t i = size_t(std::clamp(app.postIndex, 0, int32_t(app.posts.size()) - 1));
    if (app.posts[i]) path = app.posts[i]->sourcePath;
  }
  // Starts on the application's current post; with no posts the path is empty and the first entry
  // is shown.
  selectPostByPath(app, path);
  ed.window->open = true;
  ed.window->placed = false;
  ed.wasOpen = true;
  ed.showDetail = false;
}

// True means the close has to wait for the footer's question. On false nothing is lost by closing,
// but the closing itself is left to the caller.
bool requestCloseEditor(AppContext& app) {
  PostEditor& ed = postEditorOf(app);
  if (!ed.window->open || !editorChanged(app)) return false;
  ed.prompt = PromptKind::saveBeforeClose;
  return true;
}

}  // namespace mirsel
