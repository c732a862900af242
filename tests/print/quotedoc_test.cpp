// The quote document and its upkeep: the pages of a quote and of its invoice read back by qpdf,
// pdfinfo and pdftotext; the upkeep over frames with the part pictures replaced; the commands that
// add quotes and invoices, their counters read back from settings.json by Python; saving, a failed
// save and one cut short by a file-size limit; the form rows in scripted frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ui/widget_helpers.h"
#include "pdf/pdfwriter.h"
#include "print/partpages.h"
#include "print/printstate.h"
#include "print/quotedoc.h"
#include "print/quotedoc_internal.h"
#include "print/quotejob.h"
#include "quotepagestest.h"
#include "sheetsfixture.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "state/ownwindowlist.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

using quotepagetest::FixedToday;

// The shop of the quote page tests on DejaVu faces, a job of one sheet cut by two toolpaths.
AppContextRef quoteShop() {
  AppContextRef app = quotepagetest::shopApp();
  // The tests below look for words in the text of the rendered pages, so the faces are set here,
  // before any page is built.
  sheetstest::useDejaVuFonts(*app);
  DocumentData& doc = *app->document;
  setStockSetup(doc, 600, 400, 18, Origin::bottomLeft, ZZero::materialSurface);
  Tool mill = sheetstest::fixtureTool("6 mm end mill", ToolKind::endMill, 1, 6);
  // The order matters to the upkeep test, which addresses these by index: it marks the moves of
  // entry 0 as changed and switches entry 1 off and on.
  doc.toolpaths = {sheetstest::fixtureCut("Pocket", mill, 0, 0, -2), sheetstest::fixtureCut("Profile", mill, 0, 0, -18)};
  // A fixed phrase that the reader test searches for in the text of each PDF.
  app->settings.quoting.footer = "Thank you for your business";
  return app;
}

// The document information pdfinfo reads: "Title: ...", one entry per key asked for.
std::string infoLine(const std::string& info, const std::string& key) {
  return quotepagetest::lineWith(info, key + ":");
}

std::string quotePdfInfo(const std::string& path) {
  std::string out;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so fits only void
  // functions. After a failed run the caller searches whatever output there was, and the tool's
  // failure is already recorded.
  EXPECT_EQ(testsupport::runTool({"pdfinfo", path}, &out, nullptr), 0);
  return out;
}

std::string quotePdfText(const std::string& path) {
  std::string out;
  // The "-" sends the text to standard output, and -layout keeps words that share a printed line
  // on one line. pdftotext ends each page with a form feed, which the search for the last page
  // relies on.
  EXPECT_EQ(testsupport::runTool({"pdftotext", "-layout", path, "-"}, &out, nullptr), 0);
  return out;
}

TEST(BuildQuoteDocument, TheQuoteAndItsInvoiceAsPdfReadersSeeThem) {
  AppContextRef app = quoteShop();
  // A named object, so that it lasts to the end of the test; a temporary would be gone after this
  // statement.
  FixedToday today;
  Quote q = quotepagetest::exampleQuote();
  q.number = "Q-0007";
  // The invoice is made once, before the loop, so the first two rows also show that a quote with
  // an invoice still prints as a quote under its own number and date.
  makeInvoice(q, "INV-0002", "2026-03-01");
  const struct {
    bool invoice;
    bool breakdown;
    const char* company;
    const char* title;
    const char* author;
    const char* subject;
    const char* ref;
    const char* date;
  } rows[] = {
      {false, false, "Oakleaf Joinery", "Quote Q-0007", "Oakleaf Joinery", "Quote", "No. Q-0007", "30 January 2026"},
      {false, true, "", "Quote Q-0007", "Mirsel", "Quote", "No. Q-0007", "30 January 2026"},
      {true, false, "Oakleaf Joinery", "Invoice INV-0002", "Oakleaf Joinery", "Invoice", "No. INV-0002", "1 March 2026"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title + std::string(row.breakdown ? " with breakdown" : ""));
    // With no company name, as in the second row, the Author entry must read "Mirsel" instead of
    // staying empty.
    app->settings.companyName = row.company;
    q.showBreakdown = row.breakdown;
    const PdfDocPtr doc = buildQuoteDocument(*app, q, row.invoice);
    ASSERT_FALSE(doc->pages.empty());
    const std::string pdf = printtest::renderChecked(*doc, "quotedoc");
    const std::string info = quotePdfInfo(pdf);
    EXPECT_NE(infoLine(info, "Title").find(row.title), std::string::npos) << info;
    EXPECT_NE(infoLine(info, "Author").find(row.author), std::string::npos) << info;
    EXPECT_NE(infoLine(info, "Subject").find(row.subject), std::string::npos) << info;
    const std::string pages = std::to_string(doc->pages.size());
    EXPECT_NE(infoLine(info, "Pages").find(pages), std::string::npos) << info;
    const std::string text = quotePdfText(pdf);
    EXPECT_NE(text.find(row.ref), std::string::npos);
    EXPECT_NE(text.find(row.date), std::string::npos);
    EXPECT_NE(text.find("Thank you for your business"), std::string::npos);
    // The total in the page footer must equal the number of pages built, so the count is taken
    // from the document and not written into the rows.
    EXPECT_NE(text.find("Page 1 of " + pages), std::string::npos);
    // The last character is the form feed that closes the last page, so the search starts one
    // before it. In "A\fB\f" it starts at index 2, finds the feed at 1 and leaves "B\f". With a
    // single page nothing is found, and npos + 1 wraps to 0, which keeps the whole text.
    const std::string lastPage = text.substr(text.rfind('\f', text.size() - 2) + 1);
    // Comparing the two booleans checks both directions: the breakdown is on the last page when
    // asked for and absent from it when not.
    EXPECT_EQ(lastPage.find("Cost Breakdown") != std::string::npos, row.breakdown) << lastPage;
    std::filesystem::remove(pdf);
  }
}

// The quote upkeep over frames, with the part pictures replaced by a script: how many remain,
// what each step reports, and the budget each step was given.
class QuoteUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    // These hooks are reached without the app and outlive a single test. The functions put in them
    // capture this fixture, so TearDown has to reset them before the fixture is destroyed.
    QuotePictureCalls& calls = quotePictureCalls();
    calls.want = [this](AppContext&, const std::vector<SheetSide>& parts) { wanted.push_back(parts); };
    calls.pending = [this](AppContext&) { return pending; };
    calls.step = [this](AppContext&, double budgetMs) {
      budgets.push_back(budgetMs);
      // Each call uses up one entry of the script, and an exhausted script reports nothing
      // finished. The count of pending pictures falls only on a finished step, so a test must give
      // as many true entries as it wants pictures done.
      const bool finished = !finishes.empty() && finishes.front();
      if (!finishes.empty()) finishes.erase(finishes.begin());
      if (finished) --pending;
      return finished;
    };
    // The quote is in place before the window opens; the tests reach it as quotes[0].
    app->document->quotes.push_back(quotepagetest::exampleQuote());
    openQuotes(*app);
  }
  void TearDown() override { resetQuotePictureCalls(); }
  PrintState& print() { return printOf(*app); }
  // One frame's upkeep; true when it built the pages afresh.
  bool frame() {
    // Pages are told apart by pointer, not by content, so a rebuild that gives identical pages
    // still counts as a rebuild.
    const PdfDocPtr before = print().quoteWindow.quoteDoc;
    // Cleared first, so that what a test reads afterwards was requested by this frame's upkeep and
    // not by an earlier one.
    app->redrawRequested = false;
    quoteUpkeep(*app);
    // Pages that were dropped also differ from the old ones, so the null check keeps a drop from
    // counting as a build.
    return print().quoteWindow.quoteDoc && print().quoteWindow.quoteDoc != before;
  }

  // Members are initialised in the order they are declared. The directory must exist before the
  // variable that points into it, and both, with the fixed day, must be in place before
  // quoteShop() runs.
  testsupport::ScratchDir root{"quoteupkeep"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  FixedToday today;
  AppContextRef app = quoteShop();
  std::vector<std::vector<SheetSide>> wanted;
  // Zero by default, so the picture step stays out of tests that don't set it.
  int32_t pending = 0;
  std::vector<bool> finishes;
  std::vector<double> budgets;
};

TEST_F(QuoteUpkeep, WhatTheProjectChangesRebuildsThePages) {
  ASSERT_TRUE(frame()) << "the first frame builds";
  EXPECT_TRUE(app->redrawRequested);
  EXPECT_FALSE(frame()) << "nothing changed";
  EXPECT_FALSE(app->redrawRequested);
  // A Draft follows the project: the first build took the project's job.
  EXPECT_TRUE(sameQuoteJob(app->document->quotes[0].job, projectQuoteJob(*app)));
  // Names the document held at this point. The last row puts a copy in its place, so the code
  // after the loop goes through app->document again.
  DocumentData& doc = *app->document;
  struct Row {
    const char* change;
    std::function<void()> apply;
    bool rebuilds;
  };
  // The rows build on one another: nothing is undone between them, so the second toolpath stays
  // off until it is switched on after the loop. The row that replaces the document must stay last,
  // because the other changes are made through doc.
  const Row rows[] = {
      {"a project note", [&] { doc.notes = "Call before delivery"; }, false},
      {"a toolpath switched off", [&] { doc.toolpaths[1]->enabled = false; }, true},
      {"a recalculation with equal counts and time", [&] { markMovesChanged(*doc.toolpaths[0]); }, true},
      {"the company's phone", [&] { app->settings.companyPhone = "555 0100"; }, true},
      {"the job's thickness", [&] { doc.job.thickness = 19; }, true},
      {"the window's own edit", [&] { print().quoteWindow.quotePagesStale = true; }, true},
      {"another project", [&] { app->document = std::make_shared<DocumentData>(*app->document); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    app->document->modified = false;
    row.apply();
    EXPECT_EQ(frame(), row.rebuilds);
    // A redraw is asked for exactly when pages were built. An upkeep that asked each time would
    // keep the program drawing frames while nothing changes.
    EXPECT_EQ(app->redrawRequested, row.rebuilds);
    EXPECT_FALSE(print().quoteWindow.quotePagesStale);
    // A second frame without a change must find its record of the project up to date; otherwise
    // the pages would be built anew in each frame.
    EXPECT_FALSE(frame()) << "once rebuilt the pages stay";
  }
  // The new project shares the toolpaths; switching one on again changes its snapshot, and taking
  // the new one marks the project.
  app->document->toolpaths[1]->enabled = true;
  // Cleared so that the check after the frame can only be met by the upkeep taking the new
  // snapshot.
  app->document->modified = false;
  EXPECT_TRUE(frame());
  EXPECT_TRUE(app->document->modified);
  EXPECT_TRUE(sameQuoteJob(app->document->quotes[0].job, projectQuoteJob(*app)));
}

TEST_F(QuoteUpkeep, PicturesAdvanceWithinTheBudgetAndEachFinishedOneRebuilds) {
  ASSERT_TRUE(frame());
  ASSERT_FALSE(wanted.empty());
  // Set after the first build, so that build has no pictures to wait for and the frames below show
  // the pictures' effect alone.
  pending = 2;
  // Frame 1 finishes nothing but asks for another frame, as two remain. Frame 2 finishes one and
  // rebuilds, leaving one. Frames 3 and 4 repeat this and leave none, so frame 5 neither steps,
  // rebuilds nor asks for a redraw.
  finishes = {false, true, false, true};
  const struct {
    bool rebuilt, redraw;
  } frames[] = {{false, true}, {true, true}, {false, true}, {true, true}, {false, false}};
  for (const auto& f : frames) {
    EXPECT_EQ(frame(), f.rebuilt);
    EXPECT_EQ(app->redrawRequested, f.redraw);
  }
  // Five frames but four steps, each given 30 ms.
  EXPECT_EQ(budgets, std::vector<double>(4, 30.0)) << "no step once none is pending";
  EXPECT_EQ(pending, 0);
}

TEST_F(QuoteUpkeep, TheWantedPicturesFollowTheQuotesChoices) {
  Quote& q = app->document->quotes[0];
  makeInvoice(q, "INV-0003", "2026-03-01");
  const struct {
    // The document on show decides which choice counts: showRenders for the quote, the invoice's
    // showPictures for the invoice. Rows two and three turn on only the choice of the document
    // that is not shown, which must ask for nothing.
    bool renders, showInvoice, invoicePictures, wants;
  } rows[] = {{true, false, false, true},
              {false, false, true, false},
              {true, true, false, false},
              {true, true, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.renders) + std::to_string(row.showInvoice) + std::to_string(row.invoicePictures));
    q.showRenders = row.renders;
    q.invoice.showPictures = row.invoicePictures;
    print().quoteWindow.showInvoice = row.showInvoice;
    // Emptied so that the size check counts the request of this rebuild alone.
    wanted.clear();
    rebuildQuotePages(*app);
    ASSERT_EQ(wanted.size(), 1u);
    if (row.wants) {
      EXPECT_EQ(wanted[0], pictureSides(*app, q));
    } else {
      // Wanting no pictures is still reported, as a call with an empty list, and not by leaving
      // the call out.
      EXPECT_TRUE(wanted[0].empty());
    }
    EXPECT_EQ(print().quoteWindow.quoteDoc->title, row.showInvoice ? "Invoice INV-0003" : "Quote Q-0001");
  }
}

TEST_F(QuoteUpkeep, ClosingTheWindowDropsThePagesUnlessAPrintNeedsThem) {
  ASSERT_TRUE(frame());
  // The window stays closed from here on. What follows checks that an open print dialog and a
  // running print each suffice alone to keep the pages, and that they go once neither holds.
  print().quoteWindow.quoteDialog->open = false;
  print().request.printDialogWindow = std::make_shared<DialogState>();
  print().request.printDialogWindow->open = true;
  // Called directly because frame() answers whether pages were built, while this test asks whether
  // they are still there.
  quoteUpkeep(*app);
  EXPECT_TRUE(print().quoteWindow.quoteDoc) << "the print dialog is open";
  print().request.printDialogWindow->open = false;
  // Set with the dialog already closed, so the busy flag is the one thing that can hold the pages.
  print().request.busy = true;
  quoteUpkeep(*app);
  EXPECT_TRUE(print().quoteWindow.quoteDoc) << "printing";
  print().request.busy = false;
  wanted.clear();
  quoteUpkeep(*app);
  EXPECT_FALSE(print().quoteWindow.quoteDoc);
  ASSERT_EQ(wanted.size(), 1u);
  EXPECT_TRUE(wanted[0].empty());
}

TEST_F(QuoteUpkeep, AnOpenWindowWithoutQuotesDropsThePages) {
  ASSERT_TRUE(frame());
  // The window itself stays open, so the drop comes from the empty list and not from closing.
  app->document->quotes.clear();
  wanted.clear();
  quoteUpkeep(*app);
  EXPECT_FALSE(print().quoteWindow.quoteDoc);
  ASSERT_EQ(wanted.size(), 1u);
  EXPECT_TRUE(wanted[0].empty());
}

TEST_F(QuoteUpkeep, AQuoteWindowInItsOwnWindowIsMarkedForAFrame) {
  auto own = std::make_shared<OwnWindow>();
  // The own window is tied to the dialog by this object; the lookup compares it with the pointer
  // it is given.
  own->ownerObject = print().quoteWindow.quoteDialog;
  own->redrawRequested = false;
  auto other = std::make_shared<OwnWindow>();
  // A different, non-null owner. Placed first in the list, it would expose a search that takes the
  // first entry or marks each window.
  other->ownerObject = std::make_shared<DialogState>();
  other->redrawRequested = false;
  app->ownWindowList = {other, own};
  ASSERT_TRUE(frame());
  EXPECT_TRUE(own->redrawRequested);
  EXPECT_FALSE(other->redrawRequested);
  EXPECT_EQ(findOwnWindowByOwner(*app, print().quoteWindow.quoteDialog.get()), own);
  own->closing = true;
  EXPECT_EQ(findOwnWindowByOwner(*app, print().quoteWindow.quoteDialog.get()), nullptr) << "a closing window is none";
  // Asking for no owner finds no window.
  EXPECT_EQ(findOwnWindowByOwner(*app, nullptr), nullptr);
}

TEST_F(QuoteUpkeep, OpeningResetsTheWindowAndDropsThePages) {
  ASSERT_TRUE(frame());
  // Each flag is set to the opposite of what opening must leave, so a reset that is left out shows
  // up.
  print().quoteWindow.quoteDialog->placed = true;
  print().quoteWindow.showQuotePages = true;
  print().quoteWindow.confirmDelete = true;
  print().quoteWindow.quoteDialog->open = false;
  openQuotes(*app);
  EXPECT_TRUE(print().quoteWindow.quoteDialog->open);
  EXPECT_FALSE(print().quoteWindow.quoteDialog->placed);
  EXPECT_FALSE(print().quoteWindow.showQuotePages);
  EXPECT_FALSE(print().quoteWindow.confirmDelete);
  EXPECT_FALSE(print().quoteWindow.quoteDoc);
  // With the pages dropped on opening, the next frame has to build them again.
  EXPECT_TRUE(frame());
}

// The commands that add quotes and invoices; their counters are read back from the saved
// preferences with Python's json module, keys kept in file order.
class QuoteCommands : public QuoteUpkeep {
 protected:
  std::string savedQuoting(const std::string& key) {
    std::string out;
    // With -c, sys.argv[0] is "-c" itself, so the file is argv[1] and the key argv[2]. print adds
    // a line end, which is why the expected values finish with one.
    const std::string script =
        "import json, sys, collections\n"
        "d = json.load(open(sys.argv[1]), object_pairs_hook=collections.OrderedDict)\n"
        "print(d['quoting'][sys.argv[2]])\n";
    // The path lies below the directory that configVar set as XDG_CONFIG_HOME. Reading the file
    // shows that a counter reached the disk and was not merely raised in memory. Error output goes
    // to the same string, so a Python traceback appears in the failure message.
    EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, root.str("config/mirsel/settings.json"), key},
                                   &out, &out),
              0)
        << out;
    return out;
  }
};

TEST_F(QuoteCommands, ANewQuoteTakesTheJobTheChoicesAndTheNextNumber) {
  app->document->quotes.clear();
  // A reference into the live settings, so nextNumber can be read through it again after the quote
  // is added.
  QuoteDefaults& d = app->settings.quoting;
  d.nextNumber = 7;
  d.detail = PriceShownAs::breakdown;
  d.setupApart = false;
  d.showDrawings = false;
  d.showRenders = false;
  d.showToolpaths = true;
  d.showBreakdown = true;
  d.showSignature = false;
  d.rates.machineRate = 77;
  print().quoteWindow.showInvoice = true;
  // An index of -1 copies no quote. The result is the index of the new one, 0 in the emptied list.
  EXPECT_EQ(addQuote(*app, -1), 0);
  const Quote& q = app->document->quotes.at(0);
  // The counter is padded to four digits, and the value it had before the call is the one used: 7
  // gives Q-0007 and leaves 8.
  EXPECT_EQ(q.number, "Q-0007");
  EXPECT_EQ(q.date, "2026-03-20");
  EXPECT_EQ(q.title, "Cabinet door");
  EXPECT_EQ(q.detail, PriceShownAs::breakdown);
  EXPECT_FALSE(q.setupApart);
  EXPECT_FALSE(q.showDrawings);
  EXPECT_FALSE(q.showRenders);
  EXPECT_TRUE(q.showToolpaths);
  EXPECT_TRUE(q.showBreakdown);
  EXPECT_FALSE(q.showSignature);
  EXPECT_EQ(q.rates.machineRate, 77);
  EXPECT_TRUE(sameQuoteJob(q.job, projectQuoteJob(*app)));
  EXPECT_EQ(d.nextNumber, 8);
  EXPECT_EQ(savedQuoting("nextNumber"), "8\n");
  EXPECT_TRUE(app->document->modified);
  // Adding also moves the window to the new quote: it is selected, the view returns from invoice
  // to quote, and the old pages are dropped.
  EXPECT_EQ(print().quoteWindow.selectedQuote, 0);
  EXPECT_FALSE(print().quoteWindow.showInvoice);
  EXPECT_FALSE(print().quoteWindow.quoteDoc);
}

TEST_F(QuoteCommands, DuplicatingAnInvoicedQuoteGivesADraftOfToday) {
  app->settings.quoting.nextNumber = 12;
  // Used only up to addQuote. That call grows the list, which may move its elements, so the
  // original is read through the document again afterwards.
  Quote& first = app->document->quotes[0];
  first.status = QuoteStatus::accepted;
  makeInvoice(first, "INV-0001", "2026-02-01");
  first.invoice.payments.push_back({"2026-02-02", 100, "cash"});
  EXPECT_EQ(addQuote(*app, 0), 1);
  const Quote& copy = app->document->quotes.at(1);
  EXPECT_EQ(copy.number, "Q-0012");
  EXPECT_EQ(copy.date, "2026-03-20");
  EXPECT_EQ(copy.status, QuoteStatus::draft);
  EXPECT_FALSE(copy.hasInvoice);
  // Comparing with a default invoice covers the number, the date and the payment entered above,
  // beyond the hasInvoice flag.
  EXPECT_EQ(copy.invoice, Invoice{});
  EXPECT_EQ(copy.customer, app->document->quotes[0].customer);
  EXPECT_EQ(copy.quantity, 10);
  EXPECT_TRUE(app->document->quotes[0].hasInvoice) << "the original keeps its invoice";
  EXPECT_EQ(print().quoteWindow.selectedQuote, 1);
  EXPECT_EQ(addQuote(*app, 99), 2) << "an index outside the list makes a new quote";
  EXPECT_EQ(app->document->quotes.at(2).number, "Q-0013");
  EXPECT_EQ(app->document->quotes.at(2).customer, Customer{});
}

TEST_F(QuoteCommands, InvoicingRefreshesADraftFillsThePaymentInfoAndCounts) {
  app->settings.quoting.nextInvoice = 4;
  app->settings.quoting.rates.payInfo = "E-transfer to pay@oakleaf.example";
  const struct {
    // Payment text of the quote itself. Two spaces count as none and are replaced by the shop's
    // text, while real text is kept.
    const char* own;
    const char* expected;
  } rows[] = {{"  ", "E-transfer to pay@oakleaf.example"}, {"Cash only", "Cash only"}};
  // Runs on across the rows, as the settings do: the first invoice takes 4 and the second 5,
  // leaving 6 as the next.
  int32_t number = 4;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.own);
    // A fresh quote for each row, since one that already has an invoice is refused another.
    app->document->quotes = {quotepagetest::exampleQuote()};
    Quote& q = app->document->quotes[0];
    q.rates.payInfo = row.own;
    // The example's job has to differ from the project's, or the check that a Draft takes the
    // project's job would pass without any refresh.
    ASSERT_FALSE(sameQuoteJob(q.job, projectQuoteJob(*app)));
    print().quoteWindow.showInvoice = false;
    print().quoteWindow.confirmInvoiceDelete = true;
    app->document->modified = false;
    EXPECT_TRUE(invoiceSelectedQuote(*app));
    EXPECT_TRUE(q.hasInvoice);
    EXPECT_EQ(q.invoice.number, "INV-000" + std::to_string(number));
    EXPECT_EQ(q.invoice.date, "2026-03-20");
    EXPECT_EQ(q.rates.payInfo, row.expected);
    EXPECT_TRUE(sameQuoteJob(q.job, projectQuoteJob(*app))) << "a Draft takes the project's job first";
    ++number;
    EXPECT_EQ(savedQuoting("nextInvoice"), std::to_string(number) + "\n");
    EXPECT_TRUE(app->document->modified);
    EXPECT_TRUE(print().quoteWindow.showInvoice);
    EXPECT_FALSE(print().quoteWindow.confirmInvoiceDelete);
    EXPECT_TRUE(print().quoteWindow.quotePagesStale);
    EXPECT_FALSE(invoiceSelectedQuote(*app)) << "a quote has one invoice";
    // A refused call must not use up a number, or the invoice numbers would show a gap.
    EXPECT_EQ(app->settings.quoting.nextInvoice, number);
  }
  // A sent quote keeps the job it was sent with.
  app->document->quotes = {quotepagetest::exampleQuote()};
  app->document->quotes[0].status = QuoteStatus::sent;
  // A copy, not a reference, so it keeps the job as it was before invoicing.
  const QuoteJob sent = app->document->quotes[0].job;
  EXPECT_TRUE(invoiceSelectedQuote(*app));
  EXPECT_EQ(app->document->quotes[0].job, sent);
  app->document->quotes.clear();
  EXPECT_FALSE(invoiceSelectedQuote(*app));
}

TEST_F(QuoteCommands, RefreshingLeavesASentQuoteAloneWithoutForce) {
  Quote& q = app->document->quotes[0];
  // costSet marks the cost as entered by hand, and a refresh must carry such a cost over into the
  // new snapshot.
  q.job.sheets[0].costSet = true;
  q.job.sheets[0].cost = 99;
  const QuoteJob before = q.job;
  const struct {
    QuoteStatus status;
    // A refresh needs either force or a Draft without an invoice. So a sent quote and an invoiced
    // Draft are left alone, a declined one is refreshed when forced, and a plain Draft needs no
    // force.
    bool invoiced, force, stores;
  } rows[] = {{QuoteStatus::sent, false, false, false}, {QuoteStatus::draft, true, false, false}, {QuoteStatus::declined, false, true, true},
              {QuoteStatus::draft, false, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(int(row.status)) + std::to_string(row.invoiced) + std::to_string(row.force));
    // Put back each time, because a row that stores would leave an up-to-date job, and the next
    // would then have nothing to store.
    q.job = before;
    q.status = row.status;
    q.hasInvoice = row.invoiced;
    EXPECT_EQ(refreshFromProject(*app, q, row.force), row.stores);
    EXPECT_EQ(q.job == before, !row.stores);
    if (row.stores) {
      EXPECT_TRUE(q.job.sheets[0].costSet) << "the hand-entered cost of the sheet survives";
      EXPECT_EQ(q.job.sheets[0].cost, 99);
      EXPECT_FALSE(refreshFromProject(*app, q, true)) << "an equal snapshot stores nothing";
    }
  }
}

class QuoteSaving : public QuoteUpkeep {};

TEST_F(QuoteSaving, SavingBuildsThePagesFirstAndSaysWhatItWrote) {
  // The fixture opens the window but runs no frame, so there are no pages yet and saving has to
  // build them.
  ASSERT_FALSE(print().quoteWindow.quoteDoc);
  const std::string path = root.str("Cabinet doors quote Q-0001.pdf");
  saveQuotePdf(*app, path);
  ASSERT_TRUE(print().quoteWindow.quoteDoc);
  const std::string pages = std::to_string(print().quoteWindow.quoteDoc->pages.size());
  // The message gives the file name without its folder.
  EXPECT_EQ(app->status.message, "Saved Cabinet doors quote Q-0001.pdf (" + pages + " page(s))");
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
  EXPECT_NE(infoLine(quotePdfInfo(path), "Title").find("Quote Q-0001"), std::string::npos);

  // A path under a regular file: the system's message, and the pages stay.
  const PdfDocPtr kept = print().quoteWindow.quoteDoc;
  saveQuotePdf(*app, path + "/inside.pdf");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(app->status.message.rfind("PDF failed: ", 0), 0u) << app->status.message;
  EXPECT_NE(app->status.message.find("Not a directory"), std::string::npos) << app->status.message;
  EXPECT_EQ(print().quoteWindow.quoteDoc, kept);

  app->document->quotes.clear();
  // A marker text: if it is still there after the call, no message was written.
  app->status.message = "before";
  saveQuotePdf(*app, root.str("none.pdf"));
  EXPECT_EQ(app->status.message, "before") << "without a quote nothing is saved";
  EXPECT_FALSE(std::filesystem::exists(root.str("none.pdf")));
}

// A save cut short by the file-size limit, in a child process: the quote PDF it was replacing
// (often the one the customer has) stays whole. A plain write in its place tears the old file.
TEST_F(QuoteSaving, ASaveCutShortByAFileSizeLimitKeepsTheOldFileWhole) {
  // The pages are built in the parent, before any limit is set, so each child starts with them
  // ready.
  quoteUpkeep(*app);
  ASSERT_TRUE(print().quoteWindow.quoteDoc);
  const std::string bytes = renderPdf(*print().quoteWindow.quoteDoc);
  // The new file must be well beyond the 4096 bytes the child may write, or nothing would be cut
  // short.
  ASSERT_GT(bytes.size(), 8000u);
  const std::string old = "%PDF-1.4 the copy the customer has " + std::string(3000, 'x');
  const struct {
    const char* how;
    bool replacing;
    // The plain write is the control: it must damage the old file, which proves that the limit
    // bites and that the second row passes for the right reason.
    bool oldStaysWhole;
  } rows[] = {{"plain write", false, false}, {"saveQuotePdf", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    const std::string path = root.str(std::string("sent ") + row.how + ".pdf");
    ASSERT_TRUE(testsupport::writeFile(path, old));
    // Resource limits belong to a process, and a lowered hard limit can't be raised again without
    // privileges. The child takes the limit with it when it ends, and the tests that follow keep
    // theirs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default this signal kills the process. Ignored, it lets the write fail with an error
      // instead, which the save can then report.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      if (row.replacing) {
        saveQuotePdf(*app, path);
        // Exit code 0 means that the failure was reported. _exit ends the child at once, without
        // the fixture's destructors or the rest of the test program, which belong to the parent.
        _exit(app->status.message.rfind("PDF failed: ", 0) == 0 ? 0 : 1);
      }
      // Truncating empties the old file on opening, before a single new byte is written.
      std::ofstream plain(path, std::ios::binary | std::ios::trunc);
      plain.write(bytes.data(), std::streamsize(bytes.size()));
      // Needed because _exit runs no destructor, so bytes still in the stream's buffer would be
      // lost and the limit might not be met.
      plain.flush();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child; the exit code has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reports its failure";
    EXPECT_EQ(testsupport::readFile(path) == old, row.oldStaysWhole);
    // Collects files with ".saving-" in their names; a failed save must not leave any of these
    // beside the target.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root.path))
      if (entry.path().filename().string().find(".saving-") != std::string::npos) left.push_back(entry.path());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// The form rows in scripted frames on the recording canvas.
class QuoteFormRows : public uitest::UiFixture {
 protected:
  void SetUp() override {
    makeUi(800, 600, 1.0);
    // Keeps the last rectangle reported for each label, which is how the tests find a row without
    // knowing the layout.
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      shown[label] = r;
    };
    form.ui = ui;
  }
  void draw(const std::function<void()>& rows, const std::vector<InputEvent>& events = {}) {
    // Emptied so that the map describes the latest frame and holds no widget that is no longer
    // drawn.
    shown.clear();
    frame(events, [&] {
      pushLayoutRect(*ui, {10, 10, 500, 500});
      rows();
      popLayout(*ui);
    });
  }
  void clickOn(const std::string& label, const std::function<void()>& rows) {
    // A frame must have been drawn before, or there is no rectangle to click on.
    ASSERT_TRUE(shown.count(label)) << label;
    // Copied, because each draw() below empties the map.
    const Rect r = shown.at(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    // Move, press and release each get a frame of their own, as the widgets see input frame by
    // frame. The last frame has no events and shows the state after the click.
    draw(rows, {uitest::moveTo(x, y)});
    draw(rows, {uitest::pressAt(x, y)});
    draw(rows, {uitest::releaseAt(x, y)});
    draw(rows);
  }

  AppContext app;
  QuoteForm form;
  std::map<std::string, Rect> shown;
};

TEST_F(QuoteFormRows, ASectionRemembersBeingClosedAndForgetsEveryCopyWhenOpened) {
  // One result is added per frame drawn, so back() is the answer of the latest frame.
  std::vector<bool> results;
  const auto rows = [&] { results.push_back(quoteSection(app, form, "Customer")); };
  draw(rows);
  EXPECT_TRUE(results.back()) << "a section starts open";
  clickOn("Customer", rows);
  EXPECT_FALSE(results.back());
  EXPECT_EQ(printOf(app).quoteWindow.closedSections, std::vector<std::string>{"Customer"});
  // A second "Customer" is added by hand. Opening must remove both, since one left behind would
  // keep the section closed; "Pages" must stay.
  printOf(app).quoteWindow.closedSections.push_back("Customer");
  printOf(app).quoteWindow.closedSections.push_back("Pages");
  clickOn("Customer", rows);
  EXPECT_TRUE(results.back());
  EXPECT_EQ(printOf(app).quoteWindow.closedSections, std::vector<std::string>{"Pages"});
}

TEST_F(QuoteFormRows, AnIntegerRowRoundsHalvesAwayFromZeroAndKeepsItsMinimum) {
  const struct {
    std::u32string typed;
    int32_t minimum;
    // The value after typing: 2.5 rounds up to 3 and 2.4 down to 2, -4 is raised to the minimum of
    // 1, 0 stays where the minimum is 0, and 5000000 is cut to the upper bound of 1000000.
    int32_t stored;
  } rows[] = {{U"2.5", 1, 3}, {U"2.4", 1, 2}, {U"-4", 1, 1}, {U"0", 0, 0}, {U"5000000", 1, 1000000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.typed.begin(), row.typed.end()));
    // Unlike each stored value, so each row is a real change.
    int32_t value = 7;
    bool changed = false;
    // The row call stands left of the ||, so it is drawn in each frame even once changed is true.
    // The flag stays set, whichever frame reports the edit.
    const auto draws = [&] { changed = quoteIntRow("Quantity", value, row.minimum, "parts", form) || changed; };
    draw(draws);
    clickOn("Quantity", draws);
    // Control+A selects the old 7, so the typed text replaces it and is not added to it.
    std::vector<InputEvent> keys = {uitest::keyEvent(Key::a, modControl)};
    for (const InputEvent& e : uitest::typed(row.typed)) keys.push_back(e);
    keys.push_back(uitest::keyEvent(Key::enter));
    draw(draws, keys);
    draw(draws);
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, row.stored);
    // Takes the focus from the field, so the next row starts with a click into an unfocused one.
    ui->focusId = 0;
    draw(draws);
  }
}

TEST_F(QuoteFormRows, ATextRowReportsACommittedEdit) {
  std::string text = "Ann";
  bool changed = false;
  const auto draws = [&] { changed = quoteTextRow("Name", text, "Customer name", form) || changed; };
  draw(draws);
  ASSERT_TRUE(shown.count("Name"));
  EXPECT_GE(shown.at("Name").x, form.labelWidth - 1) << "the field stands right of the label column";
  clickOn("Name", draws);
  std::vector<InputEvent> keys;
  // Nothing is selected first, so the typed text joins the old. The expected "Ann Smith" also
  // needs the click in the middle of the field to leave the caret after "Ann".
  for (const InputEvent& e : uitest::typed(U" Smith")) keys.push_back(e);
  keys.push_back(uitest::keyEvent(Key::enter));
  draw(draws, keys);
  draw(draws);
  EXPECT_TRUE(changed);
  EXPECT_EQ(text, "Ann Smith");
}

}  // namespace
}  // namespace mirsel
