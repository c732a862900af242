// Writes the manual's drawings: `manualart FOLDER [NAME...]` writes every drawing, or the named
// ones, into FOLDER; `manualart --list` prints their names.
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "figure.h"

// Joins three lists of drawings into one, refuses a repeated name, then prints the names or draws
// and writes the entries in list order, ending with status 1 on a duplicate or failed write and 2
// when arguments are missing.
int main(int argc, char** argv) {
  using namespace mirsel;
  std::vector<art::ArtEntry> all = art::toolpathArt();
  for (const art::ArtEntry& e : art::advancedArt()) all.push_back(e);
  for (const art::ArtEntry& e : art::designArt()) all.push_back(e);
  std::set<std::string> seen;
  // Each name is also a file name in the one folder, so a repeat would overwrite the earlier
  // drawing.
  for (const art::ArtEntry& e : all) {
    if (!seen.insert(e.name).second) {
      std::fprintf(stderr, "manualart: %s is drawn twice\n", e.name);
      return 1;
    }
  }
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const art::ArtEntry& e : all) std::printf("%s\n", e.name);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: manualart FOLDER [NAME...] | --list\n");
    return 2;
  }
  const std::string folder = argv[1];
  // With FOLDER alone argc is 2, so this range is empty, which below selects every drawing.
  const std::set<std::string> wanted(argv + 2, argv + argc);
  int written = 0;
  for (const art::ArtEntry& e : all) {
    if (!wanted.empty() && !wanted.count(e.name)) continue;
    const std::string svg = e.draw();
    try {
      writeFileReplacing(folder + "/" + e.name, svg);
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "manualart: %s: %s\n", e.name, ex.what());
      return 1;
    }
    ++written;
  }
  std::printf("manualart: %d drawing(s) written to %s\n", written, folder.c_str());
  return 0;
}
