/*
 * Names the example projects and does the text work around fetching one, from the service's list
 * to the final check of the bytes. findExampleEntry picks size, digest and address out of the
 * list, exampleAddress completes the address, and checkExampleDownload holds the received bytes
 * against that size and digest. Nothing here reads the disk or the network: bytes, answers and the
 * folder test are passed in. The checks return a message for the user, and an empty string means
 * success.
 */
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/examples.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/sha2.h"

namespace mirsel {

namespace {

constexpr std::string_view kProjectHeader = "MIRSEL1 project ";

std::string_view stripLine(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

// The search goes on after the inserted text, so a replacement that itself holds the searched text
// is not expanded again. The searched text must not be empty, as that would match at every
// position.
std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The digest as the list gives it, lowered; only hexadecimal digits make a usable one.
bool isHexDigest(std::string_view digest) {
  // SHA-512 gives 64 bytes, written as two digits each.
  if (digest.size() != 128) return false;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string textMember(const Json& item, const char* key) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t integerMember(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end()) return 0;
  if (it->is_number_unsigned()) {
    // Capped at the top of the range, where a plain cast would turn a huge value negative.
    const uint64_t v = it->get<uint64_t>();
    return v > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v);
  }
  // A fraction such as 12.5, or a text, counts as 0, which findExampleEntry refuses as a size.
  return it->is_number_integer() ? it->get<int64_t>() : 0;
}

}  // namespace

// The order matters: builtinExamplePng draws its carving by row number, so a moved row gets
// another picture.
const std::array<ExampleProject, 10>& exampleProjects() {
  static const std::array<ExampleProject, 10> table = {{
      {"house_sign.mirsel", "Family house sign"},
      {"butterfly_dish.mirsel", "Butterfly dish"},
      {"coaster_set.mirsel", "Coaster set"},
      {"serving_board.mirsel", "Serving board"},
      {"inlay_lid.mirsel", "Inlay box lid"},
      {"laser_key_tags.mirsel", "Laser key tags"},
      {"textured_tray.mirsel", "Textured tray"},
      {"rope_border_sign.mirsel", "Rope border sign"},
      {"knot_trivet.mirsel", "Knot trivet"},
      {"picture_frame.mirsel", "Picture frame"},
  }};
  return table;
}

int exampleIndex(std::string_view file) {
  const auto& table = exampleProjects();
  for (size_t i = 0; i < table.size(); ++i)
    if (file == table[i].file) return int(i);
  return -1;
}

std::string serviceHost(std::string_view baseUrl) {
  if (baseUrl.starts_with("https://")) baseUrl.remove_prefix(8);
  return std::string(baseUrl);
}

// The first matching line whose folder exists wins; a line naming a missing folder is passed over.
// With home "/home/u/", the value "$HOME/Docs" becomes "/home/u/Docs", the slash at the end of
// home being cut first so that it is not doubled.
std::string documentsFromUserDirs(std::string_view text, std::string_view home,
                                  const std::function<bool(const std::string&)>& isFolderFn) {
  std::string_view homeBase = home;
  if (homeBase.ends_with('/')) homeBase.remove_suffix(1);
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = stripLine(text.substr(start, end - start));
    // Moved on before the checks, since the continue below would otherwise read the same line
    // forever. On the last line end equals the text's size, so this also ends the loop.
    start = end + 1;
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    const std::string folder = replaceAll(std::string(value), "$HOME", homeBase);
    if (!folder.empty() && isFolderFn(folder)) return folder;
  }
  return {};
}

// The first item with the wanted file name decides, even when it is refused; later duplicates are
// not looked at. Unless found is set, error holds the reason.
ExampleEntry findExampleEntry(std::string_view text, std::string_view file, std::string_view host) {
  ExampleEntry entry;
  Json root;
  try {
    root = parseJson(text);
  } catch (const std::exception&) {
    entry.error = std::string(host) + " sent an answer Mirsel cannot read.";
    return entry;
  }
  const Json* items = nullptr;
  if (root.is_object()) {
    auto it = root.find("items");
    if (it != root.end() && it->is_array()) items = &*it;
  }
  if (items)
    for (const Json& item : *items) {
      if (!item.is_object() || textMember(item, "file") != file) continue;
      const int64_t size = integerMember(item, "size");
      const std::string digest = lowerText(textMember(item, "sha512"));
      if (digest.size() != 128 || size <= 0 || !isHexDigest(digest)) {
        entry.error = std::string(host) + " lists the example without its size and checksum.";
        return entry;
      }
      if (size > kExampleMaxBytes) {
        entry.error = std::string(host) + " lists the example as " + formatByteSize(size) +
                      ", larger than an example project can be.";
        return entry;
      }
      std::string url = textMember(item, "url");
      if (url.empty()) url = "/api/examples/" + std::string(file);
      // A relative address must stay on the service's host: "@other.host/x" after the base address
      // would be read as a user name and fetch from another host.
      if (!url.starts_with("https://") && !url.starts_with("/")) {
        entry.error = std::string(host) + " lists the example at an address Mirsel does not download from.";
        return entry;
      }
      entry.found = true;
      entry.size = size;
      entry.sha512 = digest;
      entry.url = url;
      return entry;
    }
  entry.error = "This example is not on " + std::string(host) + " right now.";
  return entry;
}

std::string exampleAddress(std::string_view baseUrl, std::string_view url) {
  if (url.starts_with("https://")) return std::string(url);
  return std::string(baseUrl) + std::string(url);
}

std::string exampleHttpError(const HttpResult& answer, std::string_view title, std::string_view host) {
  if (answer.ok && answer.status == 200) return {};
  if (answer.ok)
    return std::string(host) + " answered " + std::to_string(answer.status) + " when asked for " +
           std::string(title) + ". Try again later.";
  return "Mirsel could not reach " + std::string(host) + " to download " + std::string(title) + ": " +
         std::string(trimSpace(answer.text)) + ". Check the internet connection and try again.";
}

// The count is compared first, so a caller that already knows it is wrong may pass empty bytes, as
// fetchExample does. The digest is compared as text and needs the letter case sha512Hex writes.
std::string checkExampleDownload(int64_t count, std::string_view bytes, int64_t size, std::string_view digest,
                                 std::string_view host) {
  if (count != size)
    return "The download stopped before the end (" + std::to_string(count) + " of " + std::to_string(size) +
           " bytes).";
  if (sha512Hex(bytes) != digest)
    return "The download is not the file " + std::string(host) + " lists (its checksum differs).";
  if (!bytes.starts_with(kProjectHeader)) return "The download is not a Mirsel project.";
  return {};
}

std::string formatByteSize(int64_t n) {
  // Kilobytes are rounded up and never fall below 1: 1024 bytes give 1 KB, 1025 give 2 KB. From
  // 1048576 on, megabytes get one decimal, so 1572864 gives 1.5 MB.
  if (n < (int64_t{1} << 20)) return std::to_string(n <= 1024 ? int64_t{1} : (n + 1023) / 1024) + " KB";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, double(n) / double(1 << 20), std::chars_format::fixed, 1);
  return std::string(buf, r.ptr) + " MB";
}

}  // namespace mirsel
