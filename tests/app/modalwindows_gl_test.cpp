// Dialogs across real windows: a confirm box opened in the Tool Database's own window dims the main
// window and says where to answer, the main window takes no click meanwhile, and closing the Tool
// Database's window brings the box into the main window. On a private Xvfb with OpenGL, as the
// pointer is moved there; the main window's frame is read back from its drawing surface.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <optional>
#include <regex>

#include "support/platform/xserver.h"
#include "app/dialogresults.h"
#include "app/extrawindows.h"
#include "app/modalwindows.h"
#include "app/ownwindows.h"
#include "app/seams.h"
#include "help/helpstate.h"
#include "print/printstate.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "support/app/apprun.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu.h"
#include "platform/x11window.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

struct Shade {
  int r = 0, g = 0, b = 0;
  bool operator==(const Shade&) const = default;
};

Shade shadeOf(const Color& c, double factor) {
  return {int(std::lround(c.r * factor * 255)), int(std::lround(c.g * factor * 255)),
          int(std::lround(c.b * factor * 255))};
}

std::string text(const Shade& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The window's frame as read back: rows from the top, RGBA.
struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  Shade at(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

::testing::AssertionResult near(const Shade& got, const Shade& want) {
  if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "read " << text(got) << ", expected " << text(want);
}

std::string hexId(const Window& window) {
  auto x11 = std::dynamic_pointer_cast<X11Window>(window.platform);
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", x11 ? x11->windowId() : 0ul);
  return buf;
}

class ModalWindowsGl : public ::testing::Test {
 protected:
  testutil::PrivateXvfb server{"1280x1024x24"};
  std::optional<testsupport::EnvVar> display;
  AppContextRef app = std::make_shared<AppContext>();
  std::map<std::string, Rect> shown;  // the main window's widgets of the last frame
  int behindPresses = 0;

  void SetUp() override {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    display.emplace("DISPLAY", server.display);
    seams::resetSeams();
    WindowRef main = newWindow("Mirsel", 480, 320, false);
    app->window = main;
    makeCurrent(*main);
    app->canvas = newCanvasPipeline();
    auto font = loadGlyphAtlas(apptest::kDejaVu);
    app->ui = newUiContext(main, app->canvas, font, font);
    app->ui->theme = lightTheme();
    app->ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = app->ui->lastRect; };
  }
  void TearDown() override {
    closeAllOwnWindows(*app);
    seams::resetSeams();
  }

  // One frame of the main window with its input: a button-like area over the whole window that
  // counts presses, the dialogs of the main window, the waiting overlay; read back before it is
  // presented.
  Frame mainFrame() {
    Window& window = *app->window;
    UiContext& ui = *app->ui;
    for (const InputEvent& e : pollEvents(window)) handleUiEvent(ui, e);
    makeCurrent(window);
    shown.clear();
    const Color& bg = ui.theme.windowBg;
    gpuBeginWindowFrame(window.width, window.height, bg.r, bg.g, bg.b, 1.0, true);
    beginUiFrame(ui, 0.016);
    if (buttonBehavior(ui, widgetId(ui, "behind"), {0, 0, ui.windowW, ui.windowH}, MouseButton::left).pressed) ++behindPresses;
    collectDialogResults(*app);
    drawWaitingOverlay(*app);
    endUiFrame(ui);
    Frame f{window.width, window.height, std::vector<uint8_t>(size_t(window.width) * window.height * 4)};
    std::vector<uint8_t> bottomUp(f.rgba.size());
    gpuReadWindowPixels(0, 0, f.w, f.h, bottomUp.data());
    for (int y = 0; y < f.h; ++y)
      std::copy_n(&bottomUp[size_t(f.h - 1 - y) * f.w * 4], size_t(f.w) * 4, &f.rgba[size_t(y) * f.w * 4]);
    gpuEndFrame();
    swapBuffers(window);
    return f;
  }
  void pumpExtra() { pumpOwnWindows(*app, drawOwnWindowFrame, ownWindowCloseRequested, nullptr); }
  // A click where a user clicks: the pointer moved over the main window and button 1 pressed.
  void clickMain(int x, int y) {
    testsupport::runTool({"xdotool", "mousemove", "--window", hexId(*app->window), std::to_string(x),
                          std::to_string(y), "click", "1"});
    for (int i = 0; i < 4; ++i) mainFrame();
  }
};

TEST_F(ModalWindowsGl, AConfirmBoxInTheToolDatabaseWindowBlocksTheMainWindow) {
  // Before any dialog, a click in the main window reaches what lies there.
  mainFrame();
  clickMain(40, 40);
  ASSERT_EQ(behindPresses, 1) << "the test's click did not reach the window";

  auto database = std::make_shared<DialogState>();
  database->open = true;
  toolDbOf(*app).window = database;
  bool asked = false;
  OwnWindowRef dbWindow = openOwnWindowFor(*app, database, "Tool Database", 360, 260, [&](AppContext& a) {
    if (asked) return;
    asked = true;
    askQuestion(a, "Delete Folder", "Delete the folder Metric?", "tooldb-delete-folder:Metric", "Delete", "Cancel");
  });
  ASSERT_TRUE(dbWindow);
  pumpExtra();
  ASSERT_EQ(dialogOwnerUi(*app, sdConfirmBox), dbWindow->ui);
  routeModalDialogs(*app);
  EXPECT_EQ(modalChild(*app->window), dbWindow->window);
  EXPECT_EQ(modalChild(*dbWindow->window), nullptr);  // the window with the box is not dimmed

  const Frame dimmed = mainFrame();
  {
    Image png = newImage(dimmed.w, dimmed.h, 4);
    png->data = dimmed.rgba;
    writePng(png, testsupport::scratchPath("waiting-overlay.png"));
  }
  const Theme& theme = app->ui->theme;
  const Shade veiled = shadeOf(theme.windowBg, 0.65);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {dimmed.w - 3, 2}, {2, dimmed.h - 3},
                                                      {dimmed.w - 3, dimmed.h - 3}, {dimmed.w / 2, 20}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(near(dimmed.at(x, y), veiled));
  }
  // The card in the middle: the panel colour at its left end, text further in.
  const std::string waiting = waitingText(*app, *dbWindow->window);
  EXPECT_EQ(waiting, "Waiting for you to answer in the Tool Database window");
  const int cardW = int(std::min(textWidth(*app->ui, waiting, 0, 0) + 40, dimmed.w - 32.0));
  const int left = int(std::lround((dimmed.w - cardW) / 2.0)), middle = dimmed.h / 2;
  EXPECT_TRUE(near(dimmed.at(left + 8, middle), shadeOf(theme.panelBg, 1)));
  int inked = 0;
  for (int x = left + 20; x < left + cardW - 20; ++x)
    if (!near(dimmed.at(x, middle), shadeOf(theme.panelBg, 1)) && !near(dimmed.at(x, middle - 3), shadeOf(theme.panelBg, 1)))
      ++inked;
  EXPECT_GT(inked, 0) << "no text in the card";
  EXPECT_FALSE(shown.count("Delete")) << "the box is drawn in the main window as well";

  // A click in the dimmed window reaches nothing there.
  clickMain(40, 40);
  EXPECT_EQ(behindPresses, 1);
  EXPECT_TRUE(app->questionDialog.open);

  // The Tool Database's window goes: the box comes to the main window and nothing else waits.
  closeOwnWindow(*app, *dbWindow);
  routeModalDialogs(*app);
  EXPECT_EQ(modalChild(*app->window), nullptr);
  mainFrame();
  const Frame moved = mainFrame();
  EXPECT_TRUE(shown.count("Delete")) << "the box did not come to the main window";
  EXPECT_FALSE(near(moved.at(2, 2), veiled));
}

// A title longer than the window is wide: the card takes the window's width less 16 pixels on each
// side, and the text is cut to fit inside it.
TEST_F(ModalWindowsGl, ALongTitleIsCutInsideACardAsWideAsTheWindowAllows) {
  auto designer = std::make_shared<DialogState>();
  designer->open = true;
  OwnWindowRef own = openOwnWindowFor(*app, designer, "Form Tool Designer: Quarter-round 6 mm moulding cutter, long reach",
                                      300, 200, nullptr);
  ASSERT_TRUE(own);
  askQuestion(*app, "Replace", "Replace the profile?", "", "Replace", "Cancel");
  setDialogOwnerUi(*app, sdConfirmBox, own->ui);
  routeModalDialogs(*app);
  ASSERT_EQ(modalChild(*app->window), own->window);
  const Frame f = mainFrame();
  const Theme& theme = app->ui->theme;
  const Shade panel = shadeOf(theme.panelBg, 1);
  const int top = int(std::lround((f.h - 44) / 2.0));
  // Below the rounded corners and above the text: the card's full width.
  int first = -1, last = -1;
  for (int x = 0; x < f.w; ++x)
    if (f.at(x, top + 8) == panel) {
      if (first < 0) first = x;
      last = x;
    }
  // The outline takes the card's first and last column.
  EXPECT_EQ(first, 17);
  EXPECT_EQ(last, f.w - 18);
  // The text keeps 10 pixels from each end of the card.
  for (int y = top + 10; y < top + 34; ++y)
    for (int x : {17, 18, 19, 20, 21, 22, 23, 24, 25, f.w - 26, f.w - 25, f.w - 24, f.w - 23, f.w - 22, f.w - 21,
                  f.w - 20, f.w - 19, f.w - 18})
      EXPECT_TRUE(near(f.at(x, y), panel)) << x << "," << y;
}

// The titles of the top-level windows of the display, as xwininfo lists them.
std::vector<std::string> topLevelTitles(const std::string& display) {
  std::string out;
  testsupport::runTool({"xwininfo", "-display", display, "-root", "-children"}, &out);
  std::vector<std::string> titles;
  const std::regex line(R"re(0x[0-9a-f]+ "([^"]*)")re");
  for (std::sregex_iterator it(out.begin(), out.end(), line), e; it != e; ++it) titles.push_back((*it)[1]);
  std::sort(titles.begin(), titles.end());
  return titles;
}

TEST_F(ModalWindowsGl, TurningOwnWindowsOffClosesTheirWindowsAndKeepsTheDialogs) {
  auto notes = std::make_shared<DialogState>(), prefs = std::make_shared<DialogState>(),
       quote = std::make_shared<DialogState>();
  for (auto* d : {&notes, &prefs, &quote}) (*d)->open = true;
  helpOf(*app).notesWindow = notes;
  preferencesOf(*app).dialog = prefs;
  printOf(*app).quoteWindow.quoteDialog = quote;
  app->settings.ownWindows = true;
  drawOwnWindows(*app);
  pumpExtra();
  const std::vector<std::string> three = {"Preferences", "Project Notes", "Quote"};
  auto extraTitles = [&] {
    std::vector<std::string> titles;
    for (const std::string& t : topLevelTitles(server.display))
      if (t != "Mirsel") titles.push_back(t);
    return titles;
  };
  EXPECT_TRUE(apptest::waitFor([&] { return extraTitles() == three; }, 30)) << testing::PrintToString(extraTitles());

  app->settings.ownWindows = false;
  drawOwnWindows(*app);
  EXPECT_TRUE(app->ownWindowList.empty());
  EXPECT_TRUE(apptest::waitFor([&] { return extraTitles().empty(); }, 30)) << testing::PrintToString(extraTitles());
  for (auto* d : {&notes, &prefs, &quote}) {
    EXPECT_TRUE((*d)->open);
    EXPECT_FALSE((*d)->poppedOut);
  }
}

}  // namespace
}  // namespace mirsel
