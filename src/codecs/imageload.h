// The one front door to the picture decoders: a picture is recognised by its content, never by its
// file name, and decoded by the decoder of its format.
#pragma once

#include <string>
#include <string_view>

#include "base/progress.h"
#include "codecs/bitmap.h"
#include "codecs/image.h"

namespace mirsel {

// At least 8 bytes, the first four 89 50 4E 47.
bool isPng(std::string_view bytes);

// Decodes PNG, JPEG, GIF, WebP or TIFF, tested in that order; anything else goes to the BMP decoder
// (a file when it begins "BM", else a bare DIB), whose message ends the call when that fails too.
Image decodeImage(std::string_view bytes);

// decodeImage of a file's bytes; a file that cannot be read raises std::system_error.
Image loadImage(const std::string& path);

// Decodes by content into a bitmap. PNG, JPEG, GIF and WebP keep the given bytes as the source, and
// so does a TIFF shorter than half its pixel bytes; a bulkier TIFF and every BMP keep a PNG made
// from the pixels. The decoders report progress(done, 1000) (a BMP's rows scaled into 0 to 300,
// then 300); the call ends with (1000, 1000). An exception from the callback passes through.
Bitmap decodeBitmap(std::string_view bytes, const ProgressFn& progress = {});

// decodeBitmap of a file's bytes; a file that cannot be read raises std::system_error.
Bitmap loadBitmap(const std::string& path, const ProgressFn& progress = {});

}  // namespace mirsel
