#include "base/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace mirsel {

namespace {

std::system_error ioError(int code, const std::string& what, const std::string& path) {
  return std::system_error(code, std::generic_category(), what + " " + path);
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A write past the process's file-size limit raises SIGXFSZ, whose default action ends the
// program; ignored, the write fails with EFBIG and the save reports it like a full disk.
void ignoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
  });
}

// Whether the user may not write the existing file. The superuser may write anything, yet a file
// that nobody may write is still one the user marked as not to be changed.
bool writeProtected(const std::string& path, const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

}  // namespace

// Removes "NAME.saving-PID-N" files beside the target left by saves whose process was killed.
// Files of this process (another thread may be saving) and of processes that still run stay.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = name + ".saving-";
  const pid_t self = ::getpid();
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = entry.substr(prefix.size());
    long pid = 0;
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (r.ec != std::errc() || r.ptr == rest.data() || r.ptr == rest.data() + rest.size() || *r.ptr != '-')
      continue;
    std::string_view counter(r.ptr + 1, rest.data() + rest.size() - (r.ptr + 1));
    if (counter.empty() || !std::all_of(counter.begin(), counter.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (pid <= 0 || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    (void)::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

std::string readFileBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::system_error err(errno, std::generic_category(), "cannot read " + path);
      ::close(fd);
      throw err;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void writeFileReplacing(const std::string& givenPath, std::string_view bytes) {
  // The old file stays whole until the new one is complete on the disk: a full disk or a crash
  // while writing loses nothing the user had. A link is followed, so the file it names is the one
  // replaced and the link stays a link.
  ignoreFileSizeSignal();
  std::string path = givenPath;
  if (char* real = ::realpath(givenPath.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  const std::string folder = folderOf(path);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (exists && writeProtected(path, st)) throw ioError(EACCES, "cannot replace", path);
  removeStaleTemporaries(folder, nameOf(path));

  static std::atomic<uint32_t> counter{0};
  std::string tmp = path + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw ioError(errno, "cannot create a file beside", path);
  auto fail = [&](const char* what) {
    auto err = ioError(errno, what, path);
    ::close(fd);
    ::unlink(tmp.c_str());
    throw err;
  };
  size_t done = 0;
  while (done < bytes.size()) {
    size_t chunk = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
    ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    if (n == 0) {
      errno = ENOSPC;
      fail("cannot write");
    }
    done += static_cast<size_t>(n);
  }
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);
  if (::fsync(fd) != 0) fail("cannot write");
  if (::close(fd) != 0) {
    auto err = ioError(errno, "cannot write", path);
    ::unlink(tmp.c_str());
    throw err;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    auto err = ioError(errno, "cannot replace", path);
    ::unlink(tmp.c_str());
    throw err;
  }
  // The rename itself reaches the disk with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || (!name.empty() && name.front() == '/')) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string lastPathPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findOnPath(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : std::string();
  const char* p = std::getenv("PATH");
  std::string path = p ? p : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    const size_t stop = end == std::string::npos ? path.size() : end;
    // An empty entry is the current folder.
    std::string full = stop == start ? std::string(".") : path.substr(start, stop - start);
    full += '/';
    full += program;
    if (isExecutableFile(full)) return full;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

std::string privateTempFolder() {
  static std::mutex mutex;
  static std::string folder;
  std::lock_guard<std::mutex> lock(mutex);
  struct stat st {};
  if (!folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
    return folder;
  std::string base = "/tmp";
  for (const char* name : {"TMPDIR", "TEMP", "TMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      base = value;
      break;
    }
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = (base == "/" ? std::string() : base) + "/mirsel-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw ioError(errno, "cannot create a folder in", base);
  folder = pattern;
  return folder;
}

}  // namespace mirsel
