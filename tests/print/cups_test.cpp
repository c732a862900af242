// Printing through libcups: the typed page list, the library looked for once, and a private CUPS
// scheduler with cups-pdf that receives the jobs, read back with poppler's tools.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/syslib.h"
#include "support/print/cupsfixture.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfwriter.h"
#include "print/cups.h"
#include "printtest.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using cupstest::privateCups;

// Checks printing from the typed page list to the finished paper. The first two tests need no
// CUPS; the CupsLoading tests swap the library table or the loader to act out a missing or
// incomplete library; the CupsScheduler tests send real jobs to a private scheduler and inspect
// the PDF that comes out. The loader and the cupsLib record are shared by the whole process, so
// the fixtures clear the record before a test and put both back after it.
TEST(PageRanges, TypedListsAgainstTenPages) {
  struct Row {
    const char* typed;
    bool ok;
    const char* ranges;
  };
  // An open end is filled from the document: "-4" starts at 1, and "7-" ends at 10. Commas and
  // semicolons both separate, blanks are dropped, repeats stay, and "3-3" shrinks to "3". Empty or
  // blank text is accepted with no ranges, but separators without a number are refused, as are
  // reversed ranges, signs and numbers outside 1 to 10.
  const Row rows[] = {
      {"1-3, 5", true, "1-3,5"},
      {"  5 \t", true, "5"},
      {"3-3", true, "3"},
      {"-4", true, "1-4"},
      {"7-", true, "7-10"},
      {"-", true, "1-10"},
      {"1;2,2", true, "1,2,2"},
      {"", true, ""},
      {" \t\r\n\v\f", true, ""},
      {"0", false, ""},
      {"11", false, ""},
      {"5-3", false, ""},
      {"2-x", false, ""},
      {" , ; ,", false, ""},
      {"99999999999", false, ""},
      {"+5", false, ""},
      {"1-2-3", false, ""},
      {"4 , 2 - 6 ;10", true, "4,2-6,10"},
  };
  for (const Row& row : rows) {
    const PageRangeResult r = parsePageRanges(row.typed, 10);
    EXPECT_EQ(r.ok, row.ok) << "\"" << row.typed << "\"";
    EXPECT_EQ(r.ranges, row.ranges) << "\"" << row.typed << "\"";
  }
}

// The info text is the label unless it is empty or merely repeats the queue's name; then the name
// is used, with its instance if it has one.
TEST(PrinterLabels, InfoOnlyWhenItSaysMore) {
  EXPECT_EQ(printerLabel({"q", "Office laser", "", false}), "Office laser");
  EXPECT_EQ(printerLabel({"q", "q", "", false}), "q");
  EXPECT_EQ(printerLabel({"q/draft", "", "Hall", true}), "q/draft");
}

// The library table and the process's record put back around each test.
class CupsLoading : public ::testing::Test {
 protected:
  // An empty record makes the next loadCups look for the library again instead of answering from
  // an earlier test.
  void SetUp() override { cupsLib() = CupsLib{}; }
  void TearDown() override {
    // The file names are restored too, since a test here overwrites them in the process-wide
    // table.
    resetSystemLibraries();
    libraryLoader() = systemLibraryLoader();
    cupsLib() = CupsLib{};
  }
};

TEST_F(CupsLoading, NoLibraryMeansNoPrintersAndLooksOnce) {
  // Two names that can't be opened, so one full search costs exactly two open calls.
  systemLibrary(SystemLibraryId::cups).fileNames = {"libcups-not-here.so.2", "libcups-not-here.so"};
  int opens = 0;
  LibraryLoader counting = systemLibraryLoader();
  // The capture copies the original open function before the member is replaced; calling
  // counting.open from inside would recurse.
  counting.open = [&opens, inner = counting.open](const char* name) {
    ++opens;
    return inner(name);
  };
  libraryLoader() = counting;
  EXPECT_FALSE(loadCups());
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(listPrinters().empty());
  // The file doesn't exist either, yet the message is about the missing printing system, so that
  // is what gets reported.
  const PrintResult r = printFile("q", "/nonexistent.pdf", "t", {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "No printing system (CUPS) found");
  EXPECT_FALSE(loadCups());
  EXPECT_EQ(opens, 2) << "a missing library is looked for once";
}

// A library that opens but lacks cupsPrintFile must be treated like no library: loading fails, no
// handle is kept, and the callers give the same answers as in the test above.
TEST_F(CupsLoading, ALibraryWithoutThePrintCallCountsAsNone) {
  LibraryLoader partial = systemLibraryLoader();
  partial.symbol = [](void* lib, const char* name) -> void* {
    return std::strcmp(name, "cupsPrintFile") == 0 ? nullptr : ::dlsym(lib, name);
  };
  libraryLoader() = partial;
  EXPECT_FALSE(loadCups());
  EXPECT_EQ(cupsLib().handle, nullptr);
  EXPECT_TRUE(listPrinters().empty());
  EXPECT_EQ(printFile("q", "/nonexistent.pdf", "t", {}).message, "No printing system (CUPS) found");
}

// ---- against the private scheduler ----

// A document of three A4 pages reading "Page 1" to "Page 3", page N with N black squares in a
// row, or of the size given.
std::string threePagePdf(const std::string& path, double w = 210, double h = 297) {
  PdfDocPtr doc = printtest::dejaVuDoc();
  doc->title = "Three pages";
  for (int i = 1; i <= 3; ++i) {
    const int32_t p = addPage(*doc, w, h);
    addText(*doc, p, 30, 60, "Page " + std::to_string(i), 28, PdfFace::regular, {});
    // Squares of 20 mm start at x = 20, 50 and 80, which puts their centres at 30, 60 and 90, all
    // at y = 110. printedPageMarks samples exactly these points, so the two must change together.
    for (int k = 0; k < i; ++k) addRect(*doc, p, 20 + 30 * k, 100, 20, 20, true, {}, 0);
  }
  EXPECT_TRUE(testsupport::writeFile(path, renderPdf(*doc)));
  return path;
}

std::string pdfInfo(const std::string& path) {
  std::string out;
  EXPECT_EQ(testsupport::runTool({"pdfinfo", path}, out), 0) << out;
  return out;
}

// How many of the page's marks each page of the file shows, rendered at one pixel per millimetre:
// the printed text comes back in fonts without a text mapping, so the pages are told apart by ink.
std::vector<int> printedPageMarks(const std::string& path, int pages, const std::string& scratch) {
  // Returns one count a page, in page order. If a page can't be rendered the list ends early, and
  // a comparison with the expected list fails as well.
  std::vector<int> marks;
  for (int n = 1; n <= pages; ++n) {
    const std::string stem = scratch + "/page" + std::to_string(n);
    // At 25.4 dots an inch a pixel is one millimetre, so the positions in threePagePdf serve
    // directly as pixel coordinates. With -singlefile the output is named after the stem without a
    // page number.
    EXPECT_EQ(testsupport::runTool({"pdftoppm", "-r", "25.4", "-gray", "-singlefile", "-f", std::to_string(n), "-l",
                                    std::to_string(n), path, stem}),
              0);
    const std::string pgm = testsupport::readFile(stem + ".pgm");
    // "P5\nW H\n255\n" and the rows.
    int w = 0, h = 0, max = 0, consumed = 0;
    // The %n stores how many characters were read but isn't counted in the result, so a full
    // header returns 3.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &consumed) != 3 || w <= 0 || h <= 0) {
      ADD_FAILURE() << "no page " << n;
      return marks;
    }
    // A single whitespace character separates the header from the pixels.
    const size_t start = size_t(consumed) + 1;
    int count = 0;
    for (int k = 0; k < 3; ++k) {
      // One byte a pixel, row 110, columns 30, 60 and 90. Page 2 has squares at the first two, so
      // it counts 2.
      const size_t at = start + size_t(110) * size_t(w) + size_t(30 + 30 * k);
      if (at < pgm.size() && uint8_t(pgm[at]) < 128) ++count;
    }
    marks.push_back(count);
  }
  return marks;
}

class CupsScheduler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cupstest::PrivateCups& cups = privateCups();
    // A scheduler that didn't start is not reported here; SetUp fails each test with its error
    // instead.
    if (!cups.error.empty()) return;
    cups.addQueue("p", "Plotter room printer", "Basement");
    cups.addQueue("q", "Office PDF", "Second floor");
    // Makes q the default although p was added first, so a listing in order of creation would not
    // pass.
    cups.tool({"lpadmin", "-d", "q"});
    // An lpoptions file without a "Default" line would hide the server's default.
    cups.tool({"lpoptions", "-p", "q/letter", "-o", "media=Letter"});
  }
  void SetUp() override {
    ASSERT_TRUE(privateCups().error.empty()) << privateCups().error;
    // Each test loads the library anew, which the last one relies on to have its altered loader
    // used.
    cupsLib() = CupsLib{};
  }
  void TearDown() override {
    libraryLoader() = systemLibraryLoader();
    cupsLib() = CupsLib{};
  }
  testsupport::ScratchDir dir{"cupsjobs"};
};

TEST_F(CupsScheduler, ListsTheDefaultFirstWithDescriptionsAndInstances) {
  const std::vector<PrinterInfo> printers = listPrinters();
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].name, "q");
  EXPECT_TRUE(printers[0].isDefault);
  EXPECT_EQ(printers[0].info, "Office PDF");
  EXPECT_EQ(printers[0].location, "Second floor");
  // Collected in a set because the order after the default is left open.
  std::set<std::string> others;
  for (size_t i = 1; i < printers.size(); ++i) {
    EXPECT_FALSE(printers[i].isDefault);
    others.insert(printers[i].name);
    if (printers[i].name == "p") {
      EXPECT_EQ(printers[i].info, "Plotter room printer");
      EXPECT_EQ(printers[i].location, "Basement");
      EXPECT_EQ(printerLabel(printers[i]), "Plotter room printer");
    }
  }
  EXPECT_EQ(others, (std::set<std::string>{"p", "q/letter"}));
}

TEST_F(CupsScheduler, CopiesOfAPageRangeCollatedUnderTheTitle) {
  const std::string pdf = threePagePdf(dir.str("three.pdf"));
  // The files present before the job are remembered so that waitForPrinted can tell the new one
  // apart.
  const std::set<std::string> before = privateCups().printedFiles();
  const PrintResult r = printFile("q", pdf, "Shelf - Setup and Tool Sheets",
                                  {{"copies", "2"}, {"sides", "one-sided"}, {"page-ranges", "2-3"},
                                   {"media", "A4"}, {"collate", "true"}});
  ASSERT_TRUE(r.ok) << r.message;
  const std::string printed = privateCups().waitForPrinted(before);
  ASSERT_FALSE(printed.empty()) << testsupport::readFile(privateCups().dir + "/log/error_log");
  std::string completed;
  privateCups().tool({"lpstat", "-W", "completed", "-o", "q"}, &completed);
  EXPECT_NE(completed.find("q-"), std::string::npos) << completed;
  const std::string info = pdfInfo(printed);
  // Pages 2 and 3 in two copies make four pages.
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  EXPECT_NE(info.find("Shelf - Setup and Tool Sheets"), std::string::npos) << info;
  // A4 in points: 210 and 297 mm at 72 points to 25.4 mm.
  EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;
  // Collated copies come out as 2, 3, 2, 3; uncollated they would be 2, 2, 3, 3.
  EXPECT_EQ(printedPageMarks(printed, 4, dir.str()), (std::vector<int>{2, 3, 2, 3}));
}

TEST_F(CupsScheduler, LetterMediaAndTheInstancesOwnOption) {
  const std::string pdf = threePagePdf(dir.str("a4.pdf"));
  std::set<std::string> before = privateCups().printedFiles();
  PrintResult r = printFile("q", pdf, "letter", {{"media", "Letter"}, {"page-ranges", "1"}});
  ASSERT_TRUE(r.ok) << r.message;
  std::string printed = privateCups().waitForPrinted(before);
  ASSERT_FALSE(printed.empty());
  // Letter in points: 8.5 x 11 inches at 72 an inch.
  EXPECT_NE(pdfInfo(printed).find("612 x 792"), std::string::npos) << pdfInfo(printed);

  // The instance stands for its options: an A4 file without "media" comes out on Letter.
  before = privateCups().printedFiles();
  r = printFile("q/letter", pdf, "instance", {{"page-ranges", "1"}});
  ASSERT_TRUE(r.ok) << r.message;
  printed = privateCups().waitForPrinted(before);
  ASSERT_FALSE(printed.empty());
  EXPECT_NE(pdfInfo(printed).find("612 x 792"), std::string::npos) << pdfInfo(printed);
}

TEST_F(CupsScheduler, ARefusedJobGivesCupsOwnMessage) {
  const std::string pdf = threePagePdf(dir.str("refused.pdf"));
  ASSERT_TRUE(privateCups().addQueue("closed", "Closed", ""));
  // The queue exists but turns jobs away, so the refusal comes from CUPS and its wording is passed
  // on.
  ASSERT_EQ(privateCups().tool({"cupsreject", "closed"}), 0);
  const PrintResult r = printFile("closed", pdf, "refused", {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Destination \"closed\" is not accepting jobs.");
  const PrintResult none = printFile("nosuchqueue", pdf, "refused", {});
  EXPECT_FALSE(none.ok);
  // For an unknown queue just the presence of a message is asked for, not its wording.
  EXPECT_FALSE(none.message.empty());
  // Removed again because the listing test expects exactly three printers.
  privateCups().tool({"lpadmin", "-x", "closed"});
}

TEST_F(CupsScheduler, WithoutTheLastErrorCallARefusalHasItsOwnWords) {
  LibraryLoader partial = systemLibraryLoader();
  // Hides one function and resolves the rest normally. Unlike cupsPrintFile, this one is optional:
  // loading succeeds, and a refusal falls back to a fixed sentence.
  partial.symbol = [](void* lib, const char* name) -> void* {
    return std::strcmp(name, "cupsLastErrorString") == 0 ? nullptr : ::dlsym(lib, name);
  };
  libraryLoader() = partial;
  ASSERT_TRUE(loadCups());
  const PrintResult r = printFile("nosuchqueue", threePagePdf(dir.str("x.pdf")), "t", {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "the printer did not take the job");
}

}  // namespace
}  // namespace mirsel
