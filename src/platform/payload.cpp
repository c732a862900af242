/*
 * Makes sense of text that comes from outside the program: it turns lists of file URIs or plain
 * paths into local paths, and recognises SVG and DXF content from its opening. parseUriList is the
 * centre, cleaning each line and passing URIs to fileUriToPath, which decodes the escapes. Input
 * that does not fit gives an empty result or false, not an exception of its own.
 */
#include "platform/payload.h"

#include <algorithm>

#include "base/lines.h"
#include "base/text.h"

namespace mirsel {

namespace {

// Wider than isLineBlank: it also strips a NUL, so a terminator counted into the text does not end
// up in the last path.
bool isListBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0'; }
bool isLineBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result points into the caller's text, so that text must outlive it.
template <typename Pred>
std::string_view trimBy(std::string_view s, Pred blank) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// -1 marks a character that is no hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithFileScheme(std::string_view s) { return s.size() >= 5 && lowerText(s.substr(0, 5)) == "file:"; }

}  // namespace

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A malformed or cut-off escape such
// as "%zz" or "%4" stays as it is.
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string unquote(std::string_view text) {
  std::string_view s = trimBy(text, isLineBlank);
  // Removes one matching pair; blanks inside the quotes survive, and a lone quote character is
  // kept.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return std::string(s);
}

// Accepts "/x", "C:\x" or "C:/x", and "\\server"; a drive without a slash, "C:x", is relative.
bool isAbsolutePath(std::string_view s) {
  if (!s.empty() && s[0] == '/') return true;
  if (s.size() >= 3 && isAsciiLetter(s[0]) && s[1] == ':' && (s[2] == '/' || s[2] == '\\')) return true;
  return s.size() >= 2 && s[0] == '\\' && s[1] == '\\';
}

std::string fileUriToPath(std::string_view uri) {
  std::string_view s = trimBy(uri, isLineBlank);
  if (!startsWithFileScheme(s)) return {};
  s.remove_prefix(5);
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    size_t slash = s.find('/');
    if (slash == std::string_view::npos) return {};
    std::string host = lowerText(s.substr(0, slash));
    // A file on another host has no local path, so just an empty host or "localhost" passes.
    if (!host.empty() && host != "localhost") return {};
    s.remove_prefix(slash);
  }
  std::string path = percentDecode(s);
  // "/C:/x" loses its leading slash to become a drive path.
  if (path.size() > 2 && path[0] == '/' && isAsciiLetter(path[1]) && path[2] == ':') path.erase(0, 1);
  return path;
}

// All or nothing: one entry that is not a local absolute path empties the whole result, so callers
// never get part of a list.
std::vector<std::string> parseUriList(std::string_view text) {
  std::vector<std::string> paths;
  bool fileLineSeen = false;
  for (std::string_view raw : splitLines(text)) {
    std::string_view line = trimBy(raw, isListBlank);
    if (line.empty() || line[0] == '#') continue;
    // The file managers' format starts with the operation word; it names no file.
    if (!fileLineSeen && (line == "copy" || line == "cut")) {
      fileLineSeen = true;
      continue;
    }
    fileLineSeen = true;
    std::string entry = unquote(line);
    if (startsWithFileScheme(entry)) {
      std::string path = fileUriToPath(entry);
      if (path.empty()) return {};
      paths.push_back(std::move(path));
      continue;
    }
    if (entry.empty() || !isAbsolutePath(entry)) return {};
    paths.push_back(std::move(entry));
  }
  return paths;
}

bool isSvgText(std::string_view text) {
  std::string_view s = trimBy(text, isListBlank);
  if (s.empty() || s[0] != '<') return false;
  // The tag need not come first, as an XML declaration or comment may precede it, but it must lie
  // within the first 4096 bytes, leading blanks included.
  return lowerText(text.substr(0, 4096)).find("<svg") != std::string::npos;
}

// Looks for the opening pair "0" and "SECTION", in either case. Blank lines are skipped before the
// "0" only; one between the two makes the test fail.
bool isDxfText(std::string_view text) {
  std::vector<std::string_view> taken;
  for (std::string_view raw : splitLines(text)) {
    std::string_view line = trimBy(raw, isLineBlank);
    if (taken.empty() && line.empty()) continue;
    taken.push_back(line);
    if (taken.size() == 4) break;
  }
  if (taken.size() < 2 || taken[0] != "0") return false;
  std::string second(taken[1]);
  for (char& c : second)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return second == "SECTION";
}

// An exact comparison, so letter case and any parameters after the type matter.
bool offersType(const std::vector<std::string>& offered, std::string_view type) {
  return std::find(offered.begin(), offered.end(), type) != offered.end();
}

bool offersAnyType(const std::vector<std::string>& offered, std::span<const char* const> types) {
  return std::any_of(types.begin(), types.end(), [&](const char* t) { return offersType(offered, t); });
}

}  // namespace mirsel
