/*
 * Downloads an example project on a background thread and opens it once it has passed its checks.
 * startExampleDownload puts a request in the worker's slot, the thread runs fetchExample into a
 * ".part" file, and pollExampleDownload, called repeatedly, takes the result, renames the file and
 * asks for it to be opened. The page's exampleState goes from 0 (idle) to 1 (running) and back, or
 * to 2 (failed). The thread never touches the page state; the two sides meet only in the
 * mutex-guarded slot and the stop flag.
 */
#include "app/examples.h"

#include <sys/stat.h>

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/closeflow.h"
#include "app/startpages.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/sha2.h"
#include "state/appcontext.h"
#include "state/assets.h"
#include "ui/context.h"
#include "ui/dialogs.h"

namespace mirsel {

namespace fs = std::filesystem;

namespace {

// The error code form returns false for a path that cannot be examined, where the other form would
// throw.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string homeFolderPath() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// The file's size on disk, -1 when it cannot be read.
int64_t sizeOnDisk(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// The worker's hand-over slot and its thread, one for the process. Every field under mutex.
struct ExampleWorker {
  std::mutex mutex;
  std::condition_variable wake;
  bool requested = false;
  ExampleRequest request;
  int64_t total = 0;
  // Set by the thread when resultError is ready, and cleared by the poll that takes it or by the
  // next start.
  bool done = false;
  std::string resultError;
  std::string partPath;
  // Atomic because a running download reads it without holding the mutex.
  std::atomic<bool> stop{false};
  std::thread thread;

  // Destroying a std::thread that is still joinable ends the program, so it is joined first.
  ~ExampleWorker() { halt(); }

  void halt() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set under the mutex, so the thread cannot miss it between testing its wait condition and
      // falling asleep. The lock must be gone before the join, as the thread needs it to wake.
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    // Cleared only after the join, when the old thread has surely seen it, so that a later
    // download can start a new one.
    stop = false;
  }

  void run() {
    for (;;) {
      ExampleRequest taken;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return requested || stop; });
        if (stop) return;
        // Copied, so the lock is free during the fetch: the callback below locks the same mutex
        // and would deadlock otherwise, and the main thread would be blocked for the whole
        // download.
        taken = request;
        requested = false;
      }
      std::string error;
      // An exception leaving the thread function would end the program, so it becomes an ordinary
      // error message.
      try {
        error = fetchExample(taken, stop, [&](int64_t size) {
          std::lock_guard<std::mutex> lock(mutex);
          total = size;
        });
      } catch (const std::exception& e) {
        error = std::string("The download failed: ") + e.what();
        removeQuietly(taken.partPath);
      }
      if (stop) return;
      std::lock_guard<std::mutex> lock(mutex);
      resultError = error;
      done = true;
    }
  }
};

ExampleWorker& worker() {
  static ExampleWorker w;
  return w;
}

}  // namespace

// Tries the folder named in user-dirs.dirs, then Documents in the home folder, then the home
// folder itself.
std::string documentsFolder() {
  const std::string home = homeFolderPath();
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string config = xdg && *xdg ? std::string(xdg) : home + "/.config";
  try {
    const std::string text = readFileBytes(config + "/user-dirs.dirs");
    const std::string found = documentsFromUserDirs(text, home, isFolder);
    if (!found.empty()) return found;
  } catch (const std::exception&) {
    // No user-dirs file: the usual place.
  }
  std::string base = home;
  while (base.size() > 1 && base.ends_with('/')) base.pop_back();
  // A home of "/" is dropped here, giving "/Documents" and not "//Documents".
  const std::string documents = (base == "/" ? "" : base) + "/Documents";
  return isFolder(documents) ? documents : home;
}

std::string examplesFolder() {
  const char* own = std::getenv("MIRSEL_EXAMPLES_DIR");
  if (own && *own) return own;
  return documentsFolder() + "/Mirsel Examples";
}

std::string examplePath(AppContext&, const std::string& file) {
  const std::string inFolder = joinPath(examplesFolder(), file);
  if (isRegularFile(inFolder)) return inFolder;
  // With the variable set, its folder is the only place searched; the examples found as a resource
  // do not count.
  const char* own = std::getenv("MIRSEL_EXAMPLES_DIR");
  if (own && *own) return {};
  const std::string beside = findResourceDir("examples");
  if (!beside.empty() && isRegularFile(joinPath(beside, file))) return joinPath(beside, file);
  return {};
}

// Returns an empty string when the checked file lies at partPath; on a returned error that file is
// removed. It makes two requests, the list and then the file, whose listed size serves as the
// download limit.
std::string fetchExample(const ExampleRequest& request, const std::atomic<bool>& stop,
                         const std::function<void(int64_t total)>& knownTotal) {
  const std::string host = serviceHost(request.baseUrl);
  if (!request.download) return exampleHttpError({}, request.title, host);
  // The list.
  const std::string listPath = request.partPath + ".list";
  std::string error = exampleHttpError(request.download(request.baseUrl + "/api/examples", listPath, kDownloadLimitBytes, stop),
                                       request.title, host);
  std::string list;
  if (error.empty()) {
    try {
      list = readFileBytes(listPath);
    } catch (const std::exception&) {
      error = "The example list could not be read.";
    }
  }
  removeQuietly(listPath);
  if (!error.empty()) return error;
  const ExampleEntry entry = findExampleEntry(list, request.file, host);
  if (!entry.found) return entry.error;
  knownTotal(entry.size);
  // The file, checked before the main thread may take it.
  const HttpResult answer =
      request.download(exampleAddress(request.baseUrl, entry.url), request.partPath, entry.size, stop);
  error = exampleHttpError(answer, request.title, host);
  if (error.empty()) {
    // Compared on disk first, so an oversized answer is never read into memory.
    const int64_t onDisk = sizeOnDisk(request.partPath);
    if (onDisk != entry.size) {
      // Empty bytes are enough, since the differing count is reported before they are looked at.
      // An unreadable file's -1 is shown as 0 bytes.
      error = checkExampleDownload(std::max<int64_t>(onDisk, 0), {}, entry.size, entry.sha512, host);
    } else {
      try {
        const std::string bytes = readFileBytes(request.partPath);
        error = checkExampleDownload(int64_t(bytes.size()), bytes, entry.size, entry.sha512, host);
      } catch (const std::exception& e) {
        error = std::string("The download could not be read: ") + e.what();
      }
    }
  }
  if (!error.empty()) removeQuietly(request.partPath);
  return error;
}

int64_t exampleTotal() {
  ExampleWorker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.total;
}

void stopExampleWorker() { worker().halt(); }

// While this slot is empty, startExampleDownload uses httpDownload. It is copied into each
// request, so a change counts from the next download.
HttpDownload& exampleDownloader() {
  static HttpDownload slot;
  return slot;
}

bool exampleDownloadRunning(AppContext& app) { return startPagesOf(app).exampleState == 1; }

void startExampleDownload(AppContext& app, const std::string& file) {
  const int i = exampleIndex(file);
  if (i < 0) return;
  StartPagesState& pages = startPagesOf(app);
  // Only one download runs at a time: a second start, even for another file, just shows the dialog
  // of the first.
  if (pages.exampleState == 1) {
    pages.exampleDialog->open = true;
    return;
  }
  pages.exampleFile = file;
  pages.exampleTitle = exampleProjects()[size_t(i)].title;
  const std::string folder = examplesFolder();
  pages.exampleDest = joinPath(folder, file);
  pages.exampleError.clear();
  pages.exampleCancel = false;
  pages.exampleState = 1;
  pages.exampleDialog->open = true;
  pages.exampleDialog->placed = false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    pages.exampleState = 2;
    pages.exampleError = "The examples folder " + folder + " could not be made: " + ec.message();
    return;
  }
  ExampleWorker& w = worker();
  const std::string base = serviceBaseAddress();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    HttpDownload download = exampleDownloader();
    if (!download)
      download = [](const std::string& url, const std::string& path, int64_t limit, const std::atomic<bool>& stop) {
        return httpDownload(url, path, limit, &stop);
      };
    // The part file lies beside its destination, so the later rename stays within one folder.
    w.request = {base, file, pages.exampleTitle, pages.exampleDest + ".part", std::move(download)};
    w.partPath = w.request.partPath;
    w.total = 0;
    w.resultError.clear();
    w.done = false;
    w.requested = true;
  }
  // The thread is started by the first download and then reused; after a halt it is no longer
  // joinable and a new one is made. As requested is already set, a new thread finds the work even
  // if it misses the notification.
  if (!w.thread.joinable()) w.thread = std::thread([&w] { w.run(); });
  w.wake.notify_all();
  setStatus(app, "Downloading " + pages.exampleTitle + " from " + serviceHost(base));
}

void pollExampleDownload(AppContext& app) {
  StartPagesState& pages = startPagesOf(app);
  if (pages.exampleState != 1) return;
  ExampleWorker& w = worker();
  std::string error, partPath;
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    if (!w.done) {
      lock.unlock();
      if (pages.exampleDialog->open && app.ui) app.ui->redraw = true;
      return;
    }
    // Cleared so that a result is taken once.
    w.done = false;
    error = w.resultError;
    partPath = w.partPath;
  }
  // Looked at only after the worker has finished, so the part file removed here is no longer being
  // written.
  if (pages.exampleCancel) {
    removeQuietly(partPath);
    pages.exampleState = 0;
    setStatus(app, "Cancelled the download of " + pages.exampleTitle);
    return;
  }
  if (error.empty()) {
    std::error_code ec;
    fs::rename(partPath, pages.exampleDest, ec);
    if (ec) error = "The example could not be put in " + folderOfPath(pages.exampleDest) + ": " + ec.message();
  }
  if (error.empty()) {
    pages.exampleState = 0;
    pages.exampleDialog->open = false;
    setStatus(app, "Downloaded " + pages.exampleTitle + " to " + folderOfPath(pages.exampleDest));
    requestClose(app, "open:" + pages.exampleDest, false);
    return;
  }
  // The dialog is opened again, so the error shows even if it was closed during the download.
  pages.exampleState = 2;
  pages.exampleError = error;
  pages.exampleDialog->open = true;
  setStatus(app, "The example was not downloaded");
}

}  // namespace mirsel
