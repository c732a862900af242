#include "services/update.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "base/base64.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/ed25519.h"
#include "codecs/sha2.h"
#include "services/web.h"

#ifndef MIRSEL_UPDATE_KEY
#define MIRSEL_UPDATE_KEY ""
#endif

namespace mirsel {

namespace {

// The operating system and processor texts of this build, as release files name them.
constexpr std::string_view kUpdateOs = "linux";
constexpr std::string_view kUpdateArch = "x86";
// An answer or manifest is a few kilobytes; far more values than that is not one.
constexpr int64_t kUpdateJsonValues = 100000;

// The text of the member, "" when it is missing or not a text.
std::string memberText(const Json& obj, std::string_view key) {
  const Json* v = jsonGet(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A size as a 64-bit integer (a release may pass 4 GB); 0 when missing, not an integer or negative.
int64_t memberSize(const Json& obj, std::string_view key) {
  const Json* v = jsonGet(obj, key);
  if (!v) return 0;
  if (v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    return u <= uint64_t(INT64_MAX) ? int64_t(u) : 0;
  }
  if (v->is_number_integer()) return std::max<int64_t>(v->get<int64_t>(), 0);
  return 0;
}

// Parsed JSON, or a null value when the text is not JSON or too large to be an answer.
Json parseUpdateJson(std::string_view text) {
  try {
    return parseJson(text, kUpdateJsonValues);
  } catch (const std::exception&) {
    return Json();
  }
}

std::string notFromServiceMessage() {
  return "The answer that came back was not from " + serviceHost() +
         "'s update service. A firewall or proxy on this network may be stopping Mirsel from reaching it: try "
         "again on another network, or download the newest version from " +
         serviceBaseAddress() + "/download.";
}

// A file name from a manifest: a bare name, never a path, never hidden.
bool usableReleaseName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name[0] != '.';
}

}  // namespace

UpdateOffer parseUpdateOffer(const Json& node) {
  UpdateOffer offer;
  offer.version = memberText(node, "version");
  offer.manifest = memberText(node, "manifest");
  offer.notesUrl = memberText(node, "notes_url");
  offer.base = memberText(node, "base");
  while (!offer.base.empty() && offer.base.back() == '/') offer.base.pop_back();
  try {
    offer.signature = base64Decode(memberText(node, "signature"));
  } catch (const std::exception&) {
    offer.signature.clear();
  }
  return offer;
}

UpdateAnswer readUpdateAnswer(std::string_view body) {
  UpdateAnswer answer;
  const Json root = parseUpdateJson(body);
  if (!root.is_object()) {
    answer.error = notFromServiceMessage();
    return answer;
  }
  if (std::string error = memberText(root, "error"); !error.empty()) {
    answer.error = std::move(error);
    return answer;
  }
  answer.ok = true;
  answer.offer = parseUpdateOffer(root);
  if (const Json* major = jsonGet(root, "major"); major && major->is_object()) answer.major = parseUpdateOffer(*major);
  return answer;
}

std::vector<std::string>& extraUpdateKeys() {
  static std::vector<std::string> keys;
  return keys;
}

std::vector<std::string> updateKeys() {
  std::vector<std::string> keys;
  try {
    std::string builtIn = base64Decode(MIRSEL_UPDATE_KEY);
    if (builtIn.size() == 32) keys.push_back(std::move(builtIn));
  } catch (const std::exception&) {
  }
  for (const std::string& k : extraUpdateKeys()) keys.push_back(k);
  return keys;
}

bool verifyManifest(std::string_view manifest, std::string_view signature) {
  if (signature.size() != 64) return false;
  // A manifest signed on a system that ends lines with CR LF may reach us with LF only.
  std::string crlf;
  if (manifest.find('\r') == std::string_view::npos) {
    crlf.reserve(manifest.size() + manifest.size() / 16);
    for (char c : manifest) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
  }
  for (const std::string& key : updateKeys()) {
    if (ed25519Verify(manifest, signature, key)) return true;
    if (!crlf.empty() && ed25519Verify(crlf, signature, key)) return true;
  }
  return false;
}

Manifest parseManifest(std::string_view manifest) {
  Manifest out;
  const Json root = parseUpdateJson(manifest);
  if (!root.is_object()) return out;
  out.version = memberText(root, "version");
  const Json* files = jsonGet(root, "files");
  if (!files || !files->is_array()) return out;
  for (const Json& entry : *files) {
    if (!entry.is_object()) continue;
    ReleaseFile f;
    f.file = memberText(entry, "file");
    if (!usableReleaseName(f.file)) continue;
    f.os = memberText(entry, "os");
    f.arch = memberText(entry, "arch");
    f.kind = memberText(entry, "kind");
    f.size = memberSize(entry, "size");
    f.sha256 = lowerText(memberText(entry, "sha256"));
    out.files.push_back(std::move(f));
  }
  return out;
}

int findReleaseFile(const std::vector<ReleaseFile>& files, std::string_view os, std::string_view arch,
                    std::string_view kind) {
  for (size_t i = 0; i < files.size(); ++i) {
    const ReleaseFile& f = files[i];
    if (f.os == os && f.kind == kind && (f.arch == arch || f.arch == "universal")) return int(i);
  }
  return -1;
}

std::optional<ReleaseFile> chooseReleaseFile(const UpdateOffer& offer, std::string_view installKind) {
  if (installKind.empty()) return std::nullopt;
  if (!verifyManifest(offer.manifest, offer.signature)) return std::nullopt;
  Manifest manifest = parseManifest(offer.manifest);
  if (manifest.version != offer.version) return std::nullopt;
  const int i = findReleaseFile(manifest.files, kUpdateOs, kUpdateArch, installKind);
  if (i < 0 || manifest.files[size_t(i)].sha256.size() != 64) return std::nullopt;
  return std::move(manifest.files[size_t(i)]);
}

bool checkDownload(std::string_view bytes, const ReleaseFile& file) {
  if (file.sha256.size() != 64 || int64_t(bytes.size()) != file.size) return false;
  return sha256Hex(bytes) == lowerText(file.sha256);
}

std::string releaseFileUrl(const UpdateOffer& offer, const ReleaseFile& file) {
  return offer.base + "/" + file.file;
}

}  // namespace mirsel
