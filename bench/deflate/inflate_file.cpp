// Inflates a zlib file with its size unknown, as the whole-process peer of `zlib-flate -uncompress`
// under /usr/bin/time -v. Usage: inflate_file FILE [OUT]; without OUT only the size is printed.
#include <cstdio>
#include <exception>
#include <string>

#include "base/fileio.h"
#include "codecs/inflate.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inflate_file FILE [OUT]\n");
    return 2;
  }
  try {
    std::string out;
    {
      std::string packed = mirsel::readFileBytes(argv[1]);
      out = mirsel::inflate(packed, true, nullptr, 0, int64_t{4} << 30);
    }
    if (argc > 2) {
      if (FILE* f = std::fopen(argv[2], "wb")) {
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
      }
    }
    std::printf("%zu\n", out.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
