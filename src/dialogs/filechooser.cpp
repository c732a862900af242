/*
 * Lets the user pick a path to open or save, as a modal window redrawn every frame, and shows the
 * sheet pictures stored in a selected project. chooseFile sets up the shared chooser state and
 * opens the window; fileChooserWindow then lists the folder, draws the parts and returns a path in
 * the frame one is accepted, else an empty string. The parts change the folder, selection and name
 * in that state, and the listing follows when the folder differs from the one last listed. Preview
 * textures sit in one process-wide holder keyed by path, so they are decoded once per selection
 * and freed when it changes.
 */
#include "dialogs/filechooser.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/fileio.h"
#include "base/text.h"
#include "codecs/png.h"
#include "document/mirselfile.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/settings.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// One row per purpose with its title, mode and extensions. The lists are built on the first call
// and kept, so pointers to rows stay valid for the life of the process. A purpose without a row
// falls back to "Choose File" in open mode.
const std::vector<FilePurposeInfo>& purposeTable() {
  static const std::vector<std::string> importable = importExtensions();
  static const std::vector<std::string> images = extensionsOf({FileKind::image});
  static const std::vector<std::string> gcode = extensionsOf({FileKind::gcode, FileKind::text});
  static const std::vector<FilePurposeInfo> table = {
      {FilePurpose::openProject, "Open Project", cmOpen, extensionsOf({FileKind::project})},
      {FilePurpose::saveProjectAs, "Save Project As", cmSave, extensionsOf({FileKind::project})},
      {FilePurpose::import_, "Import", cmOpen, importable},
      {FilePurpose::exportVectors, "Export Vectors", cmSave, extensionsOf({FileKind::vectors, FileKind::lightBurn})},
      {FilePurpose::import3DModel, "Import 3D Model", cmOpen, extensionsOf({FileKind::model, FileKind::clip})},
      {FilePurpose::saveToolpaths, "Save Toolpaths (G-code)", cmSave, {".nc"}},
      {FilePurpose::saveImage, "Save Image", cmSave, {".png"}},
      {FilePurpose::exportComponent, "Export Component", cmSave, {".stl", ".obj"}},
      {FilePurpose::addToClipart, "Add to Clipart Library", cmOpen, clipartExtensions()},
      {FilePurpose::openGcode, "Open G-code File", cmOpen, gcode},
      {FilePurpose::saveSheetsPdf, "Save Sheets as PDF", cmSave, {".pdf"}},
      {FilePurpose::chooseLogo, "Choose Company Logo", cmOpen, images},
      {FilePurpose::exportControllerSettings, "Export Controller Settings", cmSave, {".txt"}},
      {FilePurpose::importControllerSettings, "Import Controller Settings", cmOpen, controllerSettingsExtensions()},
      {FilePurpose::saveJobAtPoint, "Save Job At This Point", cmSave, {".mirseljob"}},
      {FilePurpose::loadSavedJob, "Load Saved Job", cmOpen, extensionsOf({FileKind::savedJob, FileKind::gcode, FileKind::text})},
      {FilePurpose::insertImage, "Insert Image", cmOpen, images},
      {FilePurpose::saveManualPdf, "Save the Manual as a PDF", cmSave, {".pdf"}},
      {FilePurpose::exportPost, "Export Post Processor", cmSave, {".pp"}},
      {FilePurpose::importPost, "Import Post Processor", cmOpen, {".pp"}},
      {FilePurpose::exportToolDatabase, "Export Tool Database", cmSave, {".mirseltools"}},
      {FilePurpose::importTools, "Import Tools", cmOpen, extensionsOf({FileKind::toolLibrary})},
      {FilePurpose::exportClipPack, "Export Clip Pack", cmSave, {".mirselclips"}},
      {FilePurpose::saveCrashReport, "Save Crash Report", cmSave, {".mirselcrash"}},
      {FilePurpose::exportSettings, "Choose File", cmSave, extensionsOf({FileKind::settings})},
      {FilePurpose::importSettings, "Choose File", cmOpen, extensionsOf({FileKind::settings})},
      {FilePurpose::saveQuotePdf, "Save Quote as PDF", cmSave, {".pdf"}},
      {FilePurpose::saveInvoicePdf, "Save Invoice as PDF", cmSave, {".pdf"}},
  };
  return table;
}

// stat follows symbolic links, so a link to a folder counts as one; an empty, missing or
// unreachable path does not.
bool isFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone. "/a/b/" gives "/a", "/a" gives "/", and "/" or a name without a slash
// gives an empty string, which the Up button takes as nowhere to go.
std::string parentFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  const size_t slash = f.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return f == "/" ? std::string() : "/";
  return f.substr(0, slash);
}

// The channels the picture was stored with (the decoder hands every PNG back as RGBA): 4 for RGBA
// and for a palette with transparency, fewer for grey, grey with alpha, RGB and an opaque palette;
// 0 when the bytes hold no PNG header.
int32_t pngStoredChannels(std::string_view png) {
  // A PNG begins with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes together. The chunk's
  // type stands at offset 12, after its length, and the colour type at 25, after width, height and
  // bit depth.
  if (png.size() < 33 || png.substr(12, 4) != "IHDR") return 0;
  switch (static_cast<unsigned char>(png[25])) {
    case 0: return 1;
    case 2: return 3;
    // Colour type 3 is a palette, whose transparency lives in a separate tRNS chunk; finding that
    // name anywhere in the bytes counts as having it.
    case 3: return png.find("tRNS") != std::string_view::npos ? 4 : 3;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

// The pictures of one selected file. textures and labels run in parallel, so an index into one
// must fit the other; sheet is the index of the picture on show. The holder owns the textures, and
// releaseChooserPreviews destroys them.
struct ChooserPreview {
  std::string path;
  std::vector<GpuTexture> textures;
  std::vector<std::string> labels;
  int32_t sheet = 0;
};

ChooserPreview& preview() {
  static ChooserPreview held;
  return held;
}

}  // namespace

const FilePurposeInfo* filePurposeInfo(FilePurpose purpose) {
  for (const FilePurposeInfo& row : purposeTable())
    if (row.purpose == purpose) return &row;
  return nullptr;
}

std::string filePurposeTitle(FilePurpose purpose) {
  const FilePurposeInfo* row = filePurposeInfo(purpose);
  return row ? row->title : "Choose File";
}

ChooserMode filePurposeMode(FilePurpose purpose) {
  const FilePurposeInfo* row = filePurposeInfo(purpose);
  return row ? row->mode : cmOpen;
}

std::string chooserTitle(const FileChooserState& chooser) {
  return chooser.titleOverride.empty() ? filePurposeTitle(chooser.purpose) : chooser.titleOverride;
}

std::string describeFileType(std::string_view extension) {
  struct Named {
    std::string_view ext, text;
  };
  // These names win over the rules below. An extension not listed here and not G-code becomes its
  // own letters in capitals, so ".png" reads "PNG".
  static constexpr Named kNames[] = {
      {".mirsel", "Mirsel project"}, {".mirselclip", "Mirsel clip"}, {".mirselclips", "Mirsel clip pack"},
      {".mirseltools", "Mirsel tools"}, {".mirseljob", "Mirsel job"}, {".lbrn2", "LightBurn"},
      {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".tif", "TIFF"}, {".tiff", "TIFF"}, {".webp", "WebP"},
      {".txt", "Text"}, {".pp", "Post processor (.pp)"}, {".csv", "Tool library (.csv)"},
      {".tools", "Fusion 360 tool library"}, {".vtdb", "Tool database (.vtdb)"},
      {".tdb", "Tool database (.tdb)"}};
  for (const Named& n : kNames)
    if (n.ext == extension) return std::string(n.text);
  if (extensionKind(extension) == FileKind::gcode) return "G-code (" + std::string(extension) + ")";
  std::string_view bare = extension;
  if (!bare.empty() && bare.front() == '.') bare.remove_prefix(1);
  std::string upper(bare);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

std::string filterDescription(const std::vector<std::string>& filters) {
  std::vector<std::string> names;
  for (const std::string& f : filters) {
    std::string name = describeFileType(lowerText(f));
    // Extensions that share a description are named once, in order of first appearance: ".jpg",
    // ".jpeg", ".png" gives "JPEG, PNG".
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return joinText(names, ", ");
}

// Keeps the dot and takes the last one, so "a.tar.gz" gives ".gz". A name that ends in a dot gives
// ".", which is not empty.
std::string nameExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string savedName(const std::string& name, const std::vector<std::string>& filters) {
  // The extension is looked for after the last slash, so a dot in a folder's name does not count.
  // With filters starting at ".nc", "/v1.2/part" becomes "/v1.2/part.nc", while "part.txt" stays
  // as typed.
  const size_t slash = name.rfind('/');
  const std::string_view fileName = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  if (filters.empty() || !nameExtension(fileName).empty()) return name;
  return name + filters.front();
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // getpwuid_r puts the strings of the entry into this buffer, so the folder is copied into the
  // returned string before the buffer goes. An unset or empty HOME leads here, and a failed lookup
  // to "/".
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return "/";
}

// Folders come before files, then names go by letter without regard to case, a shorter name ahead
// of a longer one it begins. Names that differ in case alone compare equal, as a strict ordering
// for the sort allows.
bool compareChooserEntries(const ChooserEntry& a, const ChooserEntry& b) {
  if (a.isDir != b.isDir) return a.isDir;
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast to unsigned puts bytes from 0x80 up, as in UTF-8 names, after ASCII even where char
    // is signed.
    const unsigned char x = static_cast<unsigned char>(lowerAscii(a.name[i]));
    const unsigned char y = static_cast<unsigned char>(lowerAscii(b.name[i]));
    if (x != y) return x < y;
  }
  return a.name.size() < b.name.size();
}

void listChooserFolder(FileChooserState& chooser) {
  // This makes the call cheap enough for every frame. A cleared listedFolder forces a new reading
  // even when the folder is the same.
  if (chooser.listedFolder == chooser.folder && !chooser.listedFolder.empty()) return;
  chooser.entries.clear();
  // Noted before the folder is opened, so one that cannot be read shows an empty list and is not
  // tried again each frame.
  chooser.listedFolder = chooser.folder;
  DIR* dir = ::opendir(chooser.folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || name.front() == '.') continue;  // ".", ".." and hidden files
    const std::string path = joinPath(chooser.folder, name);
    bool isDir = false;
    unsigned char type = e->d_type;
    // Some file systems leave the type out of the directory entry. lstat does not follow links, so
    // a link is still seen as one and takes the same path below as a link reported by readdir; an
    // entry that has vanished meanwhile is skipped.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) isDir = true;
    else if (type == DT_LNK) isDir = isFolder(path);  // a dangling link is a file
    if (!isDir && !chooser.filters.empty()) {
      // The file's extension is lowered but the filters are compared as given, so they must be
      // lower case with their dot: "PART.NC" passes ".nc". Folders skip this test and stay
      // reachable under any filter.
      const std::string ext = lowerText(nameExtension(name));
      if (std::find(chooser.filters.begin(), chooser.filters.end(), ext) == chooser.filters.end()) continue;
    }
    chooser.entries.push_back({name, isDir});
  }
  ::closedir(dir);
  // Equal names keep the order in which readdir gave them.
  std::stable_sort(chooser.entries.begin(), chooser.entries.end(), compareChooserEntries);
}

void chooseFile(AppContext& app, FilePurpose purpose, const std::vector<std::string>& filters,
                const std::string& suggestedName, const std::string& titleOverride) {
  FileChooserState& chooser = dialogsOf(app).chooser;
  chooser.purpose = purpose;
  chooser.filters = filters;
  chooser.name = suggestedName;
  chooser.titleOverride = titleOverride;
  // The folder of the previous use is kept while it still exists, whatever the purpose; otherwise
  // the last saved folder is tried, then the home folder.
  if (!isFolder(chooser.folder))
    chooser.folder = isFolder(app.settings.lastDir) ? app.settings.lastDir : homeFolder();
  // Forces a fresh listing, because the filters or the files may have changed although the folder
  // has not. The old selection is an index into the old entries and goes with it.
  chooser.listedFolder.clear();
  chooser.selected = -1;
  chooser.replacing.clear();
  if (!chooser.dialog) chooser.dialog = std::make_shared<DialogState>();
  chooser.dialog->open = true;
  chooser.dialog->placed = false;
}

// ---- previews ----

std::vector<SheetPreviewRecord> sheetPreviewRecords(const std::string& path) {
  std::vector<SheetPreviewRecord> out;
  std::string bytes;
  try {
    bytes = readFileBytes(path);
  } catch (const std::exception&) {
    // A file that cannot be read simply has no previews, as does one whose header does not parse
    // or whose lengths do not fit.
    return out;
  }
  const std::optional<MirselHeader> h = parseMirselHeader(bytes);
  if (!h) return out;
  // The file runs header, first sheet's picture, JSON, then the remaining records. With a header
  // of 32, a picture of 1000 and JSON of 500 bytes, the rest starts at 1532.
  const int64_t firstEnd = int64_t{h->headerLen} + h->firstLen;
  const int64_t end = firstEnd + h->jsonLen;
  // Checked before slicing: a negative length would turn into a huge size_t, and a start beyond
  // the bytes makes substr throw.
  if (h->firstLen < 0 || h->jsonLen < 0 || end > static_cast<int64_t>(bytes.size())) return out;
  const std::string_view all(bytes);
  const std::string_view rest = all.substr(static_cast<size_t>(end));
  std::vector<std::string> tops;
  tops.emplace_back(all.substr(static_cast<size_t>(h->headerLen), static_cast<size_t>(h->firstLen)));
  for (std::string& s : readSheetPreviews(rest)) tops.push_back(std::move(s));
  std::vector<std::string> bottoms, names;
  readBottomsAndNames(rest, bottoms, names);
  // The position in tops is the sheet number, with the first picture as sheet 0. Empty pictures
  // are left out but keep their number, so records can skip sheets; a bottom follows its top.
  for (size_t i = 0; i < tops.size(); ++i) {
    const std::string name = i < names.size() ? names[i] : std::string();
    if (!tops[i].empty()) out.push_back({int32_t(i), 0, name, std::move(tops[i])});
    if (i < bottoms.size() && !bottoms[i].empty()) out.push_back({int32_t(i), 1, name, std::move(bottoms[i])});
  }
  return out;
}

std::vector<std::string> previewSheetLabels(const std::vector<SheetPreviewRecord>& records) {
  bool anyName = false, anyBottom = false;
  int32_t count = 0;
  for (const SheetPreviewRecord& r : records) {
    anyName = anyName || !r.name.empty();
    anyBottom = anyBottom || r.side == 1;
    // Counts up to the highest sheet number rather than counting records, so sheets 0 and 2 alone
    // still read "of 3".
    count = std::max(count, r.sheet + 1);
  }
  std::vector<std::string> labels;
  for (const SheetPreviewRecord& r : records) {
    // A single named sheet switches numbering off for all, and an unnamed one then starts from an
    // empty label. Without names or bottoms, two sheets read "Sheet 1 of 2" and "Sheet 2 of 2".
    std::string label = anyName ? r.name : "Sheet " + std::to_string(r.sheet + 1);
    if (!anyName && !anyBottom) label += " of " + std::to_string(count);
    const bool twoSided = std::any_of(records.begin(), records.end(),
                                      [&](const SheetPreviewRecord& o) { return o.sheet == r.sheet && o.side == 1; });
    // Sides are told apart just for sheets that have a bottom picture. One unnamed sheet reads
    // "Top" and "Bottom"; if the second of two has both sides, the labels are "Sheet 1", "Sheet 2,
    // top" and "Sheet 2, bottom".
    if (twoSided) {
      if (!anyName && count == 1) label = r.side == 0 ? "Top" : "Bottom";
      else label += r.side == 0 ? ", top" : ", bottom";
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

// Resetting the whole holder also clears its path and sheet, so the next file starts at its first
// picture, and the same file is decoded again if selected later.
void releaseChooserPreviews() {
  ChooserPreview& held = preview();
  for (const GpuTexture& t : held.textures) gpuDestroyTexture(t);
  held = ChooserPreview{};
}

const std::vector<GpuTexture>& loadChooserPreviews(const FileChooserState& chooser) {
  ChooserPreview& held = preview();
  std::string path;
  // No selection, an index past the list or a folder all leave the path empty, which releases the
  // pictures of the file selected before.
  if (chooser.selected >= 0 && chooser.selected < int32_t(chooser.entries.size()) &&
      !chooser.entries[size_t(chooser.selected)].isDir)
    path = joinPath(chooser.folder, chooser.entries[size_t(chooser.selected)].name);
  if (path == held.path) return held.textures;
  releaseChooserPreviews();
  // Set before anything can fail, so a file without usable pictures is not read and decoded again
  // on every frame.
  held.path = path;
  if (!hasPreviewPicture(path)) return held.textures;
  const std::vector<SheetPreviewRecord> records = sheetPreviewRecords(path);
  const std::vector<std::string> labels = previewSheetLabels(records);
  // A picture wider or taller than the GPU's textures may be is skipped like a damaged one.
  const int32_t maxSide = records.empty() ? 0 : gpuMaxTextureSize();
  for (size_t i = 0; i < records.size(); ++i) {
    // Only pictures with their own alpha are previews; the others are skipped like damaged ones.
    if (pngStoredChannels(records[i].png) != 4) continue;
    Image image;
    try {
      image = decodePng(records[i].png);
    } catch (const std::exception&) {
      continue;  // a damaged picture is skipped with its label
    }
    if (!image || image->channels != 4 || image->width > maxSide || image->height > maxSide)
      continue;
    held.textures.push_back(gpuNewTexture(image->width, image->height, TextureFormat::rgba8, image->data.data(), true, true));
    // Added together with its texture, and taken by record index, so skipped pictures do not shift
    // the labels of those that follow.
    held.labels.push_back(labels[i]);
  }
  return held.textures;
}

std::string currentSheetLabel() {
  const ChooserPreview& held = preview();
  if (held.sheet < 0 || held.sheet >= int32_t(held.labels.size())) return {};
  return held.labels[size_t(held.sheet)];
}

// ---- the window ----

namespace {

void drawFolderRow(UiContext& ui, FileChooserState& chooser) {
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {60 * s, -1, 70 * s});
  label(ui, "Folder");
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  const WidgetId id = widgetId(ui, "filedir");
  // The field shows the folder again whenever the user is not typing in it.
  if (!isFocused(ui, id)) chooser.folderText = chooser.folder;
  const TextInputResult typed = textInput(ui, id, chooser.folderText, field, "", false, false, "", false);
  noteWidget(ui, "filedir", field);
  // A submitted folder is taken if it exists. Otherwise the field goes back to the current one,
  // even while it keeps the focus.
  if (typed == TextInputResult::submitted) {
    if (isFolder(chooser.folderText) && chooser.folderText != chooser.folder) {
      chooser.folder = chooser.folderText;
      chooser.selected = -1;
    }
    chooser.folderText = chooser.folder;
  }
  if (button(ui, "Up")) {
    const std::string parent = parentFolder(chooser.folder);
    if (!parent.empty() && isFolder(parent)) {
      chooser.folder = parent;
      chooser.selected = -1;
    }
  }
  endRow(ui);
}

// Needs at least one texture: with none, the upper bound of the clamp would be -1 and the index
// below invalid.
void drawPreview(UiContext& ui, const Rect& square, const std::vector<GpuTexture>& textures) {
  const double s = ui.scale;
  ChooserPreview& held = preview();
  held.sheet = std::clamp(held.sheet, 0, int32_t(textures.size()) - 1);
  fillRect(*ui.canvas, square, ui.theme.controlBg);
  strokeRect(*ui.canvas, square, 1, ui.theme.border);
  const GpuTexture& t = textures[size_t(held.sheet)];
  const double room = square.w - 8 * s;
  const double tw = std::max(1, t->width), th = std::max(1, t->height);
  // The smaller ratio fits the whole picture, enlarging small ones too. At scale 1 a 200 pixel
  // square leaves 192, so a 400 by 200 picture gets 0.48 and is drawn 192 by 96 in the middle.
  const double k = std::min(room / tw, room / th);
  const Rect picture{square.x + (square.w - tw * k) / 2, square.y + (square.h - th * k) / 2, tw * k, th * k};
  drawImage(*ui.canvas, t, picture, {1, 1, 1, 1}, 0, 0, 1, 1);
  if (textures.size() < 2) return;
  const double rh = rowHeight(ui);
  const double y = square.y + square.h + 4 * s;
  const bool previous = iconButtonAt(ui, widgetId(ui, "fileprevsheet"), Icon::chevronLeft, {square.x, y, rh, rh},
                                     "Previous sheet", false, held.sheet == 0);
  noteWidget(ui, "Previous sheet", {square.x, y, rh, rh});
  const bool next = iconButtonAt(ui, widgetId(ui, "filenextsheet"), Icon::chevronRight,
                                 {square.x + square.w - rh, y, rh, rh}, "Next sheet", false,
                                 held.sheet + 1 >= int32_t(textures.size()));
  noteWidget(ui, "Next sheet", {square.x + square.w - rh, y, rh, rh});
  if (previous) --held.sheet;
  if (next) ++held.sheet;
  // Clamped again after the buttons, before the label is looked up, so the caption already names
  // the new sheet although its picture appears next frame.
  held.sheet = std::clamp(held.sheet, 0, int32_t(textures.size()) - 1);
  drawLabel(ui, currentSheetLabel(), {square.x + rh, y, square.w - 2 * rh, rh}, ui.theme.textMuted, 0.5, 0, 0);
}

// The list rows; a double click may choose a file at once.
std::string drawList(UiContext& ui, FileChooserState& chooser, const Rect& area) {
  const double s = ui.scale;
  std::string chosen;
  const Rect inner = beginScroll(ui, "filelist", area, ui.theme.controlBg, true);
  // The rows hang from the scrolled content box, not from the visible rectangle.
  const Rect content = layoutRect(ui);
  pushLayoutRect(ui, {inner.x + 4 * s, content.y, inner.w - 8 * s, content.h});
  // Entering is put off until the loop is over, because the rows still join their names to the
  // current folder.
  std::string enter;
  // Rows of another folder are other widgets: the release of a double click that entered a folder
  // must not click the row that now stands under the pointer.
  pushId(ui, chooser.listedFolder);
  // Only the rows in sight are laid out and drawn; the others are room in the column, so a folder
  // of many thousand files costs what a screenful does.
  const size_t count = chooser.entries.size();
  // One row's height with the gap below it. The arithmetic relies on all rows being equally tall.
  const double step = itemHeight(ui) + spacing(ui);
  const double top = layoutCursorY(ui);
  // With a step of 26, a list scrolled by 260 and a view 300 high, first is 10 and end is 22 + 1 =
  // 23, so rows 10 to 22 are drawn. The clamps keep both within the list, also when it is empty.
  const size_t first = size_t(std::clamp(std::floor((inner.y - top) / step), 0.0, double(count)));
  const size_t end = size_t(std::clamp(std::ceil((inner.y + inner.h - top) / step) + 1, double(first), double(count)));
  addSpace(ui, double(first) * step);
  for (size_t i = first; i < end; ++i) {
    const ChooserEntry& e = chooser.entries[i];
    pushIdIndex(ui, int64_t(i));
    const ListItemResult r =
        listItem(ui, "fe", e.name, int32_t(i) == chooser.selected, e.isDir ? Icon::folder : Icon::newFile, 0, {0, 0, 0, 0}, 0);
    popId(ui);
    noteWidget(ui, e.name, ui.lastRect);
    if (r.clicked) {
      chooser.selected = int32_t(i);
      if (!e.isDir) chooser.name = e.name;
    }
    if (r.doubleClicked) {
      if (e.isDir) enter = joinPath(chooser.folder, e.name);
      else {
        chooser.name = e.name;
        chosen = joinPath(chooser.folder, e.name);
      }
    }
  }
  // Stands in for the rows below the view, so the content keeps its full height and the scroll
  // range does not change with the position.
  addSpace(ui, double(count - end) * step);
  popId(ui);
  popLayout(ui);
  endScroll(ui, "filelist");
  if (!enter.empty()) {
    // The entries still belong to the old folder until the next listing, so the selection has to
    // go now.
    chooser.folder = enter;
    chooser.selected = -1;
  }
  return chosen;
}

// The footer: the File field, the filter line and the buttons. A path when the user accepts.
std::string drawBottom(UiContext& ui, FileChooserState& chooser) {
  const double s = ui.scale;
  std::string chosen;
  beginRow(ui, rowHeight(ui), {60 * s, -1});
  label(ui, "File");
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  const TextInputResult typed =
      textInput(ui, widgetId(ui, "filename"), chooser.name, field, "", false, false, "", false);
  noteWidget(ui, "filename", field);
  if (typed == TextInputResult::submitted && !chooser.name.empty()) chosen = joinPath(chooser.folder, chooser.name);
  endRow(ui);
  const bool save = filePurposeMode(chooser.purpose) == cmSave;
  beginRow(ui, rowHeight(ui), {-1, 90 * s, 90 * s});
  const Rect line = nextRect(ui, rowHeight(ui), 0);
  const std::string filters = chooser.filters.empty() ? "All files" : "Files: " + filterDescription(chooser.filters);
  drawLabel(ui, ellipsize(ui, filters, std::max(0.0, line.w), 0), line, ui.theme.textMuted, 0, 0, 0);
  // The button adds the first filter's extension when saving under a name without one; opening
  // uses the name as it stands. An empty name accepts nothing.
  if (button(ui, save ? "Save" : "Open", ButtonKind::primary) && !chooser.name.empty())
    chosen = joinPath(chooser.folder, save ? savedName(chooser.name, chooser.filters) : chooser.name);
  if (button(ui, "Cancel")) chooser.dialog->open = false;
  endRow(ui);
  return chosen;
}

// The question that stands in the footer while a Save would replace a file. A path on "Replace".
std::string drawReplaceQuestion(UiContext& ui, FileChooserState& chooser) {
  const double s = ui.scale;
  std::string chosen;
  // The part after the last slash. Without a slash, npos + 1 wraps to 0 and the whole text is
  // kept.
  const std::string name = chooser.replacing.substr(chooser.replacing.rfind('/') + 1);
  beginRow(ui, rowHeight(ui), {-1});
  label(ui, name + " already exists. Replace it?", 0, 0, TextTone::normal, true);
  endRow(ui);
  beginRow(ui, rowHeight(ui), {-1, 90 * s, 90 * s});
  label(ui, "");
  if (button(ui, "Replace", ButtonKind::primary)) chosen = chooser.replacing;
  if (button(ui, "Cancel")) chooser.replacing.clear();
  endRow(ui);
  return chosen;
}

// True for folders and other kinds as well, not just regular files.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string fileChooserWindow(AppContext& app) {
  FileChooserState& chooser = dialogsOf(app).chooser;
  if (!chooser.dialog || !chooser.dialog->open || !app.ui) return {};
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  listChooserFolder(chooser);
  // A new listing can be shorter than the one the index was taken from.
  if (chooser.selected >= int32_t(chooser.entries.size())) chooser.selected = -1;
  std::string chosen;
  if (beginDialog(ui, "filedlg", chooserTitle(chooser), chooser.dialog, 640 * s, 480 * s, kStandardDialog)) {
    const Rect content = dialogContentRect(ui);
    drawFolderRow(ui, chooser);
    // Listed a second time because the folder row may just have changed the folder; otherwise this
    // returns at once. The previews and the list below then work on matching entries.
    listChooserFolder(chooser);
    const double top = layoutCursorY(ui);
    // The bottom block's strip lies below the content rectangle; the list ends 78 pixels above the
    // strip's bottom, just over the File row.
    const double bottom = content.y + content.h + chooser.dialog->footerHeight;
    const double listH = std::max(0.0, bottom - 78 * s - top);
    const std::vector<GpuTexture>& textures = loadChooserPreviews(chooser);
    Rect list{content.x, top, content.w, listH};
    if (!textures.empty()) {
      // With two or more pictures a row for the arrows is kept free under the square, so square
      // and arrows together stay within the list's height.
      const double nav = textures.size() >= 2 ? rowHeight(ui) + 4 * s : 0;
      const double side = std::max(0.0, std::min(200 * s, listH - nav));
      list.w = std::max(0.0, content.w - side - 8 * s);
      drawPreview(ui, {content.x + content.w - side, top, side, side}, textures);
    }
    chosen = drawList(ui, chooser, list);
    setLayoutCursorY(ui, top + listH);
    dialogFooter(ui, 66 * s);
    // A pending replacement swaps the File row and the Save button for the question. The list
    // stays live, so a double click there can still choose another file.
    std::string accepted = chooser.replacing.empty() ? drawBottom(ui, chooser) : drawReplaceQuestion(ui, chooser);
    if (!accepted.empty()) chosen = accepted;
    endDialog(ui);
  }
  // A Save that would replace a file asks first; the answer "Replace" comes back as the path.
  if (!chosen.empty() && filePurposeMode(chooser.purpose) == cmSave && chosen != chooser.replacing &&
      fileExists(chosen)) {
    // The window stays open and the question appears next frame. "Replace" returns this same path,
    // which then differs from replacing no longer and passes the test above.
    chooser.replacing = chosen;
    return {};
  }
  if (!chosen.empty()) {
    chooser.replacing.clear();
    chooser.dialog->open = false;
    // Remembers the folder on show for a later session, and only when a path is accepted; Cancel
    // leaves the setting alone.
    app.settings.lastDir = chooser.folder;
    saveSettings(app);
    return chosen;
  }
  // Drops a pending question when the window was closed without a choice, so it cannot turn up
  // again.
  if (!chooser.dialog->open) chooser.replacing.clear();
  return {};
}

}  // namespace mirsel
