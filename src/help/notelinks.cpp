#include "help/notelinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "base/fileio.h"
#include "document/document.h"
#include "platform/window.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

bool noteLinkStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The file in "mirsel-notes" of the private folder, written whole beside its final name and
// renamed over it, readable by its owner only.
std::string noteLinkWriteFile(const std::string& name, const std::string& bytes) {
  const std::string folder = privateTempFolder() + "/mirsel-notes";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::system_error(errno, std::generic_category(), "cannot create " + folder);
  const std::string path = joinPath(folder, name);
  writeFileReplacing(path, bytes);
  // The folder is already private; the file is narrowed too, as a file left there earlier keeps its
  // permissions through the rename.
  if (::chmod(path.c_str(), 0600) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + path);
  return path;
}

// "name:" at the start, as URL schemes are spelled.
bool noteLinkHasScheme(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

}  // namespace

bool noteFileBytes(const AppContext& app, const std::string& src, std::string& bytes) {
  if (!noteLinkStartsWith(src, "embedded:") || !app.document) return false;
  const std::string name = src.substr(9);
  for (const NoteFile& file : app.document->noteFiles)
    if (file.name == name) {
      bytes = file.bytes;
      return true;
    }
  return false;
}

std::string localImagePath(const AppContext& app, const std::string& src) {
  std::string path = noteLinkStartsWith(src, "file://") ? src.substr(7) : src;
  if (path.empty() || path.find("://") != std::string::npos || noteLinkStartsWith(path, "embedded:")) return {};
  if (path[0] != '/') {
    std::string folder;
    const std::string project = app.document ? app.document->path : std::string();
    const size_t slash = project.rfind('/');
    if (!project.empty() && slash != std::string::npos) {
      folder = slash == 0 ? "/" : project.substr(0, slash);
    } else {
      char buffer[4096];
      if (!::getcwd(buffer, sizeof buffer)) return {};
      folder = buffer;
    }
    path = (folder.back() == '/' ? folder : folder + "/") + path;
  }
  return isRegularFile(path) ? path : std::string();
}

bool plainNoteFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

void openNoteLink(AppContext& app, const std::string& url) {
  if (url.empty()) return;
  std::string target;
  try {
    std::string bytes;
    if (noteFileBytes(app, url, bytes)) {
      const std::string name = url.substr(9);
      if (!plainNoteFileName(name)) throw std::runtime_error("unsafe note file name");
      target = noteLinkWriteFile(name, bytes);
    } else if (noteLinkStartsWith(url, "http://") || noteLinkStartsWith(url, "https://") ||
               noteLinkStartsWith(url, "mailto:")) {
      target = url;
    } else {
      // Apart from the addresses above only files go out: an opener given some other scheme could
      // run a program or reach a share, and a target beginning "-" would read as an option.
      target = localImagePath(app, url);
      if (target.empty()) {
        if (noteLinkHasScheme(url) || url[0] == '-') throw std::runtime_error("refused link");
        target = url;
      }
    }
    openInBrowser(target);
  } catch (const std::exception&) {
    setStatus(app, "Could not open " + url);
  }
}

}  // namespace mirsel
