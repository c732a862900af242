// The update service's answer and the signed manifest, from hostile bytes: readUpdateAnswer,
// parseManifest (every entry kept must be a bare, visible file name), findReleaseFile and
// chooseReleaseFile with a trusted key, so that the signature check runs on the input. Nothing may
// raise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirsel;
  static const bool keyed = [] {
    extraUpdateKeys() = {std::string(32, '\x5a')};
    return true;
  }();
  (void)keyed;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const UpdateAnswer answer = readUpdateAnswer(text);
  if (answer.ok != answer.error.empty()) std::abort();
  for (const UpdateOffer* offer : {&answer.offer, &answer.major}) {
    if (!offer->base.empty() && offer->base.back() == '/') std::abort();
    if (!offer->signature.empty() && offer->signature.size() > offer->manifest.size() + size) std::abort();
    for (const char* kind : {"tar", "appimage", "deb", ""}) {
      // The fuzzer's key signs nothing: no file may ever be chosen.
      if (chooseReleaseFile(*offer, kind)) std::abort();
    }
  }
  const Manifest manifest = parseManifest(text);
  for (const ReleaseFile& f : manifest.files) {
    if (f.file.empty() || f.file[0] == '.' || f.file.find_first_of("/\\") != std::string::npos) std::abort();
    if (f.size < 0) std::abort();
    for (char c : f.sha256)
      if (c >= 'A' && c <= 'Z') std::abort();
  }
  const int i = findReleaseFile(manifest.files, "linux", "x86", "tar");
  if (i >= int(manifest.files.size())) std::abort();
  // The bytes as a manifest with a signature of the right length.
  const UpdateOffer own{manifest.version, std::string(text), std::string(64, '\x01'), "https://x", ""};
  if (chooseReleaseFile(own, "tar")) std::abort();
  if (!manifest.files.empty()) checkDownload(text, manifest.files.front());
  return 0;
}
