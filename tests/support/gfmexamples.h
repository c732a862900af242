// Where cmark-gfm's package keeps its Markdown examples document: the one gzipped text file of its
// documentation folder. Found by what it is, so the tests and benchmarks that read the examples
// name the place once.
#pragma once

#include <filesystem>
#include <string>

namespace mirsel::testsupport {

inline std::string gfmExamplesPath() {
  const std::filesystem::path folder = "/usr/share/doc/cmark-gfm";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 7 && name.ends_with(".txt.gz") && !name.starts_with("changelog")) return e.path().string();
  }
  return (folder / "(the examples document of cmark-gfm)").string();
}

}  // namespace mirsel::testsupport
