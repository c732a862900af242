/*
 * Runs the clip dialog and draws the folder rows that lead to it. One shared ClipDialogState
 * carries the whole job: openEditClip and startPackExport fill it and set its mode, clipDialog
 * draws it once per frame and edits it in place, and saveFromDialog acts on the mode when Save is
 * pressed. The chosen folder is kept as an index into the list ownFolders builds, so an index is
 * only good together with a list gathered after the last scan. Saves that change the library go
 * through rescanAndSelect, which finds the new clip again by path. A pack is not written here but
 * handed as a draft to the file chooser.
 */
#include "clipart/clipdialog.h"

#include <algorithm>
#include <filesystem>

#include "actions/components.h"
#include "actions/sourceids.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "clipart/clipcontent.h"
#include "clipart/clipexport.h"
#include "clipart/clipfileops.h"
#include "clipart/clipfile.h"
#include "clipart/clippack.h"
#include "clipart/clippanel.h"
#include "clipart/clipscan.h"
#include "clipart/clipthumbs.h"
#include "dialogs/filechooser.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "gpu/gpu.h"
#include "state/appcontext.h"
#include "state/assets.h"
#include "state/filekinds.h"
#include "ui/collapsing.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Adds a plain "s" for every count but 1, so 0 gives "0 clips", 1 gives "1 clip" and 3 gives "3
// clips". Words with an irregular plural do not fit.
std::string countedWord(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// Depth first, parent before children. The labels and st.folderIndex rely on this order, and the
// pointers are raw, so the list must not be kept across a rescan.
void appendOwnFolders(ClipFolder& folder, std::vector<ClipFolder*>& out) {
  out.push_back(&folder);
  for (const ClipFolderPtr& child : folder.children) appendOwnFolders(*child, out);
}

// Labels run parallel to folders, so one index serves both. With no own folder there is still one
// entry, which keeps the combo box from being empty; chosenFolderPath then falls back to the
// user's folder for index 0.
std::vector<std::string> folderLabelsOf(const std::vector<ClipFolder*>& folders) {
  std::vector<std::string> labels;
  for (const ClipFolder* f : folders) labels.push_back(folderLabel(*f, *folders.front()));
  if (labels.empty()) labels.push_back("My clipart");
  return labels;
}

// The folder a save or a new folder goes into: the chosen own folder, else the user's folder.
std::string chosenFolderPath(AppContext& app, const std::vector<ClipFolder*>& folders, int index) {
  // The sign is tested before the cast, as a negative index would turn into a huge size_t.
  if (index >= 0 && size_t(index) < folders.size()) return folders[size_t(index)]->path;
  return userClipartDir(app);
}

// Must run whenever st.preview is replaced: modeParagraph builds a texture only when there is
// none, so a texture left in place would go on showing the previous picture.
void freePreviewTexture(ClipDialogState& st) {
  if (st.previewTexture) gpuDestroyTexture(st.previewTexture);
  st.previewTexture = nullptr;
}

// Gives null for a missing image or one without width, and the caller then leaves the tile blank.
// The pixels are handed over as rgba8, four bytes each.
std::shared_ptr<GpuTextureObj> textureFromImage(const Image& image) {
  if (!image || image->width <= 0) return nullptr;
  return gpuNewTexture(image->width, image->height, TextureFormat::rgba8, image->data.data(), true, false);
}

// A box filled and outlined like a panel tile.
Rect tileBox(UiContext& ui, double side) {
  const Rect box = nextRect(ui, side, side);
  fillRect(*ui.canvas, box, ui.theme.controlBg);
  strokeRect(*ui.canvas, box, 1, ui.theme.border);
  return box;
}

void dialogParagraph(UiContext& ui, const std::string& text) {
  paragraph(ui, text, TextTone::muted);
  noteWidget(ui, text, ui.lastRect);
}

// The field edits the caller's string directly, so the dialog's state follows the typing. Nothing
// reaches the disk until Save.
void textRow(UiContext& ui, const std::string& caption, const char* id, std::string& text, const std::string& hint) {
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {100 * s, -1});
  label(ui, caption);
  textInput(ui, widgetId(ui, id), text, nextRect(ui, rowHeight(ui), 0), hint, false, false, "", false);
  noteWidget(ui, id, ui.lastRect);
  endRow(ui);
}

// Makes the folder under the chosen one, scans again and moves the choice to the new folder. A
// name that is blank after trimming does nothing. A folder that already exists is no error to
// create_directories, so typing its name simply selects it.
void createFolderInDialog(AppContext& app, ClipDialogState& st, const std::vector<ClipFolder*>& folders) {
  std::string& text = clipPanelState().newFolder;
  const std::string name(trimSpace(text));
  if (name.empty()) return;
  try {
    const std::string path = joinPath(chosenFolderPath(app, folders, st.folderIndex), safeFileName(name));
    std::filesystem::create_directories(path);
    // Cleared only after the folder was made, so a failure leaves the typed name in the field for
    // another try.
    text.clear();
    rescanClipart({findResourceDir("clipart"), userClipartDir(app), clipCacheDir(app.configDir)});
    // The scan may have replaced the folder objects, and the new folder shifts the positions
    // behind it, so the index is looked up by path in a new list. If no path matches, the old
    // index stays.
    const std::vector<ClipFolder*> fresh = ownFolders(app);
    for (size_t i = 0; i < fresh.size(); ++i)
      if (fresh[i]->path == path) st.folderIndex = int(i);
  } catch (const std::exception& e) {
    setStatus(app, "Could not create the folder: " + std::string(e.what()));
  }
}

// Shows what Save will act on, by mode. The vector and component counts are taken from the live
// selection in each frame, while the pack's numbers come from the lists startPackExport stored.
void modeParagraph(AppContext& app, ClipDialogState& st) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (st.mode == ClipDialogMode::edit && st.item) {
    std::string text = clipKindName(st.item->kind) + ", " + lastPathPart(st.item->path);
    if (needsSidecar(*st.item))
      text += " (the file is renamed after the clip; a .txt beside it holds the description and tags)";
    dialogParagraph(ui, text);
    const Rect box = tileBox(ui, 120 * s);
    drawThumbnail(app, st.item, box, true);
  } else if (st.mode == ClipDialogMode::vectors) {
    int selected = 0;
    if (app.document)
      for (const DocObject& o : app.document->objects) selected += o->selected ? 1 : 0;
    dialogParagraph(ui, std::to_string(selected) +
                            " selected vector(s), with their groups and text, centred on the origin.");
  } else if (st.mode == ClipDialogMode::component) {
    const std::vector<int32_t> ids = selectedComponents(app);
    // The text about both surfaces needs exactly one selected component with a twin on the other
    // side. Two or more are baked into one and get the count instead, such as "3 selected
    // component(s), ...".
    dialogParagraph(ui, ids.size() == 1 && hasOtherSideTwin(app, ids)
                            ? "Both machining surfaces and their alignment will be saved. Choose one or both sides "
                              "when importing."
                            : std::to_string(ids.size()) +
                                  " selected component(s), cropped to their footprint (several are baked into one).");
  } else if (st.mode == ClipDialogMode::pack) {
    dialogParagraph(ui, packSentence(int(st.packClips.size()), int(st.leftOut.size()),
                                     st.packFolder ? st.packFolder->name : std::string()));
  }
  if ((st.mode == ClipDialogMode::component || st.mode == ClipDialogMode::pack) && st.preview) {
    // The texture is made on the first frame that needs it and then reused until
    // freePreviewTexture drops it.
    if (!st.previewTexture) st.previewTexture = textureFromImage(st.preview);
    const Rect box = tileBox(ui, 120 * s);
    if (st.previewTexture) drawImage(*ui.canvas, st.previewTexture, box, Color{1, 1, 1, 1}, 0, 0, 1, 1);
  }
}

std::string saveSelectedVectors(AppContext& app, const std::string& folder, const std::string& name,
                                const std::string& description, const std::vector<std::string>& tags) {
  // An empty path tells saveFromDialog that nothing was saved, and the dialog stays open.
  if (!app.document) return {};
  return saveVectorClip(selectedObjects(*app.document), folder, name, description, tags);
}

// The selection baked into one component when there are several, with its twin on the other side
// of a two-sided job written as the clip's back.
std::string saveSelectedComponents(AppContext& app, const std::string& folder, const std::string& name,
                                   const std::string& description, const std::vector<std::string>& tags) {
  const ComponentPtr component = componentForExport(app, selectedComponents(app), name);
  if (!component) return {};
  // The pair stays in a local so that the twin lives through the save, which gets only a raw
  // pointer to it.
  const TwinPair twin = otherSideTwin(app, component);
  const bool flip = app.document && app.document->job.flipHorizontal;
  return saveComponentClip(*component, folder, name, description, tags, twin.twin.get(), flip);
}

// Each mode closes the dialog at its own point. An edit or export that fails returns early and
// leaves it open with the typed text, so the user can correct it and press Save again. A name that
// is blank after trimming becomes "Clip".
void saveFromDialog(AppContext& app, ClipDialogState& st, const std::vector<ClipFolder*>& folders) {
  const std::vector<std::string> tags = parseTags(st.tags);
  const std::string folder = chosenFolderPath(app, folders, st.folderIndex);
  std::string name(trimSpace(st.name));
  if (name.empty()) name = "Clip";
  if (st.mode == ClipDialogMode::edit && st.item) {
    const ClipEditResult r = saveClipEdit(*st.item, name, st.description, tags, folder);
    // saveClipEdit reports failure by an empty path, with the reason in status.
    if (r.path.empty()) {
      setStatus(app, r.status);
      return;
    }
    // The clip may have a new file name or folder by now, so it is selected by the path that came
    // back and not by the old one.
    rescanAndSelect(app, folder, r.path);
    setStatus(app, "Saved " + name);
    st.dialog->open = false;
  } else if (st.mode == ClipDialogMode::pack) {
    st.name = name;
    st.dialog->open = false;
    // The draft takes copies because the file is chosen later, when the dialog is closed and its
    // state may be filled for another clip. The tags stay as the typed text here; the parsed list
    // serves the other modes.
    ClipPackDraft& draft = clipPackDraft();
    draft.clips = st.packClips;
    draft.name = st.name;
    draft.description = st.description;
    draft.tags = st.tags;
    chooseFile(app, FilePurpose::exportClipPack, {".mirselclips"}, safeFileName(name) + ".mirselclips", "");
  } else if (st.mode == ClipDialogMode::vectors || st.mode == ClipDialogMode::component) {
    std::string path;
    try {
      // Both savers may throw, which ends in the status line. They may also return an empty path
      // when there is nothing to save, and that is tested after the try block.
      path = st.mode == ClipDialogMode::vectors ? saveSelectedVectors(app, folder, name, st.description, tags)
                                   : saveSelectedComponents(app, folder, name, st.description, tags);
    } catch (const std::exception& e) {
      setStatus(app, "Export failed: " + std::string(e.what()));
      return;
    }
    if (path.empty()) return;
    rescanAndSelect(app, folder, path);
    setStatus(app, "Saved " + lastPathPart(path) + " to the clipart library");
    st.dialog->open = false;
  }
}

}  // namespace

// One state for the whole program, made on first use, so only one clip dialog can exist at a time.
ClipDialogState& clipDialogState() {
  static ClipDialogState state;
  return state;
}

std::string userClipartDir(const AppContext& app) { return app.configDir + "/clipart"; }

// With root "/u/clipart" named "My clipart", the folder "/u/clipart/Flowers/Roses" leaves
// "/Flowers/Roses". The outer separators are cut and each inner one becomes " / ", giving "My
// clipart / Flowers / Roses". A path that is no longer than the root's, or does not start with it,
// gives the root's name alone.
std::string folderLabel(const ClipFolder& folder, const ClipFolder& root) {
  if (root.path.size() >= folder.path.size() || folder.path.compare(0, root.path.size(), root.path) != 0)
    return root.name;
  std::string rest = folder.path.substr(root.path.size());
  const size_t first = rest.find_first_not_of("/\\");
  // Nothing but separators is left when the paths differ only by a trailing slash, which still
  // means the root itself.
  if (first == std::string::npos) return root.name;
  rest = rest.substr(first, rest.find_last_not_of("/\\") - first + 1);
  std::string shown;
  for (char c : rest) shown += c == '\\' || c == '/' ? std::string(" / ") : std::string(1, c);
  return root.name + " / " + shown;
}

std::vector<ClipFolder*> ownFolders(AppContext& app) {
  // Has to come before the roots are looked at, or a library not yet read would seem to have no
  // own folders.
  ensureClipartRead(app);
  ClipLibrary& lib = clipLibrary();
  std::vector<ClipFolder*> out;
  for (const ClipFolderPtr& root : lib.roots)
    if (root->own) appendOwnFolders(*root, out);
  return out;
}

bool needsSidecar(const ClipItem& item) { return fileKindOf(item.path) != FileKind::clip; }

// Takes paths and not pointers, because the scan may replace the folder and item objects the
// caller knew.
void rescanAndSelect(AppContext& app, const std::string& folderPath, const std::string& clipPath) {
  rescanClipart({findResourceDir("clipart"), userClipartDir(app), clipCacheDir(app.configDir)});
  selectInLibrary(folderPath, clipPath);
}

// Turns away a null item and clips outside the user's own library. It then copies the clip's text
// into the dialog state, so the item itself stays unchanged while the user types.
void openEditClip(AppContext& app, const ClipItemPtr& item) {
  if (!item || !item->own) {
    setStatus(app, "Only clips in your own library can be edited");
    return;
  }
  ClipDialogState& st = clipDialogState();
  st.mode = ClipDialogMode::edit;
  st.item = item;
  st.name = item->name;
  st.description = item->description;
  st.tags = joinText(item->tags, ", ");
  st.preview = nullptr;
  freePreviewTexture(st);
  const std::vector<ClipFolder*> folders = ownFolders(app);
  const std::string folder = std::filesystem::path(item->path).parent_path().string();
  // The clip's own folder is preselected, so a plain Save does not move the file. Index 0, the
  // first own root, stands when no listed path equals the parent folder.
  st.folderIndex = 0;
  for (size_t i = 0; i < folders.size(); ++i)
    if (folders[i]->path == folder) st.folderIndex = int(i);
  st.dialog->open = true;
  // Clearing placed along with opening makes the dialog take its position anew instead of keeping
  // the last one.
  st.dialog->placed = false;
}

// The first number is capped at kClipPackMaxClips and the surplus gets its own sentence, so the
// user sees both. For n = 5, m = 2 and "Flowers" the text starts "5 clips from Flowers go into the
// pack." and ends with "Left out: 2 image or 3D model files" and the hint on how to include them.
std::string packSentence(int n, int m, const std::string& folder) {
  std::string text = std::to_string(std::min(n, kClipPackMaxClips)) + " clip" + (n == 1 ? "" : "s") + " from " +
                     folder + " go into the pack.";
  if (n > kClipPackMaxClips)
    text += " A pack holds 64, so the last " + std::to_string(n - kClipPackMaxClips) + " are left out.";
  if (m > 0)
    text += " Left out: " + countedWord(m, "image or 3D model file") +
            " (add them to a job and export them as clipart first).";
  return text;
}

// Called every frame and returns at once while the dialog is closed. The list of folders is
// gathered anew each time, so no folder pointer is kept from one frame to the next.
void clipDialog(AppContext& app) {
  ClipDialogState& st = clipDialogState();
  if (!app.ui || !st.dialog->open) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const char* title = st.mode == ClipDialogMode::edit ? "Edit Clip" : st.mode == ClipDialogMode::pack ? "Export Clip Pack" : "Export as Clipart";
  if (!beginDialog(ui, "clipexport", title, st.dialog, 460 * s, 420 * s, kStandardDialog)) return;
  noteWidget(ui, title, st.dialog->rect);
  ui.contextLabel = "clipart";
  textRow(ui, "Name", "clipname", st.name, "");
  textRow(ui, "Description", "clipdesc", st.description, "What it is, how to use it");
  textRow(ui, "Tags", "cliptags", st.tags, "comma separated, for searching");
  const std::vector<ClipFolder*> folders = ownFolders(app);
  const std::vector<std::string> labels = folderLabelsOf(folders);
  // The list may have become shorter since the index was set, for example after a folder was
  // deleted. Index 0 is valid in any case, as folderLabelsOf returns at least one label.
  if (st.folderIndex < 0 || size_t(st.folderIndex) >= labels.size()) st.folderIndex = 0;
  // A pack is saved where the file chooser says, so the folder choice and the new folder row are
  // left out for it.
  if (st.mode != ClipDialogMode::pack) {
    comboRow(ui, "Folder", st.folderIndex, labels, 100 * s);
    beginRow(ui, rowHeight(ui), {100 * s, -1, 70 * s});
    label(ui, "New folder");
    textInput(ui, widgetId(ui, "clipnewfolder"), clipPanelState().newFolder, nextRect(ui, rowHeight(ui), 0), "name",
              false, false, "", false);
    noteWidget(ui, "clipnewfolder", ui.lastRect);
    const bool create = button(ui, "Create");
    endRow(ui);
    if (create) createFolderInDialog(app, st, folders);
  }
  modeParagraph(app, st);
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {-1, 90 * s, 90 * s});
  skipCell(ui);
  // The presses are only noted here and acted on after endDialog, so the rows and the dialog are
  // closed before the state changes.
  const bool save = button(ui, "Save", ButtonKind::primary);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  endDialog(ui);
  // Create may have scanned again in this frame, after which st.folderIndex belongs to the new
  // list. The older folders list could give another folder for the same index, or pointers that no
  // longer hold.
  if (save) saveFromDialog(app, st, ownFolders(app));
  if (cancel) st.dialog->open = false;
}

// An empty string means the item cannot go into a pack, and every exception ends that way too, so
// one bad file does not stop the rest of the folder.
std::string clipBytesForPack(ClipItem& item) {
  try {
    if (fileKindOf(item.path) == FileKind::clip) {
      std::string bytes = readFileBytes(item.path);
      // The result is dropped on purpose: unpacking throws when the bytes are not a readable clip
      // file, and otherwise the file's bytes go into the pack unchanged.
      unpackMirsel(bytes, "clip");
      return bytes;
    }
    if (item.kind != ClipKind::vectors) return {};
    // A plain vector file is loaded and turned into clip bytes in memory; no clip file is written
    // beside it. Loading works on the item itself, which is why the parameter is not const.
    loadClipContent(item);
    if (item.broken || item.objects.empty()) return {};
    const auto [clip, png] = buildVectorClip(item.objects, item.name, item.description, item.tags);
    return packMirselJson("clip", clip, png, {}, {}, {});
  } catch (const std::exception&) {
    return {};
  }
}

// The first list has the packable clips as bytes, the second the items that gave none, both in the
// folder's order. The items must not be null.
std::pair<std::vector<std::string>, std::vector<ClipItemPtr>> collectPackClips(const std::vector<ClipItemPtr>& items) {
  std::pair<std::vector<std::string>, std::vector<ClipItemPtr>> out;
  for (const ClipItemPtr& item : items) {
    std::string bytes = clipBytesForPack(*item);
    if (bytes.empty())
      out.second.push_back(item);
    else
      out.first.push_back(std::move(bytes));
  }
  return out;
}

// Packs the folder's direct items; those in sub-folders are not included. Every clip is read into
// memory here, so the later steps work on these bytes and not on the files.
void startPackExport(AppContext& app, const ClipFolderPtr& folder) {
  if (!folder) return;
  ClipDialogState& st = clipDialogState();
  std::tie(st.packClips, st.leftOut) = collectPackClips(folder->items);
  if (st.packClips.empty()) {
    setStatus(app, std::string("The folder has no clips to pack") +
                       (folder->items.empty() ? "" : ": images and 3D models need to be made into clips first"));
    return;
  }
  st.packFolder = folder;
  st.mode = ClipDialogMode::pack;
  st.item = nullptr;
  st.name = folder->name;
  std::vector<std::string> tags;
  readSidecar(folder->path + "/About this pack.txt", st.description, tags);
  st.tags = joinText(tags, ", ");
  std::vector<std::string> pictures;
  for (const std::string& clip : st.packClips) {
    // The limit counts pictures and not clips tried: a clip that cannot be unpacked is skipped and
    // the next one may take its place.
    if (pictures.size() >= size_t(kClipPackPreviewClips)) break;
    try {
      pictures.push_back(unpackMirsel(clip, "clip").firstBlob);
    } catch (const std::exception&) {
    }
  }
  st.preview = packPreview(pictures, kClipPackPreviewSize);
  freePreviewTexture(st);
  st.dialog->open = true;
  st.dialog->placed = false;
}

// Draws one row, its menu, and then its open children by calling itself with depth + 1. Widget ids
// are built from the folder's path, so folders of the same name in different places keep separate
// toggles and menus.
void folderRow(AppContext& app, const ClipFolderPtr& folderPtr, int depth) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ClipFolder& folder = *folderPtr;
  ClipLibrary& lib = clipLibrary();
  // The first cell grows with the depth and the toggle sits at its right end. At scale 1 and depth
  // 2 the cell is 42 wide and the toggle starts 24 in, 18 wide.
  beginRow(ui, 22 * s, {depth * 12 * s + 18 * s, -1});
  const Rect toggleCell = nextRect(ui, 22 * s, 0);
  if (!folder.children.empty())
    treeToggle(ui, "cf" + folder.path, folder.expanded,
               {toggleCell.x + depth * 12 * s, toggleCell.y + 2 * s, 18 * s, 18 * s});
  std::string text = folder.name;
  if (!folder.items.empty()) text += "  (" + std::to_string(folder.items.size()) + ")";
  const ListItemResult r =
      listItem(ui, "cfi" + folder.path, text, lib.selectedFolder == &folder, Icon::folder, 0, ui.theme.textMuted, 22 * s);
  // Taken before endRow, while lastRect is still that of the list item; the context menu is tied
  // to it.
  const Rect rowRect = ui.lastRect;
  endRow(ui);
  if (r.clicked) {
    // The selected clip is cleared with the change of folder, as it may not be among the items of
    // the new one.
    lib.selectedFolder = &folder;
    lib.selectedClip = nullptr;
  }
  if (r.rightPressed || rightPressed(ui, rowRect)) openPopup(ui, widgetId(ui, "cfctx" + folder.path), rowRect);
  if (beginPopup(ui, widgetId(ui, "cfctx" + folder.path), 200 * s, "")) {
    if (menuItem(ui, "Export as clip pack...", "", !folder.items.empty(), false, Icon::exportFile)) {
      lib.selectedFolder = &folder;
      lib.selectedClip = nullptr;
      startPackExport(app, folderPtr);
    }
    menuSeparator(ui);
    bool isRoot = false;
    // Roots are found by address. They cannot be deleted from here even when they are the user's
    // own, only the folders below them.
    for (const ClipFolderPtr& root : lib.roots) isRoot = isRoot || root.get() == &folder;
    if (menuItem(ui, "Delete folder...", "", folder.own && !isRoot, false, Icon::deleteItem))
      askDeleteFolder(app, folder);
    endContextMenu(ui);
  }
  // Takes back the normal spacing less 2, which sets tree rows closer together than other rows.
  setLayoutCursorY(ui, layoutCursorY(ui) - (spacing(ui) - 2));
  if (folder.expanded)
    for (const ClipFolderPtr& child : folder.children) folderRow(app, child, depth + 1);
}

// Names only the counts above zero. 3 clips and 1 folder give "It holds 3 clips and 1 folder,
// which go with it."; with neither, the text says "It is empty."
std::string deleteFolderQuestion(const ClipFolder& folder) {
  const auto [clips, subfolders] = countFolder(folder);
  std::vector<std::string> parts;
  if (clips > 0) parts.push_back(countedWord(clips, "clip"));
  if (subfolders > 0) parts.push_back(countedWord(subfolders, "folder"));
  std::string middle = "It is empty.";
  if (!parts.empty()) {
    middle = "It holds " + parts[0];
    if (parts.size() > 1) middle += " and " + parts[1];
    middle += ", which go with it.";
  }
  return "Delete the folder \"" + folder.name + "\" from your clipart library? " + middle +
         " The files are deleted from your computer, and this can't be undone.";
}

// Only asks; nothing is deleted here. The path is part of the question's id, so the answer can be
// tied to the folder without keeping a pointer to it.
void askDeleteFolder(AppContext& app, const ClipFolder& folder) {
  askQuestion(app, "Delete Folder", deleteFolderQuestion(folder), "clipart-delete-folder:" + folder.path,
              "Delete Folder", "Cancel");
}

}  // namespace mirsel
