// The Quote window is reached from the shell in whole frames: File > "Quote..." and the toolbar's
// quote button open it, the frame after builds the selected quote's pages in the upkeep, and the
// frame draws the window among its dialogs.
#include <gtest/gtest.h>

#include <string>

#include "app/furniture.h"
#include "app/shell.h"
#include "support/app/loopframes.h"
#include "print/printstate.h"
#include "document/document.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class QuoteCommandFrames : public apptest::LoopFrames {
 protected:
  QuoteCommandFrames() : LoopFrames("quotecommand") {}
  void SetUp() override {
    startLoop();
    ShellState& shell = shellOf(*app);
    shell.welcomeShown = false;
    shell.needsAgreement = false;
    app->document->quotes.push_back(newQuote(app->settings.quoting.rates, "Q-0042", "2026-03-05"));
    frame();
    frame();
  }
  void clickAt(const Rect& r) {
    ASSERT_GT(r.w, 0);
    apptest::clickThrough([this](const std::vector<InputEvent>& e) { frame(e); }, r.x + r.w / 2, r.y + r.h / 2);
  }
  Rect menuTitle(const std::string& title) {
    for (const auto& [t, r] : shellOf(*app).menuTitleRects)
      if (t == title) return r;
    return {};
  }
  Rect toolbarButton(const std::string& id) {
    for (const ToolbarItemRect& r : furnitureOf(*app).toolbarRects)
      if (r.id == id) return r.rect;
    return {};
  }
  bool quoteOpen() {
    const PrintState& print = printOf(*app);
    return print.quoteWindow.quoteDialog && print.quoteWindow.quoteDialog->open;
  }
  // The frame after the command: its upkeep builds the pages of the project's quote.
  void expectPagesBuilt() {
    frame();
    const PdfDocPtr& doc = printOf(*app).quoteWindow.quoteDoc;
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title, "Quote Q-0042");
    EXPECT_FALSE(doc->pages.empty());
  }
};

TEST_F(QuoteCommandFrames, FileQuoteOpensTheWindowAndTheUpkeepBuildsThePages) {
  EXPECT_FALSE(quoteOpen());
  EXPECT_FALSE(printOf(*app).quoteWindow.quoteDoc) << "no pages while the window is closed";
  clickAt(menuTitle("File"));
  frame();
  ASSERT_TRUE(has("Quote...")) << "the File menu is open";
  click("Quote...");
  EXPECT_TRUE(quoteOpen());
  expectPagesBuilt();
}

TEST_F(QuoteCommandFrames, TheToolbarsQuoteButtonOpensTheWindowAndTheUpkeepBuildsThePages) {
  app->settings.ownWindows = false;
  EXPECT_FALSE(quoteOpen());
  clickAt(toolbarButton("quote"));
  EXPECT_TRUE(quoteOpen());
  expectPagesBuilt();
  // Drawn in the main window, its pages beside the form.
  frame();
  EXPECT_TRUE(has("Total"));
  EXPECT_TRUE(has("Page 1"));
  // Closed by its own button, the pages go at the next frame: nothing prints them.
  click("Close");
  EXPECT_FALSE(quoteOpen());
  frame();
  EXPECT_FALSE(printOf(*app).quoteWindow.quoteDoc);
}

}  // namespace
}  // namespace mirsel
