/*
 * Draws the details of the selected clip and carries out its buttons. clipDetails writes the
 * facts, description, tags and folder, then offers adding, editing and deleting, the last two only
 * for the user's own clips. deleteClip works on the disk first and on the library tree after that,
 * so the panel is right without a new scan. The folder lookups at the end find the place of an
 * item in the tree that clipLibrary holds now.
 */
#include "clipart/clipdetails.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "clipart/clipcontent.h"
#include "clipart/clipdialog.h"
#include "clipart/clipscan.h"
#include "clipart/clipthumbs.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// A paragraph the widget report names by its text, as labels are.
void detailsParagraph(UiContext& ui, const std::string& text, TextTone tone) {
  paragraph(ui, text, tone);
  // Uses the rectangle left in ui.lastRect, so it has to follow the paragraph directly, before
  // another widget is drawn.
  noteWidget(ui, text, ui.lastRect);
}

// Cuts the fraction off instead of rounding: 159.9 gives "159".
std::string wholeNumber(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

// The root of the same kind (built-in or own) as the folder; the first root when none is.
const ClipFolder* rootOfKind(const ClipLibrary& lib, const ClipFolder& folder) {
  // The loop does not stop at a match, so the last root of the kind wins. The list must not be
  // empty, which clipDetails tests before calling.
  const ClipFolder* found = nullptr;
  for (const ClipFolderPtr& root : lib.roots)
    if (root->own == folder.own) found = root.get();
  return found ? found : lib.roots.front().get();
}

// The sidecar path of a file: the same path with the extension "txt".
std::string sidecarPathOf(const std::string& path) {
  std::filesystem::path p(path);
  // Only the last extension is replaced: "a.b.svg" gives "a.b.txt".
  p.replace_extension(".txt");
  return p.string();
}

bool removeFile(const std::string& path, std::string& error) {
  std::error_code ec;
  // A file that is already gone sets no error code, so it counts as removed. The error text is
  // written only on failure.
  std::filesystem::remove(path, ec);
  if (!ec) return true;
  error = ec.message();
  return false;
}

}  // namespace

std::string clipFactsLine(const AppContext& app, const ClipItem& item) {
  std::string text = clipKindName(item.kind);
  // An item with no known size, such as one not loaded yet, shows its kind alone.
  if (item.size[0] > 0 || item.size[1] > 0) {
    if (item.kind == ClipKind::bitmap) {
      text += ",  " + wholeNumber(item.size[0]) + " x " + wholeNumber(item.size[1]) + " px";
    } else {
      // Without an open document a default job supplies the units for the lengths.
      const Job job = app.document ? app.document->job : Job{};
      text += ",  " + formatJobLength(job, item.size[0], 1) + " x " + formatJobLength(job, item.size[1], 1);
    }
  }
  return text;
}

void clipDetails(AppContext& app, const ClipItemPtr& itemPtr) {
  if (!app.ui || !itemPtr) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ClipItem& item = *itemPtr;
  ClipLibrary& lib = clipLibrary();
  separator(ui);
  label(ui, item.name, 0, 0, TextTone::normal, true);
  label(ui, clipFactsLine(app, item), 0, 0, TextTone::muted);
  if (item.kind == ClipKind::component)
    detailsParagraph(ui,
                     std::string(item.twoSided ? "Includes both machining surfaces." : "One relief surface with a flat back.") +
                         " Opens the 3D import preview.",
                     TextTone::muted);
  // A description that only repeats the name, already shown as the heading, is left out.
  if (!item.description.empty() && item.description != item.name) detailsParagraph(ui, item.description, TextTone::normal);
  if (!item.tags.empty()) detailsParagraph(ui, "Tags: " + joinText(item.tags, ", "), TextTone::muted);
  if (lib.selectedFolder && !lib.roots.empty())
    detailsParagraph(ui, "In " + folderLabel(*lib.selectedFolder, *rootOfKind(lib, *lib.selectedFolder)), TextTone::muted);
  addSpace(ui, 2 * s);
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  if (button(ui, "Add to job", ButtonKind::primary, Icon::plus)) addClipToJob(app, item, 0, 0, false);
  {
    // The block limits the disabling to Edit and Delete, so built-in clips can still be added to
    // the job.
    DisabledScope builtIn(ui, !item.own);
    if (button(ui, "Edit...", ButtonKind::normal, Icon::settings)) openEditClip(app, itemPtr);
    if (button(ui, "Delete", ButtonKind::danger)) deleteClip(app, itemPtr);
  }
  endRow(ui);
  if (!item.own) detailsParagraph(ui, "Clipart that comes with Mirsel cannot be edited.", TextTone::muted);
}

void deleteClip(AppContext& app, const ClipItemPtr& itemPtr) {
  // Checks ownership again for itself, so built-in clips are kept whatever the caller does.
  if (!itemPtr || !itemPtr->own) return;
  ClipItem& item = *itemPtr;
  // The sidecar is judged before the file goes: rose.png still reads rose.txt after rose.svg is
  // deleted, while an orphan rose.txt beside rose.mirselclip goes with it.
  const std::string sidecar = sidecarPathOf(item.path);
  const bool keepSidecar = sidecarShared(item.path);
  std::string error;
  bool ok = removeFile(item.path, error);
  // The sidecar goes only after the clip's file is gone, so a failed deletion does not cost the
  // clip its text.
  if (ok && !keepSidecar) {
    std::error_code ec;
    // symlink_status does not follow links, so a link by that name is left alone, as is a folder.
    // A missing sidecar is not an error.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(sidecar, ec))) ok = removeFile(sidecar, error);
  }
  if (!ok) {
    setStatus(app, "Could not delete " + item.name + ": " + error);
    return;
  }
  // The item is taken out of the tree by hand here; no scan is requested.
  if (ClipFolder* folder = folderOfItem(item)) {
    auto& items = folder->items;
    items.erase(std::remove(items.begin(), items.end(), itemPtr), items.end());
  }
  releaseItemTexture(item);
  ClipLibrary& lib = clipLibrary();
  if (lib.selectedClip == itemPtr) lib.selectedClip = nullptr;
  setStatus(app, "Deleted " + item.name);
}

// Matches by address, not by path, and looks through a folder's own items before its children.
ClipFolder* findItemFolder(ClipFolder& folder, const ClipItem& item) {
  for (const ClipItemPtr& i : folder.items)
    if (i.get() == &item) return &folder;
  for (const ClipFolderPtr& child : folder.children)
    if (ClipFolder* found = findItemFolder(*child, item)) return found;
  return nullptr;
}

// Gives null for an item object from an earlier tree, even when a newer scan lists the same file,
// since that scan's item is another object.
ClipFolder* folderOfItem(const ClipItem& item) {
  for (const ClipFolderPtr& root : clipLibrary().roots)
    if (ClipFolder* found = findItemFolder(*root, item)) return found;
  return nullptr;
}

}  // namespace mirsel
