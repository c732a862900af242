/*
 * Removes personal details from a report's texts and leaves markers such as "<path>" and "<user>"
 * in their place. scrubReport sends message, stack, graphics text, trail and context values
 * through scrubText, which runs its replacements in a fixed order, each on the result of the one
 * before; a stack passes through scrubStack first. The home folder and the user and computer names
 * come from the one object that privacyNames returns. They must be set before scrubbing, as empty
 * ones replace nothing.
 */
#include "services/reportscrub.h"

#include <array>

#include "base/text.h"

namespace mirsel {

namespace {

bool isScrubLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isScrubDigit(char c) { return c >= '0' && c <= '9'; }
// The hyphen and the underscore count as part of a word, so replaceName leaves a name that one of
// them joins to other text.
bool isWordChar(char c) { return isScrubLetter(c) || isScrubDigit(c) || c == '_' || c == '-'; }
// These characters end a path or token in scrubPaths. The colon is not among them, so
// "main.cpp:12" stays one token.
bool isDelimiter(char c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '"': case '\'': case '(': case ')': case ',':
    case ';': case '<': case '>': case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

// Written in lower case without the dot, because knownExtension compares the lowered text after
// the dot. The array size must equal the number of entries: a larger one would add empty entries,
// and a name ending in a dot would match those.
constexpr std::array<std::string_view, 35> kUserFileExtensions = {
    "mirsel", "mirselclip", "mirselclips", "mirseltools", "mirseljob", "mirselcrash", "svg", "dxf", "lbrn2",
    "stl", "obj", "3mf", "png", "jpg", "jpeg", "gif", "tif", "tiff", "webp", "bmp", "gcode", "nc", "ngc",
    "tap", "cnc", "txt", "pdf", "ttf", "otf", "ttc", "woff", "woff2", "json", "csv", "zip"};

// The next place at or after from where needle stands, ASCII case ignored; npos when none.
size_t findIgnoringCase(std::string_view text, std::string_view needle, size_t from) {
  // An empty needle would match at every place and keep the loop in replaceHomeVariant from
  // ending.
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i)
    if (equalsIgnoringCase(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string replaceHomeVariant(std::string_view text, std::string_view home) {
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = findIgnoringCase(text, home, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out += '~';
    from = at + home.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string scrubHome(std::string text) {
  const std::string& home = privacyNames().home;
  // A home folder as short as "/" would turn every slash in the text into "~".
  if (home.size() <= 2) return text;
  // The same folder may be written with either slash, so it is looked for as given, with forward
  // slashes and with backslashes.
  std::string forward = home, backward = home;
  for (char& c : forward)
    if (c == '\\') c = '/';
  for (char& c : backward)
    if (c == '/') c = '\\';
  for (const std::string* variant : std::array<const std::string*, 3>{&home, &forward, &backward}) text = replaceHomeVariant(text, *variant);
  return text;
}

bool isEmailLocalChar(char c) {
  return isScrubLetter(c) || isScrubDigit(c) || c == '%' || c == '+' || c == '-' || c == '.' || c == '_';
}
bool isEmailDomainChar(char c) { return isScrubLetter(c) || isScrubDigit(c) || c == '-' || c == '.'; }

std::string scrubEmails(std::string_view text) {
  std::string out;
  size_t a = 0;
  for (;;) {
    const size_t at = text.find('@', a);
    if (at == std::string_view::npos) {
      out.append(text.substr(a));
      return out;
    }
    // The walk back stops where the last copy ended, so text already written out is not taken
    // again.
    size_t localStart = at;
    while (localStart > a && isEmailLocalChar(text[localStart - 1])) --localStart;
    size_t domainEnd = at + 1;
    while (domainEnd < text.size() && isEmailDomainChar(text[domainEnd])) ++domainEnd;
    const std::string_view domain = text.substr(at + 1, domainEnd - at - 1);
    if (localStart < at && !domain.empty() && domain.find('.') != std::string_view::npos) {
      out.append(text.substr(a, localStart - a));
      out += "<email>";
    } else {
      out.append(text.substr(a, domainEnd - a));
    }
    a = domainEnd;
  }
}

// How many characters at i open a path (0 when none does).
size_t pathStartLength(std::string_view text, size_t i) {
  // A path has to begin at the start of the text or after one of these characters, so the slash in
  // "and/or" opens none.
  if (i > 0) {
    const char before = text[i - 1];
    if (!isDelimiter(before) && before != '=' && before != ':') return 0;
  }
  const auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  const char c = at(i);
  // A drive such as "C:\" counts three characters; a double backslash or "~/" counts two.
  if (isScrubLetter(c) && at(i + 1) == ':' && (at(i + 2) == '/' || at(i + 2) == '\\')) return 3;
  if (c == '\\' && at(i + 1) == '\\') return 2;
  if (c == '~' && (at(i + 1) == '/' || at(i + 1) == '\\')) return 2;
  // A single slash opens a path only if another one follows before the next delimiter: "/usr/x"
  // does, "/help" does not.
  if (c == '/' && i + 1 < text.size() && isWordChar(at(i + 1))) {
    for (size_t k = i + 2; k < text.size() && !isDelimiter(text[k]); ++k)
      if (text[k] == '/') return 1;
  }
  return 0;
}

size_t nextDelimiter(std::string_view text, size_t from) {
  while (from < text.size() && !isDelimiter(text[from])) ++from;
  return from;
}

std::string scrubPaths(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t g = pathStartLength(text, i); g > 0) {
      const size_t end = nextDelimiter(text, i + g);
      const std::string_view path = text.substr(i, end - i);
      // A path that opens with "~" keeps that much, so it still shows that the file lay under the
      // home folder.
      out += path[0] == '~' ? "~/<path>" : "<path>";
      out += knownExtension(path);
      i = end;
      continue;
    }
    if (isWordChar(text[i]) && (i == 0 || isDelimiter(text[i - 1]))) {
      const size_t end = nextDelimiter(text, i);
      const std::string_view token = text.substr(i, end - i);
      const std::string ext = knownExtension(token);
      if (!ext.empty() && ext.size() < token.size() && token[0] != '<') {
        out += "<file>";
        out += ext;
      } else {
        out.append(token);
      }
      i = end;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string replaceName(std::string_view text, std::string_view name, std::string_view marker) {
  // A name of one or two characters would often match ordinary words, so it is not replaced.
  if (name.size() <= 2) return std::string(text);
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = findIgnoringCase(text, name, from);
    if (at == std::string_view::npos) break;
    const size_t end = at + name.size();
    // With the name "cutter", the text "cutter: ready" gets the marker, while "cutters" and
    // "my-cutter" stay.
    const bool alone = (at == 0 || !isWordChar(text[at - 1])) && (end == text.size() || !isWordChar(text[end]));
    out.append(text.substr(from, at - from));
    if (alone)
      out.append(marker);
    else
      out.append(text.substr(at, name.size()));
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

PrivacyNames& privacyNames() {
  static PrivacyNames names;
  return names;
}

// Looks only at the last part of a path: "v1.2/readme" has no extension, "cut/box.SVG" gives
// ".svg". The result is in lower case with its dot, and empty for an extension that is not listed.
// A name whose only dot comes first, such as ".json", has none.
std::string knownExtension(std::string_view token) {
  const size_t slash = token.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? token : token.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string ext = lowerText(name.substr(dot + 1));
  for (std::string_view known : kUserFileExtensions)
    if (ext == known) return "." + ext;
  return {};
}

// The order matters. The home folder is shortened first, so that scrubPaths meets it as "~". The
// names come last because their markers contain "<" and ">", which are delimiters: a path with a
// marker already in it would be cut short there and its end would remain.
std::string scrubText(std::string_view text) {
  std::string out = scrubHome(std::string(text));
  out = scrubEmails(out);
  out = scrubPaths(out);
  out = replaceName(out, privacyNames().user, "<user>");
  return replaceName(out, privacyNames().computer, "<computer>");
}

// Cuts a source path down to the part from src or lib, so "#1 run /build/app/src/ui/main.cpp:12"
// becomes "#1 run src/ui/main.cpp:12". The src markers are tried before the lib ones, and the
// first that is found decides; a line with none stays whole.
std::string scrubStack(std::string_view stack) {
  const auto scrubLine = [](std::string_view line) {
    for (std::string_view marker : {"/src/", "\\src\\", "/lib/", "\\lib\\"}) {
      const size_t at = line.find(marker);
      if (at == std::string_view::npos) continue;
      // With the marker at 0 there is nothing before it to search, and at - 1 would wrap round.
      const size_t blank = at == 0 ? std::string_view::npos : line.find_last_of(" \t", at - 1);
      const size_t start = blank == std::string_view::npos ? 0 : blank + 1;
      return std::string(line.substr(0, start)) + std::string(line.substr(at + 1));
    }
    return std::string(line);
  };
  std::string out;
  size_t i = 0;
  for (;;) {
    size_t end = i;
    while (end < stack.size() && stack[end] != '\r' && stack[end] != '\n') ++end;
    // Empty lines before the first text vanish; a final line break stays one LF.
    if (!out.empty()) out += '\n';
    out += scrubLine(stack.substr(i, end - i));
    if (end == stack.size()) break;
    // CR LF is stepped over as one line break; a lone CR or LF counts as one too.
    i = end + (stack[end] == '\r' && end + 1 < stack.size() && stack[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

CrashReport scrubReport(const CrashReport& report) {
  CrashReport out = report;
  out.message = scrubText(report.message);
  // The stack must be shortened first: scrubText alone would turn the whole of
  // "/build/app/src/main.cpp:12" into the path marker, while "src/main.cpp:12" does not open as a
  // path and keeps its file and line.
  out.stack = scrubText(scrubStack(report.stack));
  out.gpu = scrubText(report.gpu);
  for (std::string& entry : out.trail) entry = scrubText(entry);
  // Only the values are scrubbed; the context's keys stay as they are.
  for (auto& pair : out.context) pair.second = scrubText(pair.second);
  return out;
}

}  // namespace mirsel
