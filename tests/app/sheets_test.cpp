// The setup and tool sheets from the shell's scripted frames: the toolbar's button and the
// Toolpaths tab's tile build the document and open the sheets window; the file chooser's purpose
// writes the PDF.
#include <gtest/gtest.h>

#include <map>

#include "app/dialogresults.h"
#include "app/panelsetup.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "dockframes.h"
#include "print/printstate.h"
#include "state/placement.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

using apptest::DockFrames;
using apptest::middle;

class SheetsFrames : public DockFrames {
 protected:
  // Tall enough that the Toolpaths tab's tiles stand in view without scrolling.
  SheetsFrames() : DockFrames(1500, 1300) {}
  std::map<std::string, Rect> reported;
  void SetUp() override {
    ui().widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { reported[label] = r; };
    DockFrames::SetUp();
  }
  bool sheetsOpened() {
    PrintState& print = printOf(app);
    return print.sheetsDoc && !print.sheetsDoc->pages.empty() && print.sheetsDialog && print.sheetsDialog->open;
  }
};

TEST_F(SheetsFrames, ToolbarButtonBuildsAndOpens) {
  ASSERT_FALSE(sheetsOpened());
  Rect button{};
  for (const ToolbarItemRect& r : f().toolbarRects)
    if (r.id == "sheets") button = r.rect;
  ASSERT_GT(button.w, 0);
  click(middle(button));
  EXPECT_TRUE(sheetsOpened());
}

TEST_F(SheetsFrames, ToolpathsTileBuildsAndOpens) {
  installPanelHooks(app);  // as the program's start does
  showPanel(app, 4);
  draw();
  draw();
  ASSERT_TRUE(reported.count("Setup\nSheets")) << "the Toolpaths tab shows no sheets tile";
  const Rect tile = reported.at("Setup\nSheets");
  click(middle(tile));
  EXPECT_TRUE(sheetsOpened());
}

TEST_F(SheetsFrames, ChosenPathGetsTheFile) {
  const std::string path = frames.dir.str("door sheets.pdf");
  dialogsOf(app).chooser.purpose = FilePurpose::saveSheetsPdf;
  handleChosenFile(app, path);
  ASSERT_TRUE(printOf(app).sheetsDoc);  // built for the save: a setup and a tool sheet
  EXPECT_EQ(app.status.message, "Saved door sheets.pdf (2 page(s))");
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
}

}  // namespace
}  // namespace mirsel
