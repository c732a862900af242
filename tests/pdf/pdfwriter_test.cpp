/*
 * Renders small documents with renderPdf and checks the bytes object by object. takeApart cuts a
 * file up by its own cross-reference table, so a wrong offset fails before any body is compared,
 * and qpdf then reads most of the files as an outside check. Object numbers run in a fixed order:
 * catalog, page tree, content and page for each page, five objects a font, then links or
 * bookmarks, and the information last. The expected numbers follow from that order, so a new
 * object early in the file shifts those after it.
 */
#include "pdf/pdfwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "base/errors.h"
#include "pdf/pdfdoc.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::dejaVu;

// A fixed time makes the creation date known and two renderings comparable.
const PdfClock kWriterClock = [] { return std::string("20261216120000"); };

// A written file taken apart through its own cross-reference table, which thereby gets checked.
struct WrittenPdf {
  std::map<int, std::string> objects;  // bodies by number
  std::string xref;                    // from "xref" to the end
};

// Relies on the objects standing in the file in the order of their numbers with nothing between
// them, since one object's end is worked out from the start of the next.
WrittenPdf takeApart(const std::string& file) {
  WrittenPdf out;
  EXPECT_TRUE(file.starts_with("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
  const size_t startxref = file.rfind("startxref\n");
  const size_t xref = std::stoul(file.substr(startxref + 10));
  out.xref = file.substr(xref);
  EXPECT_TRUE(out.xref.starts_with("xref\n0 "));
  // The count stands after the 7 characters "xref\n0 " and includes the free entry 0, so "0 16"
  // means 15 objects.
  const size_t count = std::stoul(out.xref.substr(7)) - 1;
  // An entry is 20 bytes long, so the first object's entry follows the free one directly and the
  // rest are found by multiplying.
  const size_t entries = out.xref.find("0000000000 65535 f \n") + 20;
  std::vector<size_t> offsets;
  for (size_t j = 0; j < count; ++j) offsets.push_back(std::stoul(out.xref.substr(entries + 20 * j, 10)));
  // The table's own offset closes the list, so that the last object has an end too.
  offsets.push_back(xref);
  for (size_t j = 0; j < count; ++j) {
    const std::string head = std::to_string(j + 1) + " 0 obj\n";
    EXPECT_EQ(file.substr(offsets[j], head.size()), head);
    const size_t start = offsets[j] + head.size();
    // 8 is the length of "\nendobj\n", which is cut off the body.
    const size_t end = offsets[j + 1] - 8;
    EXPECT_EQ(file.substr(end, 8), "\nendobj\n");
    out.objects[static_cast<int>(j + 1)] = file.substr(start, end - start);
  }
  return out;
}

// qpdf's full check of a written file; its report when it finds a fault.
void expectQpdfClean(const std::string& file) {
  const std::string path = testsupport::freshScratchPath("check.pdf");
  ASSERT_TRUE(testsupport::writeFile(path, file));
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
  std::remove(path.c_str());
}

TEST(PdfWriter, OneEmptyPageIsFifteenObjects) {
  PdfDocPtr doc = pdftest::a4Doc();
  const std::string file = renderPdf(*doc, kWriterClock);
  const WrittenPdf pdf = takeApart(file);
  // Catalog, page tree, content and page make 4, the two fonts 5 each, and the information 1.
  ASSERT_EQ(pdf.objects.size(), 15u);
  EXPECT_EQ(pdf.objects.at(1), "<< /Type /Catalog /Pages 2 0 R >>");
  EXPECT_EQ(pdf.objects.at(2), "<< /Type /Pages /Kids [4 0 R ] /Count 1 >>");
  EXPECT_EQ(pdf.objects.at(3), "<< /Length 0 >>\nstream\n\nendstream");
  EXPECT_EQ(pdf.objects.at(4),
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /Resources << /Font << /F1 9 0 R /F2 14 0 R "
            ">> /ProcSet [/PDF /Text /ImageC] >> /Contents 3 0 R >>");
  EXPECT_TRUE(pdf.objects.at(9).starts_with("<< /Type /Font /Subtype /Type0 /BaseFont /MIRSER+DejaVuSans "));
  EXPECT_TRUE(pdf.objects.at(14).starts_with("<< /Type /Font /Subtype /Type0 /BaseFont /MIRSEB+DejaVuSans-Bold "));
  // No text is drawn, so the subset holds glyph 0 alone. Object 7 is the third of F1's five, 5 to
  // 9.
  EXPECT_NE(pdf.objects.at(7).find("/W [0 [600.098] ]"), std::string::npos) << pdf.objects.at(7);
  EXPECT_EQ(pdf.objects.at(15),
            "<< /Title <FEFF> /Author <FEFF004D0069007200730065006C> /Subject <FEFF> /Producer "
            "<FEFF004D0069007200730065006C> /Creator <FEFF004D0069007200730065006C> /CreationDate (D:20261216120000) "
            ">>");
  // The first object starts at byte 15, behind 9 bytes of version line and 6 of the binary
  // comment.
  EXPECT_TRUE(pdf.xref.starts_with("xref\n0 16\n0000000000 65535 f \n0000000015 00000 n \n"));
  // pdf.xref runs to the end of the file, so the difference in size is the table's offset.
  EXPECT_TRUE(file.ends_with("trailer\n<< /Size 16 /Root 1 0 R /Info 15 0 R >>\nstartxref\n" +
                             std::to_string(file.size() - pdf.xref.size()) + "\n%%EOF\n"));
  expectQpdfClean(file);

  // The same document again gives the same bytes; only the clock changes the date.
  EXPECT_EQ(renderPdf(*doc, kWriterClock), file);
  const std::string later = renderPdf(*doc, [] { return std::string("20270101000000"); });
  EXPECT_NE(later.find("/CreationDate (D:20270101000000)"), std::string::npos);
  // Both dates have 14 digits, so no offset moves.
  EXPECT_EQ(later.size(), file.size());
}

TEST(PdfWriter, PageBoxesAndADocumentWithoutPages) {
  PdfDocPtr doc = newPdfDoc(dejaVu());
  // 215.9 × 279.4 mm is 8.5 × 11 inches, or 612 × 792 points. A page of size zero is written as it
  // is.
  addPage(*doc, 215.9, 279.4);
  addPage(*doc, 0, 0);
  const WrittenPdf pdf = takeApart(renderPdf(*doc, kWriterClock));
  EXPECT_NE(pdf.objects.at(4).find("/MediaBox [0 0 612 792] "), std::string::npos);
  EXPECT_NE(pdf.objects.at(6).find("/MediaBox [0 0 0 0] "), std::string::npos);
  // Without a bold font of its own, F2 is the regular font under the bold tag.
  EXPECT_TRUE(pdf.objects.at(16).starts_with("<< /Type /Font /Subtype /Type0 /BaseFont /MIRSEB+DejaVuSans "));

  PdfDocPtr empty = newPdfDoc(dejaVu(), dejaVu("DejaVuSans-Bold.ttf"));
  // With no page to lead to, the bookmark is left out altogether: the catalog has no /Outlines,
  // and 2 + 10 + 1 objects remain.
  empty->outlines.push_back({"Nowhere", 1, 0, 0});
  const std::string file = renderPdf(*empty, kWriterClock);
  const WrittenPdf none = takeApart(file);
  ASSERT_EQ(none.objects.size(), 13u);
  EXPECT_EQ(none.objects.at(1), "<< /Type /Catalog /Pages 2 0 R >>");
  EXPECT_EQ(none.objects.at(2), "<< /Type /Pages /Kids [] /Count 0 >>");
  EXPECT_TRUE(none.objects.at(7).starts_with("<< /Type /Font /Subtype /Type0 /BaseFont /MIRSER+"));
  EXPECT_TRUE(none.objects.at(12).starts_with("<< /Type /Font /Subtype /Type0 /BaseFont /MIRSEB+"));
  EXPECT_TRUE(none.objects.at(13).starts_with("<< /Title <FEFF>"));
  expectQpdfClean(file);
}

TEST(PdfWriter, LinkAnnotationsFollowTheFonts) {
  PdfDocPtr doc = pdftest::a4Doc();
  addPage(*doc, 210, 297);
  addUriLink(*doc, 0, 10, 20, 30, 5, "https://example.org/a(b) c\xC3\xA9");
  // Page index 7 does not exist, so the link must lead to the last page, object 6.
  addPageLink(*doc, 0, 10, 30, 30, 5, 7, 100);
  const std::string file = renderPdf(*doc, kWriterClock);
  const WrittenPdf pdf = takeApart(file);
  // 1, 2, content and page of each page (3 to 6), F1 and F2 (7 to 16), the links, the information.
  ASSERT_EQ(pdf.objects.size(), 19u);
  EXPECT_TRUE(pdf.objects.at(4).ends_with(" /Contents 3 0 R /Annots [17 0 R 18 0 R ] >>")) << pdf.objects.at(4);
  EXPECT_TRUE(pdf.objects.at(6).ends_with(" /Contents 5 0 R >>"));
  // The box is written with its lower edge first: the top at 20 mm gives (297 - 20) × 72 / 25.4 =
  // 785.197, and 5 mm further down gives 771.024. The right edge is 10 + 30 = 40 mm, or 113.386.
  EXPECT_EQ(pdf.objects.at(17),
            "<< /Type /Annot /Subtype /Link /Rect [28.346 771.024 113.386 785.197] /Border [0 0 0] /A << /S /URI "
            "/URI (https://example.org/a\\(b\\) c%C3%A9) >> >>");
  EXPECT_EQ(pdf.objects.at(18),
            "<< /Type /Annot /Subtype /Link /Rect [28.346 742.677 113.386 756.85] /Border [0 0 0] /Dest [6 0 R /XYZ 0 "
            "558.425 null] >>");
  expectQpdfClean(file);
}

TEST(PdfWriter, BookmarkTree) {
  PdfDocPtr doc = pdftest::a4Doc();
  // The fonts end at 14, so the root is 15, the entries 16 to 19 in list order, and the
  // information 20.
  doc->outlines = {{"One", 1, 0, 0}, {"One.a", 2, 0, 100}, {"One.b", 2, 0, 200}, {"Two", 1, 0, 297}};
  const std::string file = renderPdf(*doc, kWriterClock);
  const WrittenPdf pdf = takeApart(file);
  ASSERT_EQ(pdf.objects.size(), 20u);
  EXPECT_EQ(pdf.objects.at(1), "<< /Type /Catalog /Pages 2 0 R /Outlines 15 0 R /PageMode /UseOutlines >>");
  // The root counts just the two top-level entries, because the branch below "One" is closed.
  EXPECT_EQ(pdf.objects.at(15), "<< /Type /Outlines /First 16 0 R /Last 19 0 R /Count 2 >>");
  // A negative count marks a closed entry with two children. /Next skips those children and leads
  // to "Two".
  EXPECT_EQ(pdf.objects.at(16),
            "<< /Title <FEFF004F006E0065> /Parent 15 0 R /Dest [4 0 R /XYZ 0 841.89 null] /Next 19 0 R /First 17 0 R "
            "/Last 18 0 R /Count -2 >>");
  EXPECT_EQ(pdf.objects.at(17),
            "<< /Title <FEFF004F006E0065002E0061> /Parent 16 0 R /Dest [4 0 R /XYZ 0 558.425 null] /Next 18 0 R >>");
  EXPECT_EQ(pdf.objects.at(18),
            "<< /Title <FEFF004F006E0065002E0062> /Parent 16 0 R /Dest [4 0 R /XYZ 0 274.961 null] /Prev 17 0 R >>");
  EXPECT_EQ(pdf.objects.at(19), "<< /Title <FEFF00540077006F> /Parent 15 0 R /Dest [4 0 R /XYZ 0 0 null] /Prev 16 0 R >>");
  expectQpdfClean(file);
}

TEST(PdfWriter, CffFaceIsEmbeddedWithEmptyOutlines) {
  FontPtr nimbus = loadFontFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  // The test is about a face without glyf outlines, so it stops if the installed file has them.
  ASSERT_FALSE(nimbus->hasGlyf);
  PdfDocPtr doc = newPdfDoc(nimbus);
  addPage(*doc, 210, 297);
  addText(*doc, 0, 10, 10, "AV caf\xC3\xA9", 10, PdfFace::regular, {});
  const std::string file = renderPdf(*doc, kWriterClock);
  const WrittenPdf pdf = takeApart(file);
  EXPECT_TRUE(pdf.objects.at(9).starts_with("<< /Type /Font /Subtype /Type0 /BaseFont /MIRSER+NimbusSans "))
      << pdf.objects.at(9);
  expectQpdfClean(file);
}

TEST(PdfWriter, FontWithoutAWholeHeadGivesNoBytes) {
  FontPtr broken = loadFontFile(pdftest::kDejaVuDir + "DejaVuSans.ttf");  // its own copy, damaged below
  // A head table is 54 bytes long, so 40 cuts it off before its end.
  broken->tables[tagOf("head")].length = 40;
  PdfDocPtr doc = newPdfDoc(dejaVu(), dejaVu("DejaVuSans-Bold.ttf"));
  doc->italicFont = broken;
  addPage(*doc, 210, 297);
  addText(*doc, 0, 10, 10, "A", 10, PdfFace::regular, {});
  // The italic face is set, but no text uses it, so it is neither embedded nor checked.
  EXPECT_NO_THROW(renderPdf(*doc, kWriterClock));  // the broken face is not used yet
  addText(*doc, 0, 10, 20, "A", 10, PdfFace::italic, {});
  std::string file = "untouched";
  try {
    // An exception leaves before the assignment, so the variable keeps its old text; a partly
    // written file would show in the last check.
    file = renderPdf(*doc, kWriterClock);
    ADD_FAILURE() << "the damaged font was embedded";
  } catch (const ValueError& e) {
    // The message has to name the font family, so that the user can tell which face is damaged.
    EXPECT_NE(std::string(e.what()).find("DejaVu Sans"), std::string::npos) << e.what();
  }
  EXPECT_EQ(file, "untouched");
}

}  // namespace
}  // namespace mirsel
