/*
 * Chooses the order in which graphics backends are tried, opens the main window with the first
 * that starts, and keeps what went wrong for the user to read later. Two small files in the
 * configuration folder carry state between runs: one names the backend being started, the other
 * lists backends that failed under this program version. startGraphics must run first, since it
 * fills graphicsNotes and graphicsStatus; warnSoftwareRenderer then reports them once the settings
 * are loaded. A start that dies midway leaves its marker behind, and the next graphicsOrder turns
 * that into a failure and moves the backend to the end.
 */
#include "platform/graphics.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/configfolder.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "gpu/vk_surface.h"
#include "platform/x11window.h"

namespace mirsel {

const char* const driverAdvice =
    "Installing the graphics drivers for this computer (Mesa's, from the system's packages, or the graphics "
    "card maker's) usually fixes this.";

// Filled by graphicsOrder and startGraphics, before there is anywhere to show them, and emptied by
// warnSoftwareRenderer.
std::vector<std::string> graphicsNotes;
std::string graphicsStatus;
std::string programVersionText = "1.0.0";

namespace {

bool contains(const std::vector<GpuBackendKind>& list, GpuBackendKind k) {
  for (auto x : list)
    if (x == k) return true;
  return false;
}

bool readText(const std::string& path, std::string& out) {
  try {
    out = readFileBytes(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Replaces the file's contents; failures are ignored (the markers are only hints).
void writeText(const std::string& path, const std::string& text) {
  // O_TRUNC drops the old contents at once, so a list that must keep earlier entries has to be
  // read before this call, as markBackendFailed does.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop goes on from where it stopped and gives
  // up on an error.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void writeStderrGraphics(const std::string& line) { (void)!::write(2, line.data(), line.size()); }

// Holds one setting word, such as "vulkan", while that backend is being started.
std::string startingMarker(const std::string& folder) { return folder + "/graphics-starting"; }
std::string failedMarker(const std::string& folder) { return folder + "/graphics-failed"; }

// Adds the backend to the list once. The whole file is rewritten from what failedBackends
// returned, so lines left by other program versions disappear here.
void markBackendFailed(const std::string& folder, GpuBackendKind kind) {
  auto failed = failedBackends(folder);
  if (contains(failed, kind)) return;
  failed.push_back(kind);
  std::string text;
  // One line per backend, for example "vulkan 1.0.0"; failedBackends expects exactly these two
  // words.
  for (auto k : failed) text += std::string(backendSettingName(k)) + " " + programVersionText + "\n";
  writeText(failedMarker(folder), text);
}

// The "graphics" setting, read from the settings file before the settings are loaded.
std::string graphicsSettingFromFile(const std::string& folder) {
  try {
    return jsonString(parseJson(readFileBytes(folder + "/settings.json")), "graphics");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string_view gpuBackendName(GpuBackendKind kind) {
  static constexpr std::string_view names[] = {"OpenGL", "Vulkan", "Metal", "WebGPU"};
  // The bound keeps a value past the table from being read; such a kind gets an empty text.
  return size_t(kind) <= 3 ? names[size_t(kind)] : std::string_view();
}

std::string_view backendSettingName(GpuBackendKind kind) {
  static constexpr std::string_view names[] = {"opengl", "vulkan", "metal", "webgpu"};
  return size_t(kind) <= 3 ? names[size_t(kind)] : std::string_view();
}

std::optional<GpuBackendKind> parseBackendName(std::string_view text) {
  const std::string s = lowerText(trimSpace(text));
  if (s == "gl" || s == "opengl" || s == "gles" || s == "webgl" || s == "webgl2") return GpuBackendKind::openGL;
  if (s == "vk" || s == "vulkan") return GpuBackendKind::vulkan;
  if (s == "metal") return gbMetal;
  if (s == "webgpu") return gbWebGPU;
  return std::nullopt;
}

std::optional<GpuBackendKind> parseBackendSetting(std::string_view text) {
  // A word can be understood and still be refused: "metal" parses, but supportedBackends never
  // lists it, so the result is empty.
  auto k = parseBackendName(text);
  if (k && contains(supportedBackends(), *k)) return k;
  return std::nullopt;
}

std::vector<GpuBackendKind> supportedBackends() {
  // Vulkan is offered only once a Vulkan backend fills its slot: trying it sooner would open a
  // window only to give up on it.
  std::vector<GpuBackendKind> out = {GpuBackendKind::openGL};
  if (gpuBackendInstalled(GpuBackendKind::vulkan)) out.push_back(GpuBackendKind::vulkan);
  return out;
}

// Looks for the words anywhere in the lower-cased name, because drivers add details around them:
// "llvmpipe (LLVM, 256 bits)" matches.
bool isSoftwareRenderer(std::string_view renderer) {
  const std::string s = lowerText(renderer);
  for (const char* word : {"llvmpipe", "softpipe", "lavapipe", "swiftshader", "gdi generic", "basic render",
                           "software rasterizer", "software renderer", "softrast"})
    if (s.find(word) != std::string::npos) return true;
  return false;
}

std::vector<GpuBackendKind> failedBackends(const std::string& folder) {
  std::vector<GpuBackendKind> out;
  std::string text;
  // No readable file means no known failures.
  if (!readText(failedMarker(folder), text)) return out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    // "\r\n" ends one line, not two; an empty line between them is skipped anyway.
    pos = end + 1;
    const std::vector<std::string_view> words = splitSpace(line);
    // A failure counts only for the version that recorded it, so an updated program tries the
    // backend in its normal place again.
    if (words.size() != 2 || words[1] != programVersionText) continue;
    auto k = parseBackendName(words[0]);
    if (k && !contains(out, *k)) out.push_back(*k);
  }
  return out;
}

std::vector<GpuBackendKind> graphicsOrder(const std::string& folder) {
  // The environment variable outranks everything: a supported backend named here is the only one
  // tried, with no fallback, and the markers are left unread. An unsupported one adds a note and
  // the normal order follows; an unknown word is passed over silently.
  if (const char* env = std::getenv("MIRSEL_GRAPHICS")) {
    if (auto k = parseBackendName(env)) {
      if (contains(supportedBackends(), *k)) return {*k};
      graphicsNotes.push_back("MIRSEL_GRAPHICS asks for " + std::string(gpuBackendName(*k)) +
                              ", which this Mirsel does not have.");
    }
  }
  std::string starting;
  // A marker still present means the last start neither reached the hook that removes it nor
  // failed with an exception. The backend is recorded as failed before the marker goes, so the
  // knowledge is not lost between the two steps.
  if (readText(startingMarker(folder), starting)) {
    if (auto k = parseBackendSetting(starting)) {
      markBackendFailed(folder, *k);
      std::string name(gpuBackendName(*k));
      graphicsNotes.push_back("Mirsel closed while it was starting with " + name + " last time, so it now tries " +
                              name + " last. Preferences > Graphics can ask for it again.");
    }
    ::unlink(startingMarker(folder).c_str());
  }
  // Without a usable setting OpenGL comes first; it is always among the supported backends.
  GpuBackendKind preferred = parseBackendSetting(graphicsSettingFromFile(folder)).value_or(GpuBackendKind::openGL);
  std::vector<GpuBackendKind> order = {preferred};
  for (auto k : supportedBackends())
    if (!contains(order, k)) order.push_back(k);
  // Read after the marker was handled, so a failure recorded a moment ago already counts.
  auto failed = failedBackends(folder);
  std::vector<GpuBackendKind> good, bad;
  // Failed backends move to the end but stay in the list, each group keeping its order. With
  // Vulkan preferred and marked as failed, {Vulkan, OpenGL} becomes {OpenGL, Vulkan}.
  for (auto k : order) (contains(failed, k) ? bad : good).push_back(k);
  good.insert(good.end(), bad.begin(), bad.end());
  return good;
}

WindowRef startGraphics(const std::string& title, int32_t width, int32_t height, bool maximized) {
  const std::string folder = configFolderPath();
  std::error_code ignored;  // the markers are only hints: a folder that cannot be made changes nothing else
  std::filesystem::create_directories(folder, ignored);
  pipelineCachePath = folder + "/vulkan-pipelines.bin";
  auto order = graphicsOrder(folder);
  // Mesa reads its overrides from the environment, which must not change once threads run: set
  // them now, before any backend (or its driver) starts a thread.
  if (contains(order, GpuBackendKind::openGL)) setMesaOverrides();
  std::vector<std::string> failures;
  const std::string marker = startingMarker(folder);
  for (auto kind : order) {
    // Set before newWindow, whose arguments do not say which backend is meant. After success it
    // keeps the running one, which warnSoftwareRenderer reads.
    gpuBackend = kind;
    // Written before the attempt, so that even a crash inside a driver, which no catch block sees,
    // leaves a trace for the next start.
    writeText(marker, std::string(backendSettingName(kind)));
    std::string name(gpuBackendName(kind));
    try {
      WindowRef w = newWindow(title, width, height, maximized);
      // The marker stays after the window opens and goes when this hook runs, so a crash in
      // between still counts as a failed start. The path is captured by value because the local is
      // gone by then.
      firstPresentHook = [marker] { ::unlink(marker.c_str()); };
      if (failures.empty()) return w;
      std::string text = "Mirsel is drawing with " + name + ". " + joinText(failures, " ");
      // A fallback away from the user's own choice deserves a notice. If the setting names the
      // running backend, or no supported one, the status line is enough.
      auto setting = parseBackendSetting(graphicsSettingFromFile(folder));
      if (setting && *setting != kind) graphicsNotes.push_back(text);
      else graphicsStatus = text;
      return w;
    } catch (const std::exception& e) {
      // Whatever stopped the backend (its driver, a library that would not load, no display)
      // is that backend's failure: the next one is tried, and the last one's reason is shown.
      ::unlink(marker.c_str());
      std::string failure = name + " could not start: " + e.what();
      failures.push_back(failure);
      writeStderrGraphics("Mirsel: " + failure + "\n");
    }
  }
  // Reached when every backend in the order threw; each reason gets its own line, followed by the
  // advice.
  std::string message = "Mirsel cannot draw on this computer.\n\n";
  for (const auto& f : failures) message += f + "\n";
  message += "\n";
  message += driverAdvice;
  throw GraphicsStartError(message);
}

void warnSoftwareRenderer(const std::string& renderer, const SettingsAccess& settings, const StatusSink& setStatus,
                          const NoticeSink& showNotice) {
  std::vector<std::string> notes;
  // Swapping empties the shared list, so a second call does not repeat the same notes.
  notes.swap(graphicsNotes);
  const GpuBackendKind running = gpuBackend;
  // Existing notes already explain the start. Only without them is the setting compared with the
  // running backend, to tell the user of a mismatch.
  if (notes.empty()) {
    auto asked = parseBackendSetting(settings.get("graphics"));
    if (asked && *asked != running)
      notes.push_back(std::string(gpuBackendName(*asked)) +
                      ", which Preferences > Graphics asks for, could not start: Mirsel is drawing with " +
                      std::string(gpuBackendName(running)) + ".");
  }
  const char* demo = std::getenv("MIRSEL_DEMO");
  std::function<void()> shown = [] {};
  // The warning is remembered by renderer name, so a different software renderer warns again. A
  // non-empty MIRSEL_DEMO suppresses it without recording anything.
  if (isSoftwareRenderer(renderer) && renderer != settings.get("softwareWarned") && !(demo && *demo)) {
    // Runs later, when the notice has been seen, so it holds its own copies of the settings
    // functions and the name.
    shown = [settings, renderer] {
      settings.set("softwareWarned", renderer);
      settings.save();
    };
    notes.push_back("Mirsel is drawing with " + renderer +
                    ", which uses the processor in place of a graphics card. Designing works, but the 3D view "
                    "and Preview will be slow. " +
                    driverAdvice);
  }
  // The first note, if there is one, replaces this text on the status line just below.
  if (!graphicsStatus.empty()) setStatus(graphicsStatus);
  if (!notes.empty()) {
    setStatus(notes.front());
    showNotice("Graphics", joinText(notes, "\n\n"), std::move(shown));
  }
}

void setGraphicsPreference(const SettingsAccess& settings, const std::string& word) {
  // Removing the failure list as well matters: otherwise graphicsOrder would still put a chosen
  // backend last if it had failed before.
  settings.set("graphics", word);
  ::unlink(failedMarker(configFolderPath()).c_str());
  settings.save();
}

}  // namespace mirsel
