/*
 * Keeps the numbered object bodies of a rendering and encodes the values put into them. A body is
 * either appended at once or reserved and set later, which lets objects refer to each other in
 * both directions. Destinations and outline references read the number lists in PdfWriter, so
 * those must be filled before pdfDest or objRef is called.
 */
#include "pdf/pdfobjects.h"

#include <algorithm>

#include "base/errors.h"
#include "base/utf8.h"
#include "codecs/deflate.h"
#include "pdf/pdfcontent.h"
#include "pdf/pdfdoc.h"

namespace mirsel {

// The size after the push is the new number, so numbering starts at 1 and follows the order of
// calls.
int32_t appendObject(PdfObjectList& objects, std::string body) {
  objects.objects.push_back(std::move(body));
  return static_cast<int32_t>(objects.objects.size());
}

// The empty body only holds the number; setObject has to fill it before the list is serialised.
int32_t reserveObject(PdfObjectList& objects) { return appendObject(objects, std::string()); }

void setObject(PdfObjectList& objects, int32_t number, std::string body) {
  if (number < 1 || static_cast<size_t>(number) > objects.objects.size())
    throw IndexError("PDF object " + std::to_string(number) + " was never reserved");
  objects.objects[static_cast<size_t>(number) - 1] = std::move(body);
}

std::string streamObject(const PdfDoc& doc, std::string_view entries, std::string_view data) {
  std::string dict(entries);
  std::string packed;
  bool deflated = false;
  // Short streams never pay for the filter's own bytes.
  if (doc.compress && data.size() > 64) {
    packed = zlibCompress(data, 6);
    if (packed.size() < data.size()) {
      deflated = true;
      dict += " /Filter /FlateDecode";
    }
  }
  // Both candidates outlive the view: packed is local to this function and data belongs to the
  // caller.
  const std::string_view written = deflated ? std::string_view(packed) : data;
  // /Length covers the data alone, without the line break added before "endstream".
  std::string body = "<<" + dict + " /Length " + std::to_string(written.size()) + " >>\nstream\n";
  body.append(written);
  body += "\nendstream";
  return body;
}

namespace {

// Pads with zeros to the given number of digits and drops higher bits: 10 in two digits is "0A".
void appendHexDigits(std::string& out, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string pdfLiteral(std::string_view bytes) {
  std::string out = "(";
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b > 0x7E) {
      // Percent-encoded as a browser would: dropping the byte would open another address.
      out += '%';
      appendHexDigits(out, b, 2);
    } else {
      out += c;
    }
  }
  out += ')';
  return out;
}

std::string pdfTextString(std::string_view utf8) {
  std::string out = "<FEFF";
  for (size_t pos = 0; pos < utf8.size();) {
    const Utf8Char ch = decodeUtf8At(utf8, pos);
    // The loop moves by the decoder's length, which must be at least 1 for it to end.
    pos += static_cast<size_t>(ch.length);
    auto c = static_cast<uint32_t>(ch.codePoint);
    // UTF-16 cannot carry these; as pairs they would give more than four digits or a broken string.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x10000) {
      appendHexDigits(out, c, 4);
    } else {
      // Surrogate pair: U+1D11E becomes D834 followed by DD1E.
      appendHexDigits(out, 0xD800 + ((c - 0x10000) >> 10), 4);
      appendHexDigits(out, 0xDC00 + (c & 0x3FF), 4);
    }
  }
  out += '>';
  return out;
}

std::string objRef(int32_t bookmark, const PdfWriter& writer) {
  if (bookmark < 0) return std::to_string(writer.outlinesObject) + " 0 R";
  if (static_cast<size_t>(bookmark) >= writer.outlineObjects.size())
    throw IndexError("bookmark " + std::to_string(bookmark) + " has no object");
  return std::to_string(writer.outlineObjects[static_cast<size_t>(bookmark)]) + " 0 R";
}

std::string pdfDest(int32_t page, double y, const PdfWriter& writer) {
  // Besides catching an unfilled writer, this rules out an empty document, for which the clamp
  // below would get an upper bound of -1.
  if (!writer.doc || writer.doc->pages.empty() || writer.pageObjects.size() < writer.doc->pages.size())
    throw IndexError("a destination needs a page to point at");
  const int32_t last = static_cast<int32_t>(writer.doc->pages.size()) - 1;
  const auto index = static_cast<size_t>(std::clamp(page, 0, last));
  // PDF measures upwards from the bottom edge: on a page 297 mm high, y = 0 gives about 841.89
  // points and y = 297 gives 0. The null in the result keeps the reader's current zoom.
  const double top = (writer.doc->pages[index].height - y) * kPdfPointsPerMm;
  return "[" + std::to_string(writer.pageObjects[index]) + " 0 R /XYZ 0 " + pdfNumber(top) + " null]";
}

}  // namespace mirsel
