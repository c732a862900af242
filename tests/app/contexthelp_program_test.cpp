// Context help reached in the real program under its own Xvfb, as a user reaches it: each place is
// opened by its own menu command or button, the pointer rests on one of its controls, and F1 opens
// the help (kept in the side panel, where the widget report sees it) at a page of the chapter that
// explains the place. The card that comes while the pointer rests on a form's option shows the
// option's page. Both are read back against the same page and card drawn in this process with
// OpenGL at the same place of a window of the program's size: what the window shows in the page's
// rectangle must be that page, and another page drawn there must not pass for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/image.h"
#include "codecs/imageload.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "help/contexthelp.h"
#include "help/helpbook.h"
#include "help/helpstate.h"
#include "help/helpview.h"
#include "platform/window.h"
#include "state/assets.h"
#include "state/settings.h"
#include "state/thememode.h"
#include "support/actions/project_support.h"
#include "support/app/drivenprogram.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel::apptest::contexthelpprogram {
namespace {

// One place of the program: the help prefix it draws under, how a user opens it, the control F1 is
// pressed over, the chapter file whose page must come, and how the user closes the place again
// (nothing for a place that stays).
struct Place {
  std::string prefix;
  std::function<void()> open;
  std::string label;
  std::string chapter;
  std::function<void()> close;
};

// What the window showed once F1 had opened a page: the page's rectangle and its report label
// ("file#id"), and the window read back as a PNG.
struct Shown {
  std::string prefix, label;
  Rect rect;
  std::string page;
  std::string png;
};

// Straight RGB of a rectangle.
struct Crop {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

Crop cropOf(const Image& image, int x0, int y0, int w, int h) {
  Crop out{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3, 0)};
  if (!image) return out;
  const int n = image->channels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = std::clamp(x0 + x, 0, image->width - 1), sy = std::clamp(y0 + y, 0, image->height - 1);
      const uint8_t* p = &image->data[(size_t(sy) * size_t(image->width) + size_t(sx)) * size_t(n)];
      for (int c = 0; c < 3; ++c) out.px[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = p[n >= 3 ? c : 0];
    }
  return out;
}

// The mean absolute difference of a channel between the reference's rectangle and the window's,
// the window's taken at the best of the placings within `margin` pixels (the report rounds the
// rectangle to whole pixels).
double bestDifference(const Image& seen, const Image& reference, const Rect& r, int margin) {
  const int x0 = int(std::lround(r.x)), y0 = int(std::lround(r.y));
  const int w = int(std::lround(r.w)), h = int(std::lround(r.h));
  const Crop ref = cropOf(reference, x0, y0, w, h);
  double best = 1e9;
  for (int dy = -margin; dy <= margin; ++dy)
    for (int dx = -margin; dx <= margin; ++dx) {
      const Crop got = cropOf(seen, x0 + dx, y0 + dy, w, h);
      double sum = 0;
      for (size_t i = 0; i < ref.px.size(); ++i) sum += std::abs(int(ref.px[i]) - int(got.px[i]));
      best = std::min(best, sum / double(std::max<size_t>(ref.px.size(), 1)));
    }
  return best;
}

// A project for the wizards: an open vector drawn as a cutter's half-section (the axis on
// the left, the tip at the bottom).
bool writeSectionProject(const std::string& path) {
  ScriptedFrames frames(1500, 900, 1);
  AppContext& app = *frames.app;
  DocumentData& doc = *app.document;
  Job job = doc.job;
  job.width = 300;
  job.height = 200;
  job.thickness = 18;
  setJob(doc, job);
  addPathObject(doc, pathFromPoints({{40, 40}, {46, 40}, {46, 55}, {43, 60}}, false), "Section");
  // A model deeper than the material, away from the half-section: the 3D view offers to fit it.
  useOneComponentModel(app, 25, 70, 40);
  return saveProject(app, path);
}

// The program's help page and card drawn in this process: a window of the program's window size on
// the tests' display, the program's fonts, theme and manual.
class ReferenceView {
 public:
  ReferenceView(int width, int height, const std::string& assets)
      : window_(newWindow("Mirsel reference", width, height, false)) {
    makeCurrent(*window_);
    app_.window = window_;
    app_.assetsDir = assets;
    app_.canvas = newCanvasPipeline();
    app_.uiFonts[0] = loadGlyphAtlas(app_.assetsDir + "/fonts/DejaVuSans.ttf");
    app_.uiFonts[1] = loadGlyphAtlas(app_.assetsDir + "/fonts/DejaVuSans-Bold.ttf");
    app_.ui = newUiContext(window_, app_.canvas, app_.uiFonts[0], app_.uiFonts[1]);
    app_.settings = defaultSettings();
    app_.settings.themeMode = 0;
    app_.ui->zoom = app_.settings.uiScale;
    applyTheme(app_, true);
    waitForHelpBook(app_);
  }
  const HelpBook& book() { return *helpOf(app_).helpBook; }
  int32_t pageOf(const std::string& id) { return findAnchor(book(), id); }

  // The page as the help's page view draws it into the rectangle, opened at its heading.
  Image page(int32_t page, const Rect& rect) {
    goToHelpPage(app_, page, false);
    helpOf(app_).helpScroll = 0;
    return frames([&] { drawHelpPage(app_, rect); });
  }
  // The card of the page for a control standing at the rectangle, the pointer resting on it.
  Image card(int32_t page, const Rect& control) {
    UiContext& ui = *app_.ui;
    return frames([&] {
      ui.pointerX = control.x + control.w / 2;
      ui.pointerY = control.y + control.h / 2;
      ui.helpIndex = page;
      ui.helpRect = control;
      ui.helpShown = page;
      ui.helpSince = ui.time - 5;
      drawHelpCard(app_);
    });
  }

 private:
  WindowRef window_;
  AppContext app_;

  // A few frames (a page's pictures are made ready in frames with time to spare), the last read back.
  Image frames(const std::function<void()>& body) {
    Image image;
    for (int i = 0; i < 6; ++i) {
      const Color& bg = app_.ui->theme.windowBg;
      gpuBeginWindowFrame(window_->width, window_->height, bg.r, bg.g, bg.b, 1, true);
      beginUiFrame(*app_.ui, 0.1);
      body();
      endUiFrame(*app_.ui);
      image = newImage(window_->width, window_->height, 4);
      gpuReadWindowPixels(0, 0, window_->width, window_->height, image->data.data());
      flipVertical(image);
      swapBuffers(*window_);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return image;
  }
};

class ContextHelpProgramTest : public DrivenProgramTest {
 protected:
  ContextHelpProgramTest() : DrivenProgramTest("contexthelp") {}

  int windowW = 0, windowH = 0;
  std::vector<Shown> shown;
  std::vector<Shown> cards;  // rect: the control's; page: the card's page id
  std::vector<Rect> cardRects;

  // Starts the program with the help in the side panel and every window inside the main one, where
  // the widget report and the read-back see them.
  void start(const std::vector<std::string>& files, const std::function<void(Json&)>& more = {}) {
    editSettings = [more](Json& settings) {
      settings["helpPlace"] = 1;
      if (more) more(settings);
    };
    startOn(files, true);
    if (HasFatalFailure()) return;
    std::tie(windowW, windowH) = windowSize(server.display, window);
  }
  void rest(const DrivenWidget& w) {
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(w.rect.x + std::min(w.rect.w / 2, 30.0)),
                       px(w.rect.y + w.rect.h / 2)}),
              0);
    pause(400);
    ASSERT_EQ(xdotool({"mousemove_relative", "1", "0"}), 0);
    pause(300);
  }
  // The "help page" line of the report, when its page is of the chapter.
  std::optional<DrivenWidget> pageOfChapter(const std::string& chapter) {
    const std::optional<DrivenWidget> page = find(chapter + "#", "help page", true);
    return page;
  }
  // The welcome page's menu titles, from the same bar drawn in scripted frames at the window's size.
  std::map<std::string, Rect> welcomeMenuTitles() {
    ScriptedFrames frames(windowW, windowH, 1);
    AppContext& app = *frames.app;
    shellOf(app).welcomeShown = true;
    const Rect bar = {0, 0, double(windowW), frames.ui().theme.menuBarHeight * frames.ui().scale};
    for (int i = 0; i < 2; ++i) frames.frame({}, [&] { drawMenuBar(app, bar); });
    std::map<std::string, Rect> titles;
    for (const auto& [title, r] : shellOf(app).menuTitleRects) titles[title] = r;
    return titles;
  }
  // The program's own files (its fonts among them), as it wrote them out of itself into its cache
  // folder: the same table is built into this test.
  std::string programAssets() {
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CACHE_HOME", (env.root + "/cache").c_str(), 1);
    const std::string folder = extractAssets("assets");
    if (before) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    return folder;
  }
  void click(const std::string& label, const std::string& context = "") {
    const std::optional<DrivenWidget> w = waitForWidget(label, context, false, 30);
    ASSERT_TRUE(w) << label << " not drawn:\n" << listed();
    clickAt(w->rect);
  }

  // Where the 2D view shows a point of the design, from the pointer's place in millimetres that the
  // status bar gives at two points of the view.
  std::optional<std::pair<double, double>> screenPointOf(double xMm, double yMm) {
    const std::optional<DrivenWidget> view = waitForWidget("2D view", "view", false, 30);
    if (!view) return std::nullopt;
    const auto pointerMm = [&](double sx, double sy) -> std::optional<std::pair<double, double>> {
      if (xdotool({"mousemove", "--window", window, px(sx), px(sy)}) != 0) return std::nullopt;
      pause(800);
      const std::optional<DrivenWidget> status = find("X: ", "status", true);
      double x = 0, y = 0;
      if (!status || std::sscanf(status->label.c_str(), "X: %lf mm Y: %lf mm", &x, &y) != 2) return std::nullopt;
      return std::make_pair(x, y);
    };
    const Rect& r = view->rect;
    const double sx0 = r.x + r.w * 0.3, sy0 = r.y + r.h * 0.3, sx1 = r.x + r.w * 0.7, sy1 = r.y + r.h * 0.7;
    const std::optional<std::pair<double, double>> a = pointerMm(sx0, sy0), b = pointerMm(sx1, sy1);
    if (!a || !b || a->first == b->first || a->second == b->second) return std::nullopt;
    return std::make_pair(sx0 + (xMm - a->first) * (sx1 - sx0) / (b->first - a->first),
                          sy0 + (yMm - a->second) * (sy1 - sy0) / (b->second - a->second));
  }

  // The control once its window has settled: a window lays itself out again in the frames after it
  // opens (a scroll bar comes, and the rows under it narrow and move).
  std::optional<DrivenWidget> settled(const std::string& label, const std::string& context) {
    std::optional<DrivenWidget> before = waitForWidget(label, context, false, 30);
    for (int i = 0; before && i < 20; ++i) {
      pause(400);
      const std::optional<DrivenWidget> now = find(label, context);
      if (now && now->rect.x == before->rect.x && now->rect.y == before->rect.y && now->rect.w == before->rect.w &&
          now->rect.h == before->rect.h)
        return now;
      before = now;
    }
    return before;
  }

  // Opens the place, rests on its control and presses F1: the help shows a page of the chapter;
  // the window is kept for the read-back.
  void visit(const Place& place) {
    SCOPED_TRACE(place.prefix + " | " + place.label);
    place.open();
    if (HasFatalFailure()) return;
    const std::optional<DrivenWidget> control = settled(place.label, place.prefix);
    if (!control) screenshot("missing-" + place.prefix);
    ASSERT_TRUE(control) << place.prefix << " | " << place.label << " not drawn:\n" << listed();
    rest(*control);
    if (HasFatalFailure()) return;
    // The pointer has come to rest on the control when its card comes (a page already shown, or one
    // with nothing to show, has none: then the time waited stands in).
    waitFor([&] { return find("", "help card", true).has_value(); }, 3, std::chrono::milliseconds(100));
    ASSERT_EQ(xdotool({"key", "F1"}), 0);
    std::optional<DrivenWidget> page;
    const bool found = waitFor([&] { return (page = pageOfChapter(place.chapter)).has_value(); }, 30,
                               std::chrono::milliseconds(200));
    if (!found) screenshot("no-page-" + place.prefix);
    ASSERT_TRUE(found) << "F1 over " << place.prefix << " | " << place.label << " opened no page of "
                       << place.chapter << ":\n" << listed();
    if (place.close) place.close();
    if (HasFatalFailure()) return;
    // The pointer parked on the menu bar's empty end, where no tooltip comes over the page.
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(windowW * 0.75), "8"}), 0);
    pause(1500);  // the page's pictures drawn
    page = pageOfChapter(place.chapter);
    ASSERT_TRUE(page);
    const std::string png = testsupport::scratchFolder() + "/" + shotPrefix + "-" + place.prefix + ".png";
    ASSERT_EQ(saveWindowPng(server.display, window, dir.str("shot.xwd"), png), 0);
    shown.push_back({place.prefix, place.label, page->rect, page->label, png});
  }

  // Rests on the form's option until its card comes; the window is kept for the read-back.
  void restForCard(const std::string& prefix, const std::string& label) {
    SCOPED_TRACE("card of " + prefix + " | " + label);
    const std::optional<DrivenWidget> control = waitForWidget(label, prefix, false, 30);
    ASSERT_TRUE(control) << prefix << " | " << label << " not drawn:\n" << listed();
    rest(*control);
    if (HasFatalFailure()) return;
    pause(1000);
    ASSERT_EQ(xdotool({"mousemove_relative", "--", "-1", "0"}), 0);  // a frame after the rest
    std::optional<DrivenWidget> card;
    const bool came = waitFor([&] { return (card = find("", "help card", true)).has_value(); }, 20,
                              std::chrono::milliseconds(200));
    if (!came) screenshot("no-card");
    ASSERT_TRUE(came) << "no card over " << label << ":\n" << listed();
    pause(500);
    card = find("", "help card", true);
    ASSERT_TRUE(card);
    const std::string png = testsupport::scratchFolder() + "/" + shotPrefix + "-card-" + prefix + ".png";
    ASSERT_EQ(saveWindowPng(server.display, window, dir.str("shot.xwd"), png), 0);
    cards.push_back({prefix, label, control->rect, card->label, png});
    cardRects.push_back(card->rect);
  }

  // Presses a window's button until the window's controls are gone: a click a loaded program
  // missed is tried again, as a window left open keeps the program from quitting at the end.
  void closeBy(const std::string& label, const std::string& context) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::optional<DrivenWidget> w = waitForWidget(label, context, false, attempt == 0 ? 30 : 2);
      if (!w) return;
      clickAt(w->rect);
      if (waitFor([&] { return !find(label, context).has_value(); }, 10, std::chrono::milliseconds(200))) return;
    }
    screenshot("not-closed-" + context);
    FAIL() << context << " did not close:\n" << listed();
  }

  void finish() {
    ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
    const int status = program->wait(60);
    if (status == -2) screenshot("still-running");
    EXPECT_EQ(status, 0) << program->errText() << "\n" << listed();
  }

  // Each page the window showed, against the same page drawn here, and against the page after it.
  void readBackPages() {
    if (shown.empty()) return;
    ReferenceView reference(windowW, windowH, programAssets());
    for (const Shown& s : shown) {
      SCOPED_TRACE(s.prefix + " | " + s.label + " -> " + s.page);
      const size_t hash = s.page.find('#');
      const int32_t page = reference.pageOf(s.page.substr(hash + 1));
      ASSERT_GE(page, 0);
      const Image seen = loadImage(s.png);
      ASSERT_TRUE(seen);
      const double same = bestDifference(seen, reference.page(page, s.rect), s.rect, 2);
      // The first page of the next chapter: a page of the same chapter may be scrolled to the same
      // place at the chapter's end.
      const HelpBook& book = reference.book();
      const HelpChapter& next = book.chapters[size_t(book.pages[size_t(page)].chapter + 1) % book.chapters.size()];
      const int32_t other = next.firstPage;
      const double different = bestDifference(seen, reference.page(other, s.rect), s.rect, 2);
      std::printf("%-14s %-28s page %-45s difference %.2f, another page %.2f\n", s.prefix.c_str(),
                  s.label.c_str(), s.page.c_str(), same, different);
      EXPECT_LE(same, kPageTolerance);
      EXPECT_GT(different, kPageTolerance);
    }
  }

  // Each card the window showed, against the same page's card drawn here for a control at the same
  // place, and against the next page's card there. The card's rim and shadow fall on what stands
  // under it, so only its inside is compared.
  void readBackCards() {
    if (cards.empty()) return;
    ReferenceView reference(windowW, windowH, programAssets());
    for (size_t i = 0; i < cards.size(); ++i) {
      const Shown& s = cards[i];
      SCOPED_TRACE("card of " + s.prefix + " | " + s.label + " -> " + s.page);
      const int32_t page = reference.pageOf(s.page);
      ASSERT_GE(page, 0);
      const Image seen = loadImage(s.png);
      ASSERT_TRUE(seen);
      const Rect inside{cardRects[i].x + 12, cardRects[i].y + 12, cardRects[i].w - 24, cardRects[i].h - 24};
      const double same = bestDifference(seen, reference.card(page, s.rect), inside, 2);
      const double different = bestDifference(seen, reference.card(page + 1, s.rect), inside, 2);
      std::printf("card %-14s %-20s page %-30s difference %.2f, another page's card %.2f\n", s.prefix.c_str(),
                  s.label.c_str(), s.page.c_str(), same, different);
      EXPECT_LE(same, kCardTolerance);
      EXPECT_GT(different, kCardTolerance);
    }
  }

  // A page drawn by the program and here at the same whole-pixel rectangle matches exactly (0.00
  // seen); any other page lies over 25 levels off. The tolerance leaves room for a glyph or two
  // rasterised differently by another Mesa build.
  static constexpr double kPageTolerance = 2.0;
  // The card stands beside its control, whose rectangle the report gives in whole pixels while the
  // program placed it at a fraction of one: the card's text is drawn a fraction of a pixel apart
  // here (3 to 4 levels seen), another page's card over 13 levels off.
  static constexpr double kCardTolerance = 6.0;
};

TEST_F(ContextHelpProgramTest, F1OnTheWelcomePageItsMenusAndTheirWindowsOpensTheirChapters) {
  start({});
  if (HasFatalFailure()) return;
  const std::map<std::string, Rect> titles = welcomeMenuTitles();
  const auto openMenu = [this, &titles](const std::string& title) {
    ASSERT_TRUE(titles.count(title)) << title;
    clickAt(titles.at(title));
  };
  const auto menu = [this, openMenu](const std::string& title, const std::string& entry) {
    return [this, openMenu, title, entry] {
      openMenu(title);
      if (HasFatalFailure()) return;
      click(entry, "menu");
    };
  };
  const auto closeWith = [this](const std::string& label, const std::string& context) {
    return [this, label, context] { closeBy(label, context); };
  };
  const std::vector<Place> places = {
      {"welcome", [] {}, "New Job...", "01-getting-started.md", {}},
      {"menu", [openMenu] { openMenu("Machine"); }, "Gamepad Setup...", "16-machine-control.md", {}},
      {"settings-file", menu("Edit", "Import and Export Settings..."), "Include", "18a-settings-files.md",
       closeWith("Close", "settings-file")},
      {"gamepad", menu("Machine", "Gamepad Setup..."), "Dead zone", "16-machine-control.md",
       closeWith("Close", "gamepad")},
      {"posteditor", menu("Machine", "Post Processor Editor..."), "New...", "15-saving-gcode.md",
       closeWith("Close", "posteditor")},
      {"manual", menu("Help", "Print Manual..."), "Paper", "01-getting-started.md", closeWith("Close", "manual")},
  };
  for (const Place& place : places) {
    visit(place);
    if (HasFatalFailure()) return;
  }
  finish();
  readBackPages();
}

TEST_F(ContextHelpProgramTest, F1InTheSidePanelsFormsAndTheirWindowsOpensTheirChaptersAndAnOptionShowsItsCard) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  start({project});
  if (HasFatalFailure()) return;
  const std::vector<Place> places = {
      {"drawing", [] {}, "Grid spacing", "04-drawing.md", {}},
      {"profile",
       [this] {
         pickMenu("Edit", "Select All");  // the rectangle, for the toolpath to cut
         if (HasFatalFailure()) return;
         pickMenu("Toolpaths", "Profile...");
         if (HasFatalFailure()) return;
         restForCard("profile", "Feed rate");
       },
       "Cut depth", "10-2d-toolpaths.md", {}},
      {"passes",
       [this] {
         click("Toolpaths tab");  // the help took the side panel's place
         if (HasFatalFailure()) return;
         click("Edit the passes", "profile");
       },
       "Use pass depth", "10-2d-toolpaths.md", [this] { click("OK", "passes"); }},
      {"preview",
       [this] {
         // The profile is calculated first: the preview shows toolpaths.
         click("Toolpaths tab");
         if (HasFatalFailure()) return;
         const std::optional<DrivenWidget> field = waitForWidget("Cut depth", "profile", false, 30);
         ASSERT_TRUE(field) << listed();
         const std::optional<DrivenWidget> calculate = scrolledIntoView("Calculate", field->rect);
         ASSERT_TRUE(calculate) << listed();
         clickAt(calculate->rect);
         if (HasFatalFailure()) return;
         ASSERT_TRUE(waitForWidget("Profile 1", "", true, 120)) << "no toolpath made:\n" << listed();
         pickMenu("Toolpaths", "Preview Toolpaths...");
       },
       "Next toolpath", "14-preview.md", {}},
      {"modeling", [this] { click("Modeling tab"); }, "Import STL / OBJ", "07-modeling.md", {}},
      {"machine", [this] { pickMenu("Machine", "Machine Panel"); }, "Connect", "16-machine-control.md", {}},
      {"console", [this] { pickMenu("Machine", "Console"); }, "Clear", "16-machine-control.md", {}},
      {"text",
       [this] {
         click("Drawing tab");
         if (HasFatalFailure()) return;
         const std::optional<DrivenWidget> field = waitForWidget("Grid spacing", "drawing", false, 30);
         ASSERT_TRUE(field) << listed();
         // The field stands right of its label, on the same row.
         const std::vector<DrivenWidget> all = widgets();
         ASSERT_EQ(xdotool({"mousemove", "--window", window, px(field->rect.x + field->rect.w + 40),
                            px(field->rect.y + field->rect.h / 2)}),
                   0);
         pause(300);
         ASSERT_EQ(xdotool({"click", "3"}), 0);
         pause(500);
       },
       "Copy", "17-sheets-and-notes.md", {}},
  };
  for (const Place& place : places) {
    visit(place);
    if (HasFatalFailure()) return;
  }
  // The project changed (a toolpath was made): closing asks, and its changes are let go.
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  click("Don't save");
  if (HasFatalFailure()) return;
  EXPECT_EQ(program->wait(60), 0) << program->errText();
  readBackPages();
  readBackCards();
}

TEST_F(ContextHelpProgramTest, F1InTheWizardsWindowsAndTheMachineViewOpensTheirChapters) {
  const std::string project = dir.str("wizards.mirsel");
  ASSERT_TRUE(writeSectionProject(project));
  // The machine chosen last is the demo machine, which a first start adds beside the user's own.
  start({project}, [](Json& settings) { settings["lastMachine"] = "Demo CNC"; });
  if (HasFatalFailure()) return;
  const auto closeWith = [this](const std::string& label, const std::string& context) {
    return [this, label, context] { closeBy(label, context); };
  };
  const std::vector<Place> places = {
      {"inlay-wizard",
       [this] {
         pickMenu("Toolpaths", "Inlay...");
         if (HasFatalFailure()) return;
         click("Inlay Wizard...");
       },
       "Tool", "11-more-toolpaths.md", closeWith("Close", "inlay-wizard")},
      {"formtool",
       [this] {
         // A right click on the half-section selects it and opens the menu of the selection.
         const std::optional<std::pair<double, double>> at = screenPointOf(46, 47);
         ASSERT_TRUE(at) << listed();
         ASSERT_EQ(xdotool({"mousemove", "--window", window, px(at->first), px(at->second)}), 0);
         pause(300);
         ASSERT_EQ(xdotool({"click", "3"}), 0);
         pause(500);
         click("Form Tool from Vector...");
       },
       "Snap to 0.5 mm", "08-tools-and-materials.md", closeWith("Cancel", "formtool")},
      {"machine-view",
       [this] {
         pickMenu("Machine", "Connect");
         if (HasFatalFailure()) return;
         ASSERT_TRUE(waitForWidget("Connected: ", "status", true, 60)) << listed() << program->errText();
         pickMenu("Machine", "Machine View");
       },
       "Job origin at the tool (XY)", "16-machine-control.md", {}},
      {"fit-model",
       [this] {
         click("3D view (F3)");
         if (HasFatalFailure()) return;
         click("Fit the model...");
       },
       "Keep details up to", "07-modeling.md", closeWith("Cancel", "fit-model")},
  };
  for (const Place& place : places) {
    visit(place);
    if (HasFatalFailure()) return;
  }
  pickMenu("Machine", "Disconnect");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForWidget("Disconnected from the machine", "status", false, 60)) << listed();
  // A change the wizards made to the project is let go.
  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  if (const std::optional<DrivenWidget> dontSave = waitForWidget("Don't save", "", false, 5)) clickAt(dontSave->rect);
  const int status = program->wait(60);
  if (status == -2) screenshot("still-running");
  EXPECT_EQ(status, 0) << program->errText() << "\n" << listed();
  readBackPages();
}

}  // namespace
}  // namespace mirsel::apptest::contexthelpprogram
