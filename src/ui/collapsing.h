// Section headers and tree toggles: widgets that show or hide what is drawn under them, bound to an
// open flag that belongs to the caller.
#pragma once

#include <string>

#include "ui/context.h"
#include "ui/icons.h"

namespace mirsel {

// A full-width header with a chevron, an optional icon (Icon::none for none) and a bold title that wraps
// when long. Returns the open flag after this frame's click; with toggles false a click changes
// nothing.
bool collapsingHeader(UiContext& ui, const std::string& label, bool& open, Icon icon, bool toggles);

// A bare chevron in rect for a tree row; a click flips open and returns true.
bool treeToggle(UiContext& ui, const std::string& label, bool& open, const Rect& rect);

}  // namespace mirsel
