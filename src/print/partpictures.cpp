/*
 * Makes pictures of the machined parts in time slices and caches them by key. setWantedPictures
 * turns sheet sides into keys and drops what is no longer wanted; repeated calls of stepPictures
 * then take the first wanted key without a cache entry, simulate its cuts in batches and render
 * the result. The wanted list, the cache and the single running job live in PrintState. A null
 * image in the cache marks a failure and counts as done. A key describes the stock and the cuts,
 * so a change to either leads to a new picture.
 */
#include "print/partpictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/floattext.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/sheets.h"
#include "gpu/gpu.h"
#include "pdf/pdfimage.h"
#include "print/partpictures_internal.h"
#include "print/printstate.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/material.h"
#include "tools/tool.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/simdisplay.h"

namespace mirsel {

namespace {

int64_t steadyClockNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Time is read through the seams, so a replaced clock drives both the budget and the batch sizes;
// resetPictureSeams puts the steady clock back.
PictureSeams defaultPictureSeams() {
  PictureSeams s;
  s.monotonicNanos = steadyClockNanos;
  return s;
}

double millisecondsSince(int64_t startNanos) {
  return double(pictureSeams().monotonicNanos() - startNanos) / 1e6;
}

bool doubleSidedDocument(const AppContext& app) { return app.document && app.document->job.doubleSided; }

// A background pixel is near-white.
bool backgroundPixel(const uint8_t* p) { return p[0] > 249 && p[1] > 249 && p[2] > 249; }

// ---- the key ----

std::string toolpathKeyPart(const ToolpathData& tp) {
  // Describes a toolpath without reading its moves. An edit that keeps the number of moves and the
  // time shows only through movesRevision; if that stayed the same too, the cached picture would
  // still be used.
  std::string part = "/" + std::to_string(tp.id) + ":" + std::to_string(tp.moves.size()) + ":" +
                     formatFloat(tp.time) + ":" + std::to_string(tp.movesRevision) + ":";
  if (tp.tool) part += toolKindName(tp.tool->kind) + formatFloat(tp.tool->diameter);
  return part;
}

// Whatever changes the look of the uncut stock belongs in here, or a picture of the old stock
// would be found under the same key.
std::string stockKeyPart(AppContext& app, int32_t sheet, int32_t side, const Job& job) {
  return std::to_string(sheet) + "/" + std::to_string(side) + "/" + formatFloat(job.width) + "x" +
         formatFloat(job.height) + "x" + formatFloat(job.thickness) + "/" + originText(job.origin) + "/" +
         zZeroText(job.zZero) + "/" + materialSkinName(sheetMaterialKind(app, sheet));
}

// ---- starting a picture ----

void loadToolpaths(StockSim& sim, const std::vector<Toolpath>& toolpaths) {
  for (const Toolpath& tp : toolpaths) addToolpathToSim(sim, *tp, tp->color);
}

// Returns a job with its moves loaded and none of them cut yet. It throws when no project is open;
// stepPictures records an exception from here as a failed picture.
std::shared_ptr<PictureJob> startPictureJob(AppContext& app, int32_t sheet, int32_t side, const std::string& key) {
  if (!app.document) throw ValueError("No project is open");
  Job job = sheetJob(*app.document, sheet);
  const Bounds rect = stockRect(job);
  // Keeps the cost of a picture within bounds whatever the setting says: 200 becomes 256 and 4000
  // becomes 1536.
  const int64_t resolution = std::clamp<int64_t>(app.settings.simResolution, 256, 1536);
  StockSimRef sim = newStockSim(rect.minX, rect.minY, rect.maxX - rect.minX, rect.maxY - rect.minY,
                                jobStockBottomZ(job), jobStockTopZ(job), resolution);
  try {
    setSimMaterial(*sim, sheetMaterialKind(app, sheet));
    // Drawn in the material, and stepped here in batches of our choosing: no colours per move, no
    // snapshots for going back.
    sim->colourByMove = false;
    sim->noSnapshots = true;
    resetStock(*sim);
    if (job.doubleSided) {
      // The other side's cuts go in first, as the picture shows a part machined from both sides.
      // The mark is the move count at that point: after 500 moves of the other side it is 500, and
      // this side's moves follow. With nothing to cut on the other side, mark and flip are left as
      // they were.
      loadToolpaths(*sim, partToolpaths(app, sheet, 1 - side));
      if (simMoveCount(*sim) > 0) {
        sim->mark = simMoveCount(*sim);
        sim->flipHorizontal = job.flipHorizontal;
      }
    }
    loadToolpaths(*sim, partToolpaths(app, sheet, side));
  } catch (...) {
    // No PictureJob holds the simulation yet, so cancelPictureJob could not free its GPU objects.
    releaseSimGpu(*sim);
    throw;
  }
  auto picture = std::make_shared<PictureJob>();
  picture->key = key;
  picture->sim = std::move(sim);
  picture->job = std::move(job);
  return picture;
}

// ---- rendering ----

// The application's 3D camera lent to the picture, and the picture's two targets: whatever happens
// while drawing, the camera comes back as it was and both targets are freed.
class BorrowedPictureView {
 public:
  // Copies the camera and the matrix, so it must be created before aimPictureCamera changes them.
  explicit BorrowedPictureView(Renderer3D& renderer)
      : renderer_(renderer), camera_(renderer.camera), viewProj_(renderer.viewProj) {}
  ~BorrowedPictureView() {
    renderer_.camera = camera_;
    renderer_.viewProj = viewProj_;
    if (drawTarget) gpuDestroyTarget(drawTarget);
    if (resolveTarget) gpuDestroyTarget(resolveTarget);
  }
  BorrowedPictureView(const BorrowedPictureView&) = delete;
  BorrowedPictureView& operator=(const BorrowedPictureView&) = delete;

  // Both stay empty until makePictureTargets fills them; the destructor frees just those that were
  // made.
  GpuTarget drawTarget;
  GpuTarget resolveTarget;

 private:
  Renderer3D& renderer_;
  OrbitCamera camera_;
  Mat4 viewProj_;
};

GpuTarget newCompleteTarget(bool withDepth, int32_t samples) {
  GpuTarget t = gpuNewTarget(kPictureWidth, kPictureHeight, withDepth, samples, TextureFormat::rgba8, false);
  // An incomplete target is freed before the throw, as the caller never receives it. A null target
  // is passed on and caught by the final test in makePictureTargets.
  if (t && !t->complete) {
    gpuDestroyTarget(t);
    throw ValueError("The picture's render target is incomplete");
  }
  return t;
}

// Four samples smooth the edges; a GPU that cannot give them still gets a picture.
GpuTarget newPictureDrawTarget() {
  try {
    return newCompleteTarget(true, 4);
  } catch (const std::exception&) {
    return newCompleteTarget(true, 0);
  }
}

// False when a target cannot be made: the picture fails without an error.
bool makePictureTargets(BorrowedPictureView& view) {
  try {
    view.drawTarget = newPictureDrawTarget();
    view.resolveTarget = newCompleteTarget(false, 0);
  } catch (const std::exception&) {
    return false;
  }
  return view.drawTarget && view.resolveTarget;
}

// Only the field of view is taken over from the user's camera. The rest is reset, so the way the
// user has turned or zoomed the view does not affect the picture.
void aimPictureCamera(Renderer3D& r, const PictureJob& job) {
  OrbitCamera& c = r.camera;
  const double fov = c.fov;
  c = OrbitCamera{};
  c.target = {0, 0, 0};
  c.distance = 300;
  c.yaw = 0;
  c.pitch = 0;
  c.ortho = false;
  c.fov = fov;
  c.aspect = double(kPictureWidth) / kPictureHeight;
  c.viewWidth = 0;
  c.viewHeight = 0;
  setNamedView(c, "iso");
  const Bounds rect = stockRect(job.job);
  Bounds3 box;
  box.min = {rect.minX, rect.minY, job.sim->zBottom};
  box.max = {rect.maxX, rect.maxY, job.sim->zTop};
  // The fit comes after the view direction is chosen, because the space the box takes up in the
  // image depends on it. The box is the whole stock block, however much of it has been cut away.
  fitCameraToBox(c, box, kPictureWidth, kPictureHeight, 40);
  setViewSize(r, kPictureWidth, kPictureHeight);
}

void drawPictureStock(StockSim& sim, Renderer3D& r) {
  drawSimSurface(sim, r, 0, 1.0, true, HoleRect{});
  // The underside is drawn only when the eye's height lets it be seen.
  if (!simBottomHidden(sim, cameraEye(r.camera).z)) drawSimUnderside(sim, r, 0, 1.0);
  drawSimSides(sim, r, 0, 1.0);
}

Image readPicturePixels(const GpuTarget& target) {
  Image image = newImage(kPictureWidth, kPictureHeight, 4);
  gpuReadTargetPixels(target, 0, 0, kPictureWidth, kPictureHeight, image->data.data());
  // Every fourth byte is alpha. It is set to opaque, so whatever the drawing left there does not
  // make the picture transparent.
  for (size_t i = 3; i < image->data.size(); i += 4) image->data[i] = 255;
  // The GPU gives the bottom row first.
  flipVertical(image);
  return image;
}

// Fails in two ways, a null result when the targets cannot be made and an exception otherwise;
// finishPicture treats both alike. The view is declared after the draw state scope and so is
// destroyed first: the camera is restored and the targets are freed before the scope ends.
PdfImagePtr renderPartPicture(AppContext& app, PictureJob& job) {
  if (!app.renderer3d) throw ValueError("No 3D renderer to draw the picture with");
  Renderer3D& r = *app.renderer3d;
  DrawStateScope keepDrawState;
  BorrowedPictureView view(r);
  if (!makePictureTargets(view)) return nullptr;
  aimPictureCamera(r, job);
  StockSim& sim = *job.sim;
  updateSimBlockClasses(sim, r);
  gpuSetDepthTest(true);
  gpuSetDepthWrite(true);
  gpuBeginTarget(view.drawTarget, clearColor(1, 1, 1, 1, true));
  try {
    setViewSize(r, kPictureWidth, kPictureHeight);
    drawPictureStock(sim, r);
  } catch (...) {
    // The target must be ended before the exception leaves, since the view's destructor is about
    // to free it.
    gpuEndTarget(nullptr);
    throw;
  }
  // Ending with the resolve target puts the finished drawing into the target without extra
  // samples, from which the pixels are read.
  gpuEndTarget(view.resolveTarget);
  const Image image = cropToContent(readPicturePixels(view.resolveTarget));
  return newPdfImage(image->width, image->height,
                     std::string_view(reinterpret_cast<const char*>(image->data.data()), image->data.size()));
}

// ---- stepping ----

const WantedPicture* nextPictureToMake(const PrintState& p) {
  // Asks whether the key is present, not whether it has an image, so a failed picture is not
  // picked again.
  for (const WantedPicture& w : p.wantedPictures)
    if (!p.pictureCache.contains(w.key)) return &w;
  return nullptr;
}

// Renders the finished simulation and records the outcome; a failure is a picture without image.
void finishPicture(AppContext& app, PrintState& p) {
  // This copy keeps the job alive until the function ends, although cancelPictureJob clears the
  // one in the print state.
  std::shared_ptr<PictureJob> job = p.currentPictureJob;
  PdfImagePtr image;
  try {
    image = renderPartPicture(app, *job);
  } catch (const std::exception&) {
    image = nullptr;
  }
  p.pictureCache[job->key] = std::move(image);
  // This is also the normal end of a job: it frees the simulation's GPU objects and lets
  // stepPictures start the next one.
  cancelPictureJob(app);
}

// One batch of moves, timed with the GPU's work included, so that the next batch fits the budget.
// False when the simulation could go no further.
bool stepPictureSim(PictureJob& job, double budgetMs) {
  StockSim& sim = *job.sim;
  const int32_t left = simMoveCount(sim) - sim.done;
  // The upper limit is at least 1, because clamp needs its limits in order even when no moves are
  // left.
  const int32_t n = std::clamp(job.stepMoves, 1, std::max(left, 1));
  const int64_t before = pictureSeams().monotonicNanos();
  const int32_t cut = stepSim(sim, n);
  gpuFinish();
  job.stepMoves = nextStepMoves(n, budgetMs, millisecondsSince(before));
  return cut > 0;
}

}  // namespace

PictureSeams& pictureSeams() {
  static PictureSeams seams = defaultPictureSeams();
  return seams;
}

void resetPictureSeams() { pictureSeams() = defaultPictureSeams(); }

// Aims at half the budget, judging by the last batch. If 1000 moves took 16 ms of a budget of 8,
// the next batch is 1000 * 8 * 0.5 / 16 = 250; if they took 1 ms, 4000 would fit, but growth is
// capped at double, 2000. The floor of 0.05 ms avoids a division by zero, and no batch is planned
// below 64.
int32_t nextStepMoves(int32_t n, double budgetMs, double durationMs) {
  const double wanted = std::trunc(double(n) * budgetMs * 0.5 / std::max(durationMs, 0.05));
  const double ceiling = 2.0 * std::max(n, 64);
  if (!(wanted >= 64)) return 64;  // also a budget that is not a number
  return int32_t(std::min(wanted, ceiling));
}

Image cropToContent(const Image& image) {
  const int32_t w = image->width, h = image->height;
  int32_t minX = w, minY = h, maxX = -1, maxY = -1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (backgroundPixel(&image->data[(size_t(y) * size_t(w) + size_t(x)) * 4])) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  // No pixel differs from the background: the whole image is returned, as a copy, so the result
  // never shares its data with the input.
  if (maxX < 0) return std::make_shared<ImageData>(*image);
  // Keeps a border of 30 pixels where the image has room for it. Content from column 100 to 499 in
  // a wide enough image gives columns 70 to 529, a width of 460.
  const int32_t x0 = std::max(0, minX - 30), x1 = std::min(w - 1, maxX + 30);
  const int32_t y0 = std::max(0, minY - 30), y1 = std::min(h - 1, maxY + 30);
  Image out = newImage(x1 - x0 + 1, y1 - y0 + 1, 4);
  const size_t rowBytes = size_t(out->width) * 4;
  for (int32_t y = y0; y <= y1; ++y)
    std::copy_n(&image->data[(size_t(y) * size_t(w) + size_t(x0)) * 4], rowBytes,
                &out->data[size_t(y - y0) * rowBytes]);
  return out;
}

// Takes the enabled toolpaths of the sheet that have moves, in document order. In a single-sided
// job the side is not looked at, so a toolpath marked for side 1 counts as well.
std::vector<Toolpath> partToolpaths(AppContext& app, int32_t sheet, int32_t side) {
  std::vector<Toolpath> out;
  if (!app.document) return out;
  const bool twoSides = doubleSidedDocument(app);
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!tp || tp->sheet != sheet || !tp->enabled || tp->moves.empty()) continue;
    if (twoSides && tp->side != side) continue;
    out.push_back(tp);
  }
  return out;
}

std::string pictureKey(AppContext& app, int32_t sheet, int32_t side) {
  std::vector<Toolpath> toolpaths = partToolpaths(app, sheet, side);
  // A side without cuts of its own has no picture, even when the other side has some. Getting past
  // this line also proves that a project is open, as partToolpaths returns nothing without one.
  if (toolpaths.empty()) return {};
  const Job job = sheetJob(*app.document, sheet);
  std::string key = stockKeyPart(app, sheet, side, job);
  // The other side's cuts are part of the picture, so they and the flip belong in the key. They
  // come first, in the order in which startPictureJob loads them.
  if (job.doubleSided) {
    key += job.flipHorizontal ? "/flip1" : "/flip0";
    std::vector<Toolpath> both = partToolpaths(app, sheet, 1 - side);
    both.insert(both.end(), toolpaths.begin(), toolpaths.end());
    toolpaths = std::move(both);
  }
  for (const Toolpath& tp : toolpaths) key += toolpathKeyPart(*tp);
  return key;
}

PdfImagePtr cachedPicture(AppContext& app, const std::string& key) {
  const PrintState& p = printOf(app);
  const auto found = p.pictureCache.find(key);
  return found == p.pictureCache.end() ? nullptr : found->second;
}

bool pictureReady(AppContext& app, const std::string& key) {
  // An empty key has no picture to wait for, so it counts as ready.
  return key.empty() || printOf(app).pictureCache.contains(key);
}

void setWantedPictures(AppContext& app, const std::vector<SheetSide>& parts) {
  PrintState& p = printOf(app);
  p.wantedPictures.clear();
  for (const SheetSide& part : parts) {
    std::string key = pictureKey(app, part.sheet, part.side);
    if (!key.empty()) p.wantedPictures.push_back({part.sheet, part.side, std::move(key)});
  }
  // Carries over the entries still wanted, null ones included: a failure is remembered as long as
  // its key stays wanted and forgotten once it is dropped.
  std::map<std::string, PdfImagePtr> kept;
  for (const WantedPicture& w : p.wantedPictures)
    if (auto found = p.pictureCache.find(w.key); found != p.pictureCache.end()) kept.insert(*found);
  for (const auto& [key, image] : p.pictureCache) {
    if (kept.contains(key) || !image) continue;
    // The preview's texture of a picture that goes would otherwise stay on the GPU for good.
    if (auto texture = p.pageTextures.find(image); texture != p.pageTextures.end()) {
      if (texture->second) gpuDestroyTexture(texture->second);
      p.pageTextures.erase(texture);
    }
  }
  p.pictureCache = std::move(kept);
  // A running job whose key is still wanted goes on, so asking again for the same parts does not
  // lose its progress.
  if (p.currentPictureJob) {
    const std::string& running = p.currentPictureJob->key;
    const bool stillWanted = std::any_of(p.wantedPictures.begin(), p.wantedPictures.end(),
                                         [&](const WantedPicture& w) { return w.key == running; });
    if (!stillWanted) cancelPictureJob(app);
  }
}

// Returns true when a cache entry was added, a failure included, and false when there was nothing
// to do or a simulation merely moved on. The budget is checked after the work, so even a budget of
// 0 gets one batch done.
bool stepPictures(AppContext& app, double budgetMs) {
  PrintState& p = printOf(app);
  const int64_t start = pictureSeams().monotonicNanos();
  bool changed = false;
  while (true) {
    if (!p.currentPictureJob) {
      const WantedPicture* next = nextPictureToMake(p);
      if (!next) return changed;
      // A copy, because the pointer leads into the wanted list, which could change while the job
      // is being started.
      const WantedPicture wanted = *next;
      try {
        p.currentPictureJob = startPictureJob(app, wanted.sheet, wanted.side, wanted.key);
      } catch (const std::exception&) {
        // Without this entry the next call would choose the same picture and fail again.
        p.pictureCache[wanted.key] = nullptr;
        return true;
      }
    }
    PictureJob& job = *p.currentPictureJob;
    bool finished = simFinished(*job.sim);
    if (!finished) {
      bool moved = false;
      try {
        moved = stepPictureSim(job, budgetMs);
      } catch (const std::exception&) {
        // A simulation the GPU cannot run fails the picture; it is not tried again under this key.
        p.pictureCache[job.key] = nullptr;
        // The job's key is used before this call, which drops the job that the reference points
        // to.
        cancelPictureJob(app);
        return true;
      }
      // A step that cuts nothing would never get further: the picture shows what there is.
      finished = !moved;
      if (!finished) {
        // The result may already be true here, when an earlier picture was finished in the same
        // call.
        if (millisecondsSince(start) >= budgetMs) return changed;
        continue;
      }
    }
    finishPicture(app, p);
    changed = true;
    if (millisecondsSince(start) >= budgetMs) return changed;
  }
}

// Failed pictures have a cache entry and are not counted, so the count reaches 0 even when some
// could not be made.
int32_t pendingPictureCount(AppContext& app) {
  const PrintState& p = printOf(app);
  int32_t n = 0;
  for (const WantedPicture& w : p.wantedPictures)
    if (!p.pictureCache.contains(w.key)) ++n;
  return n;
}

std::string pictureProgressText(AppContext& app) {
  const int32_t pending = pendingPictureCount(app);
  if (pending == 0) return {};
  const PrintState& p = printOf(app);
  const int32_t wanted = int32_t(p.wantedPictures.size());
  // With 5 wanted and 3 pending, two are done and the text says 3 of 5.
  std::string text = "Making 3D picture " + std::to_string(wanted - pending + 1) + " of " + std::to_string(wanted);
  if (p.currentPictureJob && p.currentPictureJob->sim && simMoveCount(*p.currentPictureJob->sim) > 0)
    text += " (" + std::to_string(int32_t(simProgress(*p.currentPictureJob->sim) * 100)) + "%)";
  return text + "...";
}

// Does nothing when no job is running. The GPU objects are released explicitly before the pointer
// is cleared, so they are freed now even if a caller still holds the job, as finishPicture does.
void cancelPictureJob(AppContext& app) {
  PrintState& p = printOf(app);
  if (p.currentPictureJob && p.currentPictureJob->sim) releaseSimGpu(*p.currentPictureJob->sim);
  p.currentPictureJob.reset();
}

void releasePictureJob(AppContext& app) {
  // At exit the window's context is still current: the simulation's GPU objects go with the job.
  cancelPictureJob(app);
}

}  // namespace mirsel
