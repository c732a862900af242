// WebP pictures: the RIFF container with lossy (VP8) or lossless (VP8L) data, the separate alpha
// channel, the extended format and the first frame of an animation. Every picture comes out as RGBA.
#pragma once

#include <string>
#include <string_view>

#include "base/progress.h"
#include "codecs/image.h"

namespace mirsel {

// True when the bytes start like a WebP file ("RIFF", any size, "WEBP").
bool isWebp(std::string_view bytes);

// Decodes a whole WebP file into a four-channel image; raises ValueError ("WebP: ...") on any fault.
// The progress callback gets (done, 1000), from (0, 1000) to (1000, 1000), and may raise to cancel.
Image decodeWebp(std::string_view bytes, const ProgressFn& progress = {});

}  // namespace mirsel
