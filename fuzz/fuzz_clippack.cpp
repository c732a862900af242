// Feeds the bytes to the clip pack reader and the pack's unpacking, to the summary a pack lists for
// a clip, and, as a clip file, to the info and content readers. Only the readers' own errors may
// come out: ValueError and its kinds (FileFormatError, the JSON and container messages) and the file
// layer's std::system_error; the content reader never raises at all.
//
// Build and run with
//   bash fuzz/build.sh && build/fuzz/fuzz_clippack -max_total_time=300 -max_len=65536 -rss_limit_mb=2048
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "base/errors.h"
#include "base/jsontree.h"
#include "clipart/clipcontent.h"
#include "clipart/clipfile.h"
#include "clipart/cliplibrary.h"
#include "clipart/clippack.h"

namespace {

const std::string& fuzzFolder() {
  static const std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path().string() + "/fuzz-clippack-" + std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& dir = fuzzFolder();
  const std::string pack = dir + "/in.mirselclips", clip = dir + "/in.mirselclip", library = dir + "/library";
  writeBytes(pack, bytes);
  writeBytes(clip, bytes);
  try {
    auto [folder, files] = mirsel::unpackClipPack(pack, library, {});
    // Whatever the pack was named, it unpacked inside the library folder.
    if (folder.rfind(library + "/", 0) != 0 || folder.find('/', library.size() + 1) != std::string::npos)
      __builtin_trap();
  } catch (const mirsel::ValueError&) {
  } catch (const std::system_error&) {
  }
  std::filesystem::remove_all(library);
  try {
    mirsel::Json summary = mirsel::clipSummary(bytes);
    (void)summary;
  } catch (const mirsel::ValueError&) {
  }
  mirsel::ClipInfo info = mirsel::readClipInfo(clip);
  if (info.broken && info.error.empty()) __builtin_trap();
  mirsel::ClipItemPtr item = mirsel::newClipItem(clip, info, true, {0, 0});
  mirsel::loadClipContent(*item);
  if (item->broken && item->error.empty()) __builtin_trap();
  return 0;
}
