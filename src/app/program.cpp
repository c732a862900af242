#include "app/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "app/clipartsetup.h"
#include "app/mainloop.h"
#include "app/messagebox.h"
#include "app/shell.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "gpu/gpu.h"
#include "gpu/gpu_backend.h"
#include "gpu/vk_backend.h"
#include "platform/graphics.h"
#include "services/crashhandler.h"
#include "state/filekinds.h"
#include "state/instancelock.h"
#include "state/settings.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

std::vector<std::string>& storedArguments() {
  static std::vector<std::string> args;
  return args;
}

void writeErrorLine(const std::string& message) {
  std::string line = "Mirsel: " + message + "\n";
  (void)!::write(2, line.data(), line.size());
}

// What the last-chance line says of an error.
std::string escapedErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// An error that escapes every handler (on any thread): its report is written, then the line, and
// the run ends with status 1. Without an error (std::terminate called directly) the process aborts,
// and the crash handler reports the signal.
[[noreturn]] void lastChanceTerminate() {
  const std::exception_ptr error = std::current_exception();
  if (!error) std::abort();
  onUnhandledError(error);
  writeErrorLine(escapedErrorText(error));
  std::_Exit(1);
}

// The start-up's view of the preferences: the keys it reads and writes are text fields.
SettingsAccess settingsAccess(AppContext& app) {
  SettingsAccess access;
  access.get = [&app](const std::string& key) {
    Json all = settingsToJson(app.settings);
    auto it = all.find(key);
    return it != all.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  access.set = [&app](const std::string& key, const std::string& value) {
    Json all = settingsToJson(app.settings);
    all[key] = value;
    app.settings = settingsFromJson(all);
  };
  access.save = [&app] { saveSettings(app); };
  return access;
}

// The program from its start to its end: crash handler, single instance, graphics, the app's
// context, the main loop, and the tidy close; the exit status.
int mainBody() {
  const std::string config = configDir();
  installCrashHandler(config, kProgramVersion);
  if (singleInstance(programArguments())) return 0;
  programVersionText = kProgramVersion;
  WindowRef window;
  // Vulkan is offered to the start-up from here on.
  setGpuBackendSlot(GpuBackendKind::vulkan, &vulkanBackendOps());
  try {
    window = startGraphics("Mirsel", 1500, 900, true);
  } catch (const GraphicsStartError& e) {
    onUnhandledError(std::current_exception());
    // No window is open: the box comes from a dialog program of the desktop, or failing that
    // the message stands on standard error alone.
    showFatalError("Mirsel could not start", e.what());
    return 1;
  }
  AppContextRef app;
  try {
    app = setupApp(window);
  } catch (const std::exception& e) {
    onUnhandledError(std::current_exception());
    showFatalError("Mirsel could not start",
                   setupFailureText(std::string(gpuBackendName(gpuBackend)), e.what()));
    return 1;
  }
  setAppContext(app);
  warnSoftwareRenderer(
      viewsOf(*app).stats.renderer, settingsAccess(*app),
      [&app](const std::string& text) { setStatus(*app, text); },
      [&app](const std::string& title, const std::string& text, std::function<void()> shown) {
        showNotice(*app, title, text, std::move(shown));
      });
  runMainLoop(app);
  exitClipart();
  closeWindow(*window);
  releaseAppContext();
  app.reset();
  window.reset();
  return 0;
}

}  // namespace

const std::vector<std::string>& programArguments() { return storedArguments(); }
void setProgramArguments(std::vector<std::string> args) { storedArguments() = std::move(args); }

std::vector<std::string> candidateFiles(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  std::string cwd;
  if (char* c = ::getcwd(nullptr, 0)) {
    cwd = c;
    std::free(c);
  }
  for (const std::string& a : args) {
    if (a.empty()) continue;
    std::string path = joinPath(cwd, a);
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
  }
  return out;
}

bool singleInstance(const std::vector<std::string>& args) {
  const std::string lock = instanceLockPath();
  const std::vector<std::string> files = candidateFiles(args);
  bool project = false;
  for (const auto& f : files) project = project || fileKindOf(f) == FileKind::project;
  if (!files.empty() && !project && otherInstanceAlive(lock)) {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (handFilesOver(lock, files, token ? token : "", 8000)) return true;
  }
  claimInstanceLock(lock);
  return false;
}

std::string setupFailureText(const std::string& backendName, const std::string& message) {
  return "Mirsel could not start drawing with " + backendName + ":\n\n" + message +
         "\n\nThe next start tries another way of drawing.";
}

int runProgram(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  setProgramArguments(std::move(args));
  // Whatever escapes ends the run with one line and status 1; the crash reporter sees it first.
  std::set_terminate(lastChanceTerminate);
  try {
    return mainBody();
  } catch (...) {
    onUnhandledError(std::current_exception());
    writeErrorLine(escapedErrorText(std::current_exception()));
  }
  return 1;
}

}  // namespace mirsel
