// GIF87a and GIF89a pictures: the first image of the file, placed on its canvas.
#pragma once

#include <string_view>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel {

// At least 6 bytes beginning "GIF87a" or "GIF89a".
bool isGif(std::string_view bytes);

// Decodes the first image into a 4-channel canvas covering the logical screen and the image; pixels
// outside the image and of the transparent index are (0, 0, 0, 0). Reports progress(done, 1000).
// Raises ValueError with a message beginning "GIF: " for a bad file.
Image decodeGif(std::string_view bytes, const ProgressFn& progress = {});

}  // namespace mirsel
