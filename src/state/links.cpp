// Links open through the desktop's opener started from an argument list, so no target can become
// a command. Only web and e-mail addresses reach the opener as addresses; a folder is made only
// below the program's own folders, so a text cannot make the program create folders elsewhere.
#include "state/links.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "base/text.h"
#include "platform/window.h"
#include "state/appcontext.h"

namespace mirsel {
namespace fs = std::filesystem;

namespace {

// Gives the index just past the run of non-space characters that starts at from: the text's length
// when the run reaches the end, and from itself when a space stands there.
size_t pieceEnd(const std::string& text, size_t from) {
  size_t end = from;
  while (end < text.size() && !isAsciiSpace(text[end])) ++end;
  return end;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// counts as no folder.
bool isFolderLinks(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Empty entries must go: linkifyPaths would find an empty root at every position, and its search
// loop would never move on.
std::vector<std::string> knownFolders(const AppContext& app, const std::vector<std::string>& extra) {
  std::vector<std::string> roots = {app.configDir, app.builtinPostsDir};
  roots.insert(roots.end(), extra.begin(), extra.end());
  std::erase_if(roots, [](const std::string& r) { return r.empty(); });
  return roots;
}

bool isWebAddress(const std::string& t) {
  return t.starts_with("http://") || t.starts_with("https://") || t.starts_with("mailto:");
}

// True when path, taken as written (no ".." part at all), lies at or below one of the roots.
bool createAllowed(const std::string& path, const std::vector<std::string>& roots) {
  const fs::path p(path);
  if (!p.is_absolute()) return false;
  // Looked for before normalising, which would fold "/cfg/../etc" into "/etc" and hide the part.
  for (const fs::path& part : p)
    if (part == "..") return false;
  const fs::path normal = p.lexically_normal();
  for (const std::string& r : roots) {
    const fs::path root = fs::path(r).lexically_normal();
    if (!root.is_absolute()) continue;
    // Compared part by part, not as a text prefix. With root "/u/cfg", the path "/u/cfg/posts"
    // gives "posts" and the root itself gives ".", both accepted, while "/u/cfg2" gives "../cfg2"
    // and is refused.
    const fs::path rel = normal.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != "..") return true;
  }
  return false;
}

// Trailing slashes are dropped first, though a lone "/" stays. "/a/b.nc" gives "/a", "/b.nc" gives
// "/", and a bare "b.nc" gives ".", the working folder.
std::string holdingFolder(std::string t) {
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  const size_t slash = t.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : t.substr(0, slash);
}

}  // namespace

std::vector<TextLink> findWebLinks(const std::string& text) {
  std::vector<TextLink> links;
  for (std::string& url : findUrls(text)) links.push_back({url, url});
  return links;
}

std::vector<TextLink> linkifyPaths(const AppContext& app, const std::string& text,
                                   const std::vector<std::string>& extraFolders) {
  std::vector<TextLink> links = findWebLinks(text);
  for (const std::string& root : knownFolders(app, extraFolders)) {
    size_t at = text.find(root);
    while (at != std::string::npos) {
      // The path runs from the root to the next white space, then loses closing punctuation:
      // "/cfg/a.nc)." becomes "/cfg/a.nc". The trim stops at the end of the root, so it never cuts
      // into the root's own name.
      size_t end = pieceEnd(text, at);
      while (end > at + root.size() && std::string_view("),.:;").find(text[end - 1]) != std::string_view::npos)
        --end;
      std::string path = text.substr(at, end - at);
      // A path that does not exist keeps its full phrase but leads to the known folder it was
      // found under.
      TextLink link{path, exists(path) ? path : root};
      // The same path can turn up twice in a text or under two roots, one inside the other. Only
      // an equal pair of phrase and target is dropped.
      const bool known = std::any_of(links.begin(), links.end(), [&](const TextLink& l) {
        return l.text == link.text && l.target == link.target;
      });
      if (!known) links.push_back(std::move(link));
      at = text.find(root, end);
    }
  }
  // Stable, so phrases of equal length keep the order they were found in: web links first, then
  // paths root by root.
  std::stable_sort(links.begin(), links.end(),
                   [](const TextLink& a, const TextLink& b) { return a.text.size() > b.text.size(); });
  return links;
}

void openLink(AppContext& app, const std::string& text, const std::vector<std::string>& extraFolders) {
  if (text.empty()) return;
  if (isWebAddress(text)) {
    openInBrowser(text);
    return;
  }
  if (text.find("://") != std::string::npos) {
    setStatus(app, "Could not open " + text + ": it is not a web address");
    return;
  }
  std::string target = text;
  if (isRegularFile(text)) {
    target = holdingFolder(text);
  } else if (!isFolderLinks(text) && createAllowed(text, knownFolders(app, extraFolders))) {
    std::error_code ec;
    // The error code keeps a failure from throwing; the folder test below then finds nothing there
    // and the status line reports it.
    fs::create_directories(text, ec);
  }
  if (isFolderLinks(target))
    openInBrowser(target);
  else
    setStatus(app, "Could not open " + text + ": it is not there");
}

void pathLinkText(AppContext& app, const std::string& text, Icon icon, const std::vector<std::string>& extraFolders) {
  if (!app.ui) return;
  // An empty result means that nothing was clicked. The same extra folders go to both calls, so a
  // folder linked because of them may also be made by openLink.
  const std::string clicked = noticeText(*app.ui, text, icon, linkifyPaths(app, text, extraFolders));
  if (!clicked.empty()) openLink(app, clicked, extraFolders);
}

void pathLinkParagraph(AppContext& app, const std::string& text, TextTone tone, double /*width*/,
                       const std::vector<std::string>& extraFolders) {
  if (!app.ui) return;
  const std::string clicked = paragraph(*app.ui, text, tone, 0, linkifyPaths(app, text, extraFolders));
  if (!clicked.empty()) openLink(app, clicked, extraFolders);
}

// Takes no extra folders, so just configDir and builtinPostsDir count, both for finding links and
// for making a missing folder.
void pathLinkLabel(AppContext& app, const std::string& text, TextTone tone) {
  if (!app.ui) return;
  const std::string clicked = label(*app.ui, text, 0, 0, tone, false, linkifyPaths(app, text, {}));
  if (!clicked.empty()) openLink(app, clicked);
}

}  // namespace mirsel
