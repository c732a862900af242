// Reads the bytes as the web service's list of example projects, for every example of the table and
// for a name of the input's own, and as a "user-dirs.dirs" file: the readers may only answer with
// an entry or their message. An entry found must be one the download may use: a size of at most
// 1 GiB, a digest of 128 lower-case hexadecimal digits, an address on the service's host or an
// https one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/examples.h"

namespace {

void checkEntry(const mirsel::ExampleEntry& e) {
  if (!e.found) {
    if (e.error.empty()) std::abort();
    return;
  }
  if (!e.error.empty() || e.size <= 0 || e.size > mirsel::kExampleMaxBytes || e.sha512.size() != 128) std::abort();
  for (char c : e.sha512)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
  if (!e.url.starts_with("/") && !e.url.starts_with("https://")) std::abort();
  const std::string address = mirsel::exampleAddress("https://mirsel.app", e.url);
  if (!e.url.starts_with("https://") && !address.starts_with("https://mirsel.app/")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const mirsel::ExampleProject& example : mirsel::exampleProjects())
    checkEntry(mirsel::findExampleEntry(text, example.file, "mirsel.app"));
  // A name taken from the input itself, so that matching items are reached without a dictionary.
  const size_t quote = text.find("\"file\": \"");
  if (quote != std::string_view::npos) {
    const size_t start = quote + 9, end = text.find('"', start);
    if (end != std::string_view::npos) checkEntry(mirsel::findExampleEntry(text, text.substr(start, end - start), "h"));
  }
  const std::string found =
      mirsel::documentsFromUserDirs(text, "/home/user/", [](const std::string& path) { return path.size() % 3 == 0; });
  if (!found.empty() && found.size() % 3 != 0) std::abort();
  (void)mirsel::formatByteSize(int64_t(size) * 1000003);
  return 0;
}
