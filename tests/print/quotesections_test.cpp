// The Quote window's form sections over scripted frames on the recording canvas: drawn inside a
// dialog and the form's scroll area as the window draws them, driven by the pointer and the keys
// at the places the automation hooks report, and read back from the quote, the preferences
// (settings.json through Python's json module) and the colours of the drawn text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/ui/widget_helpers.h"
#include "base/errors.h"
#include "dialogs/preferences.h"
#include "document/sheets.h"
#include "print/printstate.h"
#include "print/quotedoc.h"
#include "print/quotesections.h"
#include "quotepagestest.h"
#include "quotes/quotedates.h"
#include "quotes/quotemath.h"
#include "sheetsfixture.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui/shownwidgets.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// The titles show() can close. A section missing from this list would stay open in each test, and
// its labels would be counted along with the wanted ones.
const std::vector<std::string> kQsAllSections = {"Details", "Customer",  "Invoice",       "Quantity",
                                                 "Material", "Time and labour", "Tools", "Other items",
                                                 "Price",   "Rates",     "Tax and terms", "Shop rates",
                                                 "Pages"};

// A quote whose whole price is one item of $500.00, untaxed.
Quote qsQuoteOf500() {
  Quote q = newQuote(defaultShopRates(), "Q-0001", "2026-03-01");
  // Without tax the total is exactly 500, which the balances, payments and texts expected further
  // down are worked out from.
  q.rates.taxRate = 0;
  q.items = {{"Table", 1, 500, false}};
  return q;
}

// Runs the form frame by frame. show() puts a quote in the document, the pointer and key helpers
// feed events through draw(), and the tests then read the quote, the reported labels and the
// recorded shapes.
class QuoteSectionFrames : public uitest::UiFixture, public uitest::ShownWidgets {
 protected:
  void SetUp() override { start(1.0); }
  // Can be called again in a test to begin anew at another scale: it makes a new ui, document and
  // settings, so a quote has to be shown again afterwards.
  void start(double scale) {
    std::filesystem::create_directories(root.str("config"));
    makeUi(1000, 1500, scale);
    app.ui = ui;
    app.document = makeDocument();
    app.document->job.name = "Table top";
    app.settings = defaultSettings();
    dialog->open = true;
    // Follows makeUi, because the recording is attached to the ui made there.
    recordShown(*ui);
  }
  Quote& quote() { return app.document->quotes.at(0); }
  // Shows the quote with only the sections named open, then settles the dialog.
  void show(Quote q, const std::vector<std::string>& open) {
    // Replaces the whole list, so quote() at index 0 is the one shown and nothing carries over
    // from an earlier row of a table.
    app.document->quotes = {std::move(q)};
    std::vector<std::string>& closed = printOf(app).quoteWindow.closedSections;
    closed.clear();
    // The window keeps the closed sections, not the open ones, so the list is turned round here.
    for (const std::string& title : kQsAllSections)
      if (std::find(open.begin(), open.end(), title) == open.end()) closed.push_back(title);
    draw();
    draw();
    // Cleared last, so that changed tells only of what the test does after this call.
    changed = false;
  }
  // One frame of the form as the window draws it: a dialog, the column's scroll area, the quote's
  // totals worked out first, and the preferences' currency as the unit of money.
  void draw(const std::vector<InputEvent>& events = {}) {
    // Labels are gathered anew each frame; count() and at() therefore speak of the latest frame
    // only.
    shown.clear();
    frame(events, [this] {
      UiContext& u = *ui;
      const double s = u.scale;
      // Sizes are multiplied by the scale by hand, here and for the column and label widths below,
      // so the layout keeps its proportions at 1.25.
      if (!beginDialog(u, "quote", "Quote", dialog, 960 * s, 1400 * s, kStandardDialog)) return;
      const Rect content = dialogContentRect(u);
      beginScroll(u, "quoteform", {content.x, content.y, 350 * s, content.h}, {0, 0, 0, 0}, false);
      QuoteForm form;
      form.ui = ui;
      form.labelWidth = 132 * s;
      Quote& q = quote();
      const QuoteTotals totals = computeQuote(q);
      // Both calls add to changed with |=, which runs them whatever the flag already holds. It
      // also keeps a change reported in one frame through the idle frames that follow, until a
      // test or show() clears it.
      changed |= drawQuoteRecordSections(app, form, q);
      changed |= drawQuotePricingSections(app, form, q, totals, app.settings.quoting.rates.currency);
      endScroll(u, "quoteform");
      dialogFooter(u, 0);
      endDialog(u);
    });
  }
  // Moves, presses and releases in a frame each, as a real pointer would. The rectangle comes from
  // an earlier frame, so the layout must not shift before the release.
  void clickAt(const Rect& r) {
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    // An idle frame after the release: the totals are worked out before the sections handle
    // events, so an edit reaches the totals and the labels one frame later.
    draw();
  }
  // The index tells apart widgets that share a label, counted from 0, such as the remove buttons
  // of three payments.
  void click(const std::string& label, size_t index = 0) { clickAt(at(label, index)); }
  // Replaces the field's text with the typed one and presses Enter.
  void typeInto(const Rect& field, const std::u32string& text) {
    clickAt(field);
    // Ctrl+A selects the old text, so that the first typed character replaces it. The keys go in
    // one frame, with Enter last to finish the edit.
    std::vector<InputEvent> keys = {uitest::keyEvent(Key::a, modControl)};
    for (const InputEvent& e : uitest::typed(text)) keys.push_back(e);
    keys.push_back(uitest::keyEvent(Key::enter));
    draw(keys);
    draw();
  }
  // Opens the combo row's list and picks the entry.
  void pick(const std::string& row, const std::string& entry) {
    clickAt(atLast(row));
    // Looked up only after the first click, because the entry is not on screen until the list is
    // open.
    clickAt(atLast(entry));
  }
  bool drewLabelStarting(const std::string& prefix) const {
    // rfind with position 0 can match only at the very start, which makes it a test for the
    // prefix.
    return std::any_of(shown.begin(), shown.end(), [&](const auto& e) { return e.first.rfind(prefix, 0) == 0; });
  }
  // Whether glyphs of the colour were drawn inside the rectangle.
  bool textColourIn(const Rect& r, const Color& colour) const {
    // Only glyphs count, their colour must match exactly as bytes, and their box must lie inside
    // the rectangle with one pixel of slack on each side. A background or border in the same
    // colour is not taken for text.
    for (const uitest::Shape& sh : uitest::recordedShapes(*canvas))
      if (sh.mode == DrawMode::glyph && sh.color == uitest::bytes(colour) && sh.box.x >= r.x - 1 && sh.box.y >= r.y - 1 &&
          sh.box.x + sh.box.w <= r.x + r.w + 1 && sh.box.y + sh.box.h <= r.y + r.h + 1)
        return true;
    return false;
  }
  // A disabled button writes its label in the faint text colour.
  bool greyed(const std::string& label) { return textColourIn(at(label), ui->theme.textFaint); }
  std::string settingsFile() { return root.str("config/mirsel/settings.json"); }
  // A key path of settings.json as Python's json module reads it ("" when missing).
  std::string savedSetting(const std::string& keys) {
    // Walks the dotted keys down through the objects and prints the value as JSON, so text comes
    // back with its quotes and a flag as true or false. A missing key or file makes Python exit
    // with an error, which gives the empty string.
    const std::string script =
        "import json, sys\nd = json.load(open(sys.argv[1]))\nfor k in sys.argv[2].split('.'): d = d[k]\n"
        "print(json.dumps(d))";
    std::string out;
    if (testsupport::runTool({"/usr/bin/python3", "-c", script, settingsFile(), keys}, &out, nullptr) != 0) return "";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  testsupport::ScratchDir root{"quotesections"};
  // Points the settings at the scratch folder, so that tests which save preferences write there.
  // It needs root built first.
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  quotepagetest::FixedToday today;  // 20 March 2026
  AppContext app;
  std::shared_ptr<DialogState> dialog = std::make_shared<DialogState>();
  bool changed = false;
};

// ---- Details, Customer and Invoice ----

TEST_F(QuoteSectionFrames, DatesAreStoredOnlyWhenTypedAsDatesAndTrimmed) {
  Quote q = qsQuoteOf500();
  makeInvoice(q, "INV-0001", "2026-03-01");
  q.invoice.payments = {{"2026-03-02", 100, "deposit"}};
  // Each row pairs a field's label with a function giving a reference to the date it edits, so one
  // loop can test all three fields.
  const struct {
    std::string field;
    std::function<std::string&(Quote&)> date;
  } fields[] = {
      {"Date", [](Quote& x) -> std::string& { return x.date; }},
      {"Invoice date", [](Quote& x) -> std::string& { return x.invoice.date; }},
      {"paid on", [](Quote& x) -> std::string& { return x.invoice.payments[0].date; }},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    show(q, {"Details", "Invoice"});
    const std::string before = f.date(quote());
    // Month and day need two digits: this text is refused and the stored date stays. The next one
    // has blanks on both sides, which are cut off before it is stored.
    typeInto(atLast(f.field), U"2026-3-5");
    EXPECT_EQ(f.date(quote()), before);
    EXPECT_FALSE(changed) << "text that is no date is no change";
    typeInto(atLast(f.field), U" 2026-03-05 ");
    EXPECT_EQ(f.date(quote()), "2026-03-05");
    EXPECT_TRUE(changed);
  }
  // The quote left over is that of the last row, whose payment date was just edited.
  EXPECT_EQ(quote().invoice.payments[0].note, "deposit") << "the payment keeps its other fields";
}

TEST_F(QuoteSectionFrames, AFrozenSnapshotSaysWhyAndUpdatesFromTheProject) {
  DocumentData& doc = *app.document;
  setStockSetup(doc, 600, 400, 18, Origin::bottomLeft, ZZero::materialSurface);
  Tool mill = sheetstest::fixtureTool("6 mm end mill", ToolKind::endMill, 1, 6);
  // Gives the project one toolpath with one tool, while the quotes below start with an empty
  // snapshot. A tool that turns up in the quote can then only come from the project.
  doc.toolpaths = {sheetstest::fixtureCut("Profile", mill, 0, 0, -18)};
  const std::string leftDraft = "Its times, tools and material are kept as they were when it left Draft.";
  const std::string invoiced = "Its times, tools and material are kept as they were when it was invoiced.";
  const struct {
    QuoteStatus status;
    bool invoice;
    std::string paragraph;
  } rows[] = {{QuoteStatus::sent, false, leftDraft}, {QuoteStatus::declined, true, leftDraft}, {QuoteStatus::draft, true, invoiced}, {QuoteStatus::draft, false, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(quoteStatusText(row.status) + (row.invoice ? " invoiced" : ""));
    Quote q = qsQuoteOf500();
    q.status = row.status;
    q.hasInvoice = row.invoice;
    show(q, {"Details"});
    // The comparison turns into 1 or 0, so each paragraph is expected once in its own rows and not
    // at all in the others.
    EXPECT_EQ(count(leftDraft), size_t(row.paragraph == leftDraft));
    EXPECT_EQ(count(invoiced), size_t(row.paragraph == invoiced));
    EXPECT_EQ(count("Update from the Project"), size_t(!row.paragraph.empty()));
    if (row.paragraph.empty()) continue;
    ASSERT_TRUE(quote().job.tools.empty());
    click("Update from the Project");
    EXPECT_TRUE(changed);
    ASSERT_EQ(quote().job.tools.size(), 1u) << "the project's snapshot is stored";
    EXPECT_EQ(quote().job.tools[0].name, "6 mm end mill");
    // Taking a new snapshot leaves the status alone; a sent quote does not fall back to Draft.
    EXPECT_EQ(quote().status, row.status);
  }
}

TEST_F(QuoteSectionFrames, StatusChosenInTheFrameDecidesTheParagraph) {
  show(qsQuoteOf500(), {"Details"});
  pick("Status", "Sent");
  EXPECT_EQ(quote().status, QuoteStatus::sent);
  EXPECT_TRUE(changed);
  // pick() ends with an idle frame, so the labels counted here were drawn with the new status.
  EXPECT_EQ(count("Update from the Project"), 1u);
  pick("Status", "Draft");
  EXPECT_EQ(count("Update from the Project"), 0u);
}

TEST_F(QuoteSectionFrames, TheStateOfTheAccountInWordsAndTone) {
  const Color normal = toneColor(*ui, TextTone::normal), muted = toneColor(*ui, TextTone::muted);
  const struct {
    std::string invoiceDate;
    int32_t paymentDays;
    std::vector<double> payments;
    std::string line;
    bool overdue;
  } rows[] = {
      {"2026-03-20", 0, {200}, "$300.00 due on receipt  ($200.00 paid)", false},
      {"2026-03-01", 30, {100}, "$400.00 due by 31 March 2026  ($100.00 paid)", false},
      {"2026-03-01", 30, {510}, "Paid in full, with $10.00 in credit", false},
      {"2026-03-01", 30, {300, 200}, "Paid in full", false},
      {"2026-03-01", 18, {}, "Overdue: $500.00 was due 19 March 2026", true},
      {"2026-03-19", 0, {150}, "Overdue: $350.00 was due 19 March 2026  ($150.00 paid)", true},
      {"2026-03-01", 30, {600, -100}, "Paid in full", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    Quote q = qsQuoteOf500();
    makeInvoice(q, "INV-0001", row.invoiceDate);
    q.rates.paymentDays = row.paymentDays;
    for (double amount : row.payments) q.invoice.payments.push_back({"2026-03-02", amount, ""});
    show(q, {"Invoice"});
    ASSERT_EQ(count(row.line), 1u);
    const Rect line = at(row.line);
    // The line is in one ink or the other: body ink when overdue, muted otherwise. Checking both
    // colours catches a line drawn in neither.
    EXPECT_EQ(textColourIn(line, normal), row.overdue);
    EXPECT_EQ(textColourIn(line, muted), !row.overdue);
  }
}

TEST_F(QuoteSectionFrames, PaidInFullPaysWhatTheRoundedBalanceOwes) {
  const struct {
    double paid;
    // 499.996 rounds to 500.00, so nothing is owed and no payment is added. 499.99 leaves one cent
    // and 250 leaves 250, and each gets a second payment.
    size_t paymentsAfter;
  } rows[] = {{499.996, 1}, {499.99, 2}, {250, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.paid);
    Quote q = qsQuoteOf500();
    makeInvoice(q, "INV-0001", "2026-03-01");
    q.invoice.payments = {{"2026-03-02", row.paid, ""}};
    show(q, {"Invoice"});
    EXPECT_EQ(greyed("Paid in Full"), row.paymentsAfter == 1);
    // Clicked even when greyed, to show that a disabled button adds no payment.
    click("Paid in Full");
    ASSERT_EQ(quote().invoice.payments.size(), row.paymentsAfter);
    EXPECT_EQ(changed, row.paymentsAfter == 2);
    // This is the state line, with a small f; the button's label is written with a capital F.
    EXPECT_EQ(count("Paid in full"), 1u);
    if (row.paymentsAfter == 1) continue;
    const Payment& added = quote().invoice.payments.back();
    EXPECT_EQ(added.date, "2026-03-20");
    // The added payment is the rounded balance, 0.01 after 499.99. The sum is made in floating
    // point, hence the tiny tolerance.
    EXPECT_NEAR(added.amount, 500 - roundCents(row.paid), 1e-9);
    EXPECT_TRUE(greyed("Paid in Full"));
    click("Paid in Full");
    EXPECT_EQ(quote().invoice.payments.size(), 2u) << "nothing is left to pay";
  }
}

TEST_F(QuoteSectionFrames, PaymentsAreAddedAndRemovedInPlace) {
  Quote q = qsQuoteOf500();
  makeInvoice(q, "INV-0001", "2026-03-01");
  q.invoice.payments = {{"2026-03-02", 100, "first"}, {"2026-03-03", 50, "second"}, {"2026-03-04", 25, "third"}};
  show(q, {"Invoice"});
  ASSERT_EQ(count("Remove this payment"), 3u);
  // Takes out the middle one of three, so that a mix-up of positions would show on either side.
  click("Remove this payment", 1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(quote().invoice.payments,
            (std::vector<Payment>{{"2026-03-02", 100, "first"}, {"2026-03-04", 25, "third"}}));
  // The third payment has moved up to row 1. Typing there must reach it, not a field still tied to
  // the removed payment.
  typeInto(at("amount", 1), U"30");
  EXPECT_EQ(quote().invoice.payments[1].amount, 30) << "the fields follow their own payment after a removal";
  click("Add Payment");
  ASSERT_EQ(quote().invoice.payments.size(), 3u);
  // A new payment goes to the end with today's date, no amount and no note.
  EXPECT_EQ(quote().invoice.payments[2], (Payment{"2026-03-20", 0, ""}));
  typeInto(at("for", 2), U"cheque 104");
  EXPECT_EQ(quote().invoice.payments[2].note, "cheque 104");
}

TEST_F(QuoteSectionFrames, DeletingTheInvoiceTakesTwoClicks) {
  Quote q = qsQuoteOf500();
  makeInvoice(q, "INV-0002", "2026-03-01");
  q.invoice.payments = {{"2026-03-02", 100, ""}};
  // Set away from its default, as are the number and the payment, so the later comparison with a
  // plain Invoice{} shows that each was reset.
  q.invoice.showPictures = true;
  printOf(app).quoteWindow.showInvoice = true;
  show(q, {"Invoice"});
  EXPECT_EQ(count("Really Delete Invoice?"), 0u);
  click("Delete Invoice");
  EXPECT_TRUE(quote().hasInvoice);
  // The first click only arms the button: the question appears, but the invoice and the changed
  // flag stay as they were.
  EXPECT_FALSE(changed);
  EXPECT_TRUE(printOf(app).quoteWindow.confirmInvoiceDelete);
  EXPECT_EQ(count("Really Delete Invoice?"), 1u);
  // The button is still reported under its first label while it asks, so the second click finds it
  // by the same name.
  click("Delete Invoice");
  EXPECT_TRUE(changed);
  EXPECT_FALSE(quote().hasInvoice);
  EXPECT_EQ(quote().invoice, Invoice{});
  // The window's own flags go with the invoice; otherwise it would go on showing an invoice the
  // quote no longer has.
  EXPECT_FALSE(printOf(app).quoteWindow.showInvoice);
  EXPECT_FALSE(printOf(app).quoteWindow.confirmInvoiceDelete);
  EXPECT_EQ(count("Invoice"), 0u) << "a plain quote has no Invoice section";
}

TEST_F(QuoteSectionFrames, EveryRowEditsItsOwnField) {
  using Read = std::function<std::string(const Quote&)>;
  // Writes a double with six decimals, so 15 reads as 15.000000 on both sides of the comparison.
  const auto num = [](double v) { return std::to_string(v); };
  const struct {
    std::string section, row;
    std::u32string typed;
    std::string stored;
    // Reads the one field the row should edit. Most rows store what was typed; a few are rounded
    // or limited: 14.5 days becomes 15, 0 parts becomes 1, 1200 percent waste becomes 1000, and
    // 150 percent attendance or a 120 percent discount becomes 100.
    Read read;
  } rows[] = {
      {"Details", "Number", U"Q-0042", "Q-0042", [](const Quote& q) { return q.number; }},
      {"Details", "Valid for", U"14.5", "15", [](const Quote& q) { return std::to_string(q.rates.validDays); }},
      {"Details", "Title", U"Shelves", "Shelves", [](const Quote& q) { return q.title; }},
      {"Details", "Lead time", U"3 weeks", "3 weeks", [](const Quote& q) { return q.leadTime; }},
      {"Details", "Notes", U"Oak", "Oak", [](const Quote& q) { return q.notes; }},
      {"Customer", "Name", U"Ann", "Ann", [](const Quote& q) { return q.customer.name; }},
      {"Customer", "Company", U"Smith Ltd", "Smith Ltd", [](const Quote& q) { return q.customer.company; }},
      {"Customer", "Address", U"1 Mill Rd", "1 Mill Rd", [](const Quote& q) { return q.customer.address; }},
      {"Customer", "Email", U"a@b.example", "a@b.example", [](const Quote& q) { return q.customer.email; }},
      {"Customer", "Phone", U"555 0100", "555 0100", [](const Quote& q) { return q.customer.phone; }},
      {"Invoice", "Invoice number", U"INV-9", "INV-9", [](const Quote& q) { return q.invoice.number; }},
      {"Invoice", "Payment due in", U"0", "0", [](const Quote& q) { return std::to_string(q.rates.paymentDays); }},
      {"Invoice", "Purchase order", U"PO 7", "PO 7", [](const Quote& q) { return q.invoice.purchaseOrder; }},
      {"Invoice", "How to pay", U"Cash", "Cash", [](const Quote& q) { return q.rates.payInfo; }},
      {"Invoice", "Invoice notes", U"Thanks", "Thanks", [](const Quote& q) { return q.invoice.notes; }},
      {"Quantity", "Parts wanted", U"0", "1", [](const Quote& q) { return std::to_string(q.quantity); }},
      {"Quantity", "Parts in a run", U"6", "6", [](const Quote& q) { return std::to_string(q.perRun); }},
      {"Material", "Waste and handling", U"1200", num(1000), [&](const Quote& q) { return num(q.rates.wastePercent); }},
      {"Time and labour", "Time allowance", U"12", num(12), [&](const Quote& q) { return num(q.rates.timeAllowance); }},
      {"Time and labour", "Setup time", U"1.25", num(1.25), [&](const Quote& q) { return num(q.setupHours); }},
      {"Time and labour", "Design time", U"2.5", num(2.5), [&](const Quote& q) { return num(q.designHours); }},
      {"Time and labour", "Load and unload", U"7", num(7), [&](const Quote& q) { return num(q.rates.loadMinutes); }},
      {"Time and labour", "Tool change", U"4", num(4), [&](const Quote& q) { return num(q.rates.toolChangeMinutes); }},
      {"Time and labour", "Operator stands by", U"150", num(100), [&](const Quote& q) { return num(q.rates.attendance); }},
      {"Time and labour", "Finishing", U"9", num(9), [&](const Quote& q) { return num(q.finishMinutes); }},
      {"Tools", "Tool price", U"55", num(55), [&](const Quote& q) { return num(q.rates.toolPrice); }},
      {"Tools", "Tool life", U"35", num(35), [&](const Quote& q) { return num(q.rates.toolLife); }},
      {"Price", "Markup", U"40", num(40), [&](const Quote& q) { return num(q.rates.markup); }},
      {"Price", "Minimum charge", U"75", num(75), [&](const Quote& q) { return num(q.rates.minimumCharge); }},
      {"Price", "Round up to", U"5", num(5), [&](const Quote& q) { return num(q.rates.roundTo); }},
      {"Price", "Discount", U"120", num(100), [&](const Quote& q) { return num(q.discountPercent); }},
      {"Price", "Discount amount", U"25", num(25), [&](const Quote& q) { return num(q.discountAmount); }},
      {"Price", "Discount name", U"Friends", "Friends", [](const Quote& q) { return q.discountLabel; }},
      {"Price", "Deposit", U"20", num(20), [&](const Quote& q) { return num(q.rates.depositPercent); }},
      {"Rates", "Machine rate", U"61", num(61), [&](const Quote& q) { return num(q.rates.machineRate); }},
      {"Rates", "Labour rate", U"62", num(62), [&](const Quote& q) { return num(q.rates.labourRate); }},
      {"Rates", "Design rate", U"63", num(63), [&](const Quote& q) { return num(q.rates.designRate); }},
      {"Rates", "Overhead rate", U"64", num(64), [&](const Quote& q) { return num(q.rates.overheadRate); }},
      {"Tax and terms", "Currency", U"EUR", "EUR", [](const Quote& q) { return q.rates.currency; }},
      {"Tax and terms", "Symbol", U"\u20ac", "\u20ac", [](const Quote& q) { return q.rates.symbol; }},
      {"Tax and terms", "Tax name", U"VAT", "VAT", [](const Quote& q) { return q.rates.taxName; }},
      {"Tax and terms", "Tax rate", U"20", num(20), [&](const Quote& q) { return num(q.rates.taxRate); }},
      {"Tax and terms", "Tax number", U"GB 1", "GB 1", [](const Quote& q) { return q.rates.taxNumber; }},
      {"Tax and terms", "Second tax rate", U"5", num(5), [&](const Quote& q) { return num(q.rates.tax2Rate); }},
  };
  Quote q = qsQuoteOf500();
  // Five parts rather than one, so that the typed 0, raised to 1, is seen as a change.
  q.quantity = 5;
  // Without an invoice there would be no Invoice section for its rows.
  makeInvoice(q, "INV-0001", "2026-03-01");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    // Reads the untouched q, which each row shows a copy of. If a default ever equals the expected
    // value, this stops the test, as the row would prove nothing.
    ASSERT_NE(row.read(q), row.stored) << "the field starts elsewhere";
    show(q, {row.section});
    typeInto(atLast(row.row), row.typed);
    EXPECT_EQ(row.read(quote()), row.stored);
    EXPECT_TRUE(changed);
  }
}

// ---- Quantity to Pages ----

TEST_F(QuoteSectionFrames, TheRunsLineFollowsTheTotals) {
  // Ten parts at four a run need 3 runs, rounded up. A break applies from its own quantity on: 10
  // parts earn the break at 10 but not the one at 11. Three parts fit in one run, written in the
  // singular, and 12.5 keeps its decimal.
  const struct {
    int32_t quantity, perRun;
    std::vector<QuantityBreak> breaks;
    std::string line;
  } rows[] = {{10, 4, {}, "3 runs of the job"},
              {10, 4, {{10, 5}}, "3 runs of the job, 5% quantity discount"},
              {10, 4, {{11, 5}}, "3 runs of the job"},
              {3, 4, {{2, 12.5}}, "1 run of the job, 12.5% quantity discount"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    Quote q = qsQuoteOf500();
    q.quantity = row.quantity;
    q.perRun = row.perRun;
    q.breaks = row.breaks;
    show(q, {"Quantity"});
    EXPECT_EQ(count(row.line), 1u);
  }
}

TEST_F(QuoteSectionFrames, AddingQuantityDiscountsDoublesTheLast) {
  const struct {
    int32_t quantity;
    std::vector<QuantityBreak> breaks;
    // With no breaks yet, the first one starts at twice the quoted quantity with 5 percent: 1
    // gives 2, and 25 gives 50. After that the last break counts and not the quantity: 3 at 7.5
    // percent is followed by 6 at 12.5.
    std::vector<QuantityBreak> after;
  } rows[] = {{1, {}, {{2, 5}}},
              {25, {}, {{50, 5}}},
              {25, {{3, 7.5}}, {{3, 7.5}, {6, 12.5}}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.quantity);
    Quote q = qsQuoteOf500();
    q.quantity = row.quantity;
    q.breaks = row.breaks;
    show(q, {"Quantity"});
    click("Add Quantity Discount");
    EXPECT_TRUE(changed);
    EXPECT_EQ(quote().breaks, row.after);
  }
  // Goes on with the last row's quote, whose last break is 6 at 12.5 percent: doubled to 12, with
  // 5 percent more.
  click("Add Quantity Discount");
  EXPECT_EQ(quote().breaks.back(), (QuantityBreak{12, 17.5}));
  click("Remove this quantity discount", 1);
  EXPECT_EQ(quote().breaks, (std::vector<QuantityBreak>{{3, 7.5}, {12, 17.5}}));
  typeInto(at("from", 1), U"7.5");
  EXPECT_EQ(quote().breaks[1].quantity, 8) << "rounded to a whole number of parts";
}

TEST_F(QuoteSectionFrames, ADoubledBreakPastThirtyTwoBitsLeavesTheFrameAndAddsNothing) {
  Quote q = qsQuoteOf500();
  // 1 << 30 doubled is 2147483648, one more than a 32-bit signed integer can hold.
  q.breaks = {{1 << 30, 5}};
  show(q, {"Quantity"});
  const Rect add = at("Add Quantity Discount");
  const double x = add.x + add.w / 2, y = add.y + add.h / 2;
  // The click is made by hand, so that only the frame with the release is expected to throw.
  draw({uitest::moveTo(x, y)});
  draw({uitest::pressAt(x, y)});
  // The exception leaves in the middle of the frame, before endScroll and endDialog are reached,
  // so no further frame is drawn and the quote is read directly.
  EXPECT_THROW(draw({uitest::releaseAt(x, y)}), OverflowError);
  EXPECT_EQ(quote().breaks, (std::vector<QuantityBreak>{{1 << 30, 5}}));
}

TEST_F(QuoteSectionFrames, ATypedSheetCostAndBackToTheMaterialsPrice) {
  Quote q = qsQuoteOf500();
  QuoteSheet sheet;
  sheet.name = "Sheet 1";
  sheet.material = "Birch plywood";
  sheet.width = 600;
  sheet.height = 400;
  sheet.thickness = 18;
  // The sheet has a material but neither a typed nor a worked-out cost, which brings up the line
  // asking for one.
  q.job.sheets = {sheet};
  const std::string noPrice =
      "Birch plywood has no price in the Material Database: type what the sheet costs.";
  show(q, {"Material"});
  EXPECT_EQ(count(noPrice), 1u);
  EXPECT_EQ(count("Sheet cost"), 1u);
  EXPECT_FALSE(drewLabelStarting("Sheet 1: ")) << "one sheet goes without its name";
  EXPECT_TRUE(greyed("By Price"));
  click("By Price");
  EXPECT_FALSE(changed) << "By Price is off while the cost is worked out";
  // A typed cost sets costSet and from then on takes the place of the worked-out one. That turns
  // By Price on and removes the missing price line.
  typeInto(at("cost"), U"42");
  EXPECT_FALSE(greyed("By Price"));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(quote().job.sheets[0].costSet);
  EXPECT_EQ(sheetCost(quote().job.sheets[0]), 42);
  EXPECT_EQ(count(noPrice), 0u);
  // Cleared by hand, since the typing already set it and click() doesn't reset it.
  changed = false;
  click("By Price");
  EXPECT_TRUE(changed);
  EXPECT_FALSE(quote().job.sheets[0].costSet);
  // Back to the worked-out cost, which is 0 here, so the line about the missing price returns.
  EXPECT_EQ(sheetCost(quote().job.sheets[0]), 0);
  EXPECT_EQ(count(noPrice), 1u);

  // Two sheets name themselves; a sheet without a material says so.
  QuoteSheet second = sheet;
  second.name = "Back";
  second.index = 1;
  second.material.clear();
  // With a worked-out cost of 17.5 the second sheet needs no warning, although its material is
  // empty.
  second.autoCost = 17.5;
  q.job.sheets = {sheet, second};
  show(q, {"Material"});
  EXPECT_EQ(count("Sheet cost"), 2u);
  EXPECT_EQ(count("The material has no price in the Material Database: type what the sheet costs."), 0u);
  EXPECT_TRUE(drewLabelStarting("Sheet 1: "));
  EXPECT_TRUE(drewLabelStarting("Back: "));
}

TEST_F(QuoteSectionFrames, ToolWearSaysWhatItCounts) {
  Quote q = qsQuoteOf500();
  // The laser's 600 seconds cost no wear. The end mill has no price or life of its own and takes
  // the quote's: 1 of 20 hours at 30.00 is 1.50. The V-bit has its own: half an hour of 10 at
  // 45.00 is 2.25.
  q.job.tools = {{"Diode laser", 3, 600, 0, 0, true},
                 {"6 mm end mill", 1, 3600, 0, 0, false},
                 {"V-bit", 2, 1800, 45, 10, false}};
  show(q, {"Tools"});
  EXPECT_EQ(count("T3 Diode laser"), 1u);
  EXPECT_EQ(count("10m 0s a run: no wear counted"), 1u);
  EXPECT_EQ(count("1h 0m 0s a run of 20 h, at $30.00: $1.50"), 1u) << "the quote's Tool life";
  EXPECT_EQ(count("30m 0s a run of 10 h, at $45.00: $2.25"), 1u);
  q.job.tools.clear();
  show(q, {"Tools"});
  EXPECT_EQ(count("No toolpaths yet."), 1u);
}

TEST_F(QuoteSectionFrames, ToolpathsOnTheDrawingsWaitForTheDrawings) {
  Quote q = qsQuoteOf500();
  q.showDrawings = false;
  // Starts switched on while the drawings are off, so that a click getting through the greyed box
  // would show as a change to false.
  q.showToolpaths = true;
  show(q, {"Pages"});
  EXPECT_TRUE(greyed("Toolpaths on the drawings"));
  click("Toolpaths on the drawings");
  EXPECT_TRUE(quote().showToolpaths) << "greyed, it keeps its value";
  EXPECT_FALSE(changed);
  click("Drawings");
  EXPECT_TRUE(quote().showDrawings);
  // The drawings are on now, so the same click that did nothing before goes through.
  click("Toolpaths on the drawings");
  EXPECT_FALSE(quote().showToolpaths);
  EXPECT_TRUE(changed);
}

TEST_F(QuoteSectionFrames, ThePreferencesRowsSaveAtOnceAndChangeNoQuote) {
  show(qsQuoteOf500(), {"Pages"});
  pick("Paper", "Letter");
  EXPECT_EQ(app.settings.sheetPaper, 1);
  // Read from the file straight after the pick, with no save step in between.
  EXPECT_EQ(savedSetting("sheetPaper"), "1");
  pick("Orientation", "Landscape");
  EXPECT_TRUE(app.settings.sheetLandscape);
  EXPECT_EQ(savedSetting("sheetLandscape"), "true");
  typeInto(atLast("Footer"), U"Thank you");
  EXPECT_EQ(savedSetting("quoting.footer"), "\"Thank you\"");
  // These three rows belong to the preferences: they reach the settings file but must not mark the
  // quote or the document as changed.
  EXPECT_FALSE(changed);
  EXPECT_FALSE(app.document->modified);
  pick("Price shown as", "Material, machining and labour");
  EXPECT_EQ(quote().detail, PriceShownAs::breakdown);
  EXPECT_TRUE(changed) << "the quote's own choices are changes";
}

TEST_F(QuoteSectionFrames, ZoomStepsCarryTheUiScale) {
  // Starts over at scale 1.25, replacing the ui that SetUp made at 1.0.
  start(1.25);
  show(qsQuoteOf500(), {"Pages"});
  pick("Zoom", "75%");
  // The stored zoom includes the ui scale: the 75% step is 2.83, and times 1.25 that makes 3.5375.
  EXPECT_DOUBLE_EQ(printOf(app).quoteWindow.quoteZoom, 2.83 * 1.25);
  EXPECT_NEAR(printOf(app).quoteWindow.quoteZoom, 3.5375, 1e-12);
  pick("Zoom", "Fit width");
  // Zero stands for fitting the width; it is no zoom factor.
  EXPECT_EQ(printOf(app).quoteWindow.quoteZoom, 0);
  pick("Zoom", "150%");
  EXPECT_DOUBLE_EQ(printOf(app).quoteWindow.quoteZoom, 5.67 * 1.25);
  EXPECT_FALSE(changed) << "the zoom is the window's, not the quote's";
}

TEST_F(QuoteSectionFrames, ShopRatesCopyBothWays) {
  Quote q = qsQuoteOf500();
  // Three rates away from the defaults, so that a copy in either direction can be told from rates
  // that were the same all along.
  q.rates.markup = 45;
  q.rates.currency = "EUR";
  q.rates.terms = "Net 10";
  show(q, {"Shop rates"});
  click("Save as Shop Rates");
  // Saving to the shop changes the preferences and not the quote, so there is no change to report.
  EXPECT_FALSE(changed);
  EXPECT_EQ(app.settings.quoting.rates, quote().rates);
  EXPECT_EQ(app.status.message, "New quotes start with these rates");
  const std::string markup = savedSetting("quoting.rates.markup");
  ASSERT_FALSE(markup.empty());
  // Compared as a number, because JSON may write 45 or 45.0.
  EXPECT_EQ(std::stod(markup), 45.0);
  EXPECT_EQ(savedSetting("quoting.rates.currency"), "\"EUR\"");
  // A quote added afterwards picks up the saved rates, which shows that they are used and not
  // merely stored.
  const int32_t made = addQuote(app, -1);
  EXPECT_EQ(app.document->quotes.at(size_t(made)).rates, q.rates);

  // Puts the shop's rates back to the defaults, so they differ from the quote's again before the
  // copy the other way.
  app.settings.quoting.rates = defaultShopRates();
  // show() leaves a single quote, so the selection has to point at index 0 and not at the quote
  // added above.
  printOf(app).quoteWindow.selectedQuote = 0;
  show(q, {"Shop rates"});
  click("Use Shop Rates");
  EXPECT_TRUE(changed);
  EXPECT_EQ(quote().rates, defaultShopRates());
}

TEST_F(QuoteSectionFrames, SettingsButtonsOpenThePreferencesAtTheirPages) {
  const struct {
    std::string button;
    int32_t page;
  } rows[] = {{"Quote defaults...", 7}, {"Company settings...", kCompanyPage}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    show(qsQuoteOf500(), {"Shop rates", "Pages"});
    // Set before each click, so the page found afterwards is the one this button chose.
    preferencesOf(app).page = 0;
    click(row.button);
    ASSERT_TRUE(preferencesOf(app).dialog);
    EXPECT_TRUE(preferencesOf(app).dialog->open);
    EXPECT_EQ(preferencesOf(app).page, row.page);
    EXPECT_FALSE(changed);
  }
}

TEST_F(QuoteSectionFrames, TheQuotesOwnRatesAndItems) {
  show(qsQuoteOf500(), {"Rates", "Tax and terms", "Other items"});
  typeInto(atLast("Machine rate"), U"64");
  EXPECT_EQ(quote().rates.machineRate, 64);
  // The quote holds its own copy of the rates; editing it must leave the shop's for the next
  // quote.
  EXPECT_EQ(app.settings.quoting.rates.machineRate, defaultShopRates().machineRate) << "the shop's rate stays";
  EXPECT_TRUE(changed);
  changed = false;
  typeInto(atLast("Second tax name"), U"PST");
  EXPECT_EQ(quote().rates.tax2Name, "PST");
  EXPECT_TRUE(changed);
  typeInto(atLast("Terms"), U"Net 10");
  EXPECT_EQ(quote().rates.terms, "Net 10");
  // SetUp makes the config folder but no settings file, so the file would exist only if one of
  // these edits had saved the preferences.
  EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "a quote's edits save no preferences";

  click("Add Item");
  ASSERT_EQ(quote().items.size(), 2u);
  // A new item starts with no text, a quantity of 1 and no price, and is not charged for each
  // part.
  EXPECT_EQ(quote().items[1], (QuoteItem{"", 1, 0, false}));
  typeInto(at("text", 1), U"Delivery");
  // A negative price is kept as typed, so an item can take money off.
  typeInto(at("price", 1), U"-20");
  click("Each part", 1);
  EXPECT_EQ(quote().items[1], (QuoteItem{"Delivery", 1, -20, true}));
  click("Remove this item", 0);
  // Removing the first item moves Delivery up to index 0 with its edited fields unchanged.
  EXPECT_EQ(quote().items, (std::vector<QuoteItem>{{"Delivery", 1, -20, true}}));
}

}  // namespace
}  // namespace mirsel
