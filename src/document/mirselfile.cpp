/*
 * Packs JSON text and blobs into one container and reads it back. Writing runs from saveMirselFile
 * through packMirselJson to packMirsel, which compresses the text before building the header,
 * because the header states the compressed size. Reading runs from readMirselJson through
 * unpackMirsel, which checks the lengths, takes the trailing sections, inflates the text and
 * compares its checksum, and on to parseMirselJson. Damage to the header or the JSON part raises
 * an error, while an unsound section costs only itself and what follows it. loadErrorText turns a
 * caught error into words for the user.
 */
#include "document/mirselfile.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <typeinfo>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "document/docjson.h"

namespace mirsel {

namespace {

// The closing space is part of the match, so a longer first word such as "MIRSEL12" is refused.
constexpr std::string_view kMagic = "MIRSEL1 ";
// Counts the characters before the line feed; packMirsel and parseMirselHeader both hold to it.
constexpr size_t kMaxHeaderLine = 127;
// Covers a section's header line with its line feed, so the line itself has at most 2048
// characters.
constexpr size_t kSectionWindow = 2049;
constexpr int64_t kMaxSectionBlob = 2000000;
// A clip is a whole container of its own, hence a far larger limit than for the blobs of other
// sections. readSectionAt relies on this bound to add up lengths without overflow.
constexpr int64_t kMaxClipBlob = 536870912;
constexpr size_t kMaxSheetBlobs = 63;
constexpr size_t kMaxSideBlobs = 64;
// Pieces of JSON text compressed on their own: small enough to share a large project's text among
// the cores, large enough that the compression hardly suffers for it.
constexpr size_t kJsonPieceBytes = size_t{4} << 20;

// The whole field as a decimal integer of type T; false when it is not one or does not fit.
template <typename T>
bool parseDecimal(std::string_view field, T& out) {
  // from_chars skips no white space and takes no plus sign, and a value too large for T sets ec.
  // The end pointer test refuses leftovers such as "12x".
  auto r = std::from_chars(field.data(), field.data() + field.size(), out, 10);
  return r.ec == std::errc() && r.ptr == field.data() + field.size();
}

void appendDecimal(std::string& out, int64_t v) {
  // An int64_t needs at most 20 characters with its sign, so the conversion cannot run out of
  // room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Compares only the first four bytes of the signature; a blob that passes may still fail to
// decode.
bool isPng(std::string_view blob) {
  return blob.size() >= 8 && static_cast<unsigned char>(blob[0]) == 0x89 && blob.substr(1, 3) == "PNG";
}

// One section at the start of bytes, with blob lengths up to maxBlob; its total length in used.
std::optional<MirselSection> readSectionAt(std::string_view bytes, int64_t maxBlob, size_t& used) {
  // Limits the search, so a long stretch without a line feed is not scanned to its end.
  std::string_view window = bytes.substr(0, kSectionWindow);
  size_t lf = window.find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> fields = splitSpace(window.substr(0, lf));
  // A name and 1 to 128 lengths; a name alone is not accepted as a section.
  if (fields.size() < 2 || fields.size() > 129) return std::nullopt;
  for (char c : fields[0])
    if (c < 'A' || c > 'Z') return std::nullopt;
  std::vector<int64_t> lengths;
  int64_t total = 0;
  for (size_t i = 1; i < fields.size(); ++i) {
    int64_t len;
    if (!parseDecimal(fields[i], len) || len < 0 || len > maxBlob) return std::nullopt;
    lengths.push_back(len);
    total += len;  // at most 128 lengths of at most 2^29 each: no overflow
  }
  // For "NAMES 3 0", a line feed and "abc", lf is 9 and headerLen 10; the blobs are "abc" and an
  // empty one, and used becomes 13.
  int64_t headerLen = static_cast<int64_t>(lf) + 1;
  // Checked before any blob is copied, so a false length cannot cause an allocation larger than
  // the input.
  if (headerLen + total > static_cast<int64_t>(bytes.size())) return std::nullopt;
  MirselSection s;
  s.name = std::string(fields[0]);
  size_t pos = static_cast<size_t>(headerLen);
  for (int64_t len : lengths) {
    s.blobs.emplace_back(bytes.substr(pos, static_cast<size_t>(len)));
    pos += static_cast<size_t>(len);
  }
  // Set only on success; on every failure the caller's value is left as it was.
  used = pos;
  return s;
}

void appendSection(std::string& out, std::string_view name, const std::vector<std::string>& blobs,
                   size_t limit) {
  // Blobs past the limit are dropped without an error. Both loops use this same count, since the
  // lengths in the line must match the bytes after it.
  size_t n = std::min(blobs.size(), limit);
  out += name;
  for (size_t i = 0; i < n; ++i) {
    out += ' ';
    appendDecimal(out, static_cast<int64_t>(blobs[i].size()));
  }
  out += '\n';
  for (size_t i = 0; i < n; ++i) out += blobs[i];
}

// Looks only at the blobs appendSection would write, so content past the limit does not produce a
// section of empty blobs.
bool anyNonEmpty(const std::vector<std::string>& v, size_t limit) {
  size_t n = std::min(v.size(), limit);
  for (size_t i = 0; i < n; ++i)
    if (!v[i].empty()) return true;
  return false;
}

// The largest JSON text a JSON part of packedSize bytes may inflate to. Project text compresses a
// few times (its numbers and Base64 columns hardly at all); a part that expands more than a
// hundredfold into hundreds of megabytes is blank padding or a crafted stream, refused before it
// takes the memory.
int64_t jsonTextCap(size_t packedSize) {
  constexpr int64_t kAlwaysAllowed = int64_t{256} << 20;
  constexpr int64_t kMaxRatio = 128;
  // The size is clamped before the multiplication, which keeps the product within 2^38. A packed
  // part of 1 MiB gives 128 MiB and is raised to 256 MiB; one of 4 MiB gives 512 MiB.
  int64_t cap = static_cast<int64_t>(std::min<size_t>(packedSize, kMirselMaxJson)) * kMaxRatio;
  return std::max(kAlwaysAllowed, cap);
}

}  // namespace

// The lengths stand in the order of the bytes they describe: kind "project" with 0 and 1234 gives
// "MIRSEL1 project 0 1234". The kind is not checked here; packMirsel does that.
std::string mirselHeader(std::string_view kind, int64_t firstLen, int64_t jsonLen) {
  std::string out(kMagic);
  out += kind;
  out += ' ';
  appendDecimal(out, firstLen);
  out += ' ';
  appendDecimal(out, jsonLen);
  out += '\n';
  return out;
}

std::string packMirsel(std::string_view kind, std::string_view json, std::string_view firstBlob,
                       const std::vector<std::string>& sheets, const std::vector<std::string>& bottoms,
                       const std::vector<std::string>& names) {
  // A file whose header no reader would take must not be written as if it were saved.
  if (kind.empty() || std::any_of(kind.begin(), kind.end(), isAsciiSpace))
    throw ValueError("a container kind must be one word");
  // A large text goes in independent pieces that opening inflates side by side.
  std::string compressed = zlibStreamInPieces(json, 6, kJsonPieceBytes);
  // parseMirselHeader reads both lengths into int32_t, so a longer part could be written but never
  // opened again.
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (static_cast<int64_t>(firstBlob.size()) > kMax || static_cast<int64_t>(compressed.size()) > kMax)
    throw ValueError("the file would be too large to save");
  std::string header =
      mirselHeader(kind, static_cast<int64_t>(firstBlob.size()), static_cast<int64_t>(compressed.size()));
  // Catches a kind that has no white space but is too long for the header line; the line feed is
  // not counted.
  if (header.size() - 1 > kMaxHeaderLine) throw ValueError("a container kind must be one word");
  std::string out;
  out.reserve(header.size() + firstBlob.size() + compressed.size());
  out += header;
  out += firstBlob;
  out += compressed;
  // Frees the compressed text before the sections are added, as out may have to reallocate while
  // it grows.
  compressed = std::string();
  // Written even if all its blobs are empty, unlike the two sections below. Empty blobs among
  // others are kept with length 0, so each blob keeps its position.
  if (!sheets.empty()) appendSection(out, "SHEETS", sheets, kMaxSheetBlobs);
  if (anyNonEmpty(bottoms, kMaxSideBlobs)) appendSection(out, "BOTTOMS", bottoms, kMaxSideBlobs);
  if (anyNonEmpty(names, kMaxSideBlobs)) appendSection(out, "NAMES", names, kMaxSideBlobs);
  return out;
}

std::string packMirselJson(std::string_view kind, const Json& json, std::string_view firstBlob,
                           const std::vector<std::string>& sheets, const std::vector<std::string>& bottoms,
                           const std::vector<std::string>& names) {
  return packMirsel(kind, jsonText(json), firstBlob, sheets, bottoms, names);
}

void saveMirselFile(const std::string& path, std::string_view kind, const Json& json,
                    std::string_view firstBlob, const std::vector<std::string>& sheets,
                    const std::vector<std::string>& bottoms, const std::vector<std::string>& names) {
  // The container is complete in memory before the file is touched, so an error while packing
  // leaves path alone.
  writeFileReplacing(path, packMirselJson(kind, json, firstBlob, sheets, bottoms, names));
}

// An empty list gives the line "CLIPS" without lengths, which readSectionAt refuses, so it reads
// back as an empty list.
std::string clipsSection(const std::vector<std::string>& clips) {
  std::string out;
  appendSection(out, "CLIPS", clips, kMaxSideBlobs);
  return out;
}

// Judges the header line alone. A file cut off after it still passes here and in isMirselFile;
// unpackMirsel compares the lengths with the bytes present.
std::optional<MirselHeader> parseMirselHeader(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  // One byte more than the longest line, so that a line feed right after 127 characters is still
  // found.
  size_t lf = bytes.substr(0, kMaxHeaderLine + 1).find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> fields = splitSpace(bytes.substr(0, lf));
  if (fields.size() != 4 || fields[1].empty()) return std::nullopt;
  MirselHeader h;
  if (!parseDecimal(fields[2], h.firstLen) || !parseDecimal(fields[3], h.jsonLen)) return std::nullopt;
  if (h.firstLen < 0 || h.jsonLen < 0) return std::nullopt;
  h.kind = std::string(fields[1]);
  h.headerLen = static_cast<int32_t>(lf + 1);
  return h;
}

bool isMirselFile(std::string_view bytes) {
  return parseMirselHeader(bytes).has_value();
}

// A section that was read has used at least its line feed, so pos always advances. Sections read
// before an unsound one are kept.
std::vector<MirselSection> readSections(std::string_view rest) {
  std::vector<MirselSection> out;
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t used = 0;
    std::optional<MirselSection> s = readSectionAt(rest.substr(pos), kMaxSectionBlob, used);
    if (!s) break;
    out.push_back(std::move(*s));
    pos += used;
  }
  return out;
}

std::vector<std::string> readSheetPreviews(std::string_view rest) {
  for (MirselSection& s : readSections(rest)) {
    // An oversized SHEETS section is passed over, and the first acceptable one supplies the
    // result.
    if (s.name != "SHEETS" || s.blobs.size() > kMaxSheetBlobs) continue;
    // Emptied rather than erased, because the position tells the sheet: blob 0 belongs to sheet 2.
    for (std::string& b : s.blobs)
      if (!isPng(b)) b.clear();
    // s is a reference, so without the move the blobs would be copied.
    return std::move(s.blobs);
  }
  return {};
}

void readBottomsAndNames(std::string_view rest, std::vector<std::string>& bottoms,
                         std::vector<std::string>& names) {
  // Cleared first, so a file without these sections leaves nothing of the caller's earlier
  // contents.
  bottoms.clear();
  names.clear();
  for (MirselSection& s : readSections(rest)) {
    if (s.name == "BOTTOMS" && !s.blobs.empty() && s.blobs.size() <= kMaxSideBlobs) {
      for (std::string& b : s.blobs) bottoms.push_back(isPng(b) ? std::move(b) : std::string());
    } else if (s.name == "NAMES" && s.blobs.size() <= kMaxSideBlobs) {
      names = std::move(s.blobs);
    }
  }
}

// Reads directly instead of through readSections, whose limit of 2000000 bytes would refuse a
// larger clip. CLIPS must come first after the JSON part; later sections are not searched.
std::vector<std::string> readClipsSection(std::string_view rest) {
  size_t used = 0;
  std::optional<MirselSection> s = readSectionAt(rest, kMaxClipBlob, used);
  if (!s || s->name != "CLIPS" || s->blobs.size() > kMaxSideBlobs) return {};
  return std::move(s->blobs);
}

// An empty expectedKind accepts any kind. The result owns copies of all its parts, so bytes need
// not outlive the call.
MirselFile unpackMirsel(std::string_view bytes, std::string_view expectedKind, int64_t maxJson) {
  std::optional<MirselHeader> h = parseMirselHeader(bytes);
  if (!h) throw FileFormatError("it is not " + kindDescription(expectedKind));
  if (!expectedKind.empty() && h->kind != expectedKind)
    throw FileFormatError("it is " + kindDescription(h->kind) + ", not " + kindDescription(expectedKind));
  // Added as int64_t, since two lengths near 2^31 would overflow int32_t. "MIRSEL1 project 100 50"
  // has a 23-byte header, so the packed text starts at 123 and end is 173.
  int64_t end = int64_t{h->headerLen} + h->firstLen + h->jsonLen;
  if (h->jsonLen == 0 || end > static_cast<int64_t>(bytes.size()))
    throw FileFormatError("the file is cut short (it may not have finished copying)");
  MirselFile f;
  f.kind = h->kind;
  f.firstBlob =
      std::string(bytes.substr(static_cast<size_t>(h->headerLen), static_cast<size_t>(h->firstLen)));
  std::string_view packed = bytes.substr(static_cast<size_t>(h->headerLen) + static_cast<size_t>(h->firstLen),
                                         static_cast<size_t>(h->jsonLen));
  std::string_view rest = bytes.substr(static_cast<size_t>(end));
  if (!rest.empty()) {
    // Goes by the kind the file states, so it also works when the caller expects none in
    // particular.
    if (f.kind == "clips") {
      f.clips = readClipsSection(rest);
    } else {
      f.sheets = readSheetPreviews(rest);
      readBottomsAndNames(rest, f.bottoms, f.names);
    }
  }
  // The stream ends with the Adler-32 of the text; inflate does not look at it, so damage that still
  // inflates is caught here.
  if (packed.size() < 6) throw FileFormatError("the file is damaged");
  // Errors about the data become FileFormatError, whose message loadErrorText passes on unchanged.
  try {
    f.json = inflateFlushed(packed, true, std::min(maxJson, jsonTextCap(packed.size())));
  } catch (const ValueError&) {
    throw FileFormatError("the file is damaged");
  } catch (const std::out_of_range&) {
    throw FileFormatError("the file is damaged");
  } catch (const std::bad_alloc&) {
    throw FileFormatError("the file is too large to open");
  }
  // The checksum is stored with its highest byte first: 00 00 01 02 gives 258. The cast to
  // unsigned char keeps bytes above 127 from being sign-extended into the upper bits.
  std::string_view trailer = packed.substr(packed.size() - 4);
  uint32_t stored = 0;
  for (char c : trailer) stored = (stored << 8) | static_cast<unsigned char>(c);
  if (stored != adler32(f.json)) throw FileFormatError("the file is damaged");
  return f;
}

MirselFile readMirselFile(const std::string& path, std::string_view expectedKind) {
  return unpackMirsel(readFileBytes(path), expectedKind);
}

Json parseMirselJson(std::string_view text, const JsonBudget& budget) {
  try {
    return parseJson(text, budget);
  } catch (const JsonLimitError&) {
    // Nesting or a count of values beyond what the parser takes is a crafted or damaged file, not
    // a slip in its syntax.
    throw FileFormatError("the file is damaged");
  } catch (const ValueError& e) {
    // Keeps the parser's message, which loadErrorText puts in brackets after its own words.
    throw JsonSyntaxError(e.what());
  } catch (const std::bad_alloc&) {
    throw FileFormatError("the file is too large to open");
  }
}

// The budget follows expectedKind, not the kind in the file, so a project read with an empty
// expectedKind gets the default budget.
Json readMirselJson(const std::string& path, std::string_view expectedKind) {
  // A project's lists are held to what a real project holds while the text is read.
  return parseMirselJson(readMirselFile(path, expectedKind).json,
                         expectedKind == "project" ? projectJsonBudget() : JsonBudget());
}

// Each text has its article, to fit after "it is" and "not": a clip opened as a project gives "it
// is a Mirsel clip, not a Mirsel project".
std::string kindDescription(std::string_view kind) {
  if (kind == "project") return "a Mirsel project";
  if (kind == "clip") return "a Mirsel clip";
  if (kind == "tools") return "a Mirsel tool file";
  if (kind == "clips") return "a Mirsel clip pack";
  return "a Mirsel file";
}

std::string errorTypeName(const std::exception& e) {
  // typeid on the reference names the type actually thrown, as std::exception is polymorphic.
  const char* mangled = typeid(e).name();
  int status = 0;
  // __cxa_demangle returns memory from malloc, so it must be released with free, not delete. If it
  // fails, the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Drops the namespaces: "mirsel::ValueError" becomes "ValueError".
  size_t colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// The narrower types are tested before the general text at the end. A JsonSyntaxError is also a
// ValueError and would get that general text without its own test.
std::string loadErrorText(const std::exception& e) {
  if (dynamic_cast<const JsonSyntaxError*>(&e))
    return std::string("it is not a Mirsel file, or it is damaged (") + e.what() + ")";
  if (dynamic_cast<const FileFormatError*>(&e)) return e.what();
  // Whatever ran out of memory while the file was read, the file is the cause.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "the file is too large to open";
  if (dynamic_cast<const std::system_error*>(&e))
    return std::string("it could not be read (") + e.what() + ")";
  return "it is damaged, or was saved by a version of Mirsel this one can't read (" + errorTypeName(e) +
         ": " + e.what() + ")";
}

// Rethrows to get the type back, so e must not be null. Something thrown that is not a
// std::exception has no message, hence the fixed text.
std::string loadErrorText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return loadErrorText(x);
  } catch (...) {
    return "it is damaged, or was saved by a version of Mirsel this one can't read (unknown error)";
  }
}

bool jsonHasObjectKey(const Json& node, std::string_view key) {
  return jsonHas(node, key);
}

}  // namespace mirsel
