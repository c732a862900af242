// The Quote window over scripted frames on the recording canvas and GPU: the pointer clicks where
// the automation hooks report the widgets, the quote upkeep runs between frames as the shell runs
// it, and what the window did is read back from the project's quotes, the window's state, the file
// chooser it opens and the colours of the text it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/dialogsstate.h"
#include "gpu/glyphatlas.h"
#include "print/partpictures.h"
#include "print/printstate.h"
#include "print/quotedoc.h"
#include "print/quotedoc_internal.h"
#include "print/quotewindow.h"
#include "quotepagestest.h"
#include "quotes/quotedates.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui/widget_helpers.h"
#include "support/ui/shownwidgets.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

const char* const kQwInvoiceMessage =
    "The invoice is saved with its quote. Print it, or save it as a PDF to send.";
const char* const kQwQuoteMessage =
    "Quotes are saved with the project. Print one, or save it as a PDF to send.";

// A quote whose whole price is one untaxed item.
Quote qwItemQuote(const std::string& number, double price) {
  Quote q = newQuote(defaultShopRates(), number, "2026-03-01");
  q.rates.taxRate = 0;
  q.items = {{"Table", 1, price, false}};
  return q;
}

class QuoteWindowFrames : public uitest::UiFixture, public uitest::ShownWidgets {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root.str("config"));
    app.settings = defaultSettings();
    app.document = makeDocument();
    app.document->job.name = "Table top";
    // Atlases that can take glyphs: the page previews draw the pages' text with them.
    const char* faces[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                            "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};
    for (size_t i = 0; i < 5; ++i)
      app.uiFonts[i] = loadGlyphAtlas(std::string("/usr/share/fonts/truetype/dejavu/") + faces[i]);
    open(1400, 900, 1.0);
  }
  void TearDown() override { resetQuotePictureCalls(); }

  // The window opened as File > Quote... opens it, in a main window of the size.
  void open(int32_t w, int32_t h, double scale) {
    makeUi(w, h, scale);
    app.ui = ui;
    recordShown(*ui);
    openQuotes(app);
    draw();
    draw();
  }
  QuoteWindowState& window() { return printOf(app).quoteWindow; }
  std::vector<Quote>& quotes() { return app.document->quotes; }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    frame(events, [this] { quoteWindow(app); });
  }
  // A frame as the shell runs it: the upkeep builds stale pages, then the window draws.
  void shellFrame() {
    quoteUpkeep(app);
    draw();
  }
  // The first label drawn that starts with the text ("" when none).
  std::string labelStarting(const std::string& prefix) const {
    for (const auto& [l, r] : shown)
      if (l.rfind(prefix, 0) == 0) return l;
    return {};
  }
  // Move, press and release, leaving the release frame's widgets in shown.
  void clickOnly(const Rect& r) {
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
  }
  void clickAt(const Rect& r) {
    clickOnly(r);
    draw();
  }
  void click(const std::string& label) { clickAt(at(label)); }
  void pick(const std::string& row, const std::string& entry) {
    clickAt(atLast(row));
    clickAt(atLast(entry));
  }
  // Whether glyphs of the colour were drawn inside the rectangle.
  bool textColourIn(const Rect& r, const Color& colour) const {
    for (const uitest::Shape& sh : uitest::recordedShapes(*canvas))
      if (sh.mode == DrawMode::glyph && sh.color == uitest::bytes(colour) && sh.box.x >= r.x - 1 &&
          sh.box.y >= r.y - 1 && sh.box.x + sh.box.w <= r.x + r.w + 1 && sh.box.y + sh.box.h <= r.y + r.h + 1)
        return true;
    return false;
  }
  // A disabled button writes its label in the faint text colour.
  bool greyed(const std::string& label) { return textColourIn(at(label), ui->theme.textFaint); }
  std::vector<std::string> numbers() {
    std::vector<std::string> out;
    for (const Quote& q : quotes()) out.push_back(q.number);
    return out;
  }

  testsupport::ScratchDir root{"quotewindow"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  quotepagetest::FixedToday today;
  AppContext app;
};

// The window's width for a dialog content of the width: the dialog keeps a margin of 8 from the
// window's sides and has a padding of 8 round its content.
int32_t qwWindowWidthFor(double content, double scale) {
  return int32_t(content + 32 * scale);
}

TEST_F(QuoteWindowFrames, SevenHundredWideShowsTheFormAndThePagesNarrowerTheFormAlone) {
  quotes() = {qwItemQuote("Q-0001", 500)};
  for (const double scale : {1.0, 2.0}) {
    for (const double content : {700.0, 699.0}) {
      SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(content));
      open(qwWindowWidthFor(content * scale, scale), int32_t(900 * scale), scale);
      shellFrame();
      const DialogState& dialog = *window().quoteDialog;
      ASSERT_EQ(dialog.rect.w - 16 * scale, content * scale) << "the content is not the width tried";
      const bool wide = content >= 700;
      EXPECT_EQ(count("Total"), 1u);
      EXPECT_EQ(count("Page 1"), wide ? 1u : 0u);
      EXPECT_EQ(count("Show the pages"), wide ? 0u : 1u);
      if (wide) {
        EXPECT_GT(at("Page 1").x, at("Total").x + at("Total").w) << "the pages stand beside the form";
        continue;
      }
      // The pages in place of the form, until the back button.
      click("Show the pages");
      EXPECT_TRUE(window().showQuotePages);
      EXPECT_EQ(count("Page 1"), 1u);
      EXPECT_EQ(count("Total"), 0u);
      // Fit width: the page spans the content less the scroll bar and a margin of 16 each side.
      EXPECT_NEAR(at("Page 1").w, (content - 10 - 32) * scale, 1e-6);
    }
  }
}

TEST_F(QuoteWindowFrames, WithoutQuotesNewQuoteShowsTheQuoteInTheSameFrameAndItsPagesOnceBuilt) {
  EXPECT_EQ(count("Quotes"), 1u);
  EXPECT_NE(labelStarting("This project has no quote yet."), "");
  EXPECT_EQ(count("Total"), 0u);
  EXPECT_EQ(count("Details"), 0u);
  EXPECT_TRUE(greyed("Print..."));
  EXPECT_TRUE(greyed("Save PDF..."));
  clickOnly(at("New Quote"));
  ASSERT_EQ(numbers(), std::vector<std::string>{"Q-0001"});
  EXPECT_EQ(count("Total"), 1u) << "the summary in the frame of the click";
  EXPECT_EQ(count("Details"), 1u);
  EXPECT_EQ(count("Pages"), 1u) << "the last section";
  EXPECT_TRUE(window().quotePagesStale);
  EXPECT_TRUE(app.document->modified);
  // No pages yet: the buttons stay off, and Save PDF... offers nothing.
  draw();
  EXPECT_EQ(count("New Quote"), 0u);
  EXPECT_TRUE(greyed("Print..."));
  EXPECT_TRUE(greyed("Save PDF..."));
  click("Save PDF...");
  EXPECT_FALSE(dialogsOf(app).chooser.dialog && dialogsOf(app).chooser.dialog->open);
  shellFrame();
  ASSERT_TRUE(window().quoteDoc);
  EXPECT_EQ(window().quoteDoc->title, "Quote Q-0001");
  EXPECT_FALSE(greyed("Print..."));
  EXPECT_FALSE(greyed("Save PDF..."));
  EXPECT_EQ(count("Page 1"), 1u);
  EXPECT_EQ(count(kQwQuoteMessage), 1u);
}

TEST_F(QuoteWindowFrames, DeleteTakesTwoClicksAndSelectsTheQuoteBefore) {
  for (const char* n : {"Q-0001", "Q-0002", "Q-0003", "Q-0004", "Q-0005"})
    quotes().push_back(qwItemQuote(n, 100));
  window().selectedQuote = 2;
  draw();
  click("Delete");
  EXPECT_EQ(numbers().size(), 5u) << "the first click only arms it";
  EXPECT_TRUE(window().confirmDelete);
  EXPECT_EQ(count("Really Delete?"), 1u);
  EXPECT_FALSE(app.document->modified);
  click("Delete");
  EXPECT_EQ(numbers(), (std::vector<std::string>{"Q-0001", "Q-0002", "Q-0004", "Q-0005"}));
  EXPECT_EQ(window().selectedQuote, 1);
  EXPECT_FALSE(window().confirmDelete);
  EXPECT_EQ(count("Really Delete?"), 0u);
  EXPECT_TRUE(app.document->modified);
  EXPECT_TRUE(window().quotePagesStale);
  // The first quote deleted, the one now first is selected.
  window().selectedQuote = 0;
  draw();
  click("Delete");
  click("Delete");
  EXPECT_EQ(numbers(), (std::vector<std::string>{"Q-0002", "Q-0004", "Q-0005"}));
  EXPECT_EQ(window().selectedQuote, 0);
  // The last one deleted, the window offers a new quote.
  quotes().resize(1);
  draw();
  click("Delete");
  click("Delete");
  EXPECT_TRUE(quotes().empty());
  EXPECT_EQ(count("New Quote"), 1u);
}

TEST_F(QuoteWindowFrames, AnotherChoiceDisarmsDelete) {
  const struct {
    const char* what;
    std::function<void()> act;
    size_t quotesAfter;
  } rows[] = {
      {"another quote", [this] { pick("Quote", "Q-0002"); }, 3},
      {"New", [this] { click("New"); }, 4},
      {"Duplicate", [this] { click("Duplicate"); }, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    quotes() = {qwItemQuote("Q-0001", 100), qwItemQuote("Q-0002", 200), qwItemQuote("Q-0003", 300)};
    window().selectedQuote = 0;
    draw();
    click("Delete");
    ASSERT_TRUE(window().confirmDelete);
    row.act();
    EXPECT_FALSE(window().confirmDelete);
    EXPECT_EQ(count("Really Delete?"), 0u);
    EXPECT_EQ(quotes().size(), row.quotesAfter);
  }
  // The duplicate is a Draft copy of the selected quote, and becomes the selection.
  EXPECT_EQ(quotes().back().items, quotes().front().items);
  EXPECT_EQ(window().selectedQuote, 3);
}

TEST_F(QuoteWindowFrames, TheSummaryShowsTheTotalWithTheCurrencyAndALossInRed) {
  struct Row {
    const char* currency;
    std::string total;
  };
  for (const Row& row : {Row{"CAD", "Total  $1,234.50 CAD"}, Row{"", "Total  $1,234.50"}}) {
    Quote q = qwItemQuote("Q-0007", 1234.5);
    q.rates.currency = row.currency;
    quotes() = {q};
    draw();
    EXPECT_EQ(count(row.total), 1u) << row.total << " not in the summary";
    EXPECT_EQ(labelStarting("Total  "), row.total) << "nothing after the amount";
  }
  // One hour of design at cost, less a discount of a cent: a loss of a cent.
  struct Loss {
    double discount;
    std::string line;
    bool red;
  };
  for (const Loss& row : {Loss{0.01, "Cost $50.00   Profit -$0.01   Margin 0%", true},
                          Loss{0, "Cost $50.00   Profit $0.00   Margin 0%", false}}) {
    SCOPED_TRACE(row.line);
    Quote q = newQuote(defaultShopRates(), "Q-0008", "2026-03-01");
    q.rates.taxRate = 0;
    q.rates.markup = 0;
    q.designHours = 1;
    q.discountAmount = row.discount;
    quotes() = {q};
    draw();
    ASSERT_EQ(count(row.line), 1u) << labelStarting("Cost ");
    const Rect line = at(row.line);
    EXPECT_EQ(textColourIn(line, ui->theme.danger), row.red);
    EXPECT_EQ(textColourIn(line, ui->theme.textMuted), !row.red);
    EXPECT_TRUE(at("Total").y < line.y && line.y + line.h <= at("Total").y + at("Total").h) << "in the box";
  }
}

TEST_F(QuoteWindowFrames, SavePdfOffersTheProjectNameWithTheNumberShown) {
  app.document->path = root.str("jobs/Table top.project");
  struct Row {
    std::string number;
    bool invoice;
    FilePurpose purpose;
    std::string name;
  };
  for (const Row& row : {Row{"Q-0007", false, FilePurpose::saveQuotePdf, "Table top quote Q-0007.pdf"},
                         Row{"Q-0007", true, FilePurpose::saveInvoicePdf, "Table top invoice INV-0002.pdf"},
                         Row{"", false, FilePurpose::saveQuotePdf, "Table top quote.pdf"}}) {
    SCOPED_TRACE(row.name);
    Quote q = qwItemQuote(row.number, 300);
    if (row.invoice) makeInvoice(q, "INV-0002", "2026-03-02");
    quotes() = {q};
    window().showInvoice = row.invoice;
    window().quotePagesStale = true;
    shellFrame();
    EXPECT_EQ(count(row.invoice ? kQwInvoiceMessage : kQwQuoteMessage), 1u);
    click("Save PDF...");
    FileChooserState& chooser = dialogsOf(app).chooser;
    ASSERT_TRUE(chooser.dialog && chooser.dialog->open);
    EXPECT_EQ(chooser.purpose, row.purpose);
    EXPECT_EQ(chooser.name, row.name);
    EXPECT_EQ(chooser.filters, std::vector<std::string>{".pdf"});
    chooser.dialog->open = false;
  }
}

// Making the invoice is an edit of the quote (saved with the project); showing the quote again only
// changes the pages.
TEST_F(QuoteWindowFrames, MakeInvoiceShowsTheInvoiceAndTheShowRowSwitchesBack) {
  quotes() = {qwItemQuote("Q-0001", 300)};
  shellFrame();
  click("Make Invoice");
  ASSERT_TRUE(quotes()[0].hasInvoice);
  EXPECT_EQ(quotes()[0].invoice.date, "2026-03-20") << "dated today";
  EXPECT_TRUE(window().showInvoice);
  EXPECT_TRUE(app.document->modified);
  shellFrame();
  ASSERT_TRUE(window().quoteDoc);
  EXPECT_EQ(window().quoteDoc->title, "Invoice " + quotes()[0].invoice.number);
  EXPECT_EQ(count(kQwInvoiceMessage), 1u);
  EXPECT_EQ(count("Make Invoice"), 0u);
  app.document->modified = false;
  pick("Show", "Quote Q-0001");
  EXPECT_FALSE(window().showInvoice);
  EXPECT_TRUE(window().quotePagesStale);
  EXPECT_FALSE(app.document->modified);
  shellFrame();
  EXPECT_EQ(window().quoteDoc->title, "Quote Q-0001");
}

// While the 3D pictures are made, a slice each frame, the footer tells how far they are and the
// pages cannot be printed or saved; the last one done, the rebuilt pages can.
TEST_F(QuoteWindowFrames, WhilePicturesAreMadeThePagesCannotBePrintedOrSaved) {
  quotes() = {qwItemQuote("Q-0001", 300)};
  shellFrame();
  ASSERT_FALSE(greyed("Save PDF..."));
  PrintState& print = printOf(app);
  QuotePictureCalls& calls = quotePictureCalls();
  calls.want = [](AppContext&, const std::vector<SheetSide>&) {};
  calls.pending = pendingPictureCount;
  calls.step = [&print](AppContext&, double) {
    for (const WantedPicture& w : print.wantedPictures)
      if (!print.pictureCache.contains(w.key)) {
        print.pictureCache[w.key] = nullptr;  // a picture that could not be made is done too
        return true;
      }
    return false;
  };
  print.wantedPictures = {{0, 0, "top"}, {0, 1, "bottom"}};
  draw();
  for (const char* progress : {"Making 3D picture 1 of 2...", "Making 3D picture 2 of 2..."}) {
    SCOPED_TRACE(progress);
    EXPECT_EQ(count(progress), 1u) << labelStarting("Making");
    EXPECT_TRUE(greyed("Print..."));
    EXPECT_TRUE(greyed("Save PDF..."));
    const PdfDocPtr before = window().quoteDoc;
    shellFrame();
    EXPECT_NE(window().quoteDoc, before) << "the pages are rebuilt after each picture";
  }
  EXPECT_EQ(labelStarting("Making"), "");
  EXPECT_EQ(count(kQwQuoteMessage), 1u);
  EXPECT_FALSE(greyed("Print..."));
  EXPECT_FALSE(greyed("Save PDF..."));
}

}  // namespace
}  // namespace mirsel
