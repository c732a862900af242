// The sheet document of a whole project read back from the written file by qpdf and poppler, its
// edge cases as data, and saving it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "print/notespages.h"
#include "print/sheetdoc.h"
#include "sheetsfixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

// Builds sheet documents from a fixture project and checks them from two ends: some tests look
// through the pages and items in memory, others write the PDF and read its text, info fields,
// images and rendered pages back with command line tools. A save reports through the app, in its
// status message and its kept document, so tests read these right after the save they belong to.
// The helpers that run a tool mark the test as failed when it exits with an error, but carry on
// with the output they got. The failing saves are forced with unusable paths and with a file size
// limit in a child process.
std::string pdfPageText(const std::string& pdf, int page) {
  std::string out;
  EXPECT_EQ(testsupport::runTool({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf,
                                  "-"},
                                 &out, nullptr),
            0);
  return out;
}

std::string pdfInfoOf(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(testsupport::runTool({"pdfinfo", pdf}, &out, nullptr), 0);
  return out;
}

// The header's title of a page: the first of the document's titles the page's text holds.
std::string pageTitleOf(const std::string& text) {
  for (const char* title : {"Setup Sheet", "Tool Sheet", "Sheet Notes", "Project Notes"})
    if (text.find(title) != std::string::npos) return title;
  // An unknown page gets an entry of its own in the list of titles, so the comparison with the
  // wanted list fails on it.
  return "?";
}

// Pins the header's date line of every page, so that pictures of the pages are the same each run.
void pinDateLines(PdfDoc& doc) {
  // The date line is recognised only by its height on the page and its text size. If the header's
  // layout moves it, these two numbers must move too, or the real date gets into the pictures.
  for (PdfPage& page : doc.pages)
    for (PdfItem& item : page.items)
      if (item.kind == PdfItemKind::text && item.y == 26.5 && item.size == 8.5) item.text = "5 March 2026  14:07";
}

// A field of pdfinfo's answer, without the padding after its colon.
std::string infoField(const std::string& info, const std::string& name) {
  size_t at = info.find(name + ":");
  if (at == std::string::npos) return "<none>";
  // Skips the name and its colon, then the padding. A field with nothing after the colon lands on
  // the line break and gives an empty text.
  size_t start = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

// For a path without a slash, npos + 1 wraps round to 0 and the whole text comes back.
std::string fileNameOfPath(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Saves to a new path and lets qpdf check the file's structure. The app's status message and kept
// document are left as this save set them, and callers compare against them.
std::string savedSheets(AppContext& app, const std::string& stem) {
  std::string path = testsupport::freshScratchPath(stem) + ".pdf";
  saveSheetsPdf(app, path);
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
  return path;
}

TEST(SheetDocument, WholeProjectReadBackPageByPage) {
  AppContextRef app = sheetstest::sheetsProject();
  saveSheetsPdf(*app, "/dev/null/never");  // builds and keeps the document even when the write fails
  ASSERT_TRUE(printOf(*app).sheetsDoc);
  const std::string pdf = savedSheets(*app, "wholeproject");
  // Taken from the document the save kept, so the page count is compared between memory, message
  // and file instead of being fixed here.
  size_t pages = printOf(*app).sheetsDoc->pages.size();
  EXPECT_EQ(app->status.message, "Saved " + fileNameOfPath(pdf) + " (" + std::to_string(pages) + " page(s))");

  std::string info = pdfInfoOf(pdf);
  EXPECT_EQ(infoField(info, "Pages"), std::to_string(pages));
  // A4 in points: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72 = 841.89.
  EXPECT_EQ(infoField(info, "Page size"), "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(infoField(info, "Title"), "Cabinet door - setup sheet");
  EXPECT_EQ(infoField(info, "Author"), "Mirsel");

  std::vector<std::string> texts;
  std::vector<std::string> titles;
  for (size_t p = 1; p <= pages; ++p) {
    texts.push_back(pdfPageText(pdf, int(p)));
    std::string title = pageTitleOf(texts.back());
    // Neighbouring pages with the same title count once, so the list gives the order of the parts
    // however many pages each one takes.
    if (titles.empty() || titles.back() != title) titles.push_back(title);
    EXPECT_NE(texts.back().find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << p;
    EXPECT_NE(texts.back().find("Mirsel 1.1.2"), std::string::npos) << p;
    EXPECT_NE(texts.back().find("Shop copy"), std::string::npos) << p;
  }
  // Four sides give four pairs of setup and tool sheet. The sheet notes come once, after the third
  // pair, which is the last side of their sheet, and the project notes close the document.
  const std::vector<std::string> wantTitles = {"Setup Sheet", "Tool Sheet",  "Setup Sheet", "Tool Sheet",
                                               "Setup Sheet", "Tool Sheet",  "Sheet Notes", "Setup Sheet",
                                               "Tool Sheet",  "Project Notes"};
  EXPECT_EQ(titles, wantTitles);

  // Sheet 2's top side: its grid and its toolpaths in running order.
  size_t sheetTwo = 0;
  for (size_t i = 0; i < texts.size(); ++i)
    if (pageTitleOf(texts[i]) == "Setup Sheet" && texts[i].find("Sheet 2 (2 of 3)") != std::string::npos) {
      sheetTwo = i;
      break;
    }
  // Another sheet comes first in the document, so index 0 can only mean that no page matched.
  ASSERT_NE(sheetTwo, 0u);
  // Its setup sheet may run onto a second page.
  std::string top;
  for (size_t i = sheetTwo; i < texts.size() && pageTitleOf(texts[i]) == "Setup Sheet"; ++i) top += texts[i];
  EXPECT_NE(top.find("3 using 2 tool(s)"), std::string::npos) << top;
  EXPECT_NE(top.find("(unsaved)"), std::string::npos);
  EXPECT_NE(top.find("Top, flip vertical"), std::string::npos);
  // The first search also matches the start of "Chamfer again". Were that toolpath listed first, a
  // would equal c and the order a < b < c could not hold, so the two checks below prove all three
  // places.
  size_t a = top.find("Chamfer"), b = top.find("Engrave"), c = top.find("Chamfer again");
  ASSERT_NE(c, std::string::npos) << top;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(top.find("Use the spoilboard screws."), std::string::npos);

  std::string all;
  for (const std::string& t : texts) all += t;
  EXPECT_NE(all.find("Tools used by this job"), std::string::npos);
  EXPECT_NE(all.find("any (single point)"), std::string::npos);
  EXPECT_NE(all.find("Beam width"), std::string::npos);
  EXPECT_NE(all.find("Flip along the long edge."), std::string::npos);
  EXPECT_NE(all.find("Check the clamps."), std::string::npos);
  EXPECT_NE(all.find("Dust shoe down"), std::string::npos);
  EXPECT_NE(all.find("Before cutting"), std::string::npos);

  // The picture both notes show is one image of the file.
  std::string list;
  ASSERT_EQ(testsupport::runTool({"pdfimages", "-list", pdf}, &list, nullptr), 0);
  // Rows: page, num, type, ..., object ID: the picture is shown twice as one object.
  std::set<std::string> objects;
  int shown = 0;
  std::istringstream rows(list);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream cells(row);
    std::vector<std::string> c{std::istream_iterator<std::string>(cells), {}};
    // The third cell is the type, which drops the heading, the ruled line and the rows for
    // transparency masks. Eleven cells are needed because the object number is read from index 10.
    if (c.size() < 11 || c[2] != "image") continue;
    ++shown;
    objects.insert(c[10]);
  }
  // Two rows with one object number mean the picture's data is stored once and drawn from both
  // notes.
  EXPECT_EQ(shown, 2) << list;
  EXPECT_EQ(objects.size(), 1u) << list;
}

TEST(SheetDocument, LetterLandscapeAndNothingChosen) {
  AppContextRef app = sheetstest::sheetsProject();
  app->settings.sheetPaper = 1;
  app->settings.sheetLandscape = true;
  PdfDocPtr doc = buildSheets(*app);
  std::string pdf = printtest::renderChecked(*doc, "letterland");
  EXPECT_EQ(infoField(pdfInfoOf(pdf), "Page size"), "792 x 612 pts (letter)");

  SheetOptions& options = printOf(*app).sheetOptions;
  options.setupSheet = options.toolSheet = options.includeNotes = false;
  PdfDocPtr bare = buildSheets(*app);
  // With every part switched off the document still has one page, carrying the header and the
  // footer but no job grid.
  ASSERT_EQ(bare->pages.size(), 1u);
  std::string text = pdfPageText(printtest::renderChecked(*bare, "bare"), 1);
  EXPECT_NE(text.find("Setup Sheet"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
  EXPECT_EQ(text.find("Job"), std::string::npos);
}

TEST(SheetDocument, PaperSizesAndTitles) {
  struct Case {
    int32_t paper;
    bool landscape;
    double w, h;
  };
  // Papers 0 and 2 both give A4 and paper 1 gives letter; landscape swaps the sides, as in 215.9 x
  // 279.4 becoming 279.4 x 215.9.
  for (const Case& c : {Case{0, false, 210, 297}, Case{2, false, 210, 297}, Case{1, true, 279.4, 215.9},
                        Case{1, false, 215.9, 279.4}, Case{0, true, 297, 210}}) {
    Vec2 size = sheetPageSize(c.paper, c.landscape);
    EXPECT_DOUBLE_EQ(size.x, c.w) << c.paper;
    EXPECT_DOUBLE_EQ(size.y, c.h) << c.paper;
  }
  AppContextRef app = sheetstest::sheetsProject();
  EXPECT_EQ(buildSheets(*app)->title, "Cabinet door - setup sheet");
  app->document->path = "/home/ann/jobs/door.v2.mirsel";
  app->settings.companyName = "Oakleaf Joinery";
  PdfDocPtr doc = buildSheets(*app);
  // Once the project has a path, the title comes from the file name and not the job. Only the last
  // extension is dropped, so door.v2.mirsel gives door.v2.
  EXPECT_EQ(doc->title, "door.v2 - setup sheet");
  EXPECT_EQ(doc->author, "Oakleaf Joinery");
  EXPECT_EQ(doc->subject, "CNC setup and tool sheets");
}

TEST(SheetDocument, NotesOnceAfterTheLastSideAndOnlyWithText) {
  AppContextRef app = sheetstest::sheetsProject();
  // Finds each page's title by its place and size among the items in memory, so the same words in
  // the body of a page are not taken for a title.
  auto titlesOf = [](const PdfDoc& doc) {
    std::vector<std::string> out;
    for (const PdfPage& page : doc.pages)
      for (const PdfItem& item : page.items)
        if (item.kind == PdfItemKind::text && item.y == 21 && item.size == 18) {
          if (out.empty() || out.back() != item.text) out.push_back(item.text);
          break;
        }
    return out;
  };
  std::vector<std::string> titles = titlesOf(*buildSheets(*app));
  // Guards the lookup at index 6 below, which would otherwise read past a shorter list.
  ASSERT_EQ(titles.size(), 10u);
  EXPECT_EQ(titles[6], "Sheet Notes");
  // White space alone prints no notes pages.
  setNotes(*app->document, 1, "  \n\t ");
  app->document->notes = "\n";
  titles = titlesOf(*buildSheets(*app));
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Sheet Notes"), 0);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Project Notes"), 0);
}

TEST(SheetDocument, FooterWithoutText) {
  AppContextRef app = sheetstest::sheetsProject();
  app->settings.sheetFooter.clear();
  PdfDocPtr doc = buildSheets(*app);
  // The footer's texts are those placed 12 above the bottom edge. Comparing the full list shows
  // that an empty footer setting leaves no empty item behind, only the page count and the
  // program's name.
  const PdfPage& last = doc->pages.back();
  std::vector<std::string> footerTexts;
  for (const PdfItem& item : last.items)
    if (item.kind == PdfItemKind::text && std::abs(item.y - (last.height - 12)) < 1e-9) footerTexts.push_back(item.text);
  EXPECT_EQ(footerTexts, (std::vector<std::string>{"Page " + std::to_string(doc->pages.size()) + " of " +
                                                       std::to_string(doc->pages.size()),
                                                   "Mirsel 1.1.2"}));
}

TEST(SheetDocument, PagesAsWhenLookedAt) {
  AppContextRef app = sheetstest::sheetsProject();
  PdfDocPtr doc = buildSheets(*app);
  // Must come before the rendering, or the pictures would differ from the references with the time
  // of each run.
  pinDateLines(*doc);
  const std::string pdf = printtest::renderChecked(*doc, "sheetpics");
  const std::string oracle = std::string(MIRSEL_TEST_DATA) + "/../../pdf/data/pdf_oracle.py";
  // Sheet 2's top side: its setup sheet and tool sheet (a V-bit and a laser); its notes; the project's.
  for (int page : {3, 5, 8, 11}) {
    // With -singlefile, pdftoppm adds only .png to this prefix and no page number, which is the
    // name read and removed below.
    const std::string prefix = testsupport::scratchPath("sheetpage" + std::to_string(page));
    std::string out;
    ASSERT_EQ(testsupport::runTool({"pdftoppm", "-png", "-r", "40", "-singlefile", "-f", std::to_string(page), "-l",
                                    std::to_string(page), pdf, prefix},
                                   out),
              0)
        << out;
    const std::string reference = testsupport::dataPath("sheets-page" + std::to_string(page) + ".png");
    // When the variable is set, the reference is overwritten first and the picture is then
    // compared with its own copy. Such a run says nothing about changes; the new references need
    // looking at by eye.
    if (std::getenv("MIRSEL_REGENERATE_GOLDEN"))
      testsupport::writeFile(reference, testsupport::readFile(prefix + ".png"));
    const auto answers = testsupport::askOracle(oracle, "compare", prefix + ".png " + reference, "sheetcmp");
    std::remove((prefix + ".png").c_str());
    ASSERT_EQ(answers.count("sameSize"), 1u);
    EXPECT_EQ(answers.at("sameSize"), 1) << page;
    // The pictures need not be equal: a small mean difference and fewer than 20 far pixels are let
    // through, but not another size.
    EXPECT_LT(answers.at("meanDiff"), 0.5) << page;
    EXPECT_LT(answers.at("farPixels"), 20) << page;
  }
}

TEST(SheetSaving, FolderThatCannotBeWrittenKeepsTheDocument) {
  AppContextRef app = sheetstest::sheetsProject();
  rebuildSheets(*app);
  PdfDocPtr before = printOf(*app).sheetsDoc;
  // The tests run as root: a path under a regular file stands for a folder that cannot be written.
  std::string file = testsupport::freshScratchPath("plainfile");
  ASSERT_TRUE(testsupport::writeFile(file, "x"));
  saveSheetsPdf(*app, file + "/sheets.pdf");
  EXPECT_EQ(app->status.message.rfind("PDF failed: ", 0), 0u) << app->status.message;
  // The prefix alone is not enough; a reason has to follow it.
  EXPECT_GT(app->status.message.size(), std::string("PDF failed: ").size());
  // Compares pointers, so a failed save must neither drop the kept document nor put a rebuilt one
  // in its place.
  EXPECT_EQ(printOf(*app).sheetsDoc, before);
}

TEST(SheetSaving, SaveCutShortKeepsTheOldFile) {
  AppContextRef app = sheetstest::sheetsProject();
  rebuildSheets(*app);
  std::string path = testsupport::freshScratchPath("cutshort") + ".pdf";
  const std::string old(4096, 'o');
  ASSERT_TRUE(testsupport::writeFile(path, old));
  // The size limit holds for a whole process, so it is set in a child; here it would also cut
  // short the files that later tests write.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit is 2048 bytes, so a PDF longer than that cannot be written in full.
    rlimit limit{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &limit);
    saveSheetsPdf(*app, path);
    // The child reports through its exit code, 0 for the expected message. _exit leaves at once,
    // so the child does not go on to run the remaining tests or the parent's exit handlers.
    _exit(app->status.message.rfind("PDF failed: ", 0) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // False when a signal ended the child. Writing past the limit raises SIGXFSZ, which kills a
  // process that does not ignore or handle it, so this also shows that the save survived the
  // signal.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old 4096 bytes must all still be there, neither cut off nor partly replaced.
  EXPECT_EQ(testsupport::readFile(path), old);
}

TEST(SheetSaving, ThreePagesSaved) {
  AppContextRef app = sheetstest::sheetsProject();
  SheetOptions& options = printOf(*app).sheetOptions;
  options.allSheets = false;  // the active sheet (1) and side (top): its setup and tool sheets
  options.includeNotes = false;
  app->document->notes.clear();
  PdfDocPtr doc = buildSheets(*app);
  ASSERT_EQ(doc->pages.size(), 2u);
  options.includeNotes = true;
  // Notes on the active sheet add one page to the two counted above, which makes the three in the
  // message.
  setNotes(*app->document, 0, "Keep the offcuts.");
  std::string path = savedSheets(*app, "three");
  EXPECT_EQ(app->status.message, "Saved " + fileNameOfPath(path) + " (3 page(s))");
  EXPECT_EQ(infoField(pdfInfoOf(path), "Pages"), "3");
}

TEST(NotesPictures, DecodedOncePerContent) {
  AppContextRef app = sheetstest::sheetsProject();
  PdfImagePtr first = notesImage(*app, "embedded:mark.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 24);
  buildSheets(*app);
  buildSheets(*app);
  // The same pointer after two builds shows that the picture was kept and not decoded again.
  EXPECT_EQ(notesImage(*app, "embedded:mark.png"), first);
  // Other bytes under the same name are another picture.
  app->document->noteFiles[0].bytes = sheetstest::fixturePicturePng(30);
  // The name is unchanged and only the bytes differ, so a new pointer shows that the name alone
  // does not decide which picture is used.
  PdfImagePtr changed = notesImage(*app, "embedded:mark.png");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed, first);
  EXPECT_EQ(notesImage(*app, "embedded:nothing.png"), nullptr);
  // An empty key stands for no picture, both for a name the project does not hold and for a web
  // address.
  EXPECT_EQ(noteImageKey(*app, "embedded:nothing.png"), "");
  EXPECT_EQ(noteImageKey(*app, "https://example.com/a.png"), "");
}

}  // namespace
}  // namespace mirsel
