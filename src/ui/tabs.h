// A horizontal strip of tabs bound to an index. Tabs share the strip's width; icons show only when
// there is room for them.
#pragma once

#include <string>
#include <vector>

#include "ui/context.h"
#include "ui/icons.h"

namespace mirsel {

// True when a click chose another tab. pressed is the tab pressed this frame (-1 for none);
// tabRects receives every tab's rectangle. Icon::none or a missing icon entry means no icon.
bool tabBarAt(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
              const std::vector<Icon>& icons, const Rect& rect, int32_t& pressed, std::vector<Rect>& tabRects);
// The strip from the layout; height <= 0 means the theme's tab height.
bool tabBar(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
            double height, const std::vector<Icon>& icons);

}  // namespace mirsel
