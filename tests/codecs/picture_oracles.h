// Test helpers shared by the picture decoder tests: reading fixtures, running the reference tools
// (djpeg, Pillow) on them and comparing pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/image.h"
#include "support/testsupport.h"

namespace mirsel::codecstest {

using testsupport::freshScratchPath;
using testsupport::readFile;
using testsupport::runTool;

// Reads a binary PGM or PPM file into an RGBA image; nullptr when it is not one.
inline Image readPnm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  if ((magic != "P5" && magic != "P6") || w <= 0 || h <= 0 || maxval != 255) return nullptr;
  in.get();
  const int ch = magic == "P5" ? 1 : 3;
  std::string body(static_cast<size_t>(w) * h * ch, '\0');
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  if (in.gcount() != static_cast<std::streamsize>(body.size())) return nullptr;
  Image img = newImage(w, h, 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    for (int c = 0; c < 3; ++c) img->data[i * 4 + c] = static_cast<uint8_t>(body[i * ch + (ch == 1 ? 0 : c)]);
    img->data[i * 4 + 3] = 255;
  }
  return img;
}

// djpeg's output with the accurate integer transform, as RGBA; nullptr when djpeg failed.
inline Image djpegReference(const std::string& jpegPath) {
  std::string out = freshScratchPath("djpeg") + ".pnm";
  if (runTool({"djpeg", "-dct", "int", "-pnm", "-outfile", out, jpegPath}) != 0) return nullptr;
  Image img = readPnm(readFile(out));
  std::remove(out.c_str());
  return img;
}

// Pillow's RGBA rendering of a picture file (optionally turned upright by its Exif orientation).
inline Image pillowReference(const std::string& path, bool exifTranspose = false) {
  static const char* kScript =
      "import sys\n"
      "from PIL import Image, ImageOps\n"
      "im = Image.open(sys.argv[1])\n"
      "if sys.argv[3] == '1': im = ImageOps.exif_transpose(im)\n"
      "im = im.convert('RGBA')\n"
      "open(sys.argv[2], 'wb').write(b'%d %d\\n' % im.size + im.tobytes())\n";
  std::string out = freshScratchPath("pillow") + ".rgba";
  if (runTool({"/usr/bin/python3", "-c", kScript, path, out, exifTranspose ? "1" : "0"}) != 0)
    return nullptr;
  std::string bytes = readFile(out);
  std::remove(out.c_str());
  size_t nl = bytes.find('\n');
  if (nl == std::string::npos) return nullptr;
  std::istringstream head(bytes.substr(0, nl));
  int w = 0, h = 0;
  head >> w >> h;
  Image img = newImage(w, h, 4);
  if (bytes.size() - nl - 1 != img->data.size()) return nullptr;
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(nl) + 1, bytes.end(), img->data.begin());
  return img;
}

// The largest difference of any one sample, or -1 when the sizes differ.
inline int maxSampleDiff(const Image& a, const Image& b) {
  if (a->width != b->width || a->height != b->height || a->channels != b->channels) return -1;
  int worst = 0;
  for (size_t i = 0; i < a->data.size(); ++i) worst = std::max(worst, std::abs(a->data[i] - b->data[i]));
  return worst;
}

}  // namespace mirsel::codecstest
