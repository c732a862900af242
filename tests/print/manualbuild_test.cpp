/*
 * Drives the builder of the printable manual, both through its queue and by calling the job
 * function directly. Queued requests run on a worker thread through whatever function
 * manualJobRunner() holds, and their results are taken once manualBusy() turns false. That runner
 * is shared state, so a test that swaps in a fake puts runJob back before it ends. The layout and
 * writing tests build small help folders, name them in MIRSEL_HELP, and inspect the results as
 * page items in memory and as files read by qpdf and the poppler tools.
 */
#include "print/manualbuild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "base/errors.h"
#include "pdf/pdfdoc.h"
#include "print/cups.h"
#include "print/printjobs.h"
#include "print/printstate.h"
#include "printtest.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;
using testsupport::ScratchDir;

// Requests carry the font's contents rather than its path, hence the read here.
std::string dejaVuBytes(const std::string& file) {
  return testsupport::readFile("/usr/share/fonts/truetype/dejavu/" + file);
}

// A runner that holds every job whose output path is "hold" until released, and records the jobs
// it runs in order.
struct HeldRunner {
  // Guards the two flags and the list, which the worker thread and the test thread both touch.
  std::mutex mutex;
  // Serves both directions: the worker announces that it holds, the test announces the release.
  // Each waiter therefore checks its own flag.
  std::condition_variable changed;
  bool holding = false, released = false;
  std::vector<std::string> ran;

  // The installed function captures this object, so it must outlive the jobs it runs; the tests
  // drain the queue before it goes out of scope.
  HeldRunner() {
    manualJobRunner() = [this](const ManualRequest& request) {
      // A request without a path is a preview and is told apart by its number: kind 1 with number
      // 2 is recorded as "1 preview 2", a file job as "1 /a.pdf".
      const std::string name = request.outputPath.empty() ? "preview " + std::to_string(request.number)
                                                          : request.outputPath;
      std::unique_lock<std::mutex> lock(mutex);
      ran.push_back(std::to_string(int(request.kind)) + " " + name);
      if (request.outputPath == "hold") {
        holding = true;
        changed.notify_all();
        // Waiting gives up the mutex, so release() can take it. Once released is set, the check
        // passes at once and a notification cannot be missed.
        changed.wait(lock, [this] { return released; });
      }
      ManualResult result;
      result.kind = request.kind;
      result.path = request.outputPath;
      result.number = request.number;
      return result;
    };
  }
  ~HeldRunner() { manualJobRunner() = runJob; }

  // Returns when the worker has taken the "hold" job. Submitting earlier could leave that job
  // waiting among the requests under test, and the order would depend on timing.
  void waitHolding() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return holding; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// Polls until the worker is idle, for at most 20 seconds. After a timeout it returns whatever is
// ready, so a stuck job shows up as a wrong count instead of a test that hangs.
std::vector<ManualResult> drainManualBuilder() {
  std::vector<ManualResult> all;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (manualBusy() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Collected in one go after the wait, so a result has to be filed by the time manualBusy() turns
  // false.
  for (ManualResult& result : takeManualResults()) all.push_back(std::move(result));
  return all;
}

// Fonts and paper stay at their defaults, which is enough for a fake runner; tests that lay out a
// manual fill them in afterwards.
ManualRequest queued(ManualKind kind, const std::string& path, int32_t number) {
  ManualRequest request;
  request.kind = kind;
  request.outputPath = path;
  request.number = number;
  return request;
}

TEST(ManualBuilder, NewestPreviewReplacesWaitingOnesAndFileJobsAreKept) {
  struct Case {
    std::string name;
    std::vector<ManualRequest> submitted;  // while the worker holds a job
    std::vector<std::string> wantRan;      // after the held job
  };
  // A waiting preview gives way to a newer one even across other jobs: after 5, /a.pdf, 6 the
  // worker runs /a.pdf and then 6. In the last row the load also has no path, yet it stays,
  // because its kind differs from the previews'.
  const std::vector<Case> cases = {
      {"two previews",
       {queued(ManualKind::mkManual, "", 1), queued(ManualKind::mkManual, "", 2)},
       {"1 preview 2"}},
      {"file then preview",
       {queued(ManualKind::mkManual, "/a.pdf", 0), queued(ManualKind::mkManual, "", 3)},
       {"1 /a.pdf", "1 preview 3"}},
      {"two files",
       {queued(ManualKind::mkManual, "/a.pdf", 0), queued(ManualKind::mkManual, "/b.pdf", 0),
        queued(ManualKind::mkManual, "", 4)},
       {"1 /a.pdf", "1 /b.pdf", "1 preview 4"}},
      {"previews around a file",
       {queued(ManualKind::mkManual, "", 5), queued(ManualKind::mkManual, "/a.pdf", 0),
        queued(ManualKind::mkManual, "", 6)},
       {"1 /a.pdf", "1 preview 6"}},
      {"a load is another kind",
       {queued(ManualKind::mkManual, "", 7), queued(ManualKind::mkHelpBook, "", 0),
        queued(ManualKind::mkManual, "", 8)},
       {"0 preview 0", "1 preview 8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldRunner runner;
    submitManualRequest(queued(ManualKind::mkManual, "hold", 0));
    runner.waitHolding();
    for (const ManualRequest& request : c.submitted) submitManualRequest(request);
    // The held job alone keeps the builder busy, so this holds whatever the queue did with the
    // other requests.
    EXPECT_TRUE(manualBusy());
    runner.release();
    const std::vector<ManualResult> results = drainManualBuilder();
    EXPECT_FALSE(manualBusy());
    // "hold" was running before the case's requests came, so it leads the list in every row.
    std::vector<std::string> want = {"1 hold"};
    want.insert(want.end(), c.wantRan.begin(), c.wantRan.end());
    {
      std::lock_guard<std::mutex> lock(runner.mutex);
      EXPECT_EQ(runner.ran, want);
    }
    // A replaced preview leaves no result behind, so the results match the jobs that ran one for
    // one.
    ASSERT_EQ(results.size(), want.size());
    // Every row ends with a preview that has a number of its own, so the last result shows that
    // number.
    EXPECT_EQ(results.back().number, c.submitted.back().number);  // handed back unchanged
  }
}

TEST(ManualBuilder, JobErrorsComeBackAndTheWorkerGoesOn) {
  // The throw comes before any result is filled in, so the path expected below can only come from
  // the request.
  manualJobRunner() = [](const ManualRequest& request) -> ManualResult {
    if (request.number == 1) throw std::runtime_error("broken");
    ManualResult result;
    result.number = request.number;
    return result;
  };
  // Both requests name a file, because a second waiting preview would replace the first.
  submitManualRequest(queued(ManualKind::mkManual, "/x.pdf", 1));
  submitManualRequest(queued(ManualKind::mkManual, "/y.pdf", 2));
  const std::vector<ManualResult> results = drainManualBuilder();
  // Restored ahead of the assertions, since a failing ASSERT leaves the test at once and the fake
  // would stay installed.
  manualJobRunner() = runJob;
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].error, "broken");
  EXPECT_EQ(results[0].path, "/x.pdf");
  EXPECT_EQ(results[1].number, 2);
  EXPECT_TRUE(results[1].error.empty());
}

TEST(ManualBuilder, FontsFallBackToAFacePresent) {
  const std::string regular = dejaVuBytes("DejaVuSans.ttf"), bold = dejaVuBytes("DejaVuSans-Bold.ttf");
  ASSERT_FALSE(regular.empty());
  // The first slot is the regular face and the second the bold one; an empty string stands for a
  // face that is not there.
  const ManualFonts only = parseManualFonts({regular, "", "", "", ""});
  EXPECT_EQ(only.bold, only.regular);
  EXPECT_EQ(only.italic, only.regular);
  EXPECT_EQ(only.boldItalic, only.regular);
  EXPECT_EQ(only.mono, only.regular);
  // With a bold face present, bold italic prefers the weight over the slant and takes bold, while
  // italic and mono still take regular.
  const ManualFonts two = parseManualFonts({regular, bold, "", "", ""});
  EXPECT_NE(two.bold, two.regular);
  EXPECT_EQ(two.italic, two.regular);
  EXPECT_EQ(two.boldItalic, two.bold);
  EXPECT_EQ(two.mono, two.regular);
  try {
    // Bold alone is not enough: the other faces fall back towards regular, and regular has no
    // fallback.
    parseManualFonts({"", bold, "", "", ""});
    FAIL() << "no regular font was accepted";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "no font for the manual");
  }
}

TEST(ManualBuilder, ProgressCountsChaptersAndTheWriting) {
  // For a file the totals add half the chapters, rounded down but at least 2, for the writing: 5
  // gives 5 + 2 = 7, 6 gives 6 + 3 = 9, and 0 gives 2. A preview counts its chapters alone.
  const struct {
    int32_t chapters;
    bool file;
    int32_t total;
  } cases[] = {{4, true, 6}, {20, true, 30}, {5, true, 7}, {6, true, 9}, {0, true, 2}, {20, false, 20}};
  for (const auto& c : cases) EXPECT_EQ(manualProgressTotal(c.chapters, c.file), c.total) << c.chapters;
}

// A help folder of two chapters with an SVG picture whose name ends in capitals.
struct ManualFolder {
  // Declared before env, whose initialiser uses this path; members are built in the order they are
  // declared.
  ScratchDir dir{"manualbuild-help"};
  EnvVar env{"MIRSEL_HELP", dir.str()};
  ManualFolder() {
    std::filesystem::create_directories(dir.path / "images");
    testsupport::writeFile(dir.str("01-one.md"), "# One {#one}\n\n![box](help:images/Box.SVG)\n");
    testsupport::writeFile(dir.str("02-two.md"), "# Two {#two}\n\nText.\n");
    testsupport::writeFile(dir.str("images/Box.SVG"),
                           "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'>"
                           "<rect width='30' height='20' fill='#204080'/></svg>");
    // Present but not decodable, which is a different failure from a file that does not exist.
    testsupport::writeFile(dir.str("images/broken.png"), "not a picture");
  }
};

TEST(ManualBuilder, PicturesComeFromTheBookOnly) {
  ManualFolder folder;
  ManualJobContext context;
  context.book = loadHelpBook();
  ASSERT_TRUE(context.book);
  const PdfImagePtr svg = manualHelpImage(context, "help:images/Box.SVG");
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->width, 60);  // twice the picture's size
  EXPECT_EQ(svg->height, 40);
  // The same pointer comes back, so the second call was served from context.pictures.
  EXPECT_EQ(manualHelpImage(context, "help:images/Box.SVG"), svg);  // converted once
  // Four ways to fail: a web address, a path without the "help:" prefix, a file that does not
  // exist and one that is no picture.
  for (const std::string path : {"https://example.com/Box.SVG", "images/Box.SVG", "help:images/missing.png",
                                 "help:images/broken.png"}) {
    EXPECT_FALSE(manualHelpImage(context, path)) << path;
    // The entry is there although the picture is null, so a later lookup need not try again.
    EXPECT_TRUE(context.pictures.count(path)) << path;  // a failure is remembered
  }
}

TEST(ManualBuilder, PixelsBecomeRgba) {
  // Grey is repeated into the three colours and a lacking alpha becomes 255: grey 90 with alpha 30
  // gives 5a 5a 5a 1e. The length 8 is spelled out because a zero byte would otherwise end the
  // literal early.
  const struct {
    int32_t channels;
    std::vector<uint8_t> data;
    std::string want;
  } cases[] = {
      {1, {7, 200}, std::string("\x07\x07\x07\xff\xc8\xc8\xc8\xff", 8)},
      {2, {90, 30, 10, 0}, std::string("\x5a\x5a\x5a\x1e\x0a\x0a\x0a\x00", 8)},
      {3, {1, 2, 3, 4, 5, 6}, std::string("\x01\x02\x03\xff\x04\x05\x06\xff", 8)},
      {4, {1, 2, 3, 4, 5, 6, 7, 8}, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
  };
  for (const auto& c : cases) {
    ImageData image;
    image.width = 2;
    image.height = 1;
    image.channels = c.channels;
    image.data = c.data;
    EXPECT_EQ(imageRgbaBytes(image), c.want) << c.channels;
  }
}

TEST(ManualBuilder, JobsLoadTheBookLayOutAndWriteTheManual) {
  ManualFolder folder;
  const std::string regular = dejaVuBytes("DejaVuSans.ttf");

  // A load answers with the book and no pages; the preview below does the reverse.
  const ManualResult load = runJob(queued(ManualKind::mkHelpBook, "", 0));
  EXPECT_TRUE(load.error.empty());
  ASSERT_TRUE(load.book);
  EXPECT_EQ(load.book->chapters.size(), 2u);
  EXPECT_FALSE(load.pages);

  ManualRequest preview = queued(ManualKind::mkManual, "", 9);
  // Only the regular face is given, so the layout also runs on the fallbacks.
  preview.fonts[0] = regular;
  // Millimetres: US Letter, 8.5 by 11 inches.
  preview.paper = {215.9, 279.4};
  const ManualResult pages = runJob(preview);
  EXPECT_TRUE(pages.error.empty()) << pages.error;
  ASSERT_TRUE(pages.pages);
  EXPECT_EQ(pages.number, 9);
  EXPECT_EQ(pages.pageCount, int32_t(pages.pages->pages.size()));
  ASSERT_GT(pages.pageCount, 0);
  EXPECT_DOUBLE_EQ(pages.pages->pages[0].width, 215.9);
  EXPECT_FALSE(pages.book);

  // The exception from parsing the fonts has to arrive as the result's error, not escape from
  // runJob.
  ManualRequest noFont = queued(ManualKind::mkManual, "", 10);
  const ManualResult failed = runJob(noFont);
  EXPECT_EQ(failed.error, "no font for the manual");
  EXPECT_FALSE(failed.pages);

  ScratchDir out("manualbuild-out");
  ManualRequest save = queued(ManualKind::mkManual, out.str("manual.pdf"), 0);
  save.fonts[0] = regular;
  save.paper = {210, 297};
  save.logo = out.str("no-such-logo.png");  // a missing logo is no error
  manualJobRunner() = runJob;
  // This one goes through the queue, because the progress read below belongs to the worker.
  submitManualRequest(save);
  const std::vector<ManualResult> results = drainManualBuilder();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].error.empty()) << results[0].error;
  EXPECT_FALSE(results[0].pages);
  EXPECT_EQ(results[0].path, save.outputPath);
  const ManualStatus status = manualStatus();
  EXPECT_TRUE(status.buildingManual);
  // Two chapters plus the minimum of 2 for the writing.
  EXPECT_EQ(status.total, 4);
  EXPECT_EQ(status.done, status.total);
  std::string output;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", save.outputPath}, output), 0) << output;

  // The copy keeps the fonts and paper that just worked, so the folder that does not exist is the
  // one thing that can fail.
  ManualRequest unwritable = save;
  unwritable.outputPath = out.str("missing-folder/manual.pdf");
  EXPECT_FALSE(runJob(unwritable).error.empty());
}

// A help folder with a PNG, an SVG whose name ends in capitals and a picture that is not there.
struct PictureManualFolder {
  ScratchDir dir{"manualbuild-pictures"};
  EnvVar env{"MIRSEL_HELP", dir.str()};
  PictureManualFolder() {
    testsupport::writeFile(dir.str("01-pictures.md"),
                           "# Pictures {#pictures}\n\n![photo](help:photo.png)\n\n![drawing](help:x.SVG)\n\n"
                           "![gone picture](help:gone.png)\n");
    testsupport::writeFile(dir.str("x.SVG"),
                           "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'>"
                           "<rect width='30' height='20' fill='#204080'/></svg>");
    std::string out;
    // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor. The PNG is saved without a resolution of its own.
    EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                    "import sys; from PIL import Image; "
                                    "Image.new('RGB', (40, 30), (200, 40, 40)).save(sys.argv[1])",
                                    dir.str("photo.png")},
                                   out),
              0)
        << out;
  }
};

// An empty path makes this a preview, so the same request can be checked both as a file and as
// pages in memory.
ManualRequest pictureManualRequest(const std::string& path) {
  ManualRequest request = queued(ManualKind::mkManual, path, 0);
  request.fonts[0] = dejaVuBytes("DejaVuSans.ttf");
  request.paper = {210, 297};
  return request;
}

TEST(ManualBuilder, PicturesReachTheFileAtTheirSizesAndAMissingOneLeavesItsFrame) {
  PictureManualFolder folder;
  ScratchDir out("manualbuild-pictures-out");
  const ManualResult written = runJob(pictureManualRequest(out.str("pictures.pdf")));
  ASSERT_TRUE(written.error.empty()) << written.error;
  std::string check;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", written.path}, check), 0) << check;

  // pdfimages: the PNG at its own pixels and 150 per inch, the SVG drawn at twice its size and
  // shown at its own size (220 pixels per inch); nothing for the missing picture.
  std::string list;
  ASSERT_EQ(testsupport::runTool({"pdfimages", "-list", written.path}, &list, nullptr), 0);
  struct Listed {
    int32_t page, width, height, xppi, yppi;
  };
  std::vector<Listed> images;
  std::istringstream rows(list);
  for (std::string line; std::getline(rows, line);) {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    // In pdfimages' table the columns 0, 2, 3, 4, 12 and 13 are page, type, width, height and the
    // two resolutions. The type test drops the heading rows and any mask listed beside a picture.
    if (f.size() < 14 || f[2] != "image") continue;
    images.push_back({std::stoi(f[0]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[12]), std::stoi(f[13])});
  }
  ASSERT_EQ(images.size(), 2u) << list;
  // The drawing's 60 pixels at 220 per inch cover about 0.27 inch, as do the photo's 40 pixels at
  // 150.
  const int32_t want[2][4] = {{40, 30, 150, 150}, {60, 40, 220, 220}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(images[i].page, 3) << "the chapter's page after the title and the contents";
    EXPECT_EQ(images[i].width, want[i][0]);
    EXPECT_EQ(images[i].height, want[i][1]);
    EXPECT_NEAR(images[i].xppi, want[i][2], 1);
    EXPECT_NEAR(images[i].yppi, want[i][3], 1);
  }
  std::string text;
  ASSERT_EQ(testsupport::runTool({"pdftotext", "-f", "3", "-l", "3", written.path, "-"}, &text, nullptr), 0);
  EXPECT_NE(text.find("gone picture"), std::string::npos) << text;

  // The missing picture's frame stands around its text on the same page.
  const ManualResult preview = runJob(pictureManualRequest(""));
  ASSERT_TRUE(preview.pages) << preview.error;
  // Title page, contents and one chapter page, so index 2 is the chapter.
  ASSERT_EQ(preview.pages->pages.size(), 3u);
  const PdfPage& page = preview.pages->pages[2];
  const PdfItem* label = nullptr;
  for (const PdfItem& item : page.items)
    if (item.kind == PdfItemKind::text && item.text == "gone picture") label = &item;
  ASSERT_TRUE(label);
  bool framed = false;
  for (const PdfItem& item : page.items) {
    // A frame is a stroked rectangle without a fill; filled ones, such as backgrounds, do not
    // count even when they surround the label.
    if (item.kind != PdfItemKind::rect || item.fill || item.lineWidth <= 0) continue;
    framed = framed || (item.x < label->x && item.x + item.w > label->x && item.y < label->y &&
                        item.y + item.h > label->y);
  }
  EXPECT_TRUE(framed);
  size_t pictures = 0;
  for (const PdfItem& item : page.items) pictures += item.kind == PdfItemKind::image;
  EXPECT_EQ(pictures, 2u);
}

TEST(ManualBuilder, AFailedWriteGivesTheSystemsReasonAndLeavesTheOldFileWhole) {
  PictureManualFolder folder;
  ScratchDir out("manualbuild-failed-out");
  const std::string old = out.str("old.pdf");
  ASSERT_TRUE(testsupport::writeFile(old, "the manual saved last week"));
  // In the first row a regular file stands where the path needs a folder, so opening the target
  // cannot succeed. In the second the target itself may not be written.
  const struct {
    const char* name;
    std::string path;
    int code;
    bool protect;
  } cases[] = {
      {"a path under a regular file", old + "/manual.pdf", ENOTDIR, false},
      {"a write-protected old file", old, EACCES, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.protect) std::filesystem::permissions(old, std::filesystem::perms::owner_read);
    const ManualResult result = runJob(pictureManualRequest(c.path));
    // The wording is asked of the system instead of being spelled out, so the test does not depend
    // on the platform's text.
    const std::string reason = std::generic_category().message(c.code);
    EXPECT_NE(result.error.find(reason), std::string::npos) << result.error;
    EXPECT_EQ(result.path, c.path);
    EXPECT_EQ(testsupport::readFile(old), "the manual saved last week");
    // Done after each row, changed or not, so that no row depends on the one before it.
    std::filesystem::permissions(old, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  std::vector<std::string> left;
  // A temporary file left by a failed write would appear in this listing next to old.pdf.
  for (const auto& entry : std::filesystem::directory_iterator(out.path)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, (std::vector<std::string>{"old.pdf"})) << "no half-written file is left beside it";
}

TEST(ManualBuilder, ThePrintersFileIsPrivateAndALinkPlantedInTheSharedFolderStays) {
  PictureManualFolder folder;
  ScratchDir victimDir("manualbuild-victim");
  const std::string victim = victimDir.str("precious.txt");
  ASSERT_TRUE(testsupport::writeFile(victim, "someone else's file"));
  // Another local user guesses the name in the shared temporary folder and plants a link there.
  const std::filesystem::path planted =
      std::filesystem::temp_directory_path() / ("mirsel-print-" + std::to_string(::getpid()) + ".pdf");
  // create_symlink throws when the name exists, so a link left by an earlier run with the same
  // process number has to go first.
  std::filesystem::remove(planted);
  std::filesystem::create_symlink(victim, planted);

  // Asked for after the link is in place. The file must land in another folder than the temporary
  // one itself.
  const std::string path = tempPrintPath();
  EXPECT_NE(std::filesystem::path(path).parent_path(), planted.parent_path());
  const ManualResult result = runJob(pictureManualRequest(path));
  ASSERT_TRUE(result.error.empty()) << result.error;
  std::string check;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, check), 0) << check;
  AppContextRef appRef = printtest::emptyApp();
  AppContext& app = *appRef;
  // Starts from an empty library record; with tried set as well, CUPS counts as looked for and not
  // found, even on a machine that has it.
  cupsLib() = CupsLib{};
  cupsLib().tried = true;  // no printing system: the send fails, and the file still goes
  printOf(app).request.kind = PrintKind::manual;
  printOf(app).request.jobPrinter = "Office";
  sendPdfToPrinter(app, path);
  // Clears the tried mark again so that later tests do not inherit the pretended absence.
  cupsLib() = CupsLib{};
  EXPECT_EQ(app.status.message, "Printing failed: No printing system (CUPS) found");
  // The file is removed although the send failed.
  EXPECT_FALSE(std::filesystem::exists(path));

  // Neither writing the manual nor removing it afterwards may follow or delete the link, and the
  // file it points to keeps its text.
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(std::filesystem::read_symlink(planted), victim);
  EXPECT_EQ(testsupport::readFile(victim), "someone else's file");
  // The link lies outside the scratch folders, so the test removes it itself.
  std::filesystem::remove(planted);
}

}  // namespace
}  // namespace mirsel
