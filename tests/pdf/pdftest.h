// What the PDF tests share: DejaVu faces (fonts-dejavu-core) and documents built on them.
#pragma once

#include <map>
#include <string>

#include "fonts/ttf.h"
#include "pdf/pdfdoc.h"
#include "support/testsupport.h"

namespace mirsel::pdftest {

inline const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

// One parsed face per file for the whole test program.
inline FontPtr dejaVu(const std::string& file = "DejaVuSans.ttf") {
  static std::map<std::string, FontPtr> cache;
  FontPtr& font = cache[file];
  if (!font) font = loadFontFile(kDejaVuDir + file);
  return font;
}

// A document on DejaVu Sans and DejaVu Sans Bold with one A4 page.
inline PdfDocPtr a4Doc() {
  PdfDocPtr doc = newPdfDoc(dejaVu(), dejaVu("DejaVuSans-Bold.ttf"));
  addPage(*doc, 210, 297);
  return doc;
}

// fontTools' advances, ids and GPOS pair value of two characters of a DejaVu face.
inline std::map<std::string, double> fontToolsPair(const std::string& file, int left, int right) {
  return testsupport::askOracle(testsupport::dataPath("pdf_oracle.py"), "pair",
                                kDejaVuDir + file + " " + std::to_string(left) + " " + std::to_string(right),
                                "pdfpair");
}

}  // namespace mirsel::pdftest
