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

#include "app/seams.h"
#include "app/startpages.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/sha2.h"
#include "state/appcontext.h"
#include "state/assets.h"

namespace mirsel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProjectHeader = "MIRSEL1 project ";

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string homeFolderPath() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::string_view stripLine(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The digest as the list gives it, lowered; only hexadecimal digits make a usable one.
bool isHexDigest(std::string_view digest) {
  if (digest.size() != 128) return false;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string textMember(const Json& item, const char* key) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t integerMember(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end()) return 0;
  if (it->is_number_unsigned()) {
    const uint64_t v = it->get<uint64_t>();
    return v > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v);
  }
  return it->is_number_integer() ? it->get<int64_t>() : 0;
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
  bool done = false;
  std::string resultError;
  std::string partPath;
  std::atomic<bool> stop{false};
  std::thread thread;

  ~ExampleWorker() { halt(); }

  void halt() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    stop = false;
  }

  void run() {
    for (;;) {
      ExampleRequest taken;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return requested || stop; });
        if (stop) return;
        taken = request;
        requested = false;
      }
      std::string error;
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

const std::array<ExampleProject, 10>& exampleProjects() {
  static const std::array<ExampleProject, 10> table = {{
      {"house_sign.mirsel", "Family house sign"},
      {"butterfly_dish.mirsel", "Butterfly dish"},
      {"coaster_set.mirsel", "Coaster set"},
      {"serving_board.mirsel", "Serving board"},
      {"inlay_lid.mirsel", "Inlay box lid"},
      {"laser_key_tags.mirsel", "Laser key tags"},
      {"textured_tray.mirsel", "Textured tray"},
      {"rope_border_sign.mirsel", "Rope border sign"},
      {"knot_trivet.mirsel", "Knot trivet"},
      {"picture_frame.mirsel", "Picture frame"},
  }};
  return table;
}

int exampleIndex(std::string_view file) {
  const auto& table = exampleProjects();
  for (size_t i = 0; i < table.size(); ++i)
    if (file == table[i].file) return int(i);
  return -1;
}

std::string serviceHost(std::string_view baseUrl) {
  if (baseUrl.starts_with("https://")) baseUrl.remove_prefix(8);
  return std::string(baseUrl);
}

std::string documentsFromUserDirs(std::string_view text, std::string_view home,
                                  const std::function<bool(const std::string&)>& isFolderFn) {
  std::string_view homeBase = home;
  if (homeBase.ends_with('/')) homeBase.remove_suffix(1);
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = stripLine(text.substr(start, end - start));
    start = end + 1;
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    const std::string folder = replaceAll(std::string(value), "$HOME", homeBase);
    if (!folder.empty() && isFolderFn(folder)) return folder;
  }
  return {};
}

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
  const std::string documents = (base == "/" ? "" : base) + "/Documents";
  return isFolder(documents) ? documents : home;
}

std::string examplesFolder() {
  const char* own = std::getenv("MIRSEL_EXAMPLES_DIR");
  if (own && *own) return own;
  return documentsFolder() + "/Mirsel Examples";
}

std::string examplePath(AppContext&, const std::string& file) {
  const std::string inFolder = examplesFolder() + "/" + file;
  if (isRegularFile(inFolder)) return inFolder;
  const char* own = std::getenv("MIRSEL_EXAMPLES_DIR");
  if (own && *own) return {};
  const std::string beside = findResourceDir("examples");
  if (!beside.empty() && isRegularFile(beside + "/" + file)) return beside + "/" + file;
  return {};
}

ExampleEntry findExampleEntry(std::string_view text, std::string_view file, std::string_view host) {
  ExampleEntry entry;
  Json root;
  try {
    root = parseJson(text);
  } catch (const std::exception&) {
    entry.error = std::string(host) + " sent an answer Mirsel cannot read.";
    return entry;
  }
  const Json* items = nullptr;
  if (root.is_object()) {
    auto it = root.find("items");
    if (it != root.end() && it->is_array()) items = &*it;
  }
  if (items)
    for (const Json& item : *items) {
      if (!item.is_object() || textMember(item, "file") != file) continue;
      const int64_t size = integerMember(item, "size");
      const std::string digest = lowerText(textMember(item, "sha512"));
      if (digest.size() != 128 || size <= 0 || !isHexDigest(digest)) {
        entry.error = std::string(host) + " lists the example without its size and checksum.";
        return entry;
      }
      if (size > kExampleMaxBytes) {
        entry.error = std::string(host) + " lists the example as " + formatByteSize(size) +
                      ", larger than an example project can be.";
        return entry;
      }
      std::string url = textMember(item, "url");
      if (url.empty()) url = "/api/examples/" + std::string(file);
      // A relative address must stay on the service's host: "@other.host/x" after the base address
      // would be read as a user name and fetch from another host.
      if (!url.starts_with("https://") && !url.starts_with("/")) {
        entry.error = std::string(host) + " lists the example at an address Mirsel does not download from.";
        return entry;
      }
      entry.found = true;
      entry.size = size;
      entry.sha512 = digest;
      entry.url = url;
      return entry;
    }
  entry.error = "This example is not on " + std::string(host) + " right now.";
  return entry;
}

std::string exampleAddress(std::string_view baseUrl, std::string_view url) {
  if (url.starts_with("https://")) return std::string(url);
  return std::string(baseUrl) + std::string(url);
}

std::string exampleHttpError(const HttpAnswer& answer, std::string_view title, std::string_view host) {
  if (answer.answered && answer.status == 200) return {};
  if (answer.answered)
    return std::string(host) + " answered " + std::to_string(answer.status) + " when asked for " +
           std::string(title) + ". Try again later.";
  return "Mirsel could not reach " + std::string(host) + " to download " + std::string(title) + ": " +
         std::string(trimSpace(answer.error)) + ". Check the internet connection and try again.";
}

std::string checkExampleDownload(int64_t count, std::string_view bytes, int64_t size, std::string_view digest,
                                 std::string_view host) {
  if (count != size)
    return "The download stopped before the end (" + std::to_string(count) + " of " + std::to_string(size) +
           " bytes).";
  if (sha512Hex(bytes) != digest)
    return "The download is not the file " + std::string(host) + " lists (its checksum differs).";
  if (!bytes.starts_with(kProjectHeader)) return "The download is not a Mirsel project.";
  return {};
}

std::string formatByteSize(int64_t n) {
  if (n < (int64_t{1} << 20)) return std::to_string(n <= 1024 ? int64_t{1} : (n + 1023) / 1024) + " KB";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, double(n) / double(1 << 20), std::chars_format::fixed, 1);
  return std::string(buf, r.ptr) + " MB";
}

std::string fetchExample(const ExampleRequest& request, const std::atomic<bool>& stop,
                         const std::function<void(int64_t total)>& knownTotal) {
  const std::string host = serviceHost(request.baseUrl);
  if (!request.download) return exampleHttpError({}, request.title, host);
  // The list.
  const std::string listPath = request.partPath + ".list";
  std::string error = exampleHttpError(request.download(request.baseUrl + "/api/examples", listPath, stop),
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
  const HttpAnswer answer = request.download(exampleAddress(request.baseUrl, entry.url), request.partPath, stop);
  error = exampleHttpError(answer, request.title, host);
  if (error.empty()) {
    // Compared on disk first, so an oversized answer is never read into memory.
    const int64_t onDisk = sizeOnDisk(request.partPath);
    if (onDisk != entry.size) {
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

bool exampleDownloadRunning(AppContext& app) { return startPagesOf(app).exampleState == 1; }

void startExampleDownload(AppContext& app, const std::string& file) {
  const int i = exampleIndex(file);
  if (i < 0) return;
  StartPagesState& pages = startPagesOf(app);
  if (pages.exampleState == 1) {
    pages.exampleDialog->open = true;
    return;
  }
  pages.exampleFile = file;
  pages.exampleTitle = exampleProjects()[size_t(i)].title;
  const std::string folder = examplesFolder();
  pages.exampleDest = folder + "/" + file;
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
  const std::string base = seams::services().serviceBaseAddress(app);
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.request = {base, file, pages.exampleTitle, pages.exampleDest + ".part", seams::services().httpDownload};
    w.partPath = w.request.partPath;
    w.total = 0;
    w.resultError.clear();
    w.done = false;
    w.requested = true;
  }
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
    w.done = false;
    error = w.resultError;
    partPath = w.partPath;
  }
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
    seams::dialogs().requestClose(app, "open:" + pages.exampleDest);
    return;
  }
  pages.exampleState = 2;
  pages.exampleError = error;
  pages.exampleDialog->open = true;
  setStatus(app, "The example was not downloaded");
}

}  // namespace mirsel
