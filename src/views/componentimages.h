// 3D components pictured as a shaded top view of their height field: for the 2D view, where each
// picture is kept until its component's shape changes, and as pixels for printed sheets.
#pragma once
#include <cstdint>
#include <string>

#include "codecs/image.h"
#include "gpu/gpu.h"

namespace mirsel {

struct AppContext;
struct Component;
struct Relief;

// Changes whenever the component's shape does, as far as a sample of about one cell in 61 sees:
// size, height scale, heights and mask; not the height offset. Empty without a field.
std::string componentImageKey(const Component& comp);
// The picture in a new target whose longer side is at most maxSize pixels, never larger than the
// field; null without a field or when the GPU has no room for the target. The caller owns it.
GpuTarget renderComponentImage(AppContext& app, const Component& comp, int32_t maxSize);
// The same picture as RGBA rows from the top; null as above.
Image readComponentImage(AppContext& app, const Component& comp, int32_t maxSize);

// The picture's colour texture for the 2D view, rendered again only when the key changes; null when
// it cannot be had.
GpuTexture componentImage(AppContext& app, const Component& comp);
// Frees the pictures of components the model no longer holds.
void pruneComponentImages(const Relief* relief);
// How many pictures have been rendered for the 2D view; lets tests see a reuse.
int64_t componentImagesRendered();
void clearComponentImages();

}  // namespace mirsel
