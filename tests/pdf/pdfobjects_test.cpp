/*
 * Checks the pieces from which PDF objects are built: streams, the two kinds of string, object
 * numbers, references and destinations. Expected bodies are compared byte by byte, and deflated
 * data is unpacked by Python's zlib, so the check does not rest on the program's own code. The
 * last test fills a PdfWriter by hand with made-up object numbers, so that it shows where a
 * reference takes its number from.
 */
#include "pdf/pdfobjects.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::a4Doc;

// Python's zlib reading of deflated stream data.
std::string pythonInflate(const std::string& zlibData) {
  // The data passes through a file whose path is an argument, and Python writes to its binary
  // output, so no byte is changed by text handling.
  const std::string path = testsupport::freshScratchPath("stream.z");
  EXPECT_TRUE(testsupport::writeFile(path, zlibData));
  std::string out, err;
  const int rc = testsupport::runTool(
      {"/usr/bin/python3", "-c",
       "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read()))", path},
      &out, &err);
  std::remove(path.c_str());
  EXPECT_EQ(rc, 0) << err;
  return out;
}

// The data between "stream\n" and "\nendstream" of a stream object's body.
std::string streamData(const std::string& body) {
  const size_t start = body.find(">>\nstream\n");
  EXPECT_NE(start, std::string::npos);
  EXPECT_TRUE(body.ends_with("\nendstream"));
  // Both markers are 10 bytes long, so one 10 skips the opening and the other drops the closing
  // one.
  return body.substr(start + 10, body.size() - start - 10 - 10);
}

TEST(PdfStream, DeflatedOnlyPastSixtyFourBytesAndWhenShorter) {
  PdfDocPtr doc = a4Doc();
  // 64 bytes is the last size that stays plain, however well it would pack; 65 is the first that
  // is deflated.
  const std::string at64(64, 'a');
  EXPECT_EQ(streamObject(*doc, "", at64), "<< /Length 64 >>\nstream\n" + at64 + "\nendstream");

  const std::string at65(65, 'a');
  const std::string body = streamObject(*doc, "/Type /XObject", at65);
  const std::string packed = streamData(body);
  EXPECT_LT(packed.size(), 65u);
  EXPECT_TRUE(body.starts_with("<</Type /XObject /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                               " >>\nstream\n"))
      << body;
  EXPECT_EQ(pythonInflate(packed), at65);

  std::string noise;
  uint32_t state = 12345;
  // A fixed generator gives the same noise on every run. Its top byte is taken because the low
  // bits repeat after short periods. Deflating cannot shorten such data, so the stream stays plain
  // although it is over 64 bytes.
  for (int i = 0; i < 300; ++i) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>(state >> 24);
  }
  EXPECT_EQ(streamObject(*doc, "", noise), "<< /Length 300 >>\nstream\n" + noise + "\nendstream");

  EXPECT_EQ(streamObject(*doc, "", ""), "<< /Length 0 >>\nstream\n\nendstream");
  // With compression off, the text that was packed above is written as it is.
  doc->compress = false;
  EXPECT_EQ(streamObject(*doc, "", at65), "<< /Length 65 >>\nstream\n" + at65 + "\nendstream");
}

TEST(PdfStrings, LiteralStrings) {
  // The input is a std::string because the last case holds a zero byte, which a plain C string
  // could not carry.
  struct LiteralCase {
    std::string in;
    const char* out;
  };
  const LiteralCase cases[] = {
      {"a(b)\\c", "(a\\(b\\)\\\\c)"},
      {"a b", "(a b)"},
      {"", "()"},
      {"%", "(%)"},
      // Bytes outside printable ASCII keep their place, percent-encoded, so the link opens the
      // address it was given.
      {"https://x.org/caf\xC3\xA9", "(https://x.org/caf%C3%A9)"},
      {"a\tb", "(a%09b)"},
      {std::string("\x7F\x00", 2), "(%7F%00)"},
  };
  for (const LiteralCase& c : cases) EXPECT_EQ(pdfLiteral(c.in), c.out) << c.in;
}

TEST(PdfStrings, TextStrings) {
  struct TextCase {
    std::string in;
    const char* out;
  };
  // UTF-16 with the high byte first, in hex after the mark FEFF. U+1F600 less 0x10000 is 0xF600,
  // which splits into D83D and DE00.
  const TextCase cases[] = {
      {"Ab", "<FEFF00410062>"},
      {"", "<FEFF>"},
      {"\xE2\x82\xAC", "<FEFF20AC>"},
      {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
      {"\xC3", "<FEFFFFFD>"},  // cut short
      {"\x80", "<FEFF0080>"},  // a stray continuation byte stands for itself
      // UTF-16 cannot carry what the lenient decoder makes of these: a 6-byte form past U+10FFFF,
      // a 5-byte one, and a lone surrogate.
      {"\xFD\xBF\xBF\xBF\xBF\xBF", "<FEFFFFFD>"},
      {"\xF8\x88\x80\x80\x80", "<FEFFFFFD>"},
      {"\xED\xA0\x80", "<FEFFFFFD>"},
      {"\xF4\x8F\xBF\xBF", "<FEFFDBFFDFFF>"},  // U+10FFFF, the last that fits
  };
  for (const TextCase& c : cases) EXPECT_EQ(pdfTextString(c.in), c.out) << c.in;
}

TEST(PdfObjects, NumbersReferencesAndDestinations) {
  PdfDocPtr doc = a4Doc();
  // With the page from a4Doc there are five, to match the five page objects below.
  for (int i = 0; i < 4; ++i) addPage(*doc, 210, 297);
  PdfObjectList objects;
  objects.doc = doc.get();
  // A reserved number can be referred to before its body is known; setObject fills it in later.
  // Numbers start at 1, so number 1 is index 0 of the list.
  EXPECT_EQ(reserveObject(objects), 1);
  EXPECT_EQ(appendObject(objects, "<< >>"), 2);
  setObject(objects, 1, "<< /Type /Catalog >>");
  EXPECT_EQ(objects.objects[0], "<< /Type /Catalog >>");
  // Two objects exist, so number 3 has no place to write to.
  EXPECT_THROW(setObject(objects, 3, "x"), IndexError);

  PdfWriter writer;
  writer.doc = doc.get();
  writer.pageObjects = {4, 6, 8, 10, 12};
  writer.outlineObjects = {20, 21};
  writer.outlinesObject = 19;
  // The argument is an index into outlineObjects; -1 stands for the root of the bookmarks.
  EXPECT_EQ(objRef(1, writer), "21 0 R");
  EXPECT_EQ(objRef(-1, writer), "19 0 R");
  EXPECT_EQ(pdfDest(0, 0, writer), "[4 0 R /XYZ 0 841.89 null]");
  EXPECT_EQ(pdfDest(0, 297, writer), "[4 0 R /XYZ 0 0 null]");
  // A page index outside the document is moved to the nearest page: 7 to the last and -1 to the
  // first.
  EXPECT_EQ(pdfDest(7, 0, writer), "[12 0 R /XYZ 0 841.89 null]");
  // Heights are given from the top in millimetres and written from the bottom in points: (297 -
  // 100) × 72 / 25.4 = 558.425.
  EXPECT_EQ(pdfDest(-1, 100, writer), "[4 0 R /XYZ 0 558.425 null]");
}

}  // namespace
}  // namespace mirsel
