/*
 * Draws the welcome page and answers its clicks in the same pass. The layout is worked out first
 * from the rectangle, the scale, the measured texts and the number of recent files; scrolling then
 * settles the offset, and the sections are drawn from it. Rows and cards note a click while they
 * are drawn, and the command runs after their loop. Pictures of projects and built-in examples
 * share one texture cache, which holds its textures until releaseWelcomeThumbnails destroys them
 * and puts the scroll back to the top.
 */
#include "app/welcome.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <vector>

#include "app/examples.h"
#include "app/menus.h"
#include "app/closeflow.h"
#include "app/shell.h"
#include "app/splash.h"
#include "app/startpages.h"
#include "base/fileio.h"
#include "base/version.h"
#include "codecs/png.h"
#include "importexport/storedpreview.h"
#include "platform/window.h"
#include "services/web.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "help/helpwindow.h"

namespace mirsel {

namespace {

// Puts positions and sizes on whole pixels; halves go away from zero, so 16.5 becomes 17.
double welcomeRound(double x) { return std::round(x); }

// The texture cache of the page's pictures: a key to a texture or none (none remembers that there
// is no picture). Emptied whenever the page is not shown.
struct ThumbnailCache {
  std::map<std::string, GpuTexture> entries;
  // Counts cache misses, including those that found no picture.
  int64_t reads = 0;
};
ThumbnailCache& thumbnails() {
  static ThumbnailCache cache;
  return cache;
}

// The texture cached under key, read (and counted) the first time: a missing picture is cached too.
template <class ReadPng>
GpuTexture cachedThumbnail(ThumbnailCache& cache, const std::string& key, ReadPng&& readPng) {
  auto it = cache.entries.find(key);
  // The test is for the entry, not for the texture, so a remembered null counts as a hit and the
  // file is not read again.
  if (it != cache.entries.end()) return it->second;
  cache.reads += 1;
  GpuTexture texture = textureFromPng(readPng());
  cache.entries.emplace(key, texture);
  return texture;
}

// On failure when is left as it was, so callers look at the result before using it.
bool modificationTime(const std::string& path, std::time_t& when) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  when = st.st_mtime;
  return true;
}

std::string nameWithoutFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string nameWithoutExtension(const std::string& path) {
  std::string name = nameWithoutFolder(path);
  const size_t dot = name.rfind('.');
  // Only the last ending goes: "part.v2.x" becomes "part.v2". A dot in first place is kept, so
  // ".x" does not turn into an empty title.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A colour of the theme by its index.
const Color& themeColour(const UiContext& ui, int index) {
  const Theme& t = ui.theme;
  // Static, because the function returns a reference that must stay valid after the call.
  static const Color none{};
  switch (index) {
    case 0: return t.windowBg;
    case 1: return t.panelBg;
    case 2: return t.divider;
    case 5: return t.text;
    case 6: return t.textMuted;
    case 8: return t.accent;
    case 9: return t.accentHover;
    case 12: return t.controlBg;
    case 14: return t.borderHover;
    case 17: return t.hoverBg;
    case 24: return t.scrollThumb;
    case 25: return t.scrollThumbHover;
    default: return none;
  }
}

Color whiteAt(double alpha) { return makeColor(1, 1, 1, float(alpha)); }

// The heading takes 30 * s plus its rule. Callers start their content 46 * s below y, and
// welcomeLayout counts the same 46 * s, so the two have to change together.
void sectionHeading(AppContext& app, double x, double y, double width, const std::string& text) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  drawLabel(ui, text, {x, y, width, 24 * s}, themeColour(ui, 5), 0, 17 * s, 1);
  fillRect(*ui.canvas, {x, y + 30 * s, width, 1}, themeColour(ui, 2));
  ui.lastRect = {x, y, width, 30 * s};
  noteWidget(ui, text, ui.lastRect);
}

bool welcomeAction(AppContext& app, const Rect& r, Icon icon, const std::string& text, const std::string& shortcut) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // The id is made from the label, so two actions on the page must not share one.
  const ButtonState st = buttonBehavior(ui, widgetId(ui, "welcome" + text), r, MouseButton::left);
  if (st.hovered || st.held) fillRoundRect(*ui.canvas, r, 5 * s, themeColour(ui, 17));
  drawIcon(*ui.canvas, icon, {r.x + 8 * s, r.y + (r.h - 18 * s) / 2, 18 * s, 18 * s}, themeColour(ui, 8), 1);
  Rect area{r.x + 36 * s, r.y, r.w - 40 * s, r.h};
  const double body = fontSize(ui), small = smallFontSize(ui);
  bool showShortcut = false;
  if (!shortcut.empty()) {
    const double sw = textWidth(ui, shortcut, small, 0);
    // The shortcut shows only where the label still fits uncut. At scale 1 a label of 100 and a
    // shortcut of 40 need 162; taking 40 + 22 off that leaves exactly the 100 the label needs.
    if (textWidth(ui, text, body, 0) + 12 * s + sw + 10 * s <= area.w) {
      showShortcut = true;
      area.w -= sw + 22 * s;
    }
  }
  drawLabel(ui, ellipsize(ui, text, area.w, body), area, themeColour(ui, st.hovered ? 9 : 8), 0, body, 0);
  if (showShortcut) drawLabel(ui, shortcut, {r.x, r.y, r.w - 10 * s, r.h}, themeColour(ui, 6), 1, small, 0);
  if (st.hovered) ui.cursor = CursorKind::hand;
  ui.lastRect = r;
  noteWidget(ui, text, r);
  return st.clicked;
}

// The recent row: (clicked, remove clicked).
std::pair<bool, bool> recentProjectRow(AppContext& app, const Rect& rect, const std::string& path,
                                       const std::string& title, bool offerRemove) {
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  std::time_t when = 0;
  // The file is looked up each time the row is drawn, so one that vanishes while the page is open
  // turns to the warning icon and the "File not found" text.
  const bool present = isRegularFile(path);
  const bool dated = present && modificationTime(path, when);
  const double strip = offerRemove ? 36 * s : 0;
  // The strip for the remove button is left out, so a click on the button is not also a click on
  // the row.
  const Rect clickable{rect.x, rect.y, rect.w - strip, rect.h};
  const ButtonState st = buttonBehavior(ui, widgetId(ui, "welcomerow" + path), clickable, MouseButton::left);
  // The strip lies outside clickable, so the whole row is tested as well; otherwise the highlight
  // and the remove button would go away as the pointer reached the button.
  const bool highlighted = st.hovered || st.held || (offerRemove && mouseOver(ui, rect));
  if (highlighted) fillRoundRect(c, rect, 6 * s, themeColour(ui, 17));
  const double q = rect.h - 12 * s;
  const Rect box{rect.x + 6 * s, rect.y + 6 * s, q, q};
  fillRoundRect(c, box, 4 * s, themeColour(ui, 12));
  const GpuTexture picture = present ? projectThumbnail(path) : nullptr;
  if (picture) {
    drawImage(c, picture, {box.x + 2 * s, box.y + 2 * s, q - 4 * s, q - 4 * s}, whiteAt(1), 0, 0, 1, 1);
  } else {
    drawIcon(c, present ? Icon::job : Icon::warning, {box.x + 0.3 * q, box.y + 0.3 * q, 0.4 * q, 0.4 * q},
             themeColour(ui, 6), 1);
  }
  strokeRoundRect(c, box, 4 * s, 1, themeColour(ui, 2));
  const std::string date = dated ? welcomeDate(when) : std::string();
  const double small = smallFontSize(ui), body = fontSize(ui);
  // The date's width is measured only if there is a date. recentRowText may still answer a zero
  // dateColumn when the row is too tight, and then no date is drawn.
  const RecentRowText t =
      recentRowText(rect, s, offerRemove, dated, dated ? textWidth(ui, date, small, 0) : 0);
  const double firstY = rect.y + rect.h / 2 - 22 * s;
  drawLabel(ui, ellipsize(ui, title, t.nameW, body), {t.textX, firstY, t.nameW, 22 * s},
            themeColour(ui, present ? 5 : 6), 0, body, 1);
  const std::string second = present ? folderOfPath(path) : "File not found: " + path;
  drawLabel(ui, ellipsize(ui, second, t.nameW, small), {t.textX, rect.y + rect.h / 2 + s, t.nameW, 18 * s},
            themeColour(ui, 6), 0, small, 0);
  if (t.dateColumn > 0)
    drawLabel(ui, date, {rect.x + rect.w - strip - t.dateColumn, firstY, t.dateColumn, 22 * s}, themeColour(ui, 6),
              1, small, 0);
  if (st.hovered) {
    ui.cursor = CursorKind::hand;
    hoverTip(ui, path, clickable);
  }
  bool removeClicked = false;
  const WidgetId removeId = widgetId(ui, "welcomeremove" + path);
  // The button also stays while it is the hot widget, even if the row is no longer highlighted.
  if (offerRemove && (highlighted || ui.hotId == removeId))
    removeClicked = iconButtonAt(ui, removeId, Icon::close,
                                 {rect.x + rect.w - 32 * s, rect.y + (rect.h - 28 * s) / 2, 28 * s, 28 * s},
                                 "Remove from list", false, false);
  return {st.clicked, removeClicked};
}

bool exampleCard(AppContext& app, const Rect& rect, const std::string& file, const std::string& title,
                 const GpuTexture& texture, bool needsDownload) {
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  const ButtonState st = buttonBehavior(ui, widgetId(ui, "welcometile" + file), rect, MouseButton::left);
  fillRoundRect(c, rect, 6 * s, themeColour(ui, st.hovered || st.held ? 17 : 1));
  strokeRoundRect(c, rect, 6 * s, 1, themeColour(ui, st.hovered ? 14 : 2));
  const Rect square = cardPicture(rect, s);
  if (texture) {
    drawImage(c, texture, square, whiteAt(1), 0, 0, 1, 1);
  } else {
    // Without a picture the icon is inset by 0.3 of the picture square's side, within the whole
    // area above the title.
    const double g = square.w;
    const Rect area{rect.x + 6 * s, rect.y + 6 * s, rect.w - 12 * s, rect.h - 36 * s};
    drawIcon(c, Icon::job, {area.x + 0.3 * g, area.y + 0.3 * g, area.w - 0.6 * g, area.h - 0.6 * g}, themeColour(ui, 6),
             1);
  }
  // The cloud badge promises a download.
  const bool canDownload = needsDownload;
  if (canDownload) {
    const Rect badge{rect.x + rect.w - 36 * s, rect.y + 6 * s, 30 * s, 30 * s};
    fillRoundRect(c, badge, 15 * s, themeColour(ui, st.hovered ? 9 : 8));
    drawIcon(c, Icon::cloud, {badge.x + 5 * s, badge.y + 5 * s, 20 * s, 20 * s}, whiteAt(1), 1);
  }
  const double body = fontSize(ui);
  drawLabel(ui, ellipsize(ui, title, rect.w - 12 * s, body), {rect.x + 6 * s, rect.y + rect.h - 30 * s, rect.w - 12 * s, 26 * s},
            themeColour(ui, 5), 0.5, body, 0);
  if (st.hovered) {
    ui.cursor = CursorKind::hand;
    if (canDownload) tooltip(ui, "Download from " + serviceHost() + " into " + examplesFolder() + " and open it");
  }
  return st.clicked;
}

// yh is the header's top with the scroll already taken off. Everything but the backdrop's area is
// placed from the logo's corner, lx and ly.
void drawHeader(AppContext& app, const WelcomeLayout& l, const Rect& rect, double yh) {
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale, L = l.logo;
  // In the wide layout the 22 * s leaves room for the measuring line left of the logo, whose ticks
  // start 18 * s before it.
  const double lx = l.narrow ? welcomeRound(l.cx + (l.contentW - L) / 2) : welcomeRound(l.cx + 22 * s);
  const double ly = l.narrow ? welcomeRound(yh + 26 * s) : welcomeRound(yh + (l.headerH - L) / 2 - 6 * s);
  drawBackdrop(c, {rect.x, yh, rect.w, l.headerH}, lx, ly, welcomeRound(10 * s), std::max(1.0, welcomeRound(0.8 * s)), 1,
               app.settings.darkTheme);
  const double r = L / 112;
  drawShadow(c, {lx + 3 * r * s, ly + 7 * r * s, L - 6 * r * s, L - 6 * r * s}, 24 * r * s, 16 * r * s,
             makeColor(0, 0.08f, 0.24f, 0.45f));
  const GpuTexture& logo = shellOf(app).appLogo;
  if (logo) drawImage(c, logo, {lx, ly, L, L}, whiteAt(1), 0, 0, 1, 1);
  // At least one pixel, so the thin lines do not vanish at small scales.
  const double p = std::max(1.0, welcomeRound(s));
  strokeRect(c, {lx, ly, L, L}, p, whiteAt(0.43));
  const Color dim = whiteAt(0.67);
  // Three fills make a measuring line below the logo, as long as the logo with a tick at each end;
  // the next three repeat it upright on the left.
  fillRect(c, {lx, ly + L + 14 * s, L, p}, dim);
  fillRect(c, {lx, ly + L + 9 * s, p, 10 * s}, dim);
  fillRect(c, {lx + L - p, ly + L + 9 * s, p, 10 * s}, dim);
  fillRect(c, {lx - 13 * s, ly, p, L}, dim);
  fillRect(c, {lx - 18 * s, ly, 10 * s, p}, dim);
  fillRect(c, {lx - 18 * s, ly + L - p, 10 * s, p}, dim);
  const std::string version = std::string("Version ") + kProgramVersion;
  const Color tag = hexColor(0xE1ECFC, 1);
  if (!l.narrow) {
    drawTextAt(ui, "Welcome to Mirsel", lx + L + 34 * s, ly + 42 * s, whiteAt(1), 36 * s, 1);
    drawTextAt(ui, kTagLine, lx + L + 36 * s, ly + 68 * s, tag, 15 * s, 0);
    drawTextAt(ui, version, lx + L + 36 * s, ly + 94 * s, whiteAt(1), 13 * s, 1);
    return;
  }
  // The narrow header stacks its texts under the logo. 24 * s clears the measuring line's ticks,
  // which end 19 * s below the logo.
  double y = ly + L + 24 * s;
  drawLabel(ui, "Welcome to Mirsel", {l.cx, y, l.contentW, 1.3 * l.titleSize}, whiteAt(1), 0.5, l.titleSize, 1);
  y += 1.3 * l.titleSize;
  drawLabel(ui, kTagLine, {l.cx, y, l.contentW, 26 * s}, tag, 0.5, l.tagSize, 0);
  y += 26 * s;
  drawLabel(ui, version, {l.cx, y, l.contentW, 22 * s}, whiteAt(1), 0.5, 13 * s, 1);
}

// run is a plain function pointer, so the lambdas in the tables cannot capture and get all they
// need from the context.
struct ActionRow {
  const char* label;
  Icon icon;
  const char* shortcut;
  void (*run)(AppContext&);
};

// The length of four is also built into welcomeLayout, which reserves 4 * actionH for each list;
// another row needs a change there too.
const std::array<ActionRow, 4> kStartRows = {{
    {"New Job...", Icon::newFile, "Ctrl+N", [](AppContext& a) { requestClose(a, "new", false); }},
    {"Open Project...", Icon::open, "Ctrl+O", [](AppContext& a) { chooseOpenProject(a); }},
    {"Import a File...", Icon::importFile, "Ctrl+I", [](AppContext& a) { chooseImport(a); }},
    {"Open G-code File...", Icon::gcode, "",
     [](AppContext& a) { chooseGcodeFile(a, ""); }},
}};

const std::array<ActionRow, 4> kLearnRows = {{
    {"Mirsel Help", Icon::help, "F1", [](AppContext& a) { openHelp(a, -1); }},
    {"Your First Project", Icon::job, "", [](AppContext& a) { openHelpAt(a, "first-project"); }},
    {"Keyboard Shortcuts", Icon::listBullet, "",
     [](AppContext& a) { openHelpAt(a, "keyboard-shortcuts"); }},
    {"Example Projects...", Icon::clipart, "", [](AppContext& a) { openFreeProjectsPage(a); }},
}};

// The four rows from y; the bottom of the last row.
double actionRows(AppContext& app, const std::array<ActionRow, 4>& rows, double x, double y, double c, double rh) {
  const double s = app.ui->scale;
  // The command is kept until the loop ends, so the rows are all drawn before it can change what
  // the page shows.
  void (*clicked)(AppContext&) = nullptr;
  for (const ActionRow& row : rows) {
    // The row starts 8 * s left of x, and the icon sits 8 * s inside the row, so the icon lines up
    // with the heading while the highlight reaches past it.
    if (welcomeAction(app, {x - 8 * s, y, c + 8 * s, rh}, row.icon, row.label, row.shortcut)) clicked = row.run;
    y += rh;
  }
  if (clicked) clicked(app);
  return y;
}

void recentSection(AppContext& app, const WelcomeLayout& l, double y) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  sectionHeading(app, l.areaX, y, l.areaW, "Recent projects");
  y += 46 * s;
  // The limit of 8 is the one used by drawWelcomePage for the count and by welcomeLayout for the
  // height; with a larger one here the rows would run into the examples.
  const std::vector<std::string> recent = recentExistingFiles(app, 8);
  if (recent.empty()) {
    drawLabel(ui, "The projects you open and save show here.", {l.areaX, y, l.areaW, 40 * s}, themeColour(ui, 6), 0,
              fontSize(ui), 0);
    return;
  }
  std::string open, removed;
  for (const std::string& path : recent) {
    const auto [clicked, remove] =
        recentProjectRow(app, {l.areaX - 6 * s, y, l.areaW + 6 * s, l.recentRowH}, path, nameWithoutExtension(path), true);
    // Removing goes before opening. A click on a row whose file has gone since takes the row off
    // the list instead of trying to open it.
    if (remove) removed = path;
    else if (clicked && isRegularFile(path)) open = path;
    else if (clicked) removed = path;
    y += l.recentRowH;
  }
  if (!removed.empty()) {
    std::vector<std::string>& files = app.settings.recentFiles;
    // Takes out every entry equal to the path. The loop above ran over its own list, and the
    // change is saved at once.
    std::erase(files, removed);
    saveSettings(app);
    setStatus(app, "Removed " + nameWithoutFolder(removed) + " from the recent projects");
  } else if (!open.empty()) {
    // The path travels behind the "open:" prefix as the action handed to requestClose, in the same
    // form as in openExampleProject.
    requestClose(app, "open:" + open, false);
  }
}

void exampleCards(AppContext& app, const WelcomeLayout& l, double y) {
  // A copy, because welcomeLayout leaves the grid's y unset: it depends on the scroll, which is
  // known only now.
  WelcomeGrid grid = l.grid;
  grid.y = y;
  int32_t clicked = -1;
  std::string clickedPath;
  // The same ten cards for which welcomeLayout reserves rows.
  for (int32_t i = 0; i < 10; ++i) {
    const ExampleProject& example = exampleProjects()[size_t(i)];
    const std::string path = examplePath(app, example.file);
    // An empty path stands for an example that is not on disk: it shows the built-in picture and
    // the cloud badge, and a click downloads it. A file on disk shows its own preview first, with
    // the built-in picture as the fallback.
    GpuTexture picture = path.empty() ? nullptr : projectThumbnail(path);
    if (!picture) picture = builtinExampleThumbnail(i);
    if (exampleCard(app, welcomeGridCell(i, grid), example.file, example.title, picture, path.empty())) {
      clicked = i;
      clickedPath = path;
    }
  }
  // Nothing was clicked, and -1 must not reach the index below.
  if (clicked < 0) return;
  if (!clickedPath.empty()) openExampleProject(app, clickedPath);
  else startExampleDownload(app, exampleProjects()[size_t(clicked)].file);
}

// The page's scroll bar: wheel and thumb; answers the track and thumb for drawing after the content.
struct ScrollBar {
  Rect track, thumb;
  bool hot = false;
};
ScrollBar welcomeScrolling(AppContext& app, const Rect& rect, const WelcomeLayout& l) {
  UiContext& ui = *app.ui;
  StartPagesState& pages = startPagesOf(app);
  const double s = ui.scale, b = ui.theme.scrollbarWidth * s, sm = l.maxScroll;
  ScrollBar bar;
  if (sm > 0) {
    // While a dialog is on top the page behind it does not take the wheel.
    if (ui.lastTopDialogId == 0)
      pages.welcomeScroll -= scrollBehavior(ui, widgetId(ui, "welcomepage"), rect, 48 * s, b);
    bar.track = {rect.x + rect.w - b, rect.y + 1, b, rect.h - 2};
    // The thumb has the share of the track that is in view, but at least 24 * s so it can be
    // grabbed. With a rectangle 800 high, content of 1600 and a track of 798 it is 399.
    const double t = std::max(24 * s, bar.track.h * rect.h / l.contentH);
    const ButtonState st = buttonBehavior(ui, widgetId(ui, "welcomescroll"), bar.track, MouseButton::left);
    // The thumb's free travel; the floor of 1 keeps the divisions below from dividing by zero when
    // the thumb fills the track.
    const double room = std::max(1.0, bar.track.h - t);
    const double thumbY = bar.track.y + (bar.track.h - t) * std::clamp(pages.welcomeScroll, 0.0, sm) / sm;
    if (st.pressed) {
      // A press beside the thumb brings its middle to the pointer. The drag's start is noted after
      // that jump, so holding on drags from the new place.
      if (ui.pointerY < thumbY || ui.pointerY > thumbY + t)
        pages.welcomeScroll = ((ui.pointerY - bar.track.y) - t / 2) / room * sm;
      pages.welcomeScrollDragging = true;
      pages.welcomeScrollDragStartY = ui.pointerY;
      pages.welcomeScrollDragStartValue = pages.welcomeScroll;
    } else if (pages.welcomeScrollDragging && ui.buttonDown[MouseButton::left]) {
      // Measured from the drag's start and not from the last frame, so rounding and clamping do
      // not add up. With 399 of travel for 800 of scroll, 10 pixels move the page by about 20.
      pages.welcomeScroll = pages.welcomeScrollDragStartValue + (ui.pointerY - pages.welcomeScrollDragStartY) * sm / room;
    } else {
      pages.welcomeScrollDragging = false;
    }
    bar.hot = st.hovered || st.held || pages.welcomeScrollDragging;
  }
  // Done even when nothing scrolls, so an offset left from a smaller window goes back to 0. sm can
  // be negative, and std::clamp needs its upper bound not below the lower one.
  pages.welcomeScroll = std::clamp(pages.welcomeScroll, 0.0, std::max(sm, 0.0));
  if (sm > 0) {
    // The thumb is placed again from the clamped offset, since thumbY came from the value before
    // this frame's press or drag.
    const double t = std::max(24 * s, bar.track.h * rect.h / l.contentH);
    bar.thumb = {bar.track.x + 2 * s, bar.track.y + (bar.track.h - t) * pages.welcomeScroll / sm, b - 4 * s, t};
  }
  return bar;
}

}  // namespace

// Works from its arguments alone and draws nothing. Vertical places are left to drawWelcomePage,
// which adds up the same gaps; a gap changed in one has to change in the other, or maxScroll no
// longer fits the content.
WelcomeLayout welcomeLayout(const Rect& rect, double s, double b, int32_t recentCount, const WelcomeFonts& fonts) {
  WelcomeLayout l;
  l.narrow = rect.w < 720 * s;
  if (l.narrow) {
    // Takes off a margin of 16 * s on both sides and the scroll bar's width b.
    l.contentW = rect.w - 32 * s - b;
    l.margin = 16 * s;
  } else {
    // At scale 1 a width of 1400 gives 1080 of content and margins of 160.
    l.contentW = std::min(1080 * s, rect.w - 64 * s);
    l.margin = (rect.w - l.contentW) / 2;
  }
  const double W = l.contentW;
  l.cx = welcomeRound(rect.x + l.margin);
  l.actionH = welcomeRound(34 * s);
  l.recentRowH = welcomeRound(68 * s);
  if (l.narrow) {
    l.gap = welcomeRound(24 * s);
    l.sideBySide = W >= 360 * s;
    l.columnW = l.sideBySide ? welcomeRound((W - l.gap) / 2) : welcomeRound(W);
    l.areaX = l.cx;
    l.areaW = W;
  } else {
    // With W 1080 at scale 1 the gap is 65 and the column 330, so the right area starts 395 in and
    // is 685 wide.
    l.gap = welcomeRound(std::max(64 * s, 0.06 * W));
    l.columnW = welcomeRound(std::min(330 * s, 0.38 * W));
    l.areaX = l.cx + l.columnW + l.gap;
    l.areaW = W - l.columnW - l.gap;
  }
  const double block = 4 * l.actionH + 46 * s;
  // Stacked lists need both blocks and the 34 * s between them, the distance drawWelcomePage
  // leaves before "Learn".
  l.columnBlockH = l.sideBySide ? block : 2 * block + 34 * s;
  if (l.narrow) {
    l.logo = welcomeRound(std::clamp(0.2 * W, 64 * s, 88 * s));
    // The title was measured at 36 * s, so its size is scaled by the room over that width and
    // rounded down to stay inside. At scale 1, W 300 and a measured 400 give 26. The floor of 1.0
    // guards against a zero width.
    l.titleSize = std::min(30 * s, std::floor(36 * s * (W - 8 * s) / std::max(fonts.title36, 1.0)));
    l.tagSize = std::min(15 * s, std::floor(15 * s * (W - 8 * s) / std::max(fonts.tag15, 1.0)));
    // The 154 * s holds the 26 above the logo, 24 before the title, 26 for the tag line and 22 for
    // the version, which leaves 56 below.
    l.headerH = welcomeRound(l.logo + 1.3 * l.titleSize + 154 * s);
  } else {
    l.logo = welcomeRound(112 * s);
    l.titleSize = 36 * s;
    l.tagSize = 15 * s;
    l.headerH = welcomeRound(212 * s);
  }
  // The least height of 40 * s is for the message shown when the list is empty. Three files at
  // scale 1 give 46 + 204 = 250.
  l.recentH = 46 * s + std::max(40 * s, std::min(recentCount, 8) * l.recentRowH);
  WelcomeGrid& g = l.grid;
  const double A = l.areaW;
  g.x = l.areaX;
  g.columns = A >= 620 * s ? 4 : A >= 440 * s ? 3 : 2;
  g.gap = welcomeRound(12 * s);
  // Rounded down so the cards and their gaps do not outgrow the area: 685 in four columns with
  // gaps of 12 gives 162.
  g.cardW = std::floor((A - (g.columns - 1) * g.gap) / g.columns);
  g.cardH = welcomeRound(0.8 * g.cardW + 30 * s);
  // 10.0 keeps the division from dropping the fraction: ten cards in three columns need four rows,
  // not three.
  l.gridH = std::ceil(10.0 / g.columns) * (g.cardH + g.gap);
  const double right = l.recentH + 34 * s + 46 * s + std::max(60 * s, l.gridH);
  // Narrow pages stack the lists above the right area, so the heights add up; wide ones set them
  // side by side, and the taller one counts.
  l.bodyH = l.narrow ? 34 * s + l.columnBlockH + right : std::max(l.columnBlockH, right);
  l.contentH = 36 * s + l.headerH + l.bodyH + 40 * s;
  // Zero or negative when the page fits; users of it test for above zero.
  l.maxScroll = l.contentH - rect.h;
  return l;
}

Rect welcomeGridCell(int32_t index, const WelcomeGrid& grid) {
  // Fills row by row: with four columns, index 5 lands in column 1 of row 1. columns must not be
  // zero.
  const int32_t column = index % grid.columns, row = index / grid.columns;
  return {grid.x + (grid.cardW + grid.gap) * column, grid.y + (grid.cardH + grid.gap) * row, grid.cardW, grid.cardH};
}

RecentRowText recentRowText(const Rect& rect, double s, bool removable, bool present, double dateWidth) {
  RecentRowText t;
  const double strip = removable ? 36 * s : 0;
  const double q = rect.h - 12 * s;
  t.textX = rect.x + 6 * s + q + 14 * s;
  t.room = rect.x + rect.w - strip - t.textX;
  if (present) {
    const double column = dateWidth + 12 * s;
    // The date gives way before the title gets less than 160 * s. At scale 1 a removable row at x
    // 0, 600 wide and 68 high has textX 76 and room 488; a date 70 wide takes 82, which leaves
    // nameW 402.
    if (t.room - column >= 160 * s) t.dateColumn = column;
  }
  t.nameW = std::max(40 * s, t.room - t.dateColumn - 4 * s);
  return t;
}

std::string welcomeDate(std::time_t when) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  // Uses the local time zone; a time that cannot be converted gives an empty text.
  if (!localtime_r(&when, &local)) return {};
  return std::string(kMonths[std::clamp(local.tm_mon, 0, 11)]) + " " + std::to_string(local.tm_mday) + ", " +
         std::to_string(local.tm_year + 1900);
}

Rect cardPicture(const Rect& card, double s) {
  // The height loses 6 * s above and 30 * s below for the title. A card of 162 by 160 at scale 1
  // leaves 150 by 124, so the square is 124 wide and sits 13 in from the area's left.
  const Rect area{card.x + 6 * s, card.y + 6 * s, card.w - 12 * s, card.h - 36 * s};
  const double g = std::max(0.0, std::min(area.w, area.h));
  return {area.x + (area.w - g) / 2, area.y + (area.h - g) / 2, g, g};
}

GpuTexture textureFromPng(const std::string& bytes) {
  // Empty bytes mean there is no picture, so they do not reach the decoder.
  if (bytes.empty()) return nullptr;
  try {
    Image image = decodePng(bytes);
    // The upload below is rgba8, four bytes to a pixel, so an image with another number of
    // channels is turned down.
    if (!image || image->width <= 0 || image->channels != 4) return nullptr;
    // A texture the GPU refuses (too large, out of memory) is no picture either, so the cache keeps
    // none for it instead of asking again every frame.
    return gpuNewTexture(image->width, image->height, TextureFormat::rgba8, image->data.data(), true, false);
  } catch (const std::exception&) {
    return nullptr;
  }
}

GpuTexture projectThumbnail(const std::string& path) {
  ThumbnailCache& cache = thumbnails();
  std::time_t when = 0;
  // The modification time is part of the key, so a project saved again gets a fresh picture. The
  // entry for the older time stays until the cache is released.
  const std::string key = modificationTime(path, when) ? path + "|" + std::to_string(int64_t(when)) : path;
  return cachedThumbnail(cache, key, [&] { return previewOfFile(path); });
}

GpuTexture builtinExampleThumbnail(int32_t index) {
  if (index < 0 || index >= int32_t(exampleProjects().size())) return nullptr;
  ThumbnailCache& cache = thumbnails();
  // The prefix keeps these keys apart from the project paths in the same map.
  const std::string key = std::string("builtin:") + exampleProjects()[size_t(index)].file;
  return cachedThumbnail(cache, key, [&] { return builtinExamplePng(index); });
}

int64_t thumbnailReads() { return thumbnails().reads; }

void releaseWelcomeThumbnails(AppContext& app) {
  ThumbnailCache& cache = thumbnails();
  // The textures are destroyed before the map is emptied, because the map's entries are what they
  // are found by. Copies handed out earlier must not be used after this.
  for (auto& [key, texture] : cache.entries)
    if (texture) gpuDestroyTexture(texture);
  cache.entries.clear();
  startPagesOf(app).welcomeScroll = 0;
}

// The side panels are not shown with the welcome page, so a help placed there is shown as a card at
// the page's right edge.
void drawWelcomeHost(AppContext& app, const Rect& rect) {
  if (!app.ui || app.settings.helpPlace != kHelpPlacePanel || !isHelpShown(app)) {
    drawWelcomePage(app, rect);
    return;
  }
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  // The upper bound is held at 260 * s or more so the clamp's bounds stay in order: at scale 1 a
  // width of 400 gives 240 for 0.6 of it, and the card is 260 wide.
  const double w = std::clamp(app.rightWidth, 260 * s, std::max(260 * s, std::min(720 * s, 0.6 * rect.w)));
  const Rect card{rect.x + rect.w - w, rect.y, w, rect.h};
  fillRect(c, card, ui.theme.panelBg);
  fillRect(c, {card.x, card.y, 1, card.h}, ui.theme.divider);
  const double t = ui.theme.tabHeight * s;
  const double p = std::round(ui.theme.padding * s);
  drawLabel(ui, "Mirsel Help", {card.x + p, card.y, card.w - p - t, t}, ui.theme.text, 0, 0, 1);
  if (iconButtonAt(ui, widgetId(ui, "welcomehelpclose"), Icon::close, {card.x + card.w - t, card.y + 2 * s, t - 4 * s, t - 4 * s},
                   "Close", false, false))
    closeHelp(app);
  drawHelpView(app, {card.x + p, card.y + t, card.w - 2 * p, card.h - t - p});
  // The page is laid out in what the card leaves, so opening the help can switch it to the narrow
  // layout.
  drawWelcomePage(app, {rect.x, rect.y, rect.w - w, rect.h});
}

void drawWelcomePage(AppContext& app, const Rect& rect) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  ui.contextLabel = "welcome";
  fillRect(c, rect, themeColour(ui, 0));
  WelcomeFonts fonts;
  // Measured at the sizes from which welcomeLayout scales, 36 * s and 15 * s; the two places must
  // agree.
  fonts.title36 = textWidth(ui, "Welcome to Mirsel", 36 * s, 1);
  fonts.tag15 = textWidth(ui, kTagLine, 15 * s, 0);
  const int32_t recent = int32_t(recentExistingFiles(app, 8).size());
  const WelcomeLayout l = welcomeLayout(rect, s, ui.theme.scrollbarWidth * s, recent, fonts);
  // Comes after the layout, which gives the scroll range, and before yh, so that a drag shows in
  // the same frame.
  const ScrollBar bar = welcomeScrolling(app, rect, l);
  const double yh = rect.y - startPagesOf(app).welcomeScroll;
  pushClip(c, rect);
  drawHeader(app, l, rect, yh);
  const double top = yh + l.headerH + 36 * s;
  sectionHeading(app, l.cx, top, l.columnW, "Start");
  const double startEnd = actionRows(app, kStartRows, l.cx, top + 46 * s, l.columnW, l.actionH);
  const double learnX = l.sideBySide ? l.cx + l.columnW + l.gap : l.cx;
  const double learnY = l.sideBySide ? top : startEnd + 34 * s;
  sectionHeading(app, learnX, learnY, l.columnW, "Learn");
  actionRows(app, kLearnRows, learnX, learnY + 46 * s, l.columnW, l.actionH);
  // The right area starts level with "Start" on wide pages and below both lists on narrow ones.
  const double recentY = top + (l.narrow ? l.columnBlockH + 34 * s : 0);
  recentSection(app, l, recentY);
  const double examplesY = recentY + l.recentH + 34 * s;
  sectionHeading(app, l.areaX, examplesY, l.areaW, "Examples");
  exampleCards(app, l, examplesY + 46 * s);
  popClip(c);
  // Drawn after the content and outside its clip, so the thumb lies on top.
  if (l.maxScroll > 0) fillRoundRect(c, bar.thumb, 3 * s, themeColour(ui, bar.hot ? 25 : 24));
}

void openFreeProjectsPage(AppContext& app) {
  const std::string address = serviceBaseAddress() + "/store/c/project?free=1";
  openInBrowser(address);
  setStatus(app, "Opened the example projects at " + address);
}

void openExampleProject(AppContext& app, const std::string& path) { requestClose(app, "open:" + path, false); }

}  // namespace mirsel
