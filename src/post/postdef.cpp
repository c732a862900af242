/*
 * Parses post-processor text into a PostDefData and resolves POST_BASE inheritance. loadPostFile
 * goes through buildPostFile, which reads the file, to buildPost, which hands the text to
 * parseInto; VAR lines go on to parseVarLine and KEY = VALUE lines to applySetting. When a base is
 * named, buildPost loads it through buildPostFile one step deeper, copies it and parses the text
 * again over the copy. Parse errors get their line number where they arise and the path in
 * buildPost. Block, VAR and setting names are stored in upper case and compared exactly, so
 * lookups must use upper case.
 */
#include "post/postdef.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "base/fileio.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "base/text.h"

namespace mirsel {

namespace {

bool isWordCharPostdef(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isWord(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isWordCharPostdef);
}

bool startsWithPostdef(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

std::string lineTag(int32_t lineNo) {
  return "line " + std::to_string(lineNo) + ": ";
}

// A plain decimal integer with an optional sign; false for anything else or outside 32 bits.
bool parseInt32(std::string_view s, int32_t& out) {
  // from_chars takes a leading minus but no plus, so one plus is dropped first: "+10" reads as 10.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up: "10a" stops at the "a" and fails. out may hold 10 by then, so
  // callers must not use it after false.
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// A decimal number; text that reads to infinity or "nan" is no number a post can mean.
bool parseNumber(std::string_view s, double& out) {
  if (s.empty()) return false;
  // Refuses words such as "inf" and "nan" by their letters; what still overflows, such as "1e999",
  // is caught by the isfinite test. out is written only on success, so a caller's default survives
  // a failure.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  double v;
  if (!parseFloat(s, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string folderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // Without this case "/mill.pp" would give "", the same answer as a path with no folder at all.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string fileStem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // A dot in first place does not start an extension: ".pp" stays whole, while "mill.v2.pp"
  // becomes "mill.v2".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A base is named by the content of a file that may come from anyone: it may only name a post in
// the post folders, never reach into another folder.
bool plainPostName(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  // Bytes from 0x80 up pass, so names in UTF-8 work; the cast is needed because a signed char
  // would make them negative and thus below 0x20.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// Post files are a few kilobytes; anything past this is not a post and is not read whole.
constexpr std::streamoff kMaxPostFileBytes = 16 << 20;

std::string readPostText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A failed stream need not set errno, so a fallback code keeps the error from reading as
  // success.
  if (!f) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path);
  f.seekg(0, std::ios::end);
  std::streamoff size = f.tellg();
  if (size < 0) throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot read " + path);
  if (size > kMaxPostFileBytes) throw ValueError(path + ": the file is too large for a post-processor");
  f.seekg(0, std::ios::beg);
  std::string text(static_cast<size_t>(size), '\0');
  // A file that became shorter after it was measured fails here instead of giving text padded with
  // zero bytes.
  if (size > 0 && !f.read(text.data(), size))
    throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot read " + path);
  return text;
}

}  // namespace

// The pointer leads into list, so it holds only until a block is added; null means there is no
// such block.
const std::vector<std::string>* PostBlocks::find(std::string_view name) const {
  for (const auto& [n, lines] : list)
    if (n == name) return &lines;
  return nullptr;
}

std::vector<std::string>& PostBlocks::lines(const std::string& name) {
  for (auto& [n, lines] : list)
    if (n == name) return lines;
  list.emplace_back(name, std::vector<std::string>{});
  return list.back().second;
}

// Clearing an existing block is what lets a derived post replace an inherited block instead of
// adding to it. Within one file the last block of a name wins in the same way.
std::vector<std::string>& PostBlocks::begin(const std::string& name) {
  for (auto& [n, lines] : list)
    if (n == name) {
      lines.clear();
      return lines;
    }
  list.emplace_back(name, std::vector<std::string>{});
  return list.back().second;
}

PostDefData newPostDef() {
  return PostDefData{};
}

// Takes the text between the first and the last quote, so inner quotes stay and anything after the
// last one is dropped: "a "b" c" x gives a "b" c. Text that does not start with a quote is
// returned trimmed.
std::string unquoteValue(std::string_view text) {
  std::string_view t = trimSpace(text);
  if (t.empty() || t[0] != '"') return std::string(t);
  size_t last = t.rfind('"');
  // The opening quote is the only one, so the rest of the line is the value.
  if (last == 0) return std::string(t.substr(1));
  return std::string(t.substr(1, last - 1));
}

std::string decodeLineEnding(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      size_t j = i + 1;
      unsigned code = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
        // The mask stops a long number from overflowing and leaves the low byte right, as 65536 is
        // a multiple of 256: [266] gives byte 10, like [10].
        code = (code * 10 + static_cast<unsigned>(text[j] - '0')) & 0xffffu;  // only the low 8 bits count
        ++j;
      }
      // Without a digit and a closing bracket, as in "[]" or "[13", the bracket is ordinary text
      // and is copied as it stands.
      if (j > i + 1 && j < text.size() && text[j] == ']') {
        out += static_cast<char>(code & 0xff);
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// "1.4" gives {1, 4}, "3" gives {3, 0} and "25.20" is cut to {20, 15}. Digits are required on both
// sides of a dot, so ".4" and "1." raise.
std::pair<int32_t, int32_t> parseFormat(std::string_view text) {
  std::string_view t = trimSpace(text);
  auto bad = [&]() {
    return ValueError("bad number format '" + std::string(text) + "' (expected m.n, e.g. 1.4)");
  };
  size_t dot = t.find('.');
  std::string_view a = t.substr(0, dot);
  std::string_view b = dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
  if (dot != std::string_view::npos && b.find('.') != std::string_view::npos) throw bad();
  auto digitsValue = [&](std::string_view s, int32_t cap) {
    if (s.empty()) throw bad();
    int64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') throw bad();
      // Holding the value at 1000 keeps any length of digits from overflowing while the loop still
      // checks each character; the cap is applied afterwards.
      v = std::min<int64_t>(v * 10 + (c - '0'), 1000);
    }
    return static_cast<int32_t>(std::min<int64_t>(v, cap));
  };
  int32_t intDigits = digitsValue(a, 20);
  int32_t decimals = dot == std::string_view::npos ? 0 : digitsValue(b, 15);
  return {intDigits, decimals};
}

// VAR X_POSITION = [X|C|X|1.3] gives name X_POSITION, id X, always false, prefix X, format 1.3 and
// multiplier 1. The line must already be trimmed and begin with the three letters of VAR, since
// they are skipped unchecked.
VarSpec parseVarLine(std::string_view line, int32_t lineNo) {
  auto fail = [&](const std::string& what) { return ValueError(lineTag(lineNo) + what + std::string(line)); };
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) throw fail("VAR definition needs '=': ");
  // With the "=" at index 3 or lower there is no room for a name, and eq - 3 could wrap round as
  // an unsigned value.
  std::string_view nameText = eq > 3 ? trimSpace(line.substr(3, eq - 3)) : std::string_view();
  if (!isWord(nameText)) throw fail("VAR definition needs a name: ");
  std::string_view def = trimSpace(line.substr(eq + 1));
  if (def.size() < 2 || def.front() != '[' || def.back() != ']')
    throw fail("VAR definition must be [id|flags|prefix|format]: ");
  std::string_view inner = def.substr(1, def.size() - 2);
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Empty fields are kept so that each later field stays in its place: "X||X|1.3" still has four.
  for (;;) {
    size_t bar = inner.find('|', start);
    fields.push_back(
        inner.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (fields.size() < 4) throw fail("VAR definition needs at least 4 fields [id|flags|prefix|format]: ");
  VarSpec v;
  v.name = upperText(nameText);
  v.id = std::string(trimSpace(fields[0]));
  if (v.id.empty()) throw fail("VAR definition has an empty id: ");
  // A C in either case, anywhere in the flags, means print on change; other flags are ignored.
  v.always = upperText(trimSpace(fields[1])).find('C') == std::string::npos;
  v.prefix = std::string(fields[2]);
  v.format = std::string(trimSpace(fields[3]));
  try {
    // Called only for its check, so a bad format is reported with its line while loading; the text
    // itself is what gets stored.
    parseFormat(v.format);
  } catch (const ValueError& e) {
    throw ValueError(lineTag(lineNo) + e.what() + ": " + std::string(line));
  }
  if (fields.size() >= 5) {
    std::string_view m = trimSpace(fields[4]);
    // An empty fifth field leaves the multiplier at 1.0. Fields after the fifth are ignored.
    if (!m.empty() && !parseNumber(m, v.multiplier)) throw fail("VAR multiplier is not a number: ");
  }
  return v;
}

// Keys with a field of their own are checked and converted; an unknown key is no error and ends up
// just in settings. The key must already be in upper case.
void applySetting(PostDefData& post, const std::string& key, const std::string& value, int32_t lineNo) {
  std::string_view t = trimSpace(value);
  auto fail = [&](const std::string& what) {
    return ValueError(lineTag(lineNo) + key + " must be " + what + ", got '" + value + "'");
  };
  if (key == "POST_NAME") {
    post.name = value;
  } else if (key == "FILE_EXTENSION") {
    std::string_view e = t;
    while (!e.empty() && e.front() == '.') e.remove_prefix(1);
    post.fileExtension = std::string(e);
  } else if (key == "UNITS") {
    std::string u = upperText(t);
    // Matched by how the word begins, so "inches" and "Inch" both count; a word that fits neither
    // unit raises.
    if (startsWithPostdef(u, "INCH"))
      post.inch = true;
    else if (startsWithPostdef(u, "MM") || startsWithPostdef(u, "MILLI") || startsWithPostdef(u, "METRIC"))
      post.inch = false;
    else
      throw ValueError(lineTag(lineNo) + "UNITS must be \"MM\" or \"INCHES\", got '" + value + "'");
  } else if (key == "LINE_ENDING") {
    post.lineEnding = decodeLineEnding(value);
  } else if (key == "LINE_NUMBER_START" || key == "LINE_NUMBER_INCREMENT" || key == "LINE_NUMBER_MAXIMUM") {
    int32_t n;
    if (!parseInt32(t, n)) throw fail("an integer");
    // An increment below 1 is stored as 1; start and maximum are stored as read.
    if (key == "LINE_NUMBER_START")
      post.lineNumberStart = n;
    else if (key == "LINE_NUMBER_INCREMENT")
      post.lineNumberIncrement = std::max(n, 1);
    else
      post.lineNumberMaximum = n;
  } else if (key == "RAPID_RATE") {
    double v;
    if (!parseNumber(t, v)) throw fail("a number");
    post.rapidRate = v;
  } else if (key == "SPINUP_TIME") {
    double v;
    if (!parseNumber(t, v)) throw fail("a number of seconds");
    post.spinupTime = std::max(v, 0.0);
  } else if (key == "LASER_SUPPORT") {
    // Anything that does not begin with Y, such as "1" or "true", turns it off without an error.
    post.laserSupport = startsWithPostdef(upperText(t), "Y");
  } else if (key == "POST_BASE") {
    post.postBase = std::string(t);
  } else if (key == "SUBSTITUTE") {
    post.substitute = value;
  }
  // Reached only when the value was accepted, so a refused one is never recorded. The text is kept
  // as given, not as converted or limited above.
  post.settings[key] = value;
}

// Works on top of what post already holds, which is how buildPost lays a derived text over its
// base. If it raises, the lines before the bad one have already been applied.
void parseInto(PostDefData& post, std::string_view text) {
  std::string current;
  int32_t lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::string_view raw = text.substr(pos, end - pos);
    if (end >= text.size()) {
      pos = text.size() + 1;
    } else {
      // A CR LF pair, a lone CR and a lone LF each end one line, so the reported numbers hold for
      // all three styles.
      pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    ++lineNo;
    std::string_view line = trimSpace(raw);
    if (line.empty()) continue;
    // Tested before the keywords, so block content is never taken for a command.
    if (line[0] == '"') {
      if (current.empty())
        throw ValueError(lineTag(lineNo) + "quoted line outside of a 'begin' block: " + std::string(line));
      post.blocks.lines(current).push_back(unquoteValue(line));
      continue;
    }
    // A comment leaves the open block open, while a VAR or setting line closes it.
    if (line[0] == '+') continue;
    std::string low = lowerText(line);
    if (low == "begin" || startsWithPostdef(low, "begin ") || startsWithPostdef(low, "begin\t")) {
      std::string name = upperText(trimSpace(line.substr(5)));
      if (!isWord(name))
        throw ValueError(lineTag(lineNo) + "'begin' needs a block name: " + std::string(line));
      post.blocks.begin(name);
      current = name;
      continue;
    }
    if (low == "end") {
      current.clear();
      continue;
    }
    // The blank after "var" is required, so VARIANT = 1 is read as a setting.
    if (startsWithPostdef(low, "var") && low.size() > 3 && isAsciiSpace(low[3])) {
      VarSpec v = parseVarLine(line, lineNo);
      // A VAR defined again replaces the old one in its place, so a derived post can change one
      // without changing their order.
      auto it = std::find_if(post.vars.begin(), post.vars.end(),
                             [&](const VarSpec& o) { return o.name == v.name; });
      if (it != post.vars.end())
        *it = std::move(v);
      else
        post.vars.push_back(std::move(v));
      current.clear();
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0) {
      std::string key = upperText(trimSpace(line.substr(0, eq)));
      // Only the first "=" splits the line, so the value may contain more. A key that is no word
      // falls through to the error below.
      if (isWord(key)) {
        applySetting(post, key, unquoteValue(line.substr(eq + 1)), lineNo);
        current.clear();
        continue;
      }
    }
    throw ValueError(
        lineTag(lineNo) + "cannot parse '" + std::string(line) +
        "' (expected a + comment, KEY = VALUE, VAR NAME = [..], begin BLOCK or a \"quoted\" block line)");
  }
}

std::string varIdOf(const PostDefData& post, std::string_view name) {
  for (const VarSpec& v : post.vars)
    if (v.name == name) return v.id;
  return "";
}

// The first parse, over the defaults, checks the text and finds the base; the second applies it
// over a copy of that base. path supplies the first search folder, the fallback name and the error
// prefix; it is not read here, so the text may differ from the saved file.
PostDef buildPost(std::string_view text, const std::string& path, int32_t depth,
                  const std::vector<std::string>& searchFolders) {
  if (depth > kMaxPostDepth) throw ValueError("POST_BASE chain too deep (circular reference?) at " + path);
  auto parse = [&](PostDefData& post) {
    try {
      parseInto(post, text);
    } catch (const ValueError& e) {
      throw ValueError(path + ": " + e.what());
    }
  };
  auto post = std::make_shared<PostDefData>(newPostDef());
  parse(*post);
  std::string ownBase = post->postBase;
  if (!ownBase.empty()) {
    if (!plainPostName(ownBase))
      throw ValueError(path + ": POST_BASE \"" + ownBase +
                       "\" must be the name of a post-processor, without a folder or \"..\"");
    // The post's own folder comes first, then the search folders in their order without repeats;
    // the first match wins.
    std::vector<std::string> folders{folderPart(path)};
    for (const std::string& f : searchFolders)
      if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    std::string found;
    for (const std::string& folder : folders) {
      for (const std::string& name : {ownBase, ownBase + ".pp", ownBase + ".PP"}) {
        std::string candidate = joinPath(folder, name);
        // A post may name a base with its own file name: its own path is skipped and the search
        // goes on. The paths are compared as text; longer circles are ended by the depth limit.
        if (candidate != path && isRegularFile(candidate)) {
          found = candidate;
          break;
        }
      }
      if (!found.empty()) break;
    }
    if (found.empty()) {
      std::string own = folderPart(path);
      throw ValueError(path + ": POST_BASE \"" + ownBase + "\" not found in " + (own.empty() ? "." : own));
    }
    PostDef base = buildPostFile(found, depth + 1, searchFolders);
    // The base is shared and constant, so the changes go into a copy.
    post = std::make_shared<PostDefData>(*base);
    post->name.clear();
    parse(*post);
    // A post without a name of its own takes its base's name, ahead of the file name used below.
    if (post->name.empty()) post->name = base->name;
  }
  // Checked after inheritance, so a post with settings alone loads when its base brings the
  // blocks.
  if (post->blocks.empty()) throw ValueError(path + ": post-processor contains no 'begin' blocks");
  if (post->name.empty()) post->name = fileStem(path);
  post->sourcePath = path;
  post->postBase = ownBase;
  return post;
}

PostDef buildPostFile(const std::string& path, int32_t depth, const std::vector<std::string>& searchFolders) {
  // Checked before the read as well, so a circular chain ends without opening one more file.
  if (depth > kMaxPostDepth) throw ValueError("POST_BASE chain too deep (circular reference?) at " + path);
  return buildPost(readPostText(path), path, depth, searchFolders);
}

PostDef loadPostFile(const std::string& path, const std::vector<std::string>& searchFolders) {
  return buildPostFile(path, 0, searchFolders);
}

std::vector<PostDef> listPostFiles(const std::string& folder, const std::vector<std::string>& searchFolders) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> files;  // file name, full path
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // A folder that cannot be opened gives an empty list, and an error part way keeps the files
  // found so far.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;  // follows links: a link to a file counts
    std::string name = it->path().filename().string();
    std::string full = joinPath(folder, name);
    std::string low = lowerText(full);
    if (low.size() < 3 || low.compare(low.size() - 3, 3, ".pp") != 0) continue;
    files.emplace_back(name, full);
  }
  // Directory order is unspecified. Names that differ only in case are settled by their exact
  // bytes, so the order is the same on each call.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    std::string la = lowerText(a.first), lb = lowerText(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });
  std::vector<PostDef> out;
  for (const auto& [name, full] : files) {
    try {
      out.push_back(loadPostFile(full, searchFolders));
    } catch (const std::exception&) {
      // A broken post is simply not listed; the editor's checker explains it.
    }
  }
  return out;
}

std::vector<std::vector<Toolpath>> groupByTool(const std::vector<Toolpath>& toolpaths) {
  std::vector<std::vector<Toolpath>> groups;
  std::unordered_map<int32_t, size_t> byNumber;
  for (const Toolpath& tp : toolpaths) {
    if (!tp || !tp->tool) continue;
    // When the number is new, groups.size() is the index its group is about to get; otherwise
    // emplace changes nothing and returns the old index. Tools numbered 1, 2, 1 give two groups,
    // the first with two toolpaths.
    auto [it, fresh] = byNumber.emplace(tp->tool->toolNumber, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(tp);
  }
  return groups;
}

}  // namespace mirsel
