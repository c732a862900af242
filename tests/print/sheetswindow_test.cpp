// The Setup and Tool Sheets window over scripted frames on the recording canvas and GPU: which
// choices it offers, what the zoom stores, and which changes rebuild the pages and save the paper.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/dialogsstate.h"
#include "document/sheets.h"
#include "print/sheetdoc.h"
#include "print/printstate.h"
#include "print/sheetswindow.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui/shownwidgets.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class SheetsWindowFrames : public uitest::UiFixture, public uitest::ShownWidgets {
 protected:
  void SetUp() override { open(1200, 900, 1.0); }
  void open(int32_t w, int32_t h, double scale) {
    std::filesystem::create_directories(root.str("config"));
    makeUi(w, h, scale);
    app.ui = ui;
    if (!app.document) app.document = makeDocument();
    recordShown(*ui);
    sheetsWindowState(app)->open = true;
    draw();
    draw();
  }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    frame(events, [this] { sheetsWindow(app); });
  }
  void clickAt(const Rect& r) {
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw();
  }
  // Opens the combo of the row and picks the entry.
  void pick(const std::string& row, const std::string& entry) {
    clickAt(atLast(row));
    clickAt(at(entry));
  }

  testsupport::ScratchDir root{"sheetswindow"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  AppContext app;
};

TEST_F(SheetsWindowFrames, SheetsComboOnlyWithTwoSheets) {
  // The heading "Sheets" is always there; the combo row of the same label (its caption and its
  // field) only with a second sheet.
  EXPECT_EQ(count("Sheets"), 1u);
  addSheet(*app.document, "");
  draw();
  EXPECT_EQ(count("Sheets"), 3u);
  pick("Sheets", "All sheets");
  EXPECT_TRUE(printOf(app).sheetOptions.allSheets);
}

TEST_F(SheetsWindowFrames, ZoomStoresPixelsPerMillimetreAtTheUiScaleAndFitWidthSpansThePreview) {
  open(2400, 1800, 2.0);
  const PdfDocPtr built = printOf(app).sheetsDoc;
  ASSERT_TRUE(built);
  // Fit width: the first page spans the preview less the scroll bar and two margins of 16.
  const Rect page = at("Page 1");
  const Rect before = page;
  std::filesystem::remove(settingsPath());
  pick("Zoom", "100%");
  EXPECT_NEAR(printOf(app).sheetsZoom, 7.56, 1e-9);
  // The combo still names it, and the page is drawn at 7.56 pixels per millimetre.
  EXPECT_NEAR(at("Page 1").w, 210 * 7.56, 1e-6);
  // A zoom change neither rebuilds the pages nor writes the preferences.
  EXPECT_EQ(printOf(app).sheetsDoc, built);
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));
  pick("Zoom", "Fit width");
  EXPECT_EQ(printOf(app).sheetsZoom, 0);
  EXPECT_NEAR(at("Page 1").w, before.w, 1e-6);
  EXPECT_GT(before.w, 200);
}

TEST_F(SheetsWindowFrames, PaperChangeRebuildsOnceAndSavesThePreferences) {
  const PdfDocPtr built = printOf(app).sheetsDoc;
  ASSERT_TRUE(built);
  std::filesystem::remove(settingsPath());
  pick("Paper", "Letter");
  const PdfDocPtr letter = printOf(app).sheetsDoc;
  EXPECT_NE(letter, built);
  ASSERT_TRUE(letter && !letter->pages.empty());
  EXPECT_NEAR(letter->pages[0].width, 215.9, 0.01);
  draw();
  EXPECT_EQ(printOf(app).sheetsDoc, letter);
  ASSERT_TRUE(std::filesystem::exists(settingsPath()));
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import json, sys; print(json.load(open(sys.argv[1]))['sheetPaper'])",
                                  settingsPath()},
                                 out),
            0)
      << out;
  EXPECT_EQ(out, "1\n");
}

TEST_F(SheetsWindowFrames, ProjectNotesDisabledWithoutNotesAndCloseClearsTheOpenFlag) {
  const bool before = printOf(app).sheetOptions.includeNotes;
  clickAt(at("Project notes"));
  EXPECT_EQ(printOf(app).sheetOptions.includeNotes, before);
  clickAt(at("Close"));
  EXPECT_FALSE(sheetsWindowState(app)->open);
  EXPECT_EQ(count("Save PDF..."), 0u);
}

TEST_F(SheetsWindowFrames, NarrowWindowShowsChoicesOrPagesAndRebuildingReturnsToTheChoices) {
  open(500, 700, 1.0);
  EXPECT_EQ(count("Show the pages"), 1u);
  EXPECT_EQ(count("Setup sheet"), 1u);
  EXPECT_EQ(count("Page 1"), 0u);
  clickAt(at("Show the pages"));
  EXPECT_TRUE(printOf(app).showSheetPages);
  EXPECT_EQ(count("Page 1"), 1u);
  EXPECT_EQ(count("Setup sheet"), 0u);
  rebuildSheets(app);
  draw();
  draw();
  EXPECT_FALSE(printOf(app).showSheetPages);
  EXPECT_EQ(count("Setup sheet"), 1u);
  EXPECT_EQ(count("Page 1"), 0u);
  // Wide, the choices and the pages stand side by side without the button.
  open(1200, 900, 1.0);
  EXPECT_EQ(count("Show the pages"), 0u);
  EXPECT_EQ(count("Setup sheet"), 1u);
  EXPECT_EQ(count("Page 1"), 1u);
}

TEST_F(SheetsWindowFrames, LogoLinesAndTheNameSavePdfOffers) {
  const std::string logo = root.str("shop logo.png");
  ASSERT_TRUE(testsupport::writeFile(logo, "not read here"));
  struct Case {
    std::string path, line;
  };
  for (const Case& c : {Case{"", "Logo: built-in Mirsel logo"},
                        Case{root.str("gone.png"), "Logo file not found: the built-in logo is used"},
                        Case{logo, "Logo: shop logo.png"}}) {
    app.settings.companyLogo = c.path;
    draw();
    EXPECT_EQ(count(c.line), 1u) << c.line;
  }
  app.settings.companyLogo.clear();
  app.document->job.name = "Door";
  clickAt(at("Save PDF..."));
  const FileChooserState& chooser = dialogsOf(app).chooser;
  ASSERT_TRUE(chooser.dialog && chooser.dialog->open);
  EXPECT_EQ(chooser.purpose, FilePurpose::saveSheetsPdf);
  EXPECT_EQ(chooser.name, "Door sheets.pdf");
  EXPECT_EQ(chooser.filters, std::vector<std::string>{".pdf"});
}

}  // namespace
}  // namespace mirsel
