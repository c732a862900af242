// The Quote window's form sections drawn on llvmpipe under the test Xvfb and read back: the
// overdue line in the body text's ink beside a muted paragraph, the invoice's danger button in the
// theme's danger red, and the whole form kept as a PNG for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "codecs/png.h"
#include "print/printstate.h"
#include "print/quotedoc.h"
#include "print/quotesections.h"
#include "quotepagestest.h"
#include "quotes/quotedates.h"
#include "quotes/quotemath.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"
#include "ui/scroll.h"

namespace mirsel {
namespace {

// Sets up a real canvas pipeline and an app with a quote form. A test fills app.document->quotes,
// calls drawForm, then looks up rectangles in shown by label and reads the pixels there.
class QuoteSectionPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    std::filesystem::create_directories(root.str("config"));
    platform = std::make_shared<RecordingPlatformWindow>(kWidth, kHeight, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = kWidth;
    window->height = kHeight;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    // Keeps the first rectangle reported for a label in a frame; a later widget with the same
    // label doesn't replace it.
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      if (!shown.count(label)) shown[label] = r;
    };
    app.ui = ui;
    app.document = makeDocument();
    app.settings = defaultSettings();
    dialog->open = true;
  }
  void TearDown() override {
    // The canvas is still null when SetUp ends before making it.
    if (canvas) releaseCanvasGpu(*canvas);
  }
  // The form as the window draws it, twice so that the dialog has settled; read back.
  Pixels drawForm() {
    for (int i = 0; i < 2; ++i) {
      // Emptied for each frame, so the rectangles left at the end belong to the frame whose pixels
      // are read back.
      shown.clear();
      beginUiFrame(*ui, 1.0 / 60);
      if (beginDialog(*ui, "quote", "Quote", dialog, kWidth - 40, kHeight - 40, kStandardDialog)) {
        const Rect content = dialogContentRect(*ui);
        beginScroll(*ui, "quoteform", {content.x, content.y, 350, content.h}, {0, 0, 0, 0}, false);
        QuoteForm form;
        form.ui = ui;
        Quote& q = app.document->quotes.at(0);
        const QuoteTotals totals = computeQuote(q);
        drawQuoteRecordSections(app, form, q);
        drawQuotePricingSections(app, form, q, totals, app.settings.quoting.rates.currency);
        endScroll(*ui, "quoteform");
        dialogFooter(*ui, 0);
        endDialog(*ui);
      }
      endUiFrame(*ui);
    }
    return uitest::renderCanvas(*canvas);
  }
  // The darkest red, green and blue sum of the pixels inside the rectangle.
  static int darkestIn(const Pixels& p, const Rect& r) {
    // Starts at white, 765, which is also the answer for a rectangle that covers no pixels.
    int darkest = 3 * 255;
    for (int32_t y = int32_t(r.y); y < int32_t(r.y + r.h); ++y)
      for (int32_t x = int32_t(r.x); x < int32_t(r.x + r.w); ++x) {
        // Rectangles count y from the top while the pixel rows count from the bottom, so in a
        // picture 2000 high, y 0 is row 1999.
        const uint8_t* px = p.at(x, p.height - 1 - y);
        darkest = std::min(darkest, int(px[0]) + int(px[1]) + int(px[2]));
      }
    return darkest;
  }
  static void keepForALook(const Pixels& seen, const std::string& name) {
    Image shot = newImage(seen.width, seen.height, 4);
    // Copies the rows in reverse order, because the PNG image starts with the top row.
    for (int32_t y = 0; y < seen.height; ++y)
      std::copy_n(seen.at(0, seen.height - 1 - y), size_t(seen.width) * 4,
                  shot->data.data() + size_t(y) * size_t(seen.width) * 4);
    writePng(shot, testsupport::scratchFolder() + "/" + name);
  }

  // Tall enough for the form to fit without scrolling, since only what is inside the canvas can be
  // read back.
  static constexpr int32_t kWidth = 460, kHeight = 2000;
  // Declared before configVar, whose initializer asks it for the path; members are built in this
  // order and destroyed in reverse.
  testsupport::ScratchDir root{"quotesectionpixels"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  quotepagetest::FixedToday today;  // 20 March 2026
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContext app;
  std::shared_ptr<DialogState> dialog = std::make_shared<DialogState>();
  std::map<std::string, Rect> shown;
};

TEST_F(QuoteSectionPixels, AnOverdueInvoiceReadsInBodyInkAndItsDeleteButtonInRed) {
  Quote q = quotepagetest::exampleInvoice();  // invoiced 1 March 2026, due in 30 days
  // Ten days from 1 March is 11 March, nine days before the fixed today, which makes the invoice
  // overdue.
  q.rates.paymentDays = 10;
  q.invoice.payments = {{"2026-03-05", 100, "deposit"}};
  // A quote that is no longer a draft shows the muted paragraph the overdue line is measured
  // against.
  q.status = QuoteStatus::sent;
  app.document->quotes = {q};
  // Details, Quantity and Invoice stay open; the two texts and the button are looked for in
  // Details and Invoice.
  printOf(app).quoteWindow.closedSections = {"Customer", "Material", "Time and labour", "Tools", "Other items",
                                             "Price", "Rates", "Tax and terms", "Shop rates", "Pages"};
  const Pixels seen = drawForm();
  keepForALook(seen, "quote-form-invoice-gl.png");

  // Worked out from the same quote the form draws, so the expected text carries the right balance
  // without a fixed number here.
  const PaymentState state = paymentState(q, computeQuote(q), "2026-03-20");
  ASSERT_EQ(state.state, PayState::overdue);
  const std::string overdue = "Overdue: " + moneyText(q.rates, state.balance) + " was due 11 March 2026  (" +
                              moneyText(q.rates, 100) + " paid)";
  const std::string muted = "Its times, tools and material are kept as they were when it left Draft.";
  ASSERT_TRUE(shown.count(overdue)) << overdue;
  ASSERT_TRUE(shown.count(muted));
  // Body text is near black; muted text stops well short of it.
  EXPECT_LT(darkestIn(seen, shown.at(overdue)) + 60, darkestIn(seen, shown.at(muted)));

  ASSERT_TRUE(shown.count("Delete Invoice"));
  const Rect button = shown.at("Delete Invoice");
  const Color danger = ui->theme.danger;
  // Sampled 6 pixels in from the left edge at half height, to hit the button's fill and not a
  // letter of its label. The theme's colours run from 0 to 1, hence the 255 below, and 3 steps are
  // allowed for rounding.
  const uint8_t* middle = seen.at(int32_t(button.x + 6), seen.height - 1 - int32_t(button.y + button.h / 2));
  EXPECT_NEAR(middle[0], danger.r * 255, 3);
  EXPECT_NEAR(middle[1], danger.g * 255, 3);
  EXPECT_NEAR(middle[2], danger.b * 255, 3);
}

TEST_F(QuoteSectionPixels, ThePricingSectionsForALook) {
  Quote q = quotepagetest::exampleQuote();
  q.breaks = {{10, 5}, {20, 8}};
  // One cutting tool and one laser, so that the Tools section draws both kinds of row.
  q.job.tools = {{"6 mm end mill", 1, 1800, 0, 0, false}, {"Diode laser", 2, 600, 0, 0, true}};
  app.document->quotes = {q};
  printOf(app).quoteWindow.closedSections = {"Details", "Customer", "Time and labour", "Price"};
  const Pixels seen = drawForm();
  keepForALook(seen, "quote-form-pricing-gl.png");
  // By Price belongs to the Material section and Zoom to Pages; finding both shows that these
  // sections were drawn open.
  ASSERT_TRUE(shown.count("By Price") && shown.count("Zoom"));
  EXPECT_LT(shown.at("Zoom").y + shown.at("Zoom").h, kHeight) << "the whole form is in the picture";
}

}  // namespace
}  // namespace mirsel
