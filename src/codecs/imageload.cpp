#include "codecs/imageload.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/fileio.h"
#include "codecs/bmp.h"
#include "codecs/gif.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "codecs/tiff.h"
#include "codecs/webp.h"

namespace mirsel {

bool isPng(std::string_view bytes) {
  return bytes.size() >= 8 && static_cast<uint8_t>(bytes[0]) == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
         bytes[3] == 'G';
}

Image decodeImage(std::string_view bytes) {
  if (isPng(bytes)) return decodePng(bytes);
  if (isJpeg(bytes)) return decodeJpeg(bytes);
  if (isGif(bytes)) return decodeGif(bytes);
  if (isWebp(bytes)) return decodeWebp(bytes);
  if (isTiff(bytes)) return decodeTiff(bytes);
  return decodeBmp(bytes);
}

Image loadImage(const std::string& path) {
  return decodeImage(readFileBytes(path));
}

Bitmap decodeBitmap(std::string_view bytes, const ProgressFn& progress) {
  Bitmap bitmap;
  if (isPng(bytes)) {
    bitmap = newBitmap(decodePng(bytes, progress), bytes, false, true);
  } else if (isJpeg(bytes)) {
    bitmap = newBitmap(decodeJpeg(bytes, progress), bytes, false, true);
  } else if (isGif(bytes)) {
    bitmap = newBitmap(decodeGif(bytes, progress), bytes, false, true);
  } else if (isWebp(bytes)) {
    bitmap = newBitmap(decodeWebp(bytes, progress), bytes, false, true);
  } else if (isTiff(bytes)) {
    Image image = decodeTiff(bytes, progress);
    // A compact TIFF is kept as it is; an uncompressed or poorly compressed one would bloat every
    // project that holds it, so a PNG of its pixels stands in for it.
    const int64_t halfPixelBytes = static_cast<int64_t>(image->width) * image->height * 4 / 2;
    const bool compact = static_cast<int64_t>(bytes.size()) < halfPixelBytes;
    bitmap = newBitmap(std::move(image), compact ? bytes : std::string_view{}, true, true);
  } else {
    // The BMP decoder counts rows; its share of the whole is the first 30 %, the PNG made from the
    // pixels is the rest.
    ProgressFn scaled;
    if (progress)
      scaled = [&progress](int32_t done, int32_t total) {
        const int64_t d = static_cast<int64_t>(done) * 300 / std::max<int64_t>(total, 1);
        progress(static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX)), 1000);
      };
    Image image = decodeBmp(bytes, scaled);
    reportProgress(progress, 300, 1000);
    bitmap = newBitmap(std::move(image), {}, true, true);
  }
  reportProgress(progress, 1000, 1000);
  return bitmap;
}

Bitmap loadBitmap(const std::string& path, const ProgressFn& progress) {
  return decodeBitmap(readFileBytes(path), progress);
}

}  // namespace mirsel
