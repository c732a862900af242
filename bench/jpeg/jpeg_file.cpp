// Decodes one JPEG file, as the whole-process peer of `djpeg -dct int` under /usr/bin/time -v.
// Usage: jpeg_file FILE; prints the picture's size.
#include <cstdio>
#include <exception>
#include <string>

#include "base/fileio.h"
#include "codecs/jpeg.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: jpeg_file FILE\n");
    return 2;
  }
  try {
    mirsel::Image img = mirsel::decodeJpeg(mirsel::readFileBytes(argv[1]));
    std::printf("%d x %d\n", img->width, img->height);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
