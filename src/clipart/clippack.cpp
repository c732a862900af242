/*
 * Writes clip packs, reads them, and adds them to the library in the background. addClipPack
 * queues a request, a worker thread unpacks one pack at a time into a new folder and scans it, and
 * collectPackResults later hangs that folder into the library tree. Queues and the pack's name are
 * shared under one mutex and the progress numbers are atomic, while the tree is changed by the
 * collecting side and not by the worker. Exporting runs on the calling thread, from the pack
 * draft.
 */
#include "clipart/clippack.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "clipart/clipindex.h"
#include "clipart/clipscan.h"
#include "codecs/png.h"
#include "document/mirselfile.h"
#include "state/appcontext.h"
#include "state/assets.h"
#include "state/placement.h"
#include "actions/actionhooks.h"

namespace mirsel {

namespace {

std::string packFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A dot at the very start does not count as an extension, so such a name is kept whole.
std::string packFileStem(const std::string& path) {
  std::string name = packFileName(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}


// A missing version, or one that is not an integer, passes. Unsigned numbers are compared as such,
// since a huge one would turn negative as int64_t and slip through.
void checkPackVersion(const Json& json) {
  const Json* v = jsonGet(json, "version");
  if (!v || !v->is_number_integer()) return;
  const bool above = v->is_number_unsigned() ? v->get<uint64_t>() > uint64_t{kClipPackFormatVersion}
                                             : v->get<int64_t>() > kClipPackFormatVersion;
  if (above)
    throw FileFormatError("it was saved by a newer version of Mirsel (clip pack format " + v->dump() +
                          "; this version reads up to " + std::to_string(kClipPackFormatVersion) + ")");
}

// Spreads a pixel of 1 to 4 channels into RGBA values from 0 to 255: grey is repeated for the
// three colours, and missing alpha counts as opaque.
void pixelRgba(const ImageData& p, size_t index, double rgba[4]) {
  const uint8_t* s = &p.data[index * static_cast<size_t>(p.channels)];
  switch (p.channels) {
    case 1: rgba[0] = rgba[1] = rgba[2] = s[0]; rgba[3] = 255; break;
    case 2: rgba[0] = rgba[1] = rgba[2] = s[0]; rgba[3] = s[1]; break;
    case 3: rgba[0] = s[0]; rgba[1] = s[1]; rgba[2] = s[2]; rgba[3] = 255; break;
    default: for (int c = 0; c < 4; ++c) rgba[c] = s[c]; break;
  }
}

// Rounds to the nearest value, 127.5 to 128. Clamping comes first, so the result fits a byte.
uint8_t packChannel(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

// The largest row height the pictures reach when laid out in r rows.
double rowHeightFor(const std::vector<double>& aspects, int r, double inner, double gap) {
  // The height limit comes from stacking r rows; each row then lowers it until its pictures fit
  // the width. No row may be empty, or sum would be zero, so r must not exceed the number of
  // pictures.
  double h = (inner - (r - 1) * gap) / r;
  size_t at = 0;
  for (int count : splitIntoRows(static_cast<int>(aspects.size()), r)) {
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += aspects[at + i];
    h = std::min(h, (inner - (count - 1) * gap) / sum);
    at += count;
  }
  return h;
}

// ---- the pack thread ----

struct PackRequest {
  std::string packPath;
  std::string libraryDir;
  std::string cacheDir;
};

struct ClipPackState {
  // Guards stop, the two queues, serving and name.
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  bool stop = false;
  std::deque<PackRequest> requests;
  std::deque<AddPackResult> results;
  PackRequest serving;
  std::string name;
  std::atomic<int> total{0};
  std::atomic<int> done{0};
  // Set when a request is queued, cleared by the worker once no more are waiting.
  std::atomic<bool> busy{false};
  // Requests not yet collected, so it stays above zero for a while after busy has gone false.
  int pending = 0;  // main thread only
  // A process that never called the module's exit (a test) still ends with the thread joined.
  ~ClipPackState() {
    {
      // Setting stop under the lock keeps the worker from missing it between testing its condition
      // and going to sleep.
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

ClipPackState& packState() {
  static ClipPackState state;
  return state;
}

// Called on the worker thread. The name is a string and needs the lock, so it is stored just at
// the start of a pack, while done is 0.
void packProgress(const std::string& name, int done, int total) {
  ClipPackState& st = packState();
  if (done == 0 && total > 0) {
    std::lock_guard lock(st.mutex);
    st.name = name;
  }
  st.total = total;
  st.done = done;
}

// Runs on the worker without holding the lock. Failures are turned into text here, because an
// exception leaving a thread would end the process.
AddPackResult servePackRequest(const PackRequest& request) {
  ClipPackState& st = packState();
  AddPackResult result;
  result.packPath = request.packPath;
  result.libraryDir = request.libraryDir;
  try {
    auto [folder, files] = unpackClipPack(request.packPath, request.libraryDir, packProgress);
    result.folderPath = folder;
    result.count = static_cast<int>(files.size());
    // unpackClipPack reports before it writes each clip, so its last report is one short of the
    // total.
    st.done = result.count;
    result.folder = scanFolderNow(folder, true, 1, request.cacheDir);
    // scanFolder opens a folder only at depth 0, and this one is scanned at depth 1.
    if (result.folder) result.folder->expanded = true;
  } catch (...) {
    // Files already written stay; the next scan shows them.
    result.error = loadErrorText(std::current_exception());
    result.folder = nullptr;
  }
  return result;
}

void packWorker() {
  ClipPackState& st = packState();
  for (;;) {
    PackRequest request;
    {
      std::unique_lock lock(st.mutex);
      st.wake.wait(lock, [&] { return st.stop || !st.requests.empty(); });
      // Stopping wins over waiting requests, which stay in the queue for stopClipPackThread to
      // clear.
      if (st.stop) return;
      request = std::move(st.requests.front());
      st.requests.pop_front();
      st.serving = request;
      st.name.clear();
    }
    st.done = 0;
    st.total = 0;
    AddPackResult result = servePackRequest(request);
    std::lock_guard lock(st.mutex);
    st.results.push_back(std::move(result));
    st.serving = {};
    // Tested under the lock that addClipPack holds while it queues a request and sets busy, so a
    // request arriving now cannot be left with busy false.
    if (st.requests.empty()) st.busy = false;
  }
}

ClipScanDirs packScanDirs(const AppContext& app) {
  return {findResourceDir("clipart"), app.configDir + "/clipart", clipCacheDir(app.configDir)};
}

// Matches the exact path, roots included. A folder that is not the user's own is skipped with
// everything below it.
ClipFolder* findOwnFolder(const std::vector<ClipFolderPtr>& folders, const std::string& path) {
  for (const ClipFolderPtr& f : folders) {
    if (!f->own) continue;
    if (f->path == path) return f.get();
    if (ClipFolder* found = findOwnFolder(f->children, path)) return found;
  }
  return nullptr;
}

void placePackResult(AppContext& app, AddPackResult& r) {
  ClipLibrary& lib = clipLibrary();
  // The tree is searched now, not when the pack was queued, because a rescan may have replaced its
  // folders in between.
  ClipFolder* parent = r.folder ? findOwnFolder(lib.roots, r.libraryDir) : nullptr;
  if (parent) {
    ClipFolder* added = r.folder.get();
    parent->children.push_back(r.folder);
    // Sorted again ignoring case, so the new folder stands where a scan would place it.
    std::stable_sort(parent->children.begin(), parent->children.end(),
                     [](const ClipFolderPtr& a, const ClipFolderPtr& b) { return lowerText(a->name) < lowerText(b->name); });
    parent->expanded = true;
    lib.selectedFolder = added;
    lib.selectedClip = nullptr;
  } else {
    // The folder it belongs in is gone from the tree (a rescan removed it): a full rescan places it.
    rescanClipart(packScanDirs(app));
    selectInLibrary(r.folderPath, "");
  }
  revealPanel(app, "clipitems");
  setStatus(app, "Added " + std::to_string(r.count) + " clip" + (r.count == 1 ? "" : "s") + " from " +
                     packFileName(r.packPath) + " to the clipart library, in " + packFileName(r.folderPath));
}

}  // namespace

// Checks the format before the version, so a foreign file is not reported as a newer pack. A blank
// name falls back to the given one, and tags that are not strings are left out.
ClipPack readClipPackBytes(std::string_view bytes, const std::string& fallbackName) {
  MirselFile file = unpackMirsel(bytes, "clips");
  Json json = parseMirselJson(file.json);
  if (!json.is_object() || jsonString(json, "format") != "mirselclips")
    throw FileFormatError("it is not a Mirsel clip pack");
  checkPackVersion(json);
  if (file.clips.empty()) throw FileFormatError("the file is cut short (it may not have finished copying)");
  ClipPack pack;
  pack.name = jsonString(json, "name", fallbackName);
  if (trimSpace(pack.name).empty()) pack.name = fallbackName;
  pack.description = jsonString(json, "description");
  if (const Json* tags = jsonGet(json, "tags"); tags && tags->is_array())
    for (const Json& t : *tags)
      if (t.is_string()) pack.tags.push_back(t.get<std::string>());
  pack.clips = std::move(file.clips);
  return pack;
}

ClipPack readClipPack(const std::string& path) { return readClipPackBytes(readFileBytes(path), packFileStem(path)); }

// Takes the bytes of clip files, not their paths. Each clip gets a summary, but only the first few
// give a picture for the preview.
std::string packClipFiles(const std::vector<std::string>& clips, const std::string& name,
                          const std::string& description, const std::vector<std::string>& tags) {
  if (clips.empty()) throw ValueError("there are no clips to pack");
  if (clips.size() > size_t{kClipPackMaxClips}) throw ValueError("a clip pack holds at most 64 clips");
  Json summaries = Json::array();
  std::vector<std::string> previews;
  for (size_t i = 0; i < clips.size(); ++i) {
    summaries.push_back(clipSummary(clips[i]));
    if (i < size_t{kClipPackPreviewClips}) previews.push_back(unpackMirsel(clips[i], "clip").firstBlob);
  }
  Json json = Json::object();
  json["format"] = "mirselclips";
  json["version"] = kClipPackFormatVersion;
  json["name"] = name;
  json["description"] = description;
  json["tags"] = Json::array();
  for (const std::string& t : tags) json["tags"].push_back(t);
  json["clips"] = std::move(summaries);
  json["created"] = localDateText();
  const std::string preview = encodePng(packPreview(previews, kClipPackPreviewSize), true);
  // The clips follow the packed JSON and preview as a section of their own.
  return packMirselJson("clips", json, preview, {}, {}, {}) + clipsSection(clips);
}

std::vector<int> splitIntoRows(int count, int rows) {
  std::vector<int> out;
  for (int left = count, r = rows; r > 0; --r) {
    // Rounds up, so the earlier rows take the extra ones: 7 in 3 rows gives 3, 2, 2.
    const int take = (left + r - 1) / r;
    out.push_back(take);
    left -= take;
  }
  return out;
}

// Returns null for an empty picture and for one with no pixel of alpha above 8; fainter pixels do
// not widen the crop.
Image cropToOpaque(const Image& picture) {
  if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
  const ImageData& p = *picture;
  // Starts with the box inside out, so the first visible pixel sets all four sides. maxX still at
  // -1 means there was none.
  int minX = p.width, minY = p.height, maxX = -1, maxY = -1;
  double rgba[4];
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      pixelRgba(p, static_cast<size_t>(y) * p.width + x, rgba);
      if (rgba[3] <= 8) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  if (maxX < 0) return nullptr;
  Image out = newImage(maxX - minX + 1, maxY - minY + 1, 4);
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) {
      pixelRgba(p, static_cast<size_t>(y) * p.width + x, rgba);
      uint8_t* d = &out->data[(static_cast<size_t>(y - minY) * out->width + (x - minX)) * 4];
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(rgba[c]);
    }
  return out;
}

// Scales the picture to fit the box whole and centres it. A 100 by 50 picture in a 50 by 50 box
// has d = max(2, 1) = 2 and is drawn 50 by 25, 12.5 below the top. The canvas must have 4
// channels.
void drawFitted(ImageData& canvas, const ImageData& picture, double x, double y, double w, double h) {
  if (picture.width <= 0 || picture.height <= 0 || w <= 0 || h <= 0) return;
  const double d = std::max(picture.width / w, picture.height / h);
  // Samples per side of a canvas pixel: 1 when enlarging, more when shrinking, and at most 8,
  // which makes 64 per pixel.
  const int k = std::clamp(static_cast<int>(std::ceil(d)), 1, 8);
  const double sw = picture.width / d, sh = picture.height / d;
  const double ox = x + (w - sw) / 2, oy = y + (h - sh) / 2;
  // The range is rounded outwards and cut to the canvas. Samples that fall outside the picture are
  // skipped below.
  const int x0 = std::max(0, static_cast<int>(std::floor(ox))), x1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(ox + sw)));
  const int y0 = std::max(0, static_cast<int>(std::floor(oy))), y1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(oy + sh)));
  double rgba[4];
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < k; ++sy) {
        const double row = std::trunc(((sy + 0.5) / k + py - oy) * d);
        if (row < 0 || row >= picture.height) continue;
        for (int sx = 0; sx < k; ++sx) {
          const double col = std::trunc(((sx + 0.5) / k + px - ox) * d);
          if (col < 0 || col >= picture.width) continue;
          pixelRgba(picture, static_cast<size_t>(row) * picture.width + static_cast<size_t>(col), rgba);
          // Colours are weighted by alpha and divided by its sum later, so transparent pixels do
          // not tint the edges.
          for (int c = 0; c < 3; ++c) sum[c] += rgba[c] * rgba[3];
          sum[3] += rgba[3];
        }
      }
      // A canvas pixel that no visible sample reached keeps what it had.
      if (sum[3] <= 0) continue;
      uint8_t* out = &canvas.data[(static_cast<size_t>(py) * canvas.width + px) * 4];
      for (int c = 0; c < 3; ++c) out[c] = packChannel(sum[c] / sum[3]);
      // Divides by all samples, missed ones included, which softens the edges: two of four at
      // alpha 255 give 127.5, stored as 128.
      out[3] = packChannel(sum[3] / (k * k));
    }
}

// Lays the pictures out in centred rows on a transparent square, with the row count that makes
// them largest. With no usable picture the canvas is returned as newImage made it.
Image packPreview(const std::vector<std::string>& pngs, int n) {
  Image canvas = newImage(n, n, 4);
  std::vector<Image> pictures;
  for (const std::string& png : pngs) {
    if (pictures.size() >= size_t{kClipPackPreviewClips}) break;
    Image decoded;
    try {
      decoded = decodePng(png);
    } catch (const std::exception&) {
      // A picture that cannot be decoded is left out and does not use up one of the places.
      continue;
    }
    if (Image cropped = cropToOpaque(decoded)) pictures.push_back(std::move(cropped));
  }
  if (pictures.empty()) return canvas;
  std::vector<double> aspects;
  for (const Image& p : pictures) aspects.push_back(static_cast<double>(p->width) / p->height);
  const double g = n / 40.0, inner = n - 2 * g;
  const int count = static_cast<int>(pictures.size());
  int rows = 1;
  double h = rowHeightFor(aspects, 1, inner, g);
  // For n = 200 and four square pictures, g is 5 and inner 190: one row allows a height of 43.75,
  // two allow 92.5, three 60 and four 43.75, so two rows win. On a tie the smaller number of rows
  // stays.
  for (int r = 2; r <= count; ++r) {
    const double hr = rowHeightFor(aspects, r, inner, g);
    if (hr > h) h = hr, rows = r;
  }
  // Centres the block of rows: in the example above (200 - 185 - 5) / 2 = 5.
  const double top = (n - rows * h - (rows - 1) * g) / 2;
  size_t at = 0;
  int k = 0;
  for (int inRow : splitIntoRows(count, rows)) {
    const double y = top + k++ * (h + g);
    double width = (inRow - 1) * g;
    for (int i = 0; i < inRow; ++i) width += aspects[at + i] * h;
    // Each row is centred by its own width, so a shorter last row does not stick to the left.
    double x = (n - width) / 2;
    for (int i = 0; i < inRow; ++i, ++at) {
      drawFitted(*canvas, *pictures[at], x, y, aspects[at] * h, h);
      x += aspects[at] * h + g;
    }
  }
  return canvas;
}

std::string localDateText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// One draft for the whole process, made at the first call; exportClipPack reads it and leaves it
// unchanged.
ClipPackDraft& clipPackDraft() {
  static ClipPackDraft draft;
  return draft;
}

bool exportClipPack(AppContext& app, const std::string& chosen) {
  const ClipPackDraft& draft = clipPackDraft();
  if (draft.clips.empty()) return false;
  std::string path = chosen;
  if (!endsWithIgnoringCase(path, ".mirselclips")) path += ".mirselclips";
  try {
    std::string name(trimSpace(draft.name));
    if (name.empty()) name = packFileStem(path);
    // packClipFiles throws above the limit, so a longer draft is cut to its first clips here.
    const size_t n = std::min(draft.clips.size(), size_t{kClipPackMaxClips});
    const std::vector<std::string> clips(draft.clips.begin(), draft.clips.begin() + static_cast<long>(n));
    const std::string bytes =
        packClipFiles(clips, name, std::string(trimSpace(draft.description)), parseTags(draft.tags));
    // A pack the user shares must never be left half written over an older one.
    writeFileReplacing(path, bytes);
    setStatus(app, "Saved " + std::to_string(n) + " clips in " + packFileName(path));
    return true;
  } catch (const std::exception& e) {
    setStatus(app, std::string("Export failed: ") + e.what());
    return false;
  }
}

std::pair<std::string, std::vector<std::string>> unpackClipPack(const std::string& packPath,
                                                                const std::string& libraryDir,
                                                                const PackProgressFn& progress) {
  ClipPack pack = readClipPack(packPath);
  const int total = static_cast<int>(pack.clips.size());
  // Reported before anything is written, so the pack's name and total show from the start.
  if (progress) progress(pack.name, 0, total);
  // The pack's name is a name, never a path: "/" and the like become "_", and "." or ".." find
  // their folders taken and get a number.
  const std::string folder = uniqueFolderPath(libraryDir, safeFileName(pack.name));
  std::filesystem::create_directories(folder);
  if (!trimSpace(pack.description).empty() || !pack.tags.empty())
    writeSidecar(folder + "/About this pack.txt", pack.description, pack.tags);
  std::vector<std::string> written;
  for (int i = 0; i < total; ++i) {
    if (progress) progress(pack.name, i, total);
    std::string name = "Clip";
    try {
      name = jsonString(parseMirselJson(unpackMirsel(pack.clips[i], "clip").json), "name", "Clip");
    } catch (const std::exception&) {
      // A clip whose JSON cannot be read is still written out, under the plain name.
      name = "Clip";
    }
    // Asked for after the previous clip is on disk, so a second clip of the same name gets a
    // different path.
    const std::string path = uniqueFilePath(folder, safeFileName(name), ".mirselclip");
    writeFileReplacing(path, pack.clips[i]);
    written.push_back(path);
  }
  return {folder, std::move(written)};
}

// Returns true once the pack is queued. Failures while unpacking turn up later, in
// collectPackResults.
bool addClipPack(AppContext& app, const std::string& path, const std::string& libraryFolder) {
  if (!isRegularFile(path)) {
    reportFileError(app, "Can't add clip pack", path, "the file is not there");
    return false;
  }
  // A pack added while the first scan runs waits for it, so the new folder lands in a whole tree.
  if (clipLibrary().roots.empty()) rescanClipart(packScanDirs(app));
  const std::string target = libraryFolder.empty() ? app.configDir + "/clipart" : libraryFolder;
  ClipPackState& st = packState();
  {
    std::lock_guard lock(st.mutex);
    // Started with the first request, and again after stopClipPackThread has joined the earlier
    // thread.
    if (!st.thread.joinable()) st.thread = std::thread(packWorker);
    st.requests.push_back({path, target, clipCacheDir(app.configDir)});
    st.busy = true;
  }
  st.wake.notify_one();
  ++st.pending;
  actionHooks(app).showWelcomePage(app, false);
  revealPanel(app, "clipitems");
  app.redrawRequested = true;
  return true;
}

// Meant to be called again and again on the main thread. While packs are pending it asks for
// another redraw each time, so the progress and the result get shown.
void collectPackResults(AppContext& app) {
  ClipPackState& st = packState();
  if (st.pending == 0) return;
  app.redrawRequested = true;
  std::deque<AddPackResult> results;
  {
    std::lock_guard lock(st.mutex);
    // Swapping keeps the lock short; reporting and the work on the tree happen without it.
    results.swap(st.results);
  }
  for (AddPackResult& r : results) {
    --st.pending;
    if (!r.error.empty())
      reportFileError(app, "Can't add clip pack", r.packPath, r.error);
    else
      placePackResult(app, r);
  }
}

ClipPackActivity clipPackActivity() {
  ClipPackState& st = packState();
  ClipPackActivity a;
  a.busy = st.busy;
  {
    std::lock_guard lock(st.mutex);
    a.name = st.name;
  }
  a.done = st.done;
  a.total = st.total;
  return a;
}

int clipPacksPending() { return packState().pending; }

// Waits for the pack being unpacked to finish, then drops waiting requests and uncollected
// results.
void stopClipPackThread() {
  ClipPackState& st = packState();
  {
    std::lock_guard lock(st.mutex);
    st.stop = true;
  }
  st.wake.notify_all();
  // The lock is released before the join, because the worker needs it to hand in its result.
  if (st.thread.joinable()) st.thread.join();
  std::lock_guard lock(st.mutex);
  st.requests.clear();
  st.results.clear();
  st.serving = {};
  st.name.clear();
  st.busy = false;
  st.pending = 0;
  // Reset after the join, or a worker started later would return at once.
  st.stop = false;
}

}  // namespace mirsel
