// The ten example projects: where they are looked for on disk, and their download from the web
// service by one background worker that fetches the service's list, finds the file's entry,
// downloads it beside its final place as a ".part" file and checks its size, digest and header.
// The main thread collects the result once per frame, moves the file into place and opens it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/web.h"

namespace mirsel {

struct AppContext;

struct ExampleProject {
  const char* file;
  const char* title;
};
const std::array<ExampleProject, 10>& exampleProjects();
// The row of the file name, or -1.
int exampleIndex(std::string_view file);

// Downloads the address into the file, at most limitBytes of it; stops early (failed) once the flag
// is set.
using HttpDownload = std::function<HttpResult(const std::string& url, const std::string& path, int64_t limitBytes,
                                              const std::atomic<bool>& stop)>;
// The download the example worker uses: the program's web request (httpDownload) while it is empty;
// tests put their own server in.
HttpDownload& exampleDownloader();

// The service's host name: the base address without "https://".
std::string serviceHost(std::string_view baseUrl);

// The Documents folder named by the lines of "user-dirs.dirs" (empty when no line names an
// existing folder); home is the home folder, isFolder answers whether a path is one.
std::string documentsFromUserDirs(std::string_view text, std::string_view home,
                                  const std::function<bool(const std::string&)>& isFolder);
std::string documentsFolder();
std::string examplesFolder();
// The path of the example on disk, or "".
std::string examplePath(AppContext& app, const std::string& file);

// The largest example the list may announce; anything larger is refused before downloading.
inline constexpr int64_t kExampleMaxBytes = int64_t{1} << 30;

struct ExampleEntry {
  bool found = false;
  int64_t size = 0;
  std::string sha512;  // 128 lower-case hexadecimal digits
  std::string url;     // "https://..." or a path below the base address (starting with "/")
  std::string error;
};
ExampleEntry findExampleEntry(std::string_view text, std::string_view file, std::string_view host);
// The address to fetch: an absolute "https://" url as it is, else the base address + url.
std::string exampleAddress(std::string_view baseUrl, std::string_view url);
std::string exampleHttpError(const HttpResult& answer, std::string_view title, std::string_view host);
std::string checkExampleDownload(int64_t count, std::string_view bytes, int64_t size, std::string_view digest,
                                 std::string_view host);
std::string formatByteSize(int64_t n);

// One request of the worker, carried out start to end: "" when the checked file waits at partPath.
struct ExampleRequest {
  std::string baseUrl, file, title, partPath;
  HttpDownload download;
};
std::string fetchExample(const ExampleRequest& request, const std::atomic<bool>& stop,
                         const std::function<void(int64_t total)>& knownTotal);

// Main thread: starts (or shows) the download; true while one runs; collects its result once per
// frame; the dialog of the download.
void startExampleDownload(AppContext& app, const std::string& file);
bool exampleDownloadRunning(AppContext& app);
void pollExampleDownload(AppContext& app);
void drawExampleDialog(AppContext& app);
// The size the list gave, 0 while it is not known yet.
int64_t exampleTotal();
// Stops the worker: a download in flight is abandoned and the thread joined. Quitting calls it; the
// next download starts the worker again.
void stopExampleWorker();

}  // namespace mirsel
