// The object layer of a PDF rendering: the numbered object bodies, stream objects with their
// optional compression, and the small text encoders of dictionaries (literal strings, text
// strings, references into the outline tree, destinations).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct PdfDoc;

// Object number n (from 1) is objects[n - 1]; a reserved object is empty until set.
struct PdfObjectList {
  std::vector<std::string> objects;
  const PdfDoc* doc = nullptr;  // its compress flag decides whether streams are deflated
};

// What destinations and outline references read: filled as the writer reserves those objects.
struct PdfWriter {
  const PdfDoc* doc = nullptr;
  std::vector<int32_t> pageObjects;     // by page index
  std::vector<int32_t> outlineObjects;  // by bookmark index
  int32_t outlinesObject = 0;           // the outline root
};

int32_t appendObject(PdfObjectList& objects, std::string body);
int32_t reserveObject(PdfObjectList& objects);
// Raises IndexError for a number that was never handed out.
void setObject(PdfObjectList& objects, int32_t number, std::string body);

// The body of a stream object; data longer than 64 bytes is deflated when the document compresses
// and deflating makes it shorter.
std::string streamObject(const PdfDoc& doc, std::string_view entries, std::string_view data);

// A literal string: "(", ")" and "\" escaped, bytes outside printable ASCII as "%XX" (the address's
// own percent-encoding, so that a link never silently points elsewhere).
std::string pdfLiteral(std::string_view bytes);
// A UTF-16BE hexadecimal text string with its byte-order mark; values that UTF-16 cannot carry
// (past U+10FFFF, surrogates) are written as U+FFFD.
std::string pdfTextString(std::string_view utf8);
// "N 0 R" of a bookmark, or of the outline root for a negative index.
std::string objRef(int32_t bookmark, const PdfWriter& writer);
// "[page 0 R /XYZ 0 top null]" with the page index clamped into the document.
std::string pdfDest(int32_t page, double y, const PdfWriter& writer);

}  // namespace mirsel
