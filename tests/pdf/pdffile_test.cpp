// One document with every kind of item, the five faces, an image with alpha on three pages, links
// and bookmarks, read back by poppler's tools, qpdf and pikepdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdfdoc.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfwriter.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::dejaVu;

// One line of text on the first page. The same table feeds richDocument and the text test, so the
// expected words and positions follow any change made here.
struct RichLine {
  PdfFace face;
  // Millimetres from the page's left and top edge; the text test multiplies by kPdfPointsPerMm to
  // compare with poppler.
  double x, y;
  const char* text;
};

// Rows lie 10 mm (about 28.3 points) apart, well over the 5 points by which the text test tells a
// new line from a word on the same line. The table order is also the order in which the text must
// come back. The last row holds U+10300, which needs a surrogate pair in UTF-16.
const RichLine kRichLines[] = {
    {PdfFace::regular, 20, 30, "AVATAR Wave Today"},
    {PdfFace::bold, 20, 40, "Bold AV To caf\xC3\xA9"},
    {PdfFace::italic, 20, 50, "Oblique WAVE \xC3\xA9t\xC3\xA9"},
    {PdfFace::boldItalic, 20, 60, "Bold Oblique AVA Ty"},
    {PdfFace::mono, 20, 70, "Mono AV 12345"},
    {PdfFace::regular, 20, 80, "Old Italic \xF0\x90\x8C\x80 sign"},
};

// 64 × 48 pixels: an opaque red left half, a half-transparent blue right half.
PdfImagePtr richImage() {
  std::string rgba;
  // The explicit length 4 keeps the zero bytes: without it the red literal would end after its
  // first byte and the blue one would be empty. The result is 64 × 48 × 4 = 12288 bytes, row by
  // row.
  for (int row = 0; row < 48; ++row)
    for (int col = 0; col < 64; ++col) rgba += col < 32 ? std::string("\xFF\x00\x00\xFF", 4) : std::string("\x00\x00\xFF\x80", 4);
  return newPdfImage(64, 48, rgba);
}

// Builds a new document on every call, while the faces come from the shared cache in dejaVu. The
// tests below hold positions, colours, link targets and bookmark counts worked out from these
// numbers, so a change here must be carried over to them and to the reference pictures.
PdfDocPtr richDocument() {
  PdfDocPtr doc = newPdfDoc(dejaVu(), dejaVu("DejaVuSans-Bold.ttf"));
  doc->italicFont = dejaVu("DejaVuSans-Oblique.ttf");
  doc->boldItalicFont = dejaVu("DejaVuSans-BoldOblique.ttf");
  doc->monoFont = dejaVu("DejaVuSansMono.ttf");
  doc->title = "Every item \xC3\xA9";
  for (int i = 0; i < 3; ++i) addPage(*doc, 210, 297);
  for (const RichLine& line : kRichLines) addText(*doc, 0, line.x, line.y, line.text, 12, line.face, {0, 0, 0});
  addLine(*doc, 0, 20, 100, 190, 100, 0.5, {0, 0, 0}, false);
  addLine(*doc, 0, 20, 110, 190, 110, 0.3, {0.5, 0.5, 0.5}, true);
  addRect(*doc, 0, 20, 120, 40, 20, true, {1, 0, 0}, 0);
  addRect(*doc, 0, 80, 120, 40, 20, false, {0, 0, 1}, 1);
  addRect(*doc, 0, 140, 120, 40, 20, true, {0, 0.5, 0}, 0.5);
  addPath(*doc, 0, {{20, 150}, {60, 150}, {40, 170}}, 0, {0, 0.6, 0}, true, true);
  addPath(*doc, 0, {{80, 150}, {120, 150}, {100, 170}}, 0.4, {0, 0, 0}, false, false);
  addPath(*doc, 0, {{140, 150}, {180, 150}, {160, 170}}, 0.4, {0, 0, 0}, true, false);
  const double pixel = 25.4 / 72;  // one image pixel to one device pixel at 72 dpi
  PdfImagePtr image = richImage();
  // The same image object goes on all three pages, so that the image test can tell sharing from
  // three copies.
  for (int page = 0; page < 3; ++page) addImage(*doc, page, image, 20, 200, 64 * pixel, 48 * pixel);
  addText(*doc, 1, 20, 30, "Page two", 12, PdfFace::regular, {0, 0, 0});
  addText(*doc, 2, 20, 30, "Page three", 12, PdfFace::regular, {0, 0, 0});
  // The brackets and the space check that escaping in the PDF string is undone on reading: pikepdf
  // must return this address unchanged.
  addUriLink(*doc, 0, 20, 25, 60, 7, "https://example.org/a(b) c");
  addUriLink(*doc, 0, 20, 35, 60, 7, "https://example.org/plain");
  addPageLink(*doc, 0, 20, 45, 60, 7, 2, 50);
  addPageLink(*doc, 1, 20, 25, 60, 7, 0, 0);
  // Title, level, page index and millimetres from the top. The two level 2 entries become children
  // of "Start", which gives it the count -2 in the pikepdf test.
  doc->outlines = {{"Start", 1, 0, 0}, {"Faces", 2, 0, 30}, {"Shapes", 2, 0, 100}, {"End", 1, 2, 0}};
  return doc;
}

// The rich document written once into the scratch folder for every test here.
const std::string& richFile() {
  // The static initialiser runs once, in whichever test asks first, so a failed write is reported
  // there. The path is returned even then, and later tests fail in their tools. The fixed time
  // keeps the file's bytes the same from run to run.
  static const std::string path = [] {
    const std::string p = testsupport::scratchPath("rich.pdf");
    PdfDocPtr doc = richDocument();
    EXPECT_TRUE(testsupport::writeFile(p, renderPdf(*doc, [] { return std::string("20261216120000"); })));
    return p;
  }();
  return path;
}

// Standard error is kept out of the returned text and shows up just in the failure message. The
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string toolOutput(const std::vector<std::string>& args) {
  std::string out, err;
  EXPECT_EQ(testsupport::runTool(args, &out, &err), 0) << args[0] << ": " << err;
  return out;
}

// Getline drops the line ends and gives no extra empty line after a final one. A form feed at the
// end of a page stays as a line of its own.
std::vector<std::string> outputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PdfFile, QpdfChecksTheWholeFile) {
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", richFile()}, out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
}

TEST(PdfFile, PdffontsListsTheFiveSubsets) {
  const std::vector<std::string> lines = outputLines(toolOutput({"pdffonts", richFile()}));
  std::vector<std::string> names;
  // The first two lines of pdffonts are the column heads and the dashes under them.
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    names.push_back(line.substr(0, line.find(' ')));
    EXPECT_NE(line.find(" CID TrueType "), std::string::npos) << line;
    EXPECT_NE(line.find(" Identity-H "), std::string::npos) << line;
    EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << line;  // embedded, subset, ToUnicode
  }
  // Comparing vectors fixes the order as well as the names: regular, bold, italic, bold italic,
  // mono.
  EXPECT_EQ(names, (std::vector<std::string>{"MIRSER+DejaVuSans", "MIRSEB+DejaVuSans-Bold",
                                             "MIRSEI+DejaVuSans-Oblique", "MIRSEJ+DejaVuSans-Bold-Oblique",
                                             "MIRSEM+DejaVuSansMono"}));
}

TEST(PdfFile, TextComesBackWithItsPlace) {
  const std::string text = toolOutput({"pdftotext", "-raw", "-enc", "UTF-8", "-f", "1", "-l", "1", richFile(), "-"});
  std::vector<std::string> expected;
  for (const RichLine& line : kRichLines) expected.push_back(line.text);
  // Whole lines are compared, so a kerning step wide enough for poppler to take it for a space
  // would split a word and fail here. Empty lines and the closing form feed are dropped first.
  std::vector<std::string> lines = outputLines(text);
  while (!lines.empty() && (lines.back().empty() || lines.back() == "\f")) lines.pop_back();
  EXPECT_EQ(lines, expected) << text;

  // Each word starts where the line's start plus the measured width before it (kerning with the
  // space before it included) puts it: x × k for the first word.
  const std::string boxes = toolOutput({"pdftotext", "-bbox", "-f", "1", "-l", "1", richFile(), "-"});
  std::vector<std::vector<double>> starts;  // by line
  // Far enough above the page that the first word always opens the first line, so starts.back()
  // has an element to return.
  double lastY = -100;
  for (size_t at = boxes.find("<word xMin=\""); at != std::string::npos; at = boxes.find("<word xMin=\"", at + 1)) {
    // 12 is the length of the searched text up to and including the quote, so strtod starts at the
    // first digit; the 6 for yMin works the same way.
    const double x = std::strtod(boxes.c_str() + at + 12, nullptr);
    const double y = std::strtod(boxes.c_str() + boxes.find("yMin=\"", at) + 6, nullptr);
    if (y - lastY > 5) starts.emplace_back();
    lastY = y;
    starts.back().push_back(x);
  }
  // Must stop the test on a mismatch, as the loop below uses the index for both starts and
  // kRichLines.
  ASSERT_EQ(starts.size(), std::size(kRichLines)) << boxes;
  // A second copy of the document, used just to measure with the same faces.
  PdfDocPtr doc = richDocument();
  for (size_t i = 0; i < starts.size(); ++i) {
    const RichLine& line = kRichLines[i];
    const std::string text = line.text;
    std::vector<double> expected;
    // Goes through the words of one line. For "AV" in "Bold AV To" the width before it is that of
    // "Bold AV" less that of "AV". Measuring "Bold " alone would miss the kerning between the
    // space and the A.
    for (size_t from = 0;;) {
      const size_t space = text.find(' ', from);
      const std::string word = text.substr(from, space == std::string::npos ? std::string::npos : space - from);
      const double before = pdfTextWidth(*doc, text.substr(0, from) + word, 12, line.face) -
                            pdfTextWidth(*doc, word, 12, line.face);
      expected.push_back((line.x + before) * kPdfPointsPerMm);
      if (space == std::string::npos) break;
      from = space + 1;
    }
    ASSERT_EQ(starts[i].size(), expected.size()) << text;
    for (size_t w = 0; w < expected.size(); ++w) EXPECT_NEAR(starts[i][w], expected[w], 0.1) << text << " word " << w;
  }
}

TEST(PdfFile, OneImageWithItsMaskAndTheA4Box) {
  const std::vector<std::string> lines = outputLines(toolOutput({"pdfimages", "-list", richFile()}));
  // A set folds repeated rows together: one image and one mask used on three pages leave two
  // entries, while a copy per page would leave more.
  std::set<std::pair<std::string, std::string>> objects;  // (type, object number)
  std::set<std::string> pages;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::istringstream row(lines[i]);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
    // The columns are split at blanks, and the object number is the eleventh; the names before it
    // are there to reach it.
    row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object;
    objects.insert({type, object});
    pages.insert(page);
    EXPECT_EQ(width + "x" + height, "64x48");
  }
  ASSERT_EQ(objects.size(), 2u);
  // Pairs sort by type first, and "image" comes before "smask", so begin and rbegin are known.
  EXPECT_EQ(objects.begin()->first, "image");
  EXPECT_EQ(objects.rbegin()->first, "smask");
  EXPECT_EQ(pages, (std::set<std::string>{"1", "2", "3"}));
  const std::string info = toolOutput({"pdfinfo", richFile()});
  // 210 mm × 72 / 25.4 = 595.276 points, and 297 mm gives 841.89.
  EXPECT_NE(info.find("595.276 x 841.89 pts"), std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + info.find("Pages:") + 6), 3) << info;
  EXPECT_NE(info.find("Every item \xC3\xA9"), std::string::npos) << info;
}

TEST(PdfFile, PikepdfReadsBookmarksAndLinks) {
  const std::string out = toolOutput({"/usr/bin/python3", testsupport::dataPath("pdf_read.py"), richFile()});
  // Pages are indexes from 0 here. The link made with page index 2 reads back as "dest 2", and the
  // two top-level bookmarks are counted apart from the two below "Start".
  EXPECT_EQ(out,
            "outlines 2\n"
            "outline 1 -2 Start -> 0\n"
            "outline 2 none Faces -> 0\n"
            "outline 2 none Shapes -> 0\n"
            "outline 1 none End -> 2\n"
            "link 0 uri https://example.org/a(b) c\n"
            "link 0 uri https://example.org/plain\n"
            "link 0 dest 2\n"
            "link 1 dest 0\n");
}

// A page drawn by pdftoppm at 72 dpi: one pixel a point.
struct DrawnPage {
  int width = 0, height = 0;
  // Three bytes a pixel, rows from the top down with no padding between them.
  std::string rgb;
  // The sample of a channel (0 red, 1 green, 2 blue) at a pixel.
  int at(int x, int y, int channel) const {
    // The cast to uint8_t matters where char is signed: a full channel would otherwise read as -1
    // instead of 255. Nothing checks the range, so the page size has to be asserted before pixels
    // are read.
    return static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3 +
                                    static_cast<size_t>(channel)]);
  }
  bool near(int x, int y, int r, int g, int b, int tolerance = 6) const {
    return std::abs(at(x, y, 0) - r) <= tolerance && std::abs(at(x, y, 1) - g) <= tolerance &&
           std::abs(at(x, y, 2) - b) <= tolerance;
  }
};

// Draws one page, counted from 1, unlike the page indexes of the document. For PPM the samples are
// returned and the file is removed. For PNG the result stays empty, and the caller gets the path
// through pngPath and has to remove the file.
DrawnPage drawnPage(int page, const std::string& format, std::string* pngPath = nullptr) {
  const std::string prefix = testsupport::scratchPath("richpage" + std::to_string(page));
  // With -singlefile pdftoppm adds no page number to the name, so the output is exactly the prefix
  // and the extension.
  std::vector<std::string> args = {"pdftoppm", "-r", "72", "-singlefile", "-f", std::to_string(page), "-l",
                                   std::to_string(page), richFile(), prefix};
  if (format == "-png") args.insert(args.begin() + 1, "-png");  // else PPM
  toolOutput(args);
  DrawnPage out;
  if (format == "-png") {
    if (pngPath) *pngPath = prefix + ".png";
    return out;
  }
  const std::string ppm = testsupport::readFile(prefix + ".ppm");
  std::remove((prefix + ".ppm").c_str());
  std::istringstream head(ppm);
  std::string magic;
  int maxValue = 0;
  head >> magic >> out.width >> out.height >> maxValue;
  EXPECT_EQ(magic, "P6");
  // After the last number the stream stands on the single blank that ends the header, so one more
  // byte reaches the samples. For "P6\n596 842\n255\n" tellg gives 14 and the samples start at 15.
  // Skipping blanks in general could swallow samples whose value happens to be a blank.
  const size_t start = static_cast<size_t>(head.tellg()) + 1;
  out.rgb = ppm.substr(start);
  EXPECT_EQ(out.rgb.size(), static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
  return out;
}

TEST(PdfFile, PagesDrawnByPoppler) {
  const DrawnPage first = drawnPage(1, "-ppm");
  ASSERT_EQ(first.width, 596);  // 595.276 points, rounded up
  ASSERT_EQ(first.height, 842);
  // The 0.5 mm rule at y 100 mm (283.5 points) and the dashed one at 110 mm, broken by gaps.
  EXPECT_TRUE(first.near(300, 283, 0, 0, 0, 90) || first.near(300, 284, 0, 0, 0, 90));
  EXPECT_TRUE(first.near(300, 280, 255, 255, 255));
  // 110 mm is 311.8 points, so the thin line may fall on row 311 or 312, and a column counts as
  // dark if either row is. The 400 columns lie within the line, which runs from 56.7 to 538.6
  // points, so light ones are gaps.
  int dark = 0, light = 0;
  for (int x = 100; x < 500; ++x) (first.at(x, 312, 0) < 200 || first.at(x, 311, 0) < 200 ? dark : light)++;
  EXPECT_GT(dark, 50);
  EXPECT_GT(light, 50);
  // Rectangles 120 to 140 mm down (340 to 397 points): filled red, blue outline only, green with its
  // outline; below them the filled triangle.
  EXPECT_TRUE(first.near(113, 368, 255, 0, 0));
  EXPECT_TRUE(first.near(283, 368, 255, 255, 255));
  // The left edge lies at 226.8 points and is 1 mm (2.8 points) wide; the wider tolerance leaves
  // room for smoothing.
  EXPECT_TRUE(first.near(227, 368, 0, 0, 255, 40));
  // Half green is 0.5 × 255, rounded to 128; the triangle's 0.6 gives 153.
  EXPECT_TRUE(first.near(453, 368, 0, 128, 0));
  EXPECT_TRUE(first.near(113, 440, 0, 153, 0));
  EXPECT_TRUE(first.near(113, 490, 255, 255, 255));  // below the triangle's tip
  EXPECT_TRUE(first.near(70, 440, 255, 255, 255));   // beside it
  // The image from (56.7, 566.9): opaque red, then blue at alpha 128 over white.
  for (int page = 1; page <= 3; ++page) {
    const DrawnPage drawn = page == 1 ? first : drawnPage(page, "-ppm");
    EXPECT_TRUE(drawn.near(72, 590, 255, 0, 0)) << page;
    // Blue at alpha 128 over white leaves 255 - 128 = 127 in red and green. The image spans 56.7
    // to 120.7 points and changes colour at 88.7, so x 72 is red, 105 blue and 130 beside it.
    EXPECT_TRUE(drawn.near(105, 590, 127, 127, 255, 3)) << page;
    EXPECT_TRUE(drawn.near(130, 590, 255, 255, 255)) << page;
  }

  // The pages as they were looked at once; MIRSEL_REGENERATE_GOLDEN=1 writes them anew into the
  // test data (see data/rich_pages.txt).
  for (int page = 1; page <= 3; ++page) {
    std::string png;
    drawnPage(page, "-png", &png);
    const std::string reference = testsupport::dataPath("rich-page" + std::to_string(page) + ".png");
    if (std::getenv("MIRSEL_REGENERATE_GOLDEN")) testsupport::writeFile(reference, testsupport::readFile(png));
    const auto answers =
        testsupport::askOracle(testsupport::dataPath("pdf_oracle.py"), "compare", png + " " + reference, "pagecmp");
    // Removed before the assertions, so that a failed one leaves no picture behind.
    std::remove(png.c_str());
    // Without this key the calls of at() below would throw instead of failing with a message.
    ASSERT_EQ(answers.count("sameSize"), 1u);
    EXPECT_EQ(answers.at("sameSize"), 1) << page;
    // Small differences in smoothing are allowed: a low mean over the page and fewer than 20
    // pixels that are far off.
    EXPECT_LT(answers.at("meanDiff"), 0.5) << page;
    EXPECT_LT(answers.at("farPixels"), 20) << page;
  }
}

}  // namespace
}  // namespace mirsel
