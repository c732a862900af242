// The two files are written only when their text differs, so an ordinary start reads them back and
// runs no tool. The MIME database tool is started from an argument list, never through a shell.
#include "state/desktopfiles.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fileio.h"
#include "platform/window.h"
#include "state/appcontext.h"

extern char** environ;

namespace mirsel {
namespace fs = std::filesystem;

namespace {

struct MimeRow {
  const char* type;
  const char* comment;
  const char* glob;
};

constexpr MimeRow kMimeRows[] = {
    {"application/x-mirsel-project", "Mirsel project", "*.mirsel"},
    {"application/x-mirsel-clip", "Mirsel clip", "*.mirselclip"},
    {"application/x-mirsel-clips", "Mirsel clip pack", "*.mirselclips"},
    {"application/x-mirsel-tools", "Mirsel tools", "*.mirseltools"},
    {"application/vnd.brenhold.settings", "Mirsel settings", "*.mirselsettings"},
};

// File managers run the entry on files from anywhere, so the words read from the file's first line
// are used only after checks that need no quoting: the magic word through "case" (which neither
// splits nor expands), the blob length as 1 to 7 digits up to the preview cap of 2,000,000 bytes.
// The output is opened only when the checks pass. The script holds no double quote or backslash,
// so it stands in the key file's double quotes as it is.
constexpr const char* kThumbnailScript =
    "{ read -r m k n d; case $m in MIRSEL1) ;; *) exit 1;; esac; case $n in ''|*[!0-9]*) exit 1;; esac; "
    "test ${#n} -le 7 && test $n -le 2000000 && head -c $n >$1; } <$0";

constexpr int kDatabaseToolLimitMs = 10000;

bool pathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::string dataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : "") / ".local" / "share").string();
}

std::string mimePackagePath() { return (fs::path(dataHome()) / "mime" / "packages" / "mirsel.xml").string(); }

std::string thumbnailerPath() {
  return (fs::path(dataHome()) / "thumbnailers" / "mirsel.thumbnailer").string();
}

std::string mimePackageText() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const MimeRow& row : kMimeRows) {
    out += "  <mime-type type=\"" + std::string(row.type) + "\">\n";
    out += "    <comment>" + std::string(row.comment) + "</comment>\n";
    out += "    <glob pattern=\"" + std::string(row.glob) + "\"/>\n";
    out += "  </mime-type>\n";
  }
  out += "</mime-info>\n";
  return out;
}

std::string thumbnailerText() {
  return std::string("[Thumbnailer Entry]\n") + "TryExec=head\n" + "Exec=sh -c \"" + kThumbnailScript +
         "\" %i %o\n" +
         "MimeType=application/x-mirsel-project;application/x-mirsel-clip;application/x-mirsel-clips;"
         "application/x-mirsel-tools;\n";
}

bool writeIfChanged(const std::string& path, const std::string& text) {
  if (pathExists(path) && readFileBytes(path) == text) return false;
  fs::create_directories(fs::path(path).parent_path());
  writeFileReplacing(path, text);
  return true;
}

void updateMimeDatabase() {
  const std::string tool = findOnPath("update-mime-database");
  if (tool.empty()) return;
  const std::string folder = (fs::path(dataHome()) / "mime").string();
  std::vector<std::string> args = {"update-mime-database", folder};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its own process group, so a tool that hangs is ended with whatever it started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, tool.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDatabaseToolLimitMs);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string installFilePreviews() {
  try {
    const bool changed = writeIfChanged(mimePackagePath(), mimePackageText());
    writeIfChanged(thumbnailerPath(), thumbnailerText());
    if (changed || !pathExists((fs::path(dataHome()) / "mime" / "mime.cache").string())) updateMimeDatabase();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void removeFilePreviews() {
  try {
    if (pathExists(thumbnailerPath())) fs::remove(thumbnailerPath());
    if (pathExists(mimePackagePath())) {
      fs::remove(mimePackagePath());
      updateMimeDatabase();
    }
  } catch (const std::exception&) {
  }
}

void applyFilePreviews(AppContext& app, bool announce) {
  if (app.settings.filePreviews) {
    const std::string message = installFilePreviews();
    if (!message.empty())
      setStatus(app, "File previews: " + message);
    else if (announce)
      setStatus(app, "The file manager shows previews of Mirsel files");
  } else {
    removeFilePreviews();
    if (announce) setStatus(app, "The file manager no longer shows previews of Mirsel files");
  }
}

}  // namespace mirsel
