/*
 * Renders a finished document into the bytes of a PDF file held in memory. All steps share one
 * PdfRendering, and their order matters: images get their names before page contents use them,
 * page contents collect the glyphs before fonts are embedded, and fonts and images must exist
 * before the page dictionaries list them as resources. Objects that are referred to before their
 * body is known are reserved first and set later. At the end the object list is joined and the
 * cross-reference table is built from the byte offsets.
 */
#include "pdf/pdfwriter.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "fonts/ttf.h"
#include "pdf/pdfcontent.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdffonts.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfobjects.h"

namespace mirsel {

namespace {

// Indexed by face. Distinct tags keep the base font names apart even when two faces share one
// font, as regular and bold may.
constexpr const char* kFaceTags[kPdfFaceCount] = {"MIRSER", "MIRSEB", "MIRSEI", "MIRSEJ", "MIRSEM"};

// The state of one rendering.
struct PdfRendering {
  // Held by reference, so the document has to outlive the rendering and stay unchanged during it.
  const PdfDoc& doc;
  PdfObjectList objects;
  PdfWriter writer;
  PdfGlyphSets usedGlyphs;
  PdfImageTable images;
  std::vector<int32_t> contentObjects;
  std::string resources;
};

// Has to run after writeDocImages, whose names it passes on, and before writeFonts, which reads
// the glyph sets filled here.
void writePageContents(PdfRendering& r) {
  const PdfFontNames fontNames = pdfFontNames();
  for (const PdfPage& page : r.doc.pages) {
    const std::string content = pageContent(r.doc, page, fontNames, r.usedGlyphs, r.images.names);
    r.contentObjects.push_back(appendObject(r.objects, streamObject(r.doc, "", content)));
    // Only the number is fixed here, because the page dictionary needs the resources, while links
    // and bookmarks need the numbers of all pages.
    r.writer.pageObjects.push_back(reserveObject(r.objects));
  }
}

// The font entries of the resources; the regular and bold faces are always embedded.
std::string writeFonts(PdfRendering& r) {
  std::string entries;
  for (int i = 0; i < kPdfFaceCount; ++i) {
    const PdfFace face = PdfFace(i);
    std::set<int32_t>& used = r.usedGlyphs[pdfFaceIndex(face)];
    if (used.empty()) {
      if (face != PdfFace::regular && face != PdfFace::bold) continue;
      // Glyph 0, the missing-glyph box, stands in so that the subset of an unused regular or bold
      // face is not built from an empty list.
      used.insert(0);
    }
    const std::shared_ptr<Font> font = fontForFace(r.doc, face);
    // A face that falls back to the regular or bold font is really upright, so it must not be
    // described as italic. The comparison is by font identity.
    const bool italic = (face == PdfFace::italic || face == PdfFace::boldItalic) && font != r.doc.regularFont &&
                        font != r.doc.boldFont;
    // Likewise, the mono face counts as fixed pitch only when the document has a mono font of its
    // own.
    const bool fixedPitch = face == PdfFace::mono && r.doc.monoFont != nullptr;
    const int32_t number = writeFontObjects(r.objects, *font, used, kFaceTags[i], italic, fixedPitch);
    entries += "/F" + std::to_string(i + 1) + " " + std::to_string(number) + " 0 R ";
  }
  return entries;
}

// The result is copied into each page dictionary, so every page lists all embedded fonts and
// images, whether it shows them or not.
std::string resourceDictionary(const PdfRendering& r, const std::string& fontEntries) {
  std::string out = "<< /Font << " + fontEntries + ">>";
  if (!r.images.objects.empty()) {
    out += " /XObject << ";
    for (const auto& [number, object] : r.images.objects)
      out += "/" + r.images.names.at(number) + " " + std::to_string(object) + " 0 R ";
    out += ">>";
  }
  out += " /ProcSet [/PDF /Text /ImageC] >>";
  return out;
}

std::string linkAnnotation(const PdfRendering& r, const PdfLink& link, double pageHeight) {
  const double k = kPdfPointsPerMm;
  // /Rect takes the lower left corner, then the upper right, measured from the bottom of the page.
  // A box at y = 10 and 5 high on a 297 mm page spans 282 to 287 mm, about 799.37 to 813.54
  // points.
  const std::string rect = "[" + pdfNumber(link.x * k) + " " + pdfNumber((pageHeight - link.y - link.h) * k) +
                           " " + pdfNumber((link.x + link.w) * k) + " " + pdfNumber((pageHeight - link.y) * k) +
                           "]";
  // A web address wins over a page target. A page target needs the page numbers reserved by
  // writePageContents, and pdfDest clamps it, so the default of -1 leads to the first page.
  const std::string action = link.uri.empty()
                                  ? "/Dest " + pdfDest(link.targetPage, link.targetY, r.writer)
                                  : "/A << /S /URI /URI " + pdfLiteral(link.uri) + " >>";
  return "<< /Type /Annot /Subtype /Link /Rect " + rect + " /Border [0 0 0] " + action + " >>";
}

// The page dictionaries with their link annotations; returns the kids of the page tree.
std::string writePages(PdfRendering& r) {
  const double k = kPdfPointsPerMm;
  std::string kids;
  for (size_t i = 0; i < r.doc.pages.size(); ++i) {
    const PdfPage& page = r.doc.pages[i];
    std::string annotations;
    // Each annotation becomes an object of its own before the page body that lists it is set.
    for (const PdfLink& link : page.links)
      annotations += std::to_string(appendObject(r.objects, linkAnnotation(r, link, page.height))) + " 0 R ";
    // The parent is written as object 2, which holds only because renderPdf reserves the page tree
    // second.
    std::string body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNumber(page.width * k) + " " +
                       pdfNumber(page.height * k) + "] /Resources " + r.resources + " /Contents " +
                       std::to_string(r.contentObjects[i]) + " 0 R";
    if (!page.links.empty()) body += " /Annots [" + annotations + "]";
    body += " >>";
    setObject(r.objects, r.writer.pageObjects[i], std::move(body));
    kids += std::to_string(r.writer.pageObjects[i]) + " 0 R ";
  }
  return kids;
}

// The outline tree; returns the catalog's addition, empty without bookmarks or pages.
std::string writeOutlines(PdfRendering& r) {
  const std::vector<PdfOutline>& outlines = r.doc.outlines;
  if (outlines.empty() || r.doc.pages.empty()) return {};
  const int32_t n = static_cast<int32_t>(outlines.size());
  r.writer.outlinesObject = reserveObject(r.objects);
  // All bookmark numbers are reserved before any body is written, since entries refer to later
  // siblings and children.
  for (int32_t i = 0; i < n; ++i) r.writer.outlineObjects.push_back(reserveObject(r.objects));

  // Children by parent, the root at index n.
  std::vector<int32_t> parent(static_cast<size_t>(n));
  std::vector<std::vector<int32_t>> children(static_cast<size_t>(n) + 1);
  std::vector<int32_t> stack;
  for (int32_t i = 0; i < n; ++i) {
    // The stack holds the chain of open ancestors with strictly rising levels. For levels 1, 2, 3,
    // 2 the last bookmark pops the 3 and the first 2, leaving the level 1 bookmark as its parent.
    // Skipped levels are fine: a 3 straight after a 1 nests under it.
    while (!stack.empty() && outlines[static_cast<size_t>(stack.back())].level >= outlines[static_cast<size_t>(i)].level)
      stack.pop_back();
    // The parent is kept as -1 for the root because objRef maps negative indexes to the outline
    // root, whereas the children table uses slot n for it.
    parent[static_cast<size_t>(i)] = stack.empty() ? -1 : stack.back();
    children[stack.empty() ? static_cast<size_t>(n) : static_cast<size_t>(stack.back())].push_back(i);
    stack.push_back(i);
  }
  for (size_t p = 0; p <= static_cast<size_t>(n); ++p) {
    const std::vector<int32_t>& kids = children[p];
    for (size_t c = 0; c < kids.size(); ++c) {
      const auto i = static_cast<size_t>(kids[c]);
      const PdfOutline& outline = outlines[i];
      std::string body = "<< /Title " + pdfTextString(outline.title) + " /Parent " + objRef(parent[i], r.writer) +
                         " /Dest " + pdfDest(outline.page, outline.y, r.writer);
      // Siblings are chained in document order; the first has no /Prev and the last no /Next.
      if (c > 0) body += " /Prev " + objRef(kids[c - 1], r.writer);
      if (c + 1 < kids.size()) body += " /Next " + objRef(kids[c + 1], r.writer);
      const std::vector<int32_t>& own = children[i];
      // A negative /Count marks the entry as closed. Counting direct children is enough, because
      // nested entries are closed as well.
      if (!own.empty())
        body += " /First " + objRef(own.front(), r.writer) + " /Last " + objRef(own.back(), r.writer) +
                " /Count -" + std::to_string(own.size());
      body += " >>";
      setObject(r.objects, r.writer.outlineObjects[i], std::move(body));
    }
  }
  // Never empty: the first bookmark meets an empty stack and so always lands at the top level.
  const std::vector<int32_t>& top = children[static_cast<size_t>(n)];
  setObject(r.objects, r.writer.outlinesObject,
            "<< /Type /Outlines /First " + objRef(top.front(), r.writer) + " /Last " + objRef(top.back(), r.writer) +
                " /Count " + std::to_string(top.size()) + " >>");
  return " /Outlines " + std::to_string(r.writer.outlinesObject) + " 0 R /PageMode /UseOutlines";
}

// The clock's text follows "D:" unchanged, so it has to be in PDF date form already, as
// pdfLocalDateTime returns it.
int32_t writeInformation(PdfRendering& r, const PdfClock& clock) {
  return appendObject(r.objects, "<< /Title " + pdfTextString(r.doc.title) + " /Author " +
                                     pdfTextString(r.doc.author) + " /Subject " + pdfTextString(r.doc.subject) +
                                     " /Producer " + pdfTextString("Mirsel") + " /Creator " +
                                     pdfTextString("Mirsel") + " /CreationDate " + pdfLiteral("D:" + clock()) +
                                     " >>");
}

std::string serialised(const PdfObjectList& objects, int32_t information) {
  // The comment of four bytes above 127 tells transfer programs that the file is binary.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  offsets.reserve(objects.objects.size());
  for (size_t j = 0; j < objects.objects.size(); ++j) {
    // Offsets count from the first byte of the file, so nothing may be put in front of this string
    // afterwards.
    offsets.push_back(out.size());
    out += std::to_string(j + 1) + " 0 obj\n";
    out += objects.objects[j];
    out += "\nendobj\n";
  }
  const size_t xref = out.size();
  // One more than the number of objects, because the table also has the free entry for object 0.
  const std::string size = std::to_string(objects.objects.size() + 1);
  out += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    // Each entry must be exactly 20 bytes, including the space before the line break: readers find
    // entry n by multiplication.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + size + " /Root 1 0 R /Info " + std::to_string(information) +
         " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

// Gives 14 digits, from year to second, in local time and without a zone offset.
std::string pdfLocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

std::string renderPdf(const PdfDoc& doc, const PdfClock& clock) {
  PdfRendering r{doc, {}, {}, {}, {}, {}, {}};
  // Both pointers must be set before the first stream or destination is written, as those read the
  // document through them.
  r.objects.doc = &doc;
  r.writer.doc = &doc;
  // These two calls must stay first: the trailer names the catalog as object 1, and the pages and
  // the catalog name the page tree as object 2.
  const int32_t catalog = reserveObject(r.objects);
  const int32_t pageTree = reserveObject(r.objects);
  r.images = writeDocImages(r.objects, doc);
  writePageContents(r);
  // The argument runs first, so the fonts are appended before the dictionary is put together.
  r.resources = resourceDictionary(r, writeFonts(r));
  const std::string kids = writePages(r);
  setObject(r.objects, pageTree,
            "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(doc.pages.size()) + " >>");
  const std::string outlines = writeOutlines(r);
  setObject(r.objects, catalog, "<< /Type /Catalog /Pages 2 0 R" + outlines + " >>");
  // An empty clock falls back to the local time; passing one that returns a fixed text makes the
  // creation date reproducible.
  const int32_t information = writeInformation(r, clock ? clock : PdfClock(pdfLocalDateTime));
  return serialised(r.objects, information);
}

}  // namespace mirsel
