/*
 * Makes preview pictures and outline rings for library files on worker threads and draws them as
 * tiles on the main thread. Drawing an item whose thumbState is 0 queues a copy of its path, stamp
 * and size and sets state 1; a worker answers from the preview cache or the file itself, and
 * collectThumbnails moves the answer into the item and sets 2. The two queues are shared under one
 * mutex, while items, textures and the pending table belong to the main thread. That table, keyed
 * by path, ties an answer back to its item.
 */
#include "clipart/clipthumbs.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "base/jsontree.h"
#include "clipart/clipcontent.h"
#include "clipart/clipscan.h"
#include "codecs/imageload.h"
#include "codecs/png.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "gpu/gpu.h"
#include "importexport/storedpreview.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The side from which a component clip's stored preview is brought down to a quarter.
constexpr int kThumbReencodeSide = 512;

struct ThumbRequest {
  std::string path;
  std::string cacheDir;
  ClipKind kind = ClipKind::vectors;
  FileStamp stamp{0, 0};
  int32_t size = 0;
};

struct ThumbResult {
  std::string path;
  FileStamp stamp{0, 0};
  ClipPreview preview;
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0;
  int32_t size = 0;
};

struct ClipThumbState {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::thread> threads;
  bool stop = false;
  std::deque<ThumbRequest> requests;
  std::deque<ThumbResult> results;
  std::map<std::string, ClipItemPtr> pending;  // main thread only
  int threadCount = 0;
  // A process that never called the module's exit (a test) still ends with the threads joined.
  ~ClipThumbState() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  }
};

ClipThumbState& thumbState() {
  static ClipThumbState state;
  return state;
}

int onlineThumbProcessors() {
  ClipThumbHooks& hooks = clipThumbHooks();
  if (hooks.processors) return hooks.processors();
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 0;
}

bool sameStamp(FileStamp a, FileStamp b) { return a == b; }

// A component clip's stored preview, from the header when it can be read there.
void componentPreviewInto(const std::string& path, ClipPreview& preview) {
  std::string png = previewOfFile(path);
  // Without a preview in the header the whole clip is read and its first blob taken; if that is
  // empty too, the preview stays empty and is not marked broken.
  if (png.empty()) png = readMirselFile(path, "clip").firstBlob;
  if (png.empty()) return;
  Image rgba = imageToRgba(decodePng(png));
  // A 1024 x 1024 preview is halved twice to 256 x 256, and 1024 x 600 once to 512 x 300, where
  // the short side ends the loop. Below the limit the stored bytes are kept instead of being
  // encoded again.
  if (rgba->width >= kThumbReencodeSide && rgba->height >= kThumbReencodeSide) {
    while (rgba->width >= kThumbReencodeSide && rgba->height >= kThumbReencodeSide) rgba = halveImage(rgba);
    png = encodePng(rgba, true);
  }
  preview.png = std::move(png);
}

// Fills the preview by file kind: a picture gets a PNG and its pixel size, a component clip its
// stored PNG without a size, a model nothing, and other files outline rings with the size of their
// bounds. Failures leave by exception, which makeThumbnail turns into a broken preview.
void makeThumbnailInto(const std::string& path, bool componentClip, ClipPreview& preview) {
  const FileKind kind = fileKindOf(path);
  std::vector<DocObject> objects;
  if (kind == FileKind::image) {
    Image picture = loadImage(path);
    if (Image thumb = squareThumbnail(picture, kClipThumbSize)) preview.png = encodePng(thumb, false);
    preview.size[0] = picture->width;
    preview.size[1] = picture->height;
    return;
  }
  if (kind == FileKind::clip && componentClip) {
    componentPreviewInto(path, preview);
    return;
  }
  if (kind == FileKind::clip) {
    Json json = parseMirselJson(readMirselFile(path, "clip").json);
    checkClip(json);
    objects = clipObjectsOf(json, true);
  } else if (kind == FileKind::model) {
    return;
  } else {
    objects = readVectorClipFile(path, clipDisplayName(path));
  }
  const Bounds b = objectsBounds(objects);
  if (isEmpty(b)) return;
  preview.size[0] = b.maxX - b.minX;
  preview.size[1] = b.maxY - b.minY;
  preview.rings = previewRings(clipObjectPaths(objects), b);
}

ThumbResult serveThumbRequest(const ThumbRequest& request) {
  ThumbResult result;
  result.path = request.path;
  result.stamp = request.stamp;
  result.size = request.size;
  ClipPreviewRead cached = readClipPreview(request.cacheDir, request.path, request.stamp);
  if (cached.ok) {
    result.preview = std::move(cached.preview);
  } else {
    result.preview = makeThumbnail(request.path, request.kind == ClipKind::component);
    // A broken preview is not cached, so a later request tries the file again.
    if (!result.preview.broken) writeClipPreview(request.cacheDir, request.path, request.stamp, result.preview);
  }
  if (!result.preview.png.empty()) {
    // A picture that fails to decode here loses only its ready pixels; the preview still goes to
    // the item, with no texture made from this answer.
    try {
      Image picture = shrinkForTile(imageToRgba(decodePng(result.preview.png)), request.size);
      result.width = picture->width;
      result.height = picture->height;
      result.pixels = std::move(picture->data);
    } catch (const std::exception&) {
      result.pixels.clear();
      result.width = result.height = 0;
    }
  }
  return result;
}

void thumbnailWorker() {
  ClipThumbState& st = thumbState();
  for (;;) {
    ThumbRequest request;
    {
      std::unique_lock lock(st.mutex);
      st.wake.wait(lock, [&] { return st.stop || !st.requests.empty(); });
      if (st.stop) return;
      request = std::move(st.requests.front());
      st.requests.pop_front();
    }
    ThumbResult result;
    try {
      result = serveThumbRequest(request);
    } catch (...) {
      // Nothing may end the thread: a failure outside the preview's own is the file's reason.
      result = ThumbResult{request.path, request.stamp, {}, {}, 0, 0, request.size};
      result.preview.broken = true;
      result.preview.error = loadErrorText(std::current_exception());
    }
    std::lock_guard lock(st.mutex);
    st.results.push_back(std::move(result));
  }
}

// The new texture is an argument and so exists before the old one is destroyed; when making it
// throws, the item keeps what it had. textureSize records the square asked for, not the picture's
// side: a 50-pixel picture made for 90 stores 90 and is not remade at every draw.
void replaceTexture(ClipItem& item, GpuTexture texture, int size) {
  if (item.texture) gpuDestroyTexture(item.texture);
  item.texture = std::move(texture);
  item.textureSize = size;
}

Color thumbThemeColour(const UiContext& ui, int index) {
  const Theme& t = ui.theme;
  switch (index) {
    case 5: return t.text;
    case 8: return t.accent;
    default: return t.textMuted;
  }
}

void drawThumbWord(UiContext& ui, const std::string& word, const Rect& rect) {
  drawLabel(ui, word, rect, thumbThemeColour(ui, 6), 0.5, 0, 0);
}

}  // namespace

ClipThumbHooks& clipThumbHooks() {
  static ClipThumbHooks hooks;
  return hooks;
}

int clipThumbThreadCount(int processors) { return std::clamp(std::max(processors, 0) - 1, 1, 3); }

// Returns a fresh copy even for four channels, so callers may move the pixels out without touching
// the source. One or two channels are grey, with the second as alpha; three get alpha 255.
Image imageToRgba(const Image& image) {
  if (image->channels == 4) return std::make_shared<ImageData>(*image);
  Image out = newImage(image->width, image->height, 4);
  const size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  const int ch = image->channels;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = &image->data[i * ch];
    uint8_t* d = &out->data[i * 4];
    if (ch <= 2) {
      d[0] = d[1] = d[2] = s[0];
      d[3] = ch == 2 ? s[1] : 255;
    } else {
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    }
  }
  return out;
}

// Averages each 2 x 2 block into one pixel; an odd last row or column is dropped, so 5 becomes 2.
// The input must have four channels.
Image halveImage(const Image& rgba) {
  const int w = rgba->width / 2, h = rgba->height / 2;
  Image out = newImage(w, h, 4);
  const size_t stride = static_cast<size_t>(rgba->width) * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = 0, c[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const uint8_t* s = &rgba->data[(2 * y + k / 2) * stride + (2 * x + k % 2) * 4];
        a += s[3];
        // Colours are weighted by alpha so that clear pixels do not darken the edges. One opaque
        // red pixel among three clear ones gives a = 255 and c[0] = 65025: red stays 255 and alpha
        // becomes (255 + 2) / 4 = 64.
        for (int i = 0; i < 3; ++i) c[i] += uint32_t{s[i]} * s[3];
      }
      uint8_t* d = &out->data[(static_cast<size_t>(y) * w + x) * 4];
      for (int i = 0; i < 3; ++i) d[i] = static_cast<uint8_t>(a ? (c[i] + a / 2) / a : 0);
      d[3] = static_cast<uint8_t>((a + 2) / 4);
    }
  return out;
}

Image shrinkForTile(Image rgba, int size) {
  // With a size of 0 the loop condition would hold for every picture, even 0 x 0, and never end.
  // For size 90, a 400 x 400 picture goes to 200 and then 100, where 100 < 180 stops it.
  const int s = std::max(size, 1);
  while (rgba->width >= 2 * s && rgba->height >= 2 * s) rgba = halveImage(rgba);
  return rgba;
}

ClipPreview makeThumbnail(const std::string& path, bool componentClip) {
  ClipPreview preview;
  try {
    makeThumbnailInto(path, componentClip, preview);
  } catch (...) {
    preview.broken = true;
    preview.error = loadErrorText(std::current_exception());
  }
  return preview;
}

// Queues one request per item: only state 0 passes, and an item already loaded, broken or of the
// model kind goes straight to 2 without reaching a worker. The threads start with the first
// request.
void requestThumbnail(AppContext& app, const ClipItemPtr& itemPtr, int size) {
  ClipItem& item = *itemPtr;
  if (item.thumbState != 0) return;
  if (item.loaded || item.broken || item.kind == ClipKind::model) {
    item.thumbState = 2;
    return;
  }
  ClipThumbState& st = thumbState();
  item.thumbState = 1;
  {
    std::lock_guard lock(st.mutex);
    if (st.threadCount == 0) {
      st.threadCount = clipThumbThreadCount(onlineThumbProcessors());
      for (int i = 0; i < st.threadCount; ++i) st.threads.emplace_back(thumbnailWorker);
    }
    st.requests.push_back({item.path, clipCacheDir(app.configDir), item.kind, item.stamp, size});
  }
  // A worker may answer before this line runs, but answers are matched on this same thread in
  // collectThumbnails, so none is looked up too early.
  st.pending[item.path] = itemPtr;
  st.wake.notify_one();
}

void collectThumbnails(AppContext& app) {
  ClipThumbState& st = thumbState();
  if (st.pending.empty()) return;
  // Keeps frames coming while an answer is outstanding, since the workers do not ask for a redraw
  // themselves.
  app.redrawRequested = true;
  std::deque<ThumbResult> results;
  {
    std::lock_guard lock(st.mutex);
    results.swap(st.results);
  }
  for (ThumbResult& r : results) {
    auto it = st.pending.find(r.path);
    if (it == st.pending.end()) continue;
    ClipItem& item = *it->second;
    // The file changed and a rescan made a new item: this picture is of the old file.
    if (!sameStamp(item.stamp, r.stamp)) continue;
    // Erased only once the stamps agree: an answer for the old file leaves the entry in place for
    // the request made with the new stamp.
    st.pending.erase(it);
    item.thumbState = 2;
    if (item.loaded) continue;
    if (r.preview.broken) {
      item.broken = true;
      item.error = r.preview.error;
      continue;
    }
    item.rings = std::move(r.preview.rings);
    if (item.size[0] == 0 && item.size[1] == 0) {
      item.size[0] = r.preview.size[0];
      item.size[1] = r.preview.size[1];
    }
    item.png = std::move(r.preview.png);
    if (!r.pixels.empty())
      replaceTexture(item, gpuNewTexture(r.width, r.height, TextureFormat::rgba8, r.pixels.data(), true, false), r.size);
  }
}

// Withdraws the requests no worker has taken yet and puts their items back to 0, so the next draw
// asks again. Requests already being served keep their pending entry and arrive as usual.
void cancelPendingThumbnails() {
  ClipThumbState& st = thumbState();
  std::lock_guard lock(st.mutex);
  for (const ThumbRequest& q : st.requests) {
    auto it = st.pending.find(q.path);
    if (it == st.pending.end()) continue;
    if (it->second->thumbState == 1) it->second->thumbState = 0;
    st.pending.erase(it);
  }
  st.requests.clear();
}

void releaseItemTexture(ClipItem& item) {
  if (item.texture) gpuDestroyTexture(item.texture);
  item.texture = nullptr;
  item.textureSize = 0;
  ClipThumbState& st = thumbState();
  std::lock_guard lock(st.mutex);
  auto it = st.pending.find(item.path);
  // The path alone is not enough: after a rescan another item with the same path may be the one
  // waiting, and its entry must stay.
  if (it != st.pending.end() && it->second.get() == &item) st.pending.erase(it);
}

std::shared_ptr<GpuTextureObj> thumbnailTexture(ClipItem& item, int size) {
  // A texture made for a larger square serves a smaller one: the tile and the Edit Clip dialog draw
  // the same item at two sizes in one frame, and each remaking the other's texture would free the
  // one the earlier drawing still uses.
  if (item.texture && item.textureSize >= size) return item.texture;
  if (item.png.empty()) return nullptr;
  try {
    Image picture = shrinkForTile(imageToRgba(decodePng(item.png)), size);
    replaceTexture(item, gpuNewTexture(picture->width, picture->height, TextureFormat::rgba8, picture->data.data(), true, false),
                   size);
  } catch (const std::exception&) {
    return item.texture;
  }
  return item.texture;
}

void drawThumbnail(AppContext& app, const ClipItemPtr& itemPtr, const Rect& rect, bool exactSize) {
  if (!app.ui) return;
  ClipItem& item = *itemPtr;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect inner{rect.x + 3 * s, rect.y + 3 * s, rect.w - 6 * s, rect.h - 6 * s};
  const int size = static_cast<int>(std::max(inner.w, inner.h) + 0.5);
  if (item.thumbState == 0) requestThumbnail(app, itemPtr, size);
  if (item.thumbState == 1) {
    const double m = std::min(40 * s, rect.w / 2);
    busyBarAt(ui, {rect.x + (rect.w - m) / 2, rect.y + rect.h / 2 - 2 * s, m, 4 * s});
    return;
  }
  if (item.broken) {
    drawThumbWord(ui, "?", rect);
    return;
  }
  if (item.kind == ClipKind::vectors) {
    const Color colour = thumbThemeColour(ui, item.own ? 8 : 5);
    const double w = rect.w - 12 * s, h = rect.h - 12 * s;
    for (const Polyline& ring : item.rings) {
      Polyline placed;
      placed.reserve(ring.size());
      // Ring points are fractions of the box inside the margin of 6, with y growing upwards. For a
      // 96-high tile at scale 1, h is 84: y = 0 lands 90 below the tile's top and y = 1 lands 6
      // below it.
      for (Vec2 p : ring) placed.push_back({rect.x + 6 * s + p.x * w, rect.y + 6 * s + h - p.y * h});
      drawPolyline(*ui.canvas, placed, 1, colour, false);
    }
    return;
  }
  // Without exactSize any texture the item has is stretched to the tile; with it, one made for a
  // smaller square is remade.
  GpuTexture texture = exactSize || !item.texture ? thumbnailTexture(item, size) : item.texture;
  if (texture) {
    drawImage(*ui.canvas, texture, inner, Color{1, 1, 1, 1}, 0, 0, 1, 1);
    return;
  }
  drawThumbWord(ui, item.kind == ClipKind::bitmap ? "IMG" : "3D", rect);
}

void clipartFrame(AppContext& app) {
  pollClipartScan();
  collectThumbnails(app);
}

int clipThumbThreads() {
  ClipThumbState& st = thumbState();
  std::lock_guard lock(st.mutex);
  return st.threadCount;
}

size_t clipThumbsQueued() {
  ClipThumbState& st = thumbState();
  std::lock_guard lock(st.mutex);
  return st.requests.size();
}

void stopThumbnailThreads() {
  ClipThumbState& st = thumbState();
  {
    std::lock_guard lock(st.mutex);
    st.stop = true;
  }
  st.wake.notify_all();
  for (std::thread& t : st.threads) t.join();
  std::lock_guard lock(st.mutex);
  st.threads.clear();
  st.threadCount = 0;
  st.requests.clear();
  st.results.clear();
  st.pending.clear();
  // Cleared so that threads started by a later request do not return at once; threadCount at 0 is
  // what lets that request start them.
  st.stop = false;
}

}  // namespace mirsel
