/*
 * Draws the clipart panel anew each frame: a search field, the folder tree with its import, rescan
 * and export controls, and a grid of clip tiles with the selected clip's details below.
 * clipartPanel turns the typed text into a lowercase query, lets the folder section act on clicks,
 * then gathers the tiles, so a folder picked in this frame already supplies them. The selection
 * lives in the shared clip library and the typed texts in one static panel state. Progress rows
 * are built from counters that the pack and scan code report. The folder pointers in the tiles are
 * raw, so a tile list is used within its frame and not kept.
 */
#include "clipart/clippanel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "base/fileio.h"
#include "base/text.h"
#include "clipart/clipcontent.h"
#include "clipart/clipdetails.h"
#include "clipart/clipdialog.h"
#include "clipart/clipdrag.h"
#include "clipart/clipfile.h"
#include "clipart/clipindex.h"
#include "clipart/clippack.h"
#include "clipart/clipscan.h"
#include "clipart/clipthumbs.h"
#include "dialogs/filechooser.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/assets.h"
#include "state/links.h"
#include "state/placement.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Only exactly 1 drops the ending: 1 gives "1 clip", 0 gives "0 clips".
std::string plural(int n, const char* word, const char* ending) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : ending);
}

// The first scan, the Rescan button and the reading after a new folder all take their directories
// from here, so they look in the same places.
ClipScanDirs panelScanDirs(const AppContext& app) {
  return {findResourceDir("clipart"), app.configDir + "/clipart", clipCacheDir(app.configDir)};
}

// Only the text is lowered, so the query must already be lowercase or it cannot match. An empty
// query is found in any text.
bool lowerContains(std::string_view text, const std::string& query) {
  return lowerText(text).find(query) != std::string::npos;
}

// A progress row: a bar with its share when the work can be counted, else a busy bar.
void progressRow(UiContext& ui, const ProgressLine& line, bool counted, const char* name) {
  if (!line.shown) return;
  if (counted)
    progressBar(ui, line.fraction, line.text);
  else
    busyBar(ui, line.text);
  if (ui.recordRects) ui.namedRects[name] = ui.lastRect;
  addSpace(ui, 4 * ui.scale);
}

// The shared pointer that holds folder in the tree of root.
ClipFolderPtr findFolderPtr(const ClipFolderPtr& root, const ClipFolder* folder) {
  // Compares addresses, not paths, and root must not be null. The result shares ownership with the
  // tree, which the raw selectedFolder pointer does not.
  if (root.get() == folder) return root;
  for (const ClipFolderPtr& child : root->children)
    if (ClipFolderPtr found = findFolderPtr(child, folder)) return found;
  return nullptr;
}

// A folder under the selected own folder, else under the user's folder; selected once made.
void createPanelFolder(AppContext& app, ClipLibrary& lib, ClipPanelState& st) {
  // A name of blanks only does nothing and leaves the field as it is.
  const std::string name(trimSpace(st.newFolder));
  if (name.empty()) return;
  try {
    const std::string parent =
        lib.selectedFolder && lib.selectedFolder->own ? lib.selectedFolder->path : userClipartDir(app);
    const std::string path = joinPath(parent, safeFileName(name));
    // Makes missing parents too, and raises no error for a folder that is already there; such a
    // folder simply ends up selected.
    std::filesystem::create_directories(path);
    // Cleared only after the folder exists, so a failure keeps the typed name for another try.
    st.newFolder.clear();
    ClipFolder* parentFolder = nullptr;
    // Looks in the user's own trees only, and the first one that holds the parent wins.
    for (const ClipFolderPtr& root : lib.roots)
      if (root->own && !parentFolder) parentFolder = findFolder({root}, parent);
    // Without a node for the parent there is nothing to hang the new folder on, so the directories
    // are read again instead.
    if (!parentFolder) {
      rescanClipart(panelScanDirs(app));
    } else if (!findFolder(parentFolder->children, path)) {
      auto folder = std::make_shared<ClipFolder>();
      folder->name = lastPathPart(path);
      folder->path = path;
      folder->own = true;
      parentFolder->children.push_back(folder);
      // Sorting moves the shared pointers and not the folders they hold, so raw pointers to the
      // sibling folders stay valid.
      std::sort(parentFolder->children.begin(), parentFolder->children.end(),
                [](const ClipFolderPtr& a, const ClipFolderPtr& b) { return compareFolderNames(a->name, b->name); });
      parentFolder->expanded = true;
    }
    // Selects by path, which works alike for a node just added and one that was there before.
    for (ClipFolder* f : ownFolders(app))
      if (f->path == path) lib.selectedFolder = f;
    lib.selectedClip = nullptr;
  } catch (const std::exception& e) {
    setStatus(app, "Could not create the folder: " + std::string(e.what()));
  }
}

void foldersSection(AppContext& app, ClipLibrary& lib) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // The prefix decides the kind of bar: packLineOf starts with "Adding" once the number of clips
  // is known and with "Reading" before that. Changing that wording means changing this test too.
  progressRow(ui, packProgressLine(), packProgressLine().text.rfind("Adding", 0) == 0, "clipart:packprogress");
  const ProgressLine scan = scanProgressLine();
  // At 0 files done the busy bar still shows; the counted bar takes over with the first file
  // finished.
  progressRow(ui, scan, scan.fraction > 0, "clipart:scanprogress");
  for (const ClipFolderPtr& root : lib.roots) folderRow(app, root, 0);
  addSpace(ui, 2 * s);
  beginRow(ui, rowHeight(ui), {-1, -1});
  const bool add = button(ui, "Add file...", ButtonKind::normal, Icon::importFile);
  const bool rescan = button(ui, "Rescan", ButtonKind::normal, Icon::reset, 0, scan.shown);
  endRow(ui);
  // The clicks are acted on after endRow, when the button row has been closed.
  if (add) chooseFile(app, FilePurpose::addToClipart, clipartExtensions(), "", "");
  if (rescan) requestClipartScan(panelScanDirs(app));
  // Counts the clips directly in the selected folder; a folder that holds only subfolders has
  // nothing to export here.
  const bool noItems = !lib.selectedFolder || lib.selectedFolder->items.empty();
  if (button(ui, "Export folder as clip pack...", ButtonKind::normal, Icon::exportFile, layoutRemainingWidth(ui), noItems) &&
      lib.selectedFolder) {
    // The export takes a shared pointer while the selection is a raw one, so the owner is looked
    // up in each root; roots that do not hold the folder give null.
    for (const ClipFolderPtr& root : lib.roots)
      if (ClipFolderPtr found = findFolderPtr(root, lib.selectedFolder)) startPackExport(app, found);
  }
  hoverTip(ui, "Save the selected folder's clips as one .mirselclips file, to share or sell", ui.lastRect);
  ClipPanelState& st = clipPanelState();
  beginRow(ui, rowHeight(ui), {-1, 70 * s});
  textInput(ui, widgetId(ui, "clipfolder"), st.newFolder, nextRect(ui, rowHeight(ui), 0), "New folder name", false,
            false, "", false);
  noteWidget(ui, "clipfolder", ui.lastRect);
  const bool create = button(ui, "Create");
  endRow(ui);
  if (create) createPanelFolder(app, lib, st);
  const std::string link = paragraph(ui,
                                     "Copy SVG, DXF, STL, OBJ, image or .mirselclip files into your library folder, "
                                     "then Rescan. Add a .mirselclips pack with Add file.",
                                     TextTone::muted, 0, {{"library folder", userClipartDir(app)}});
  // The paragraph's return value is empty except when its link was used.
  if (!link.empty()) openLink(app, link);
  addSpace(ui, 4 * s);
}

using ClipTile = std::pair<ClipItemPtr, ClipFolder*>;

// A search runs through every root and ignores the selected folder; without one, only the selected
// folder's direct clips are listed. Each clip is paired with the folder holding it, so that a
// click on a search result can select that folder.
std::vector<ClipTile> tilesToShow(const ClipLibrary& lib, const std::string& query) {
  std::vector<ClipTile> tiles;
  if (!query.empty()) {
    for (const ClipFolderPtr& root : lib.roots) collectMatches(root, query, tiles);
  } else if (lib.selectedFolder) {
    for (const ClipItemPtr& item : lib.selectedFolder->items) tiles.emplace_back(item, lib.selectedFolder);
  }
  return tiles;
}

// While searching, the folder is added because the results come from many: "Star - five points
// [Shapes]". Without a description the dash is left out too.
std::string tileTooltip(const ClipTile& tile, bool searching) {
  std::string text = tile.first->name;
  if (!tile.first->description.empty()) text += " - " + tile.first->description;
  if (searching) text += "  [" + tile.second->name + "]";
  return text;
}

// The tile's context menu: adding, and for the user's own clips editing and deleting.
void tileMenu(AppContext& app, ClipLibrary& lib, const ClipTile& tile) {
  UiContext& ui = *app.ui;
  // clipTile opens the popup and tileGrid asks whether it is open under this same id, so the three
  // strings must stay alike. The path keeps clips of equal name apart.
  const WidgetId menu = widgetId(ui, "clipctx" + tile.first->path);
  if (!beginPopup(ui, menu, 180 * ui.scale, "")) return;
  if (menuItem(ui, "Add to job", "", true, false, Icon::plus)) addClipToJob(app, *tile.first, 0, 0, false);
  if (tile.first->own) {
    if (menuItem(ui, "Edit...", "", true, false, Icon::settings)) {
      lib.selectedClip = tile.first;
      lib.selectedFolder = tile.second;
      openEditClip(app, tile.first);
    }
    // Deleting can change the library in the middle of the grid; the tile list built for this
    // frame still holds the clip.
    if (menuItem(ui, "Delete from library", "", true, false, Icon::deleteItem)) deleteClip(app, tile.first);
  }
  endContextMenu(ui);
}

void clipTile(AppContext& app, ClipLibrary& lib, const ClipTile& tile, const Rect& cell, double tileSide,
              bool searching) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const ClipItemPtr& item = tile.first;
  const WidgetId id = widgetId(ui, "clip" + item->path);
  const ButtonState b = buttonBehavior(ui, id, cell, MouseButton::left);
  // A press starts a drag at once, and the check keeps a drag under way from being started over.
  if (b.pressed && !clipDragState().active) startClipDrag(item, ui.pointerX, ui.pointerY);
  Canvas& c = *ui.canvas;
  const Theme& t = ui.theme;
  // Selection wins over hover, so a selected tile does not change colour under the pointer.
  if (lib.selectedClip == item)
    fillRoundRect(c, cell, cornerRadius(ui), t.selectionBg);
  else if (b.hovered)
    fillRoundRect(c, cell, cornerRadius(ui), t.hoverBg);
  const Rect square{cell.x, cell.y, tileSide, tileSide};
  const Rect box{square.x + 2 * s, square.y + 2 * s, square.w - 4 * s, square.h - 4 * s};
  fillRect(c, box, t.controlBg);
  strokeRect(c, box, 1, t.border);
  drawThumbnail(app, item, square, true);
  const double small = smallFontSize(ui);
  drawLabel(ui, ellipsize(ui, item->name, tileSide - 4 * s, small), {cell.x, cell.y + tileSide, tileSide, 18 * s},
            t.text, 0.5, small, 0);
  if (b.hovered) tooltip(ui, tileTooltip(tile, searching));
  noteWidget(ui, item->name, cell);
  // Selecting the folder along with the clip means that clearing a search leaves the panel in the
  // folder of the clip last clicked. A double click also adds the clip to the job.
  if (b.clicked) {
    lib.selectedClip = item;
    lib.selectedFolder = tile.second;
    if (ui.doubleClicked[MouseButton::left]) addClipToJob(app, *item, 0, 0, false);
  }
  if (rightPressed(ui, cell)) openPopup(ui, widgetId(ui, "clipctx" + item->path), cell);
  // Called for each drawn tile after the right press is handled; it returns at once unless this
  // tile's menu is open.
  tileMenu(app, lib, tile);
}

void tileGrid(AppContext& app, ClipLibrary& lib, const std::vector<ClipTile>& tiles, bool searching) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double side = 96 * s, gap = spacing(ui);
  const int columns = clipGridColumns(layoutRemainingWidth(ui), gap, s);
  // A search can match thousands of clips: rows scrolled out of the panel take their room but are
  // not drawn, and only a tile whose menu is open still answers there.
  const Rect shown = currentClip(*ui.canvas);
  // Steps one row at a time: 10 tiles in 4 columns give rows starting at 0, 4 and 8, the last with
  // two tiles. The step must be at least 1, which clipGridColumns ensures.
  for (size_t first = 0; first < tiles.size(); first += size_t(columns)) {
    const Rect row = nextRect(ui, 18 * s + side, 0);
    // A row counts as visible when any part of it overlaps the clip rectangle, edges included, so
    // partly scrolled rows are drawn.
    const bool visible = row.y + row.h >= shown.y && row.y <= shown.y + shown.h;
    for (size_t i = first; i < tiles.size() && i < first + size_t(columns); ++i) {
      const Rect cell{row.x + double(i - first) * (side + gap), row.y, side, 18 * s + side};
      if (visible)
        clipTile(app, lib, tiles[i], cell, side, searching);
      else if (isPopupOpen(ui, widgetId(ui, "clipctx" + tiles[i].first->path)))
        tileMenu(app, lib, tiles[i]);
    }
  }
}

void itemsSection(AppContext& app, ClipLibrary& lib, const std::vector<ClipTile>& tiles, bool searching) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // An empty list is called an empty folder or library only after a scan has run and none is busy;
  // until then the text says that reading goes on.
  if (tiles.empty()) {
    std::string text;
    if (searching)
      text = "Nothing matches.";
    else if (clipartScansRun() > 0 && !clipartScanBusy())
      text = lib.roots.empty() ? "No clipart folders found." : "This folder is empty. Export a selection as clipart or add files.";
    else
      text = "Reading the clipart library...";
    paragraph(ui, text, TextTone::muted);
    return;
  }
  int done = 0;
  // Adds 1 for each tile whose thumbState is 2; the bar goes away when all the listed tiles have
  // reached it.
  for (const ClipTile& tile : tiles) done += tile.first->thumbState == 2;
  if (done < int(tiles.size())) {
    progressBar(ui, double(done) / double(tiles.size()),
                "Loading thumbnails: " + std::to_string(done) + " of " + std::to_string(tiles.size()));
    if (ui.recordRects) ui.namedRects["clipart:previewprogress"] = ui.lastRect;
    addSpace(ui, 2 * s);
  }
  tileGrid(app, lib, tiles, searching);
  // The list may change under the details (a deletion): hold the selected clip for the frame.
  const ClipItemPtr selected = lib.selectedClip;
  // Details show only for a clip in the current list, so a selection hidden by a search or another
  // folder has none. Coming after the grid, this already sees a click made in this frame.
  if (selected && std::any_of(tiles.begin(), tiles.end(), [&](const ClipTile& t) { return t.first == selected; }))
    clipDetails(app, selected);
  addSpace(ui, 4 * s);
}

}  // namespace

// One instance for the whole program, returned by reference, so typed text and the scan flag last
// from frame to frame.
ClipPanelState& clipPanelState() {
  static ClipPanelState state;
  return state;
}

// Depends on its arguments alone. Busy with "Birds", 12 of 40 and 2 queued gives "Adding Birds: 12
// of 40 clips (2 more packs to go)" and the fraction 0.3; a total of 0 gives "Reading Birds".
ProgressLine packLineOf(bool busy, const std::string& name, int done, int total, int queued) {
  ProgressLine line;
  if (!busy) return line;
  line.shown = true;
  if (total > 0) {
    line.text = "Adding " + name + ": " + std::to_string(std::min(done, total)) + " of " + plural(total, "clip", "s");
    // The clamp, like the min in the text, keeps a done count above the total from showing more
    // than a full bar.
    line.fraction = std::clamp(double(done) / double(total), 0.0, 1.0);
  } else {
    line.text = "Reading " + name;
  }
  if (queued > 0) line.text += " (" + plural(queued, "more pack", "s") + " to go)";
  return line;
}

// With no total yet, the fraction keeps its default and the text has no numbers, which also avoids
// a division by zero.
ProgressLine scanLineOf(bool running, int done, int total) {
  ProgressLine line;
  if (!running) return line;
  line.shown = true;
  if (total <= 0) {
    line.text = "Looking through the clipart library";
    return line;
  }
  line.text = "Reading the clipart library: " + std::to_string(std::min(done, total)) + " of " +
              plural(total, "file", "s");
  line.fraction = std::clamp(double(done) / double(total), 0.0, 1.0);
  return line;
}

ProgressLine packProgressLine() {
  const ClipPackActivity a = clipPackActivity();
  return packLineOf(a.busy, a.name, a.done, a.total, clipPacksPending());
}

ProgressLine scanProgressLine() { return scanLineOf(clipartScanBusy(), clipartScanDone(), clipartScanTotal()); }

// Expects a lowercase query. Tags are tested one by one, so a query cannot match across two of
// them, and the folder's name counts for each clip in it.
bool matchesSearch(const ClipItem& item, const ClipFolder& folder, const std::string& query) {
  if (query.empty()) return true;
  if (lowerContains(item.name, query) || lowerContains(item.description, query) || lowerContains(folder.name, query))
    return true;
  return std::any_of(item.tags.begin(), item.tags.end(),
                     [&](const std::string& tag) { return lowerContains(tag, query); });
}

// Appends to out without clearing it, a folder's clips before those of its children. A name match
// does not pass down: "bird" takes all of "Birds", but from its subfolder "Owls" only clips that
// match themselves.
void collectMatches(const ClipFolderPtr& folder, const std::string& query, std::vector<ClipTile>& out) {
  if (!folder) return;
  // The folder's name is the same for all its items: a match there takes them all without a look.
  const bool all = query.empty() || lowerContains(folder->name, query);
  for (const ClipItemPtr& item : folder->items)
    if (all || matchesSearch(*item, *folder, query)) out.emplace_back(item, folder.get());
  for (const ClipFolderPtr& child : folder->children) collectMatches(child, query, out);
}

// Gives "1 match" or "3 matches" while searching, otherwise the folder's name and count, as in
// "Birds  (12)".
std::string clipItemsTitle(bool searching, const ClipFolder* folder, size_t tiles) {
  if (searching) return std::to_string(tiles) + " match" + (tiles == 1 ? "" : "es");
  if (folder) return folder->name + "  (" + std::to_string(tiles) + ")";
  return "Clipart";
}

// n tiles need n widths but only n - 1 gaps, hence the gap added to the width: 400 wide with gap 8
// at scale 1 is 408 / 104, so 3 columns. The minimum of 1 keeps tileGrid's loop advancing in a
// very narrow panel.
int clipGridColumns(double width, double gap, double scale) {
  const double tile = 96 * scale;
  return std::max(1, int((width + gap) / (gap + tile)));
}

void clipartPanel(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  ui.contextLabel = "clipart";
  const double s = ui.scale;
  ClipPanelState& st = clipPanelState();
  ClipLibrary& lib = clipLibrary();
  // The flag is set whether or not a scan is needed, so a library that stays without folders is
  // not scanned again each frame.
  if (!st.scanRequested) {
    st.scanRequested = true;
    if (lib.roots.empty()) requestClipartScan(panelScanDirs(app));
  }
  if (sectionHeader(app, "Search Clipart", "clipsearch", Icon::search, true)) {
    beginRow(ui, 26 * s, {-1, 26 * s});
    const Rect field = nextRect(ui, 26 * s, 0);
    textInput(ui, widgetId(ui, "clipsearch"), st.search, field, "Search name, description, tags", false, false, "",
              false);
    // Handled before the query is computed, so the cleared search takes effect in the same frame.
    if (iconButtonAt(ui, widgetId(ui, "clipsearchclear"), Icon::close, nextRect(ui, 26 * s, 0), "Clear the search", false,
                     false))
      st.search.clear();
    endRow(ui);
    addSpace(ui, 4 * s);
  }
  // Lowered once here because the matching code relies on it; a search of blanks only counts as no
  // search.
  const std::string query = lowerText(trimSpace(st.search));
  if (sectionHeader(app, "Folders", "clipfolders", Icon::folder, true)) foldersSection(app, lib);
  const bool searching = !query.empty();
  const std::vector<ClipTile> tiles = tilesToShow(lib, query);
  // The "?" marks a search, keeping its key apart from that of a folder path with the same text.
  const std::string key = searching ? "?" + st.search : lib.selectedFolder ? lib.selectedFolder->path : "";
  if (key != st.viewKey) {
    // A change of view drops the thumbnails still waiting for the former one, before the new tiles
    // are drawn.
    cancelPendingThumbnails();
    st.viewKey = key;
  }
  if (sectionHeader(app, clipItemsTitle(searching, lib.selectedFolder, tiles.size()), "clipitems", Icon::clipart, true))
    itemsSection(app, lib, tiles, searching);
}

}  // namespace mirsel
