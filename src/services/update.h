// The update service's answer and the signed manifest: what may be downloaded and installed is fixed
// only by a manifest signed with Ed25519 by one of the update keys. Reading the answer, checking the
// signature, choosing the release file for this copy and checking a downloaded file. Nothing here
// raises: a bad answer is an UpdateAnswer with ok false, anything doubtful about a release is "no
// file", which leaves the user the download page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace mirsel {

// One offered release. manifest: the text exactly as received (the signature covers these bytes);
// signature: base64-decoded (64 bytes when valid); base: the address of the release files, with no
// trailing "/".
struct UpdateOffer {
  std::string version;
  std::string manifest;
  std::string signature;
  std::string base;
  std::string notesUrl;
};

struct UpdateAnswer {
  bool ok = false;
  UpdateOffer offer;
  UpdateOffer major;  // all empty when the answer holds none
  std::string error;  // for the user, when ok is false
};

// One entry of a manifest; file is a bare name, sha256 lower case.
struct ReleaseFile {
  std::string os;
  std::string arch;
  std::string kind;
  std::string file;
  int64_t size = 0;
  std::string sha256;
};

struct Manifest {
  std::string version;
  std::vector<ReleaseFile> files;
};

UpdateAnswer readUpdateAnswer(std::string_view body);
UpdateOffer parseUpdateOffer(const Json& node);

// The built-in key of this build (when it has one), then the extra keys.
std::vector<std::string> updateKeys();
// Keys trusted besides the built-in one (32 raw bytes each); starts empty. Tests sign with theirs.
std::vector<std::string>& extraUpdateKeys();

bool verifyManifest(std::string_view manifest, std::string_view signature);
Manifest parseManifest(std::string_view manifest);
// The index of the first entry for the os, the kind and the arch (or "universal"); -1 when none.
int findReleaseFile(const std::vector<ReleaseFile>& files, std::string_view os, std::string_view arch,
                    std::string_view kind);
// The file to install for this copy, whose install kind's text is given; none unless the manifest
// is signed, is of the offered version, and lists a file for this system with a full digest.
std::optional<ReleaseFile> chooseReleaseFile(const UpdateOffer& offer, std::string_view installKind);
// Whether the bytes are the file the manifest describes: size first, then SHA-256.
bool checkDownload(std::string_view bytes, const ReleaseFile& file);
std::string releaseFileUrl(const UpdateOffer& offer, const ReleaseFile& file);

}  // namespace mirsel
