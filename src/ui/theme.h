// The look of the user interface: two palettes of 37 colours and 13 metrics in logical pixels, by
// which every widget and drawing routine reads its colours and sizes.
#pragma once

#include <string>

#include "gpu/color.h"

namespace mirsel {

struct Theme {
  std::string name;
  Color windowBg;
  Color panelBg;
  Color divider;
  Color headerBg;
  Color headerText;
  Color text;
  Color textMuted;
  Color textFaint;
  Color accent;
  Color accentHover;
  Color accentPressed;
  Color accentText;
  Color controlBg;
  Color border;
  Color borderHover;
  Color controlActiveBg;
  Color focusBorder;
  Color hoverBg;
  Color selectionBg;
  Color selectionText;
  Color popupBg;
  Color popupBorder;
  Color shadow;
  Color trackBg;
  Color scrollThumb;
  Color scrollThumbHover;
  Color tabBarBg;
  Color tabActiveBg;
  Color tooltipBg;
  Color tooltipText;
  Color danger;
  Color success;
  Color sheetBg;
  Color view3dTop;
  Color view3dBottom;
  Color gridMajor;
  Color gridMinor;
  double fontSize = 13;
  double smallFontSize = 11;
  double headingSize = 14;
  double rowHeight = 24;
  double itemHeight = 22;
  double radius = 4;
  double spacing = 6;
  double padding = 8;
  double menuBarHeight = 26;
  double toolbarHeight = 36;
  double tabHeight = 28;
  double scrollbarWidth = 10;
  double iconSize = 18;
};

Theme lightTheme();
Theme darkTheme();

}  // namespace mirsel
