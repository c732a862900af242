// The welcome page shown below the menu bar while no job is open: the header, the Start and Learn
// actions, the recent projects and the example cards, scrolled as one page; its rows, cards and the
// texture cache of their pictures. The layout is a pure function of the page's size and scale.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "geometry/types.h"
#include "gpu/gpu.h"

namespace mirsel {

struct AppContext;

// The measures the page needs from its fonts: the widths of "Welcome to Mirsel" at 36 s in the
// bold font and of the tag line at 15 s.
struct WelcomeFonts {
  double title36 = 1, tag15 = 1;
};

// The example grid: origin, columns, card size and gap.
struct WelcomeGrid {
  double x = 0, y = 0;
  int32_t columns = 4;
  double cardW = 0, cardH = 0, gap = 0;
};

struct WelcomeLayout {
  bool narrow = false;
  double contentW = 0, margin = 0, cx = 0;
  double actionH = 0, recentRowH = 0;
  double gap = 0, columnW = 0;
  bool sideBySide = false;
  double areaX = 0, areaW = 0;
  double columnBlockH = 0;
  double logo = 0, titleSize = 0, tagSize = 0, headerH = 0;
  double recentH = 0;
  WelcomeGrid grid;  // x = areaX; y left 0 (set while drawing)
  double gridH = 0;
  double bodyH = 0, contentH = 0, maxScroll = 0;
};
WelcomeLayout welcomeLayout(const Rect& rect, double s, double scrollBarWidth, int32_t recentCount,
                            const WelcomeFonts& fonts);
Rect welcomeGridCell(int32_t index, const WelcomeGrid& grid);

// The row's text columns: the date's column (0 when there is no room for it) and the name's width.
struct RecentRowText {
  double textX = 0, room = 0, dateColumn = 0, nameW = 0;
};
RecentRowText recentRowText(const Rect& rect, double s, bool removable, bool present, double dateWidth);
// "MMM d, yyyy" in English whatever the locale, of a time in the local time zone.
std::string welcomeDate(std::time_t when);

// The largest square of a card's picture area, centred in it.
Rect cardPicture(const Rect& card, double s);

// Pictures: a PNG made a texture (none for anything else, and for a texture that cannot be made);
// the preview of a project file and the built-in picture of an example, each read once per stay.
GpuTexture textureFromPng(const std::string& bytes);
GpuTexture projectThumbnail(const std::string& path);
GpuTexture builtinExampleThumbnail(int32_t index);
// The built-in picture of an example as PNG bytes (256 x 256, RGBA).
std::string builtinExamplePng(int32_t index);
// How many files and pictures the cache has read since the process started.
int64_t thumbnailReads();
void releaseWelcomeThumbnails(AppContext& app);

// The page.
void drawWelcomeHost(AppContext& app, const Rect& rect);
void drawWelcomePage(AppContext& app, const Rect& rect);
void openFreeProjectsPage(AppContext& app);
void openExampleProject(AppContext& app, const std::string& path);

}  // namespace mirsel
