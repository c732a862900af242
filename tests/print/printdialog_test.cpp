// The print dialog over scripted frames, and the print flow: the job's options from the choices,
// the sheets written to the temporary file and sent to a private CUPS queue, the manual's
// hand-over with the help, and the job titles.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/print/cupsfixture.h"
#include "help/helpstate.h"
#include "pdf/pdfwriter.h"
#include "print/cups.h"
#include "print/printdialog.h"
#include "print/printjobs.h"
#include "print/printstate.h"
#include "printtest.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

// A document of pages of the size, "Page N" on each.
PdfDocPtr pagesOf(int count, double w = 210, double h = 297, const std::string& subject = "") {
  // A count of 0 gives a document without pages, which the dialog refuses to open.
  PdfDocPtr doc = printtest::dejaVuDoc();
  doc->subject = subject;
  for (int i = 1; i <= count; ++i) {
    const int32_t p = addPage(*doc, w, h);
    addText(*doc, p, 30, 60, "Page " + std::to_string(i), 28, PdfFace::regular, {});
  }
  return doc;
}

// One text event for each byte, so this suits plain ASCII; a character of several bytes would
// arrive in pieces.
std::vector<InputEvent> typedRunes(const std::string& text) {
  std::vector<InputEvent> out;
  for (char c : text) {
    InputEvent e;
    e.kind = InputEventKind::text;
    e.rune = int32_t(c);
    out.push_back(e);
  }
  return out;
}

// The first match counts. A missing option reads "(absent)", which keeps it apart from one that is
// there with an empty value.
std::string optionOf(const PrintOptions& options, const std::string& name) {
  for (const auto& [k, v] : options)
    if (k == name) return v;
  return "(absent)";
}

class PrintDialogFrames : public uitest::UiFixture {
 protected:
  void SetUp() override {
    makeUi(1000, 800, 1.0);
    app = printtest::emptyApp();
    app->ui = ui;
    app->settings = defaultSettings();
    // The report fills shown with the place of each widget of the print dialog by its label.
    // draw() empties the map first, so a label found there was drawn in the latest frame, and one
    // that is missing was not.
    ui->widgetRectReport = [this](const std::string& context, const std::string& label, const Rect& r) {
      if (context == "print") shown[label] = r;
    };
    // No printing system unless a test says otherwise: nothing reaches a real printer.
    cupsLib() = CupsLib{};
    cupsLib().tried = true;
  }
  // The library state is global and outlives the fixture, so it is reset for the tests that
  // follow.
  void TearDown() override { cupsLib() = CupsLib{}; }

  PrintRequest& request() { return printOf(*app).request; }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    frame(events, [this] { printDialog(*app); });
  }
  void settle() {
    draw();
    draw();
  }
  // Move, press and release come in frames of their own, as from a real mouse. The last frame has
  // no input and refills shown with the dialog as the click left it.
  void clickAt(double x, double y) {
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw();
  }
  void click(const std::string& label) {
    // A failed ASSERT leaves this helper but not the test that called it, so further failures may
    // follow from the first.
    ASSERT_TRUE(shown.count(label)) << label;
    const Rect r = shown.at(label);
    // The click lands at most 8 pixels from the left end: a widget 200 wide is hit at 8, one 10
    // wide at 5.
    clickAt(r.x + std::min(r.w / 2, 8.0), r.y + r.h / 2);
  }
  // The page list field stands beside the "Pages" choice.
  void typePages(const std::string& text) {
    ASSERT_TRUE(shown.count("Pages"));
    const Rect r = shown.at("Pages");
    // The field reports no place of its own here, so it is hit 150 pixels right of where the
    // "Pages" choice begins. The number follows the dialog's layout and has to change with it.
    clickAt(r.x + 90 + 60, r.y + r.h / 2);
    draw(typedRunes(text));
    draw({uitest::keyEvent(Key::enter)});
    draw();
  }
  // Opens the dialog on a document with two listed printers, the second the default.
  void openWithPrinters(const PdfDocPtr& doc, PrintKind kind = PrintKind::sheets) {
    if (kind == PrintKind::sheets) printOf(*app).sheetsDoc = doc;
    if (kind == PrintKind::quote) printOf(*app).quoteWindow.quoteDoc = doc;
    openPrintDialog(*app, kind, doc);
    // Opening looks up the printers itself and finds none in this fixture, so the list has to be
    // filled afterwards.
    request().printers = {{"q", "Office PDF", "Second floor", true}, {"p", "Plotter", "", false}};
    request().selectedPrinter = 0;
    settle();
  }

  AppContextRef app;
  std::map<std::string, Rect> shown;
};

TEST_F(PrintDialogFrames, TitlesByKind) {
  // The quote's title comes from the subject of its document, which tells an invoice from a quote;
  // without a document it falls back to "Quote".
  printOf(*app).quoteWindow.quoteDoc = pagesOf(1, 210, 297, "Invoice");
  EXPECT_EQ(printDialogTitle(*app, PrintKind::sheets), "Print Sheets");
  EXPECT_EQ(printDialogTitle(*app, PrintKind::manual), "Print Manual");
  EXPECT_EQ(printDialogTitle(*app, PrintKind::quote), "Print Invoice");
  printOf(*app).quoteWindow.quoteDoc->subject = "Quote";
  EXPECT_EQ(printDialogTitle(*app, PrintKind::quote), "Print Quote");
  printOf(*app).quoteWindow.quoteDoc = nullptr;
  EXPECT_EQ(printDialogTitle(*app, PrintKind::quote), "Print Quote");
}

TEST_F(PrintDialogFrames, NoPrintingSystemSaysSoAndCannotPrint) {
  openPrintDialog(*app, PrintKind::sheets, pagesOf(2));
  settle();
  EXPECT_TRUE(printDialogOpen(*app));
  EXPECT_TRUE(request().printers.empty());
  EXPECT_TRUE(shown.count("No printers found"));
  EXPECT_TRUE(shown.count("All pages (2)"));
  click("Print");
  EXPECT_TRUE(printDialogOpen(*app)) << "Print is disabled without printers";
  // jobPrinter is filled when a print is confirmed, so an empty one shows that the click did
  // nothing.
  EXPECT_TRUE(request().jobPrinter.empty());
  click("Cancel");
  EXPECT_FALSE(printDialogOpen(*app));
}

TEST_F(PrintDialogFrames, DocumentsWithoutPagesAndBusyPrintingAreIgnored) {
  openPrintDialog(*app, PrintKind::sheets, nullptr);
  EXPECT_FALSE(printDialogOpen(*app));
  openPrintDialog(*app, PrintKind::sheets, pagesOf(0));
  EXPECT_FALSE(printDialogOpen(*app));
  // This document has pages, so being busy is the one reason left to refuse it. The kind stays at
  // sheets because the refused call must not touch the request of the job under way.
  request().busy = true;
  openPrintDialog(*app, PrintKind::quote, pagesOf(3));
  EXPECT_FALSE(printDialogOpen(*app));
  EXPECT_EQ(request().kind, PrintKind::sheets);
  EXPECT_TRUE(isPrinting(*app));
  EXPECT_EQ(printHint(*app), "");
}

TEST_F(PrintDialogFrames, TheDefaultShowsFirstWithItsPlace) {
  openWithPrinters(pagesOf(3));
  EXPECT_TRUE(shown.count("Printer"));
  EXPECT_TRUE(shown.count("Second floor"));
  EXPECT_TRUE(shown.count("All pages (3)"));
}

TEST_F(PrintDialogFrames, ABadPageListCountsOnlyWhenPagesAreChosen) {
  openWithPrinters(pagesOf(10));
  // While all pages are chosen the field takes no typing.
  typePages("0");
  EXPECT_EQ(request().pagesText, "");
  EXPECT_EQ(request().pageMode, PageMode::all);
  click("Pages");
  EXPECT_EQ(request().pageMode, PageMode::pages);
  // The same text is now taken, because the choice was switched to pages first. 0 lies outside 1
  // to 10, so the hint appears and Print is blocked.
  typePages("0");
  EXPECT_EQ(request().pagesText, "0");
  EXPECT_TRUE(shown.count("Pages from 1 to 10, like 1-3, 5"));
  click("Print");
  EXPECT_TRUE(printDialogOpen(*app)) << "Print is disabled";
  // Back on all pages the list does not count and Print works.
  click("All pages (10)");
  EXPECT_FALSE(shown.count("Pages from 1 to 10, like 1-3, 5"));
  click("Print");
  EXPECT_FALSE(printDialogOpen(*app));
  // The job is filled in before it is sent, so the printer and options can be read here although
  // sending fails for want of a printing system. The "0" still in the field must not turn into a
  // page range.
  EXPECT_EQ(request().jobPrinter, "q");
  EXPECT_EQ(optionOf(request().jobOptions, "page-ranges"), "(absent)");
  EXPECT_EQ(app->status.message, "Printing failed: No printing system (CUPS) found");
  EXPECT_FALSE(isPrinting(*app));
}

TEST_F(PrintDialogFrames, TheJobOptionsFollowTheChoices) {
  struct Row {
    const char* what;
    int copies;
    bool bothSides;
    const char* pages;
    double w, h;
    PrintOptions expected;
  };
  // No copies count as one, and collate is set just for the row with more than one copy. The page
  // list loses its spaces and its semicolon becomes a comma. 216 x 279 still passes for Letter,
  // 215.9 x 279.4, and a landscape page gives the same paper name as an upright one.
  const std::vector<Row> rows = {
      {"one copy, A4", 1, false, "", 210, 297, {{"copies", "1"}, {"sides", "one-sided"}, {"media", "A4"}}},
      {"no copies typed", 0, false, "", 210, 297, {{"copies", "1"}, {"sides", "one-sided"}, {"media", "A4"}}},
      {"three collated copies, both sides, pages",
       3,
       true,
       " 2 - 3 ; 5",
       216,
       279,
       {{"copies", "3"},
        {"sides", "two-sided-long-edge"},
        {"page-ranges", "2-3,5"},
        {"media", "Letter"},
        {"collate", "true"}}},
      {"landscape Letter", 1, false, "", 279.4, 215.9,
       {{"copies", "1"}, {"sides", "one-sided"}, {"media", "Letter"}}},
      {"landscape A4", 1, false, "", 297, 210, {{"copies", "1"}, {"sides", "one-sided"}, {"media", "A4"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Opening works again for every row because the failed send of the row before has cleared the
    // busy state. The choices are set after it, straight in the request.
    openWithPrinters(pagesOf(6, row.w, row.h));
    request().copies = row.copies;
    request().bothSides = row.bothSides;
    request().pageMode = *row.pages ? PageMode::pages : PageMode::all;
    request().pagesText = row.pages;
    confirmPrint(*app);
    EXPECT_EQ(request().jobOptions, row.expected);
    EXPECT_EQ(request().printerName, "q");
  }
}

TEST_F(PrintDialogFrames, TheRememberedPrinterIsChosenWhileListed) {
  // The name is set before the dialog opens, since that is when the remembered printer is looked
  // for in the list. "q" is made the default below, so finding "p" chosen cannot come from the
  // default.
  request().printerName = "p";
  cupsLib() = CupsLib{};
  const cupstest::PrivateCups& cups = cupstest::privateCups();
  ASSERT_TRUE(cups.error.empty()) << cups.error;
  ASSERT_TRUE(cups.addQueue("p", "Plotter", "Basement"));
  ASSERT_TRUE(cups.addQueue("q", "Office PDF", "Second floor"));
  ASSERT_EQ(cups.tool({"lpadmin", "-d", "q"}), 0);
  openPrintDialog(*app, PrintKind::sheets, pagesOf(2));
  settle();
  ASSERT_EQ(request().printers.size(), 2u);
  EXPECT_EQ(request().printers[size_t(request().selectedPrinter)].name, "p");
  EXPECT_TRUE(shown.count("Basement"));
  // Gone from the list: the default (first) is chosen.
  request().printDialogWindow->open = false;
  request().printerName = "gone";
  openPrintDialog(*app, PrintKind::sheets, pagesOf(2));
  EXPECT_EQ(request().selectedPrinter, 0);
  EXPECT_EQ(request().printers[0].name, "q");
  // Refresh keeps the one chosen.
  request().selectedPrinter = 1;
  settle();
  // The list is read anew and the choice found again by name, so the test compares names and not
  // positions.
  click("Refresh");
  EXPECT_EQ(request().printers[size_t(request().selectedPrinter)].name, "p");
}

TEST_F(PrintDialogFrames, SheetsGoToTheQueueAndTheFileIsDeleted) {
  cupsLib() = CupsLib{};
  const cupstest::PrivateCups& cups = cupstest::privateCups();
  ASSERT_TRUE(cups.error.empty()) << cups.error;
  ASSERT_TRUE(cups.addQueue("q", "Office PDF", "Second floor"));
  ASSERT_EQ(cups.tool({"lpadmin", "-d", "q"}), 0);
  app->document->job.name = "Shelf";
  printOf(*app).sheetsDoc = pagesOf(3);
  openPrintDialog(*app, PrintKind::sheets, printOf(*app).sheetsDoc);
  settle();
  // The queue prints in its own time, so the files already there are noted before the click, and
  // waitForPrinted looks for one that is not among them.
  const std::set<std::string> before = cups.printedFiles();
  click("Print");
  EXPECT_FALSE(printDialogOpen(*app));
  EXPECT_EQ(app->status.message, "Sent Shelf - Setup and Tool Sheets to q");
  // The temporary file is gone as soon as the job is handed over, without waiting for the queue to
  // print it.
  EXPECT_FALSE(std::filesystem::exists(tempPrintPath()));
  EXPECT_FALSE(isPrinting(*app));
  const std::string printed = cups.waitForPrinted(before);
  ASSERT_FALSE(printed.empty());
  std::string info;
  ASSERT_EQ(testsupport::runTool({"pdfinfo", printed}, info), 0);
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Shelf - Setup and Tool Sheets"), std::string::npos) << info;
}

TEST_F(PrintDialogFrames, TheManualIsHandedToTheHelpAndPrintedWhenReady) {
  cupsLib() = CupsLib{};
  const cupstest::PrivateCups& cups = cupstest::privateCups();
  ASSERT_TRUE(cups.error.empty()) << cups.error;
  ASSERT_TRUE(cups.addQueue("q", "Office PDF", "Second floor"));
  HelpState& help = helpOf(*app);
  help.manualPages = pagesOf(4, 215.9, 279.4);
  openPrintDialog(*app, PrintKind::manual, help.manualPages);
  settle();
  request().selectedPrinter = 0;
  // The printer is picked by name, as the private server may list other queues too.
  for (size_t i = 0; i < request().printers.size(); ++i)
    if (request().printers[i].name == "q") request().selectedPrinter = int32_t(i);
  // For the manual, Print writes no file itself. It leaves a request and a path with the help and
  // stays busy until pollPrint sees the answer.
  click("Print");
  EXPECT_EQ(app->status.message, "Preparing the manual for the printer...");
  EXPECT_TRUE(isPrinting(*app));
  EXPECT_TRUE(help.printPdfRequest);
  EXPECT_EQ(help.printPdfPath, tempPrintPath());
  EXPECT_EQ(optionOf(request().jobOptions, "media"), "Letter");
  // Nothing happens until the help says the file is there.
  pollPrint(*app);
  EXPECT_TRUE(isPrinting(*app));
  openPrintDialog(*app, PrintKind::sheets, pagesOf(1));
  EXPECT_FALSE(printDialogOpen(*app)) << "no dialog while the manual is prepared";
  // The help's builder writes the file and says so, as the help module does.
  help.printPdfRequest = false;
  ASSERT_TRUE(testsupport::writeFile(help.printPdfPath, renderPdf(*help.manualPages)));
  help.printPdfReady = true;
  const std::set<std::string> before = cups.printedFiles();
  pollPrint(*app);
  EXPECT_EQ(app->status.message, "Sent Mirsel User Manual to q");
  EXPECT_FALSE(isPrinting(*app));
  // Path and flag are cleared after sending, or the next poll would take the same job for a new
  // one.
  EXPECT_TRUE(help.printPdfPath.empty());
  EXPECT_FALSE(help.printPdfReady);
  EXPECT_FALSE(std::filesystem::exists(tempPrintPath()));
  const std::string printed = cups.waitForPrinted(before);
  ASSERT_FALSE(printed.empty());
  std::string info;
  ASSERT_EQ(testsupport::runTool({"pdfinfo", printed}, info), 0);
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  // pdfinfo gives points: 215.9 / 25.4 x 72 = 612 and 279.4 / 25.4 x 72 = 792, so the Letter size
  // came through unscaled.
  EXPECT_NE(info.find("612 x 792"), std::string::npos) << info;
}

TEST_F(PrintDialogFrames, AFailedManualBuildIsReported) {
  openWithPrinters(pagesOf(2), PrintKind::manual);
  helpOf(*app).manualPages = pagesOf(2);
  click("Print");
  HelpState& help = helpOf(*app);
  ASSERT_FALSE(help.printPdfPath.empty());
  help.printPdfRequest = false;
  // The help answers with an error in place of the ready flag. pollPrint has to end the job on
  // either, or printing would stay busy and no dialog would open again.
  help.printPdfError = "the manual could not be laid out";
  pollPrint(*app);
  EXPECT_EQ(app->status.message, "Printing failed: the manual could not be laid out");
  EXPECT_FALSE(isPrinting(*app));
  EXPECT_TRUE(help.printPdfPath.empty());
  EXPECT_TRUE(help.printPdfError.empty());
  // A later frame finds nothing to do.
  setStatus(*app, "later");
  pollPrint(*app);
  EXPECT_EQ(app->status.message, "later");
}

TEST(PrintJobTitles, ByKindAndProject) {
  AppContextRef app = printtest::emptyApp();
  app->document->job.name = "";
  EXPECT_EQ(printJobTitle(*app, PrintKind::sheets), "Setup and Tool Sheets");
  app->document->job.name = "Door";
  EXPECT_EQ(printJobTitle(*app, PrintKind::sheets), "Door - Setup and Tool Sheets");
  // Once the project has a file, its name without folder and extension wins over the job name
  // "Door".
  app->document->path = "/home/someone/jobs/shop job.mirsel";
  EXPECT_EQ(printJobTitle(*app, PrintKind::sheets), "shop job - Setup and Tool Sheets");
  EXPECT_EQ(printJobTitle(*app, PrintKind::manual), "Mirsel User Manual");
  EXPECT_EQ(printJobTitle(*app, PrintKind::quote), "Quote");
  // The document is there but has no title yet, so the plain word is used. The job title reads the
  // document's title, while the dialog's heading reads its subject.
  printOf(*app).quoteWindow.quoteDoc = printtest::dejaVuDoc();
  EXPECT_EQ(printJobTitle(*app, PrintKind::quote), "Quote");
  printOf(*app).quoteWindow.quoteDoc->title = "Invoice 2026-014";
  EXPECT_EQ(printJobTitle(*app, PrintKind::quote), "Invoice 2026-014");
}

TEST(PrintJobFiles, ThePrivateFolderHoldsTheProcesssOwnFile) {
  const std::string path = tempPrintPath();
  const std::filesystem::path p(path);
  // The process id in the name keeps two running copies of the program from writing to the same
  // file.
  EXPECT_EQ(p.filename().string(), "mirsel-print-" + std::to_string(::getpid()) + ".pdf");
  struct stat st {};
  ASSERT_EQ(::stat(p.parent_path().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 lets the owner in and
  // nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(p.parent_path().filename().string().rfind("mirsel-", 0), 0u);
}

TEST(PrintJobFiles, AFailedSendStillDeletesTheFile) {
  AppContextRef app = printtest::emptyApp();
  cupsLib() = CupsLib{};
  cupsLib().tried = true;
  // The printer is set by hand because no dialog was confirmed here; sendPdfToPrinter takes it
  // from the request.
  printOf(*app).request.jobPrinter = "q";
  const std::string path = tempPrintPath();
  ASSERT_TRUE(testsupport::writeFile(path, "%PDF-1.4\n"));
  sendPdfToPrinter(*app, path);
  EXPECT_EQ(app->status.message, "Printing failed: No printing system (CUPS) found");
  EXPECT_FALSE(std::filesystem::exists(path));
  // This test has no fixture to clean up after it, so it resets the global library state itself.
  cupsLib() = CupsLib{};
}

TEST(PrintPageSizes, FollowTheSheetSettings) {
  AppContext app;
  app.settings = defaultSettings();
  using Size = std::pair<double, double>;
  EXPECT_EQ(manualPageSize(app), (Size{210, 297}));
  EXPECT_EQ(sheetPageSize(app), (Size{210, 297}));
  app.settings.sheetLandscape = true;
  EXPECT_EQ(sheetPageSize(app), (Size{297, 210}));
  EXPECT_EQ(manualPageSize(app), (Size{210, 297}));
  // Landscape is still on from above, so the sheet turns to 279.4 x 215.9, while the manual takes
  // the same paper but stays upright.
  app.settings.sheetPaper = 1;
  EXPECT_EQ(sheetPageSize(app), (Size{279.4, 215.9}));
  EXPECT_EQ(manualPageSize(app), (Size{215.9, 279.4}));
}

}  // namespace
}  // namespace mirsel
