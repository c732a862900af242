// The small labels and the accent colour that the 2D view's overlays share.
#pragma once
#include <string_view>

#include "geometry/types.h"
#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct Canvas;

// The theme's accent; the light theme's while there is no UI.
Color viewAccent(const AppContext& app);
// Text in the UI's small size with its baseline starting at p; nothing without a UI font.
void drawViewLabel(AppContext& app, Canvas& canvas, std::string_view text, Vec2 p, const Color& color);

}  // namespace mirsel
