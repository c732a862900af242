// The Light and Dark palettes.
#include "ui/theme.h"

#include "ui/canvas.h"

namespace mirsel {

// Builds the two palettes as plain values: each function fills a fresh Theme and returns it,
// sharing no state with the other. Both set the name and every colour, but leave the metrics at
// the defaults in Theme, so switching palettes changes no sizes. A colour added to Theme needs a
// value in both functions.
Theme lightTheme() {
  Theme t;
  t.name = "Light";
  t.windowBg = hexColor(0xe9ebef, 1);
  t.panelBg = hexColor(0xf8f9fb, 1);
  t.divider = hexColor(0xd3d7dd, 1);
  t.headerBg = hexColor(0xe2e5ea, 1);
  t.headerText = hexColor(0x2a3038, 1);
  t.text = hexColor(0x1f2328, 1);
  t.textMuted = hexColor(0x667085, 1);
  t.textFaint = hexColor(0xa0a6b0, 1);
  t.accent = hexColor(0x2d7fe0, 1);
  // Hover is lighter than the accent and pressed is darker, an order the dark palette keeps too.
  t.accentHover = hexColor(0x4a91e8, 1);
  t.accentPressed = hexColor(0x1f67bf, 1);
  t.accentText = hexColor(0xffffff, 1);
  t.controlBg = hexColor(0xffffff, 1);
  t.border = hexColor(0xc4c9d1, 1);
  t.borderHover = hexColor(0x9aa3af, 1);
  t.controlActiveBg = hexColor(0xe6ecf4, 1);
  // Repeats the accent's value as a separate literal, so a new accent colour has to be entered
  // here as well.
  t.focusBorder = hexColor(0x2d7fe0, 1);
  t.hoverBg = hexColor(0xe4e9f0, 1);
  t.selectionBg = hexColor(0xcfe2f9, 1);
  t.selectionText = hexColor(0x1f2328, 1);
  t.popupBg = hexColor(0xffffff, 1);
  t.popupBorder = hexColor(0xc4c9d1, 1);
  // Black at 0.28 opacity, so what lies beneath still shows through.
  t.shadow = makeColor(0, 0, 0, 0.28f);
  t.trackBg = hexColor(0xeef0f3, 1);
  t.scrollThumb = hexColor(0xbfc5cd, 1);
  t.scrollThumbHover = hexColor(0x9aa3af, 1);
  t.tabBarBg = hexColor(0xdde1e6, 1);
  // Equal to panelBg, so the active tab blends into a panel of that colour.
  t.tabActiveBg = hexColor(0xf8f9fb, 1);
  t.tooltipBg = hexColor(0x2a3038, 1);
  t.tooltipText = hexColor(0xffffff, 1);
  t.danger = hexColor(0xd9453b, 1);
  t.success = hexColor(0x2fa84b, 1);
  t.sheetBg = hexColor(0xffffff, 1);
  t.view3dTop = hexColor(0xc9d6e6, 1);
  t.view3dBottom = hexColor(0xedf1f6, 1);
  t.gridMajor = hexColor(0xd9dde3, 1);
  t.gridMinor = hexColor(0xeef0f3, 1);
  return t;
}

Theme darkTheme() {
  Theme t;
  t.name = "Dark";
  t.windowBg = hexColor(0x1e2126, 1);
  t.panelBg = hexColor(0x272b31, 1);
  t.divider = hexColor(0x3a3f47, 1);
  t.headerBg = hexColor(0x2f343b, 1);
  t.headerText = hexColor(0xe6e8eb, 1);
  t.text = hexColor(0xe6e8eb, 1);
  t.textMuted = hexColor(0x9aa3af, 1);
  t.textFaint = hexColor(0x5f6773, 1);
  t.accent = hexColor(0x3b8bea, 1);
  t.accentHover = hexColor(0x5a9ff0, 1);
  t.accentPressed = hexColor(0x2b74cc, 1);
  t.accentText = hexColor(0xffffff, 1);
  // Darker than panelBg here, whereas light controls are brighter than their panel.
  t.controlBg = hexColor(0x1b1e23, 1);
  t.border = hexColor(0x474d56, 1);
  t.borderHover = hexColor(0x6b737e, 1);
  t.controlActiveBg = hexColor(0x2e3a4a, 1);
  t.focusBorder = hexColor(0x3b8bea, 1);
  t.hoverBg = hexColor(0x343a42, 1);
  t.selectionBg = hexColor(0x2e4a6e, 1);
  t.selectionText = hexColor(0xe6e8eb, 1);
  t.popupBg = hexColor(0x2a2f36, 1);
  t.popupBorder = hexColor(0x474d56, 1);
  // Stronger than the light palette's 0.28, since black shows less on dark backgrounds.
  t.shadow = makeColor(0, 0, 0, 0.5f);
  t.trackBg = hexColor(0x22262b, 1);
  t.scrollThumb = hexColor(0x4c535d, 1);
  t.scrollThumbHover = hexColor(0x6b737e, 1);
  t.tabBarBg = hexColor(0x1e2126, 1);
  t.tabActiveBg = hexColor(0x272b31, 1);
  // Tooltips invert the palette: a light box with dark text here, the reverse in the light one.
  t.tooltipBg = hexColor(0xe6e8eb, 1);
  t.tooltipText = hexColor(0x1f2328, 1);
  t.danger = hexColor(0xe0564c, 1);
  t.success = hexColor(0x3dbf5b, 1);
  t.sheetBg = hexColor(0x1b1e23, 1);
  t.view3dTop = hexColor(0x2a3340, 1);
  t.view3dBottom = hexColor(0x1b1e23, 1);
  t.gridMajor = hexColor(0x2e333a, 1);
  t.gridMinor = hexColor(0x23272c, 1);
  return t;
}

}  // namespace mirsel
