// The Project Notes window of the real program under its own Xvfb: the toolbar button and
// File > Project Notes... open it, Markdown typed with xdotool turns into formatting on screen, and
// File > Save writes the notes into the project.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/app/drivenprogram.h"
#include "support/testsupport.h"

namespace mirsel::apptest::notesprogram {
namespace {

class NotesProgramTest : public DrivenProgramTest {
 protected:
  NotesProgramTest() : DrivenProgramTest("notesprogram") {}

  // The window's "Close": the last one reported, as the window is drawn over the panels, which
  // have a "Close" of their own.
  std::optional<DrivenWidget> closeButton() {
    std::optional<DrivenWidget> last;
    waitFor([&] {
      for (const DrivenWidget& w : widgets())
        if (w.label == "Close" && w.context.empty()) last = w;
      return last.has_value();
    }, 10, std::chrono::milliseconds(100));
    return last;
  }

  // The columns of the rectangle that hold dark ink (text), left to right.
  std::vector<int> inkColumns(const Rect& r) {
    std::vector<int> columns;
    const int w = int(r.w);
    std::vector<bool> dark(size_t(std::max(w, 0)), false);
    const std::vector<std::string> seen = pixelsIn(r, 1);
    for (size_t i = 0; i < seen.size() && w > 0; ++i) {
      int red = 255, green = 255, blue = 255;
      if (std::sscanf(seen[i].c_str(), "%d,%d,%d", &red, &green, &blue) == 3 && red + green + blue < 300)
        dark[i % size_t(w)] = true;
    }
    for (int x = 0; x < w; ++x)
      if (dark[size_t(x)]) columns.push_back(x);
    return columns;
  }
};

TEST_F(NotesProgramTest, ToolbarAndMenuOpenTheNotesAndTypedMarkdownIsSaved) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  startOn({project}, true);
  if (HasFatalFailure()) return;

  // The toolbar button opens the window; its Close closes it.
  const std::optional<DrivenWidget> button = waitForWidget("Project notes", "", false, 30);
  ASSERT_TRUE(button) << listed();
  clickAt(button->rect);
  std::optional<DrivenWidget> area = waitForWidget("Notes text", "", false, 30);
  ASSERT_TRUE(area) << listed() << program->errText();
  EXPECT_TRUE(find("Saved with the project as Markdown. Printed with the setup and tool sheets.")) << listed();
  pause(500);
  screenshot("toolbar-opened");
  const std::optional<DrivenWidget> close = closeButton();
  ASSERT_TRUE(close) << listed();
  clickAt(close->rect);
  ASSERT_TRUE(waitFor([&] { return !find("Notes text"); }, 30)) << listed();

  // File > Project Notes... opens it again, with the focus in the text.
  pickMenu("File", "Project Notes...");
  if (HasFatalFailure()) return;
  area = waitForWidget("Notes text", "", false, 30);
  ASSERT_TRUE(area) << listed() << program->errText();
  // Typing goes to the window under the pointer: it rests in the text, where a click also puts
  // the caret.
  clickAt({area->rect.x + 40, area->rect.y + 20, 4, 4});
  ASSERT_EQ(xdotool({"type", "--delay", "60", "**Oak** top"}), 0);
  pause(1500);
  screenshot("typed");

  // The first line shows "Oak top": the asterisks turned into bold, so the line's ink is shorter
  // than the typed text would be, and starts at the text's margin.
  const Rect line{area->rect.x + 12, area->rect.y + 14, 300, 22};
  const std::vector<int> ink = inkColumns(line);
  ASSERT_FALSE(ink.empty()) << "no text drawn";
  EXPECT_LT(ink.front(), 10) << "the text starts at the margin";
  const int extent = ink.back() - ink.front();
  EXPECT_GT(extent, 30);
  EXPECT_LT(extent, 110) << "the asterisks are shown";

  // Closed, then File > Save: the project's notes hold the Markdown.
  const std::optional<DrivenWidget> close2 = closeButton();
  ASSERT_TRUE(close2) << listed();
  clickAt(close2->rect);
  const auto before = std::filesystem::last_write_time(project);
  pickMenu("File", "Save");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return std::filesystem::last_write_time(project) != before; }, 60))
      << listed() << program->errText();
  pause(500);
  ProjectLoad load = readProjectFile(project);
  ASSERT_EQ(load.error, "");
  ASSERT_TRUE(load.document);
  EXPECT_EQ(load.document->notes, "**Oak** top\n");

  ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
  EXPECT_EQ(program->wait(60), 0) << program->errText();
}

}  // namespace
}  // namespace mirsel::apptest::notesprogram
