#include "actions/projectsave.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actions_internal.h"
#include "actions/failures.h"
#include "actions/projectfile.h"
#include "actions/projectsave_internal.h"
#include "base/fileio.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/toolpathentry.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

using actions_detail::fileNamePart;

struct SaveJob {
  uint64_t serial = 0;
  std::string path;
  ProjectSnapshot snapshot;
};

struct SaveOutcome {
  uint64_t serial = 0;
  std::string error;  // empty when the file was written
};

// What the main thread keeps of a save until it is collected.
struct PendingSave {
  uint64_t serial = 0;
  const AppContext* app = nullptr;
  std::weak_ptr<DocumentData> document;
  std::string path;
  bool autosave = false;
  bool wasModified = false;  // the mark the snapshot took away; it comes back should the save fail
  ProjectSaveDone done;
};

struct SaverState {
  ~SaverState() { stop(); }
  void stop();

  std::mutex mutex;
  std::condition_variable wake;     // the save thread waits for work
  std::condition_variable changed;  // a job ended, or the thread let go of a toolpath's moves
  std::deque<std::unique_ptr<SaveJob>> queue;
  std::unique_ptr<SaveJob> running;
  const ToolpathData* reading = nullptr;  // whose moves the save thread reads now
  std::vector<SaveOutcome> outcomes;
  bool quit = false;
  std::thread thread;

  // Main thread only.
  std::vector<PendingSave> pending;
  uint64_t nextSerial = 1;
  ProjectSaveHooks hooks = defaultProjectSaveHooks();
};

SaverState& saver() {
  static SaverState state;
  return state;
}

// The document's own toolpath is about to have its moves changed in place. A save that has yet to
// read them gets a copy as they are now; the one reading them right now finishes first.
void keepMovesForSaves(const ToolpathData& tp) {
  SaverState& s = saver();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.reading != &tp; });
  std::shared_ptr<ToolpathData> copy;
  auto keep = [&](SaveJob& job) {
    for (Toolpath& source : job.snapshot.moveSources) {
      if (source.get() != &tp) continue;
      if (!copy) {
        copy = std::make_shared<ToolpathData>();
        copy->moves = tp.moves;
      }
      source = copy;
    }
  };
  if (s.running) keep(*s.running);
  for (const std::unique_ptr<SaveJob>& job : s.queue) keep(*job);
}

// The project JSON of the snapshot: the document's, its toolpaths with their moves, then the tail.
// Each toolpath's moves are let go as soon as they are in the text.
Json snapshotJson(SaverState& s, SaveJob& job) {
  ProjectSnapshot& snap = job.snapshot;
  Json j = documentToJson(snap.doc);
  Json list = Json::array();
  for (size_t i = 0; i < snap.toolpathEntries.size(); ++i) {
    Toolpath source;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      source = snap.moveSources[i];
      s.reading = source.get();
    }
    Json entry = std::move(snap.toolpathEntries[i]);
    try {
      if (source && !source->moves.empty()) entry["moves"] = movesToJson(source->moves, snap.moveSeconds[i]);
    } catch (...) {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.reading = nullptr;
      s.changed.notify_all();
      throw;
    }
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.reading = nullptr;
      snap.moveSources[i].reset();
      s.changed.notify_all();
    }
    list.push_back(std::move(entry));
  }
  j["toolpaths"] = std::move(list);
  for (auto& [key, value] : snap.tail.items()) j[key] = std::move(value);
  return j;
}

std::string describeFailure(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}

SaveOutcome writeJob(SaverState& s, SaveJob& job) {
  SaveOutcome out;
  out.serial = job.serial;
  try {
    const Json json = snapshotJson(s, job);
    const ProjectSnapshot& snap = job.snapshot;
    const std::string bytes = packMirselJson("project", json, snap.firstPreview, snap.sheets, snap.bottoms, snap.names);
    s.hooks.write(job.path, bytes);
  } catch (...) {
    // Whatever went wrong is the save's outcome; the thread goes on with the next one.
    out.error = describeFailure(std::current_exception());
  }
  return out;
}

void saverLoop(SaverState* s) {
  for (;;) {
    std::unique_lock<std::mutex> lock(s->mutex);
    s->wake.wait(lock, [&] { return s->quit || !s->queue.empty(); });
    if (s->queue.empty()) return;
    s->running = std::move(s->queue.front());
    s->queue.pop_front();
    SaveJob& job = *s->running;
    lock.unlock();
    SaveOutcome out = writeJob(*s, job);
    lock.lock();
    s->outcomes.push_back(std::move(out));
    s->running.reset();
    s->changed.notify_all();
  }
}

void SaverState::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
  }
  wake.notify_all();
  if (thread.joinable()) thread.join();
  std::lock_guard<std::mutex> lock(mutex);
  quit = false;
}

// A child made by fork has no save thread: the parent's saves are the parent's, and a save of the
// child starts a thread of its own. The handle of the thread that stayed behind is moved aside and
// never touched, and the locks start afresh (one may have been held when the process forked).
void forgetSaverInChild() {
  SaverState& s = saver();
  new (&s.mutex) std::mutex;
  new (&s.wake) std::condition_variable;
  new (&s.changed) std::condition_variable;
  static_cast<void>(new std::thread(std::move(s.thread)));
  static_cast<void>(s.running.release());
  for (std::unique_ptr<SaveJob>& job : s.queue) static_cast<void>(job.release());
  s.queue.clear();
  s.reading = nullptr;
  s.outcomes.clear();
  s.pending.clear();
  s.quit = false;
}

// Raises std::system_error when the thread cannot be made.
void startSaver(SaverState& s) {
  if (s.thread.joinable()) return;
  static const bool forkHandled = [] {
    setMovesRewriteGuard(&keepMovesForSaves);
    return ::pthread_atfork(nullptr, nullptr, &forgetSaverInChild) == 0;
  }();
  static_cast<void>(forkHandled);
  s.thread = std::thread(saverLoop, &s);
}

void postSaveJob(SaverState& s, std::unique_ptr<SaveJob> job) {
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(std::move(job));
  }
  s.wake.notify_one();
}

bool hasOutcome(const SaverState& s, uint64_t serial) {
  return std::any_of(s.outcomes.begin(), s.outcomes.end(), [&](const SaveOutcome& o) { return o.serial == serial; });
}

// A failed Save gives its mark back: to the next Save of the same document still on its way, which
// then clears it only by succeeding, else to the document itself.
void giveBackModified(SaverState& s, const PendingSave& failed) {
  if (!failed.wasModified) return;
  const Document doc = failed.document.lock();
  if (!doc) return;
  for (PendingSave& later : s.pending) {
    if (later.serial > failed.serial && !later.autosave && later.document.lock() == doc) {
      later.wasModified = true;
      return;
    }
  }
  doc->modified = true;
}

void applyOutcome(AppContext& app, SaverState& s, const PendingSave& save, const SaveOutcome& out) {
  const bool ok = out.error.empty();
  if (save.autosave) return;  // an autosave is quiet either way
  if (!ok) {
    giveBackModified(s, save);
    setStatus(app, "Save failed: " + out.error);
    return;
  }
  const Document doc = save.document.lock();
  if (doc && doc == app.document) doc->path = save.path;
  addRecentFile(app, save.path);
  removeAutosave(app);
  setStatus(app, "Saved " + fileNamePart(save.path));
}

// Hands the snapshot to the thread; false, with the reason in the status line for a Save, when the
// snapshot or the thread failed.
bool queueSave(AppContext& app, const std::string& path, bool autosave, ProjectSaveDone done) {
  SaverState& s = saver();
  endComponentPreviews(app);
  auto job = std::make_unique<SaveJob>();
  try {
    if (autosave) std::filesystem::create_directories(app.configDir);
    job->snapshot = takeProjectSnapshot(app, autosave);
    startSaver(s);
  } catch (...) {
    if (!isOrdinaryFailure(std::current_exception())) throw;
    if (!autosave) setStatus(app, "Save failed: " + describeFailure(std::current_exception()));
    return false;
  }
  PendingSave save;
  save.serial = job->serial = s.nextSerial++;
  save.app = &app;
  save.document = app.document;
  save.path = job->path = path;
  save.autosave = autosave;
  save.done = std::move(done);
  if (!autosave) {
    // From here on the mark says whether the user changed anything since the snapshot.
    save.wasModified = app.document->modified;
    app.document->modified = false;
  }
  s.pending.push_back(std::move(save));
  postSaveJob(s, std::move(job));
  return true;
}

}  // namespace

ProjectSaveHooks defaultProjectSaveHooks() {
  ProjectSaveHooks h;
  h.write = [](const std::string& path, const std::string& bytes) { writeFileReplacing(path, bytes); };
  return h;
}

ProjectSaveHooks& projectSaveHooks() {
  return saver().hooks;
}

bool startProjectSave(AppContext& app, const std::string& path, ProjectSaveDone done) {
  if (!app.document) return false;
  return queueSave(app, path, false, std::move(done));
}

std::string projectSavePath(const AppContext& app) {
  if (!app.document) return "";
  const SaverState& s = saver();
  for (auto it = s.pending.rbegin(); it != s.pending.rend(); ++it)
    if (it->app == &app && !it->autosave && it->document.lock() == app.document) return it->path;
  return app.document->path;
}

bool startAutosave(AppContext& app, ProjectSaveDone done) {
  if (!app.document || !app.document->modified || projectSavesPending(app)) return false;
  return queueSave(app, autosavePath(app), true, std::move(done));
}

void collectProjectSaves(AppContext& app) {
  SaverState& s = saver();
  std::vector<SaveOutcome> mine;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.outcomes.begin(); it != s.outcomes.end();) {
      const bool ours = std::any_of(s.pending.begin(), s.pending.end(),
                                    [&](const PendingSave& p) { return p.serial == it->serial && p.app == &app; });
      if (ours) {
        mine.push_back(std::move(*it));
        it = s.outcomes.erase(it);
      } else {
        ++it;
      }
    }
  }
  // In the order they were asked for, so that the last status line is the last save's.
  std::sort(mine.begin(), mine.end(), [](const SaveOutcome& a, const SaveOutcome& b) { return a.serial < b.serial; });
  for (const SaveOutcome& out : mine) {
    auto it = std::find_if(s.pending.begin(), s.pending.end(), [&](const PendingSave& p) { return p.serial == out.serial; });
    if (it == s.pending.end()) continue;
    PendingSave save = std::move(*it);
    s.pending.erase(it);
    applyOutcome(app, s, save, out);
    if (save.done) save.done(app, out.error.empty());
  }
}

void finishProjectSaves(AppContext& app) {
  SaverState& s = saver();
  std::vector<uint64_t> serials;
  for (const PendingSave& p : s.pending)
    if (p.app == &app) serials.push_back(p.serial);
  if (serials.empty()) return;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] {
      return std::all_of(serials.begin(), serials.end(), [&](uint64_t serial) { return hasOutcome(s, serial); });
    });
  }
  collectProjectSaves(app);
}

bool projectSavesPending(const AppContext& app) {
  const SaverState& s = saver();
  return std::any_of(s.pending.begin(), s.pending.end(), [&](const PendingSave& p) { return p.app == &app; });
}

bool projectModified(const AppContext& app) {
  if (!app.document) return false;
  if (app.document->modified) return true;
  const SaverState& s = saver();
  return std::any_of(s.pending.begin(), s.pending.end(), [&](const PendingSave& p) {
    return p.app == &app && !p.autosave && p.wasModified && p.document.lock() == app.document;
  });
}

void stopProjectSaver() {
  saver().stop();
}

}  // namespace mirsel
