/*
 * Puts a downloaded release in place and starts it when the program ends. install chooses by the
 * install kind: a tar or AppImage copy has its own file replaced through replaceFileAtomically,
 * while a deb or rpm package is opened for the system's installer. The two self-replacing kinds
 * store the replaced path in the update state, and restartProgram starts that path only if a
 * restart was requested. The helpers report failure by throwing, which install turns into a
 * message.
 */
#include "services/install.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "codecs/zip.h"
#include "platform/window.h"
#include "services/updater.h"
#include "services/web.h"

extern char** environ;

namespace mirsel {
namespace {

[[noreturn]] void throwInstallError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

void writeAllTo(int fd, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  // write may take only part of the bytes, so the loop goes on where it stopped: if 4 of 10 were
  // taken, 6 remain. EINTR means a signal came, not a failure. A result of 0 sets no errno, so EIO
  // is raised for it.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throwInstallError(n < 0 ? errno : EIO, "cannot write " + path);
    done += size_t(n);
  }
}

std::string installedMessage(const std::string& version) {
  return "Mirsel " + version + " is installed. It starts when you restart Mirsel.";
}

// The new program from the archive's "/bin/mirsel", put in place of the running executable.
std::string installFromTar(std::string_view bytes) {
  const std::string self = updaterExecutable();
  if (self.empty()) throw std::runtime_error("the running program's path cannot be read");
  // The unpacking finishes before the replacement begins, so an exception from it leaves the
  // running program's file as it was.
  replaceFileAtomically(self, tarFileEndingWith(gunzip(bytes), "/bin/mirsel"));
  return self;
}

std::string installAppImage(std::string_view bytes) {
  const char* appImage = std::getenv("APPIMAGE");
  // An unset variable and an empty one are treated alike.
  const std::string target = appImage ? appImage : "";
  if (target.empty()) throw std::runtime_error("APPIMAGE names no file");
  replaceFileAtomically(target, bytes);
  return target;
}

}  // namespace

// Goes through the name part by part and refuses a part that is exactly "..": "a/../b" fails,
// "a/..b" passes. Empty names, absolute names and names with a backslash are refused outright.
bool isSafeArchivePath(std::string_view name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void replaceFileAtomically(const std::string& path, std::string_view bytes) {
  // The temporary file lies in the same folder because rename replaces a file atomically only
  // within one file system.
  const std::string temp = path + ".new";
  // A ".new" left by an earlier attempt (or planted as a link) goes; the fresh one is ours alone.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) throwInstallError(errno, "cannot remove " + temp);
  // O_EXCL makes the call fail if something has taken the name since the unlink.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) throwInstallError(errno, "cannot create " + temp);
  try {
    writeAllTo(fd, bytes, temp);
    // The bytes are flushed before the rename, or a power loss could leave path naming an
    // incomplete file.
    if (::fsync(fd) != 0) throwInstallError(errno, "cannot write " + temp);
    // fchmod is not subject to the umask, as the mode given to open is.
    if (::fchmod(fd, 0755) != 0) throwInstallError(errno, "cannot set the permissions of " + temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    // unlink may change errno, so the value is kept first.
    const int error = errno;
    ::unlink(temp.c_str());
    throwInstallError(error, "cannot write " + temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throwInstallError(error, "cannot replace " + path);
  }
}

InstallResult install(AppContext& app, const std::string& path, std::string_view bytes) {
  UpdateState& st = updateStateOf(app);
  const InstallKind kind = installKind();
  const std::string& v = st.offer.version;
  try {
    switch (kind) {
      case ikAppImage:
      case ikTar: {
        const std::string target = kind == ikTar ? installFromTar(bytes) : installAppImage(bytes);
        ::unlink(path.c_str());
        // Reached only after the replacement succeeded; a failed one leaves restartPath as it was.
        st.restartPath = target;
        return {true, installedMessage(v)};
      }
      case ikDeb:
      case ikRpm:
        // The downloaded file is not removed here, since the installer still has to read it.
        openInBrowser(path);
        return {true, "The Mirsel " + v + " package is downloaded to " + path +
                          " and opened in your software installer. Install it there, then restart Mirsel."};
      default: return {false, "This copy of Mirsel can't update itself."};
    }
  } catch (const std::exception& e) {
    ::unlink(path.c_str());
    return {false, std::string("The update could not be put in place: ") + e.what() + ". Download it from " +
                       serviceBaseAddress() + "/download instead."};
  }
}

void restartProgram(AppContext& app) {
  try {
    const UpdateState& st = updateStateOf(app);
    if (st.restartPath.empty() || !st.restartRequested) return;
    const std::string folder = st.restartPath.substr(0, st.restartPath.rfind('/'));
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    // The change of folder applies to the new process alone. A program directly under "/" gives an
    // empty folder and skips it.
    if (!folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::string program = st.restartPath;
    // argv needs non-const pointers, hence the copy in program. The new process gets this one's
    // environment and no further arguments.
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
  } catch (const std::exception&) {
  }
}

}  // namespace mirsel
