// What the print tests share: an application with an empty project, documents on DejaVu faces,
// and the words of a rendered page as poppler's pdftotext finds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fonts/ttf.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfwriter.h"
#include "print/pageflow.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel::printtest {

inline FontPtr dejaVuFace(const std::string& file) {
  static std::map<std::string, FontPtr> cache;
  FontPtr& font = cache[file];
  if (!font) font = loadFontFile("/usr/share/fonts/truetype/dejavu/" + file);
  return font;
}

inline AppContextRef emptyApp() {
  auto app = std::make_shared<AppContext>();
  app->document = makeDocument();
  app->document->job.name = "Cabinet door";
  return app;
}

inline PdfDocPtr dejaVuDoc() { return newPdfDoc(dejaVuFace("DejaVuSans.ttf"), dejaVuFace("DejaVuSans-Bold.ttf")); }

// An A4 portrait flow with a fixed date line, so pages are the same on every run.
inline PageFlow a4Flow(const std::string& title = "Setup Sheet") {
  PageFlow flow;
  flow.doc = dejaVuDoc();
  flow.pageWidth = 210;
  flow.pageHeight = 297;
  flow.title = title;
  flow.dateLine = "5 March 2026  14:07";
  return flow;
}

// One word of pdftotext -bbox-layout, in millimetres from the top-left corner.
struct PageWord {
  int32_t page = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

inline double attrOf(const std::string& xml, size_t at, const char* name) {
  size_t p = xml.find(std::string(name) + "=\"", at);
  return std::strtod(xml.c_str() + p + std::string(name).size() + 2, nullptr) / kPdfPointsPerMm;
}

// Renders the document to a scratch file, checks it with qpdf, and returns the file's path.
inline std::string renderChecked(const PdfDoc& doc, const std::string& stem) {
  std::string path = testsupport::freshScratchPath(stem) + ".pdf";
  EXPECT_TRUE(testsupport::writeFile(path, renderPdf(doc, [] { return std::string("20260305140700"); })));
  std::string out;
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", path}, out), 0) << out;
  return path;
}

inline std::vector<PageWord> pageWords(const std::string& pdfPath) {
  std::string xml;
  EXPECT_EQ(testsupport::runTool({"pdftotext", "-bbox-layout", pdfPath, "-"}, &xml, nullptr), 0);
  std::vector<PageWord> words;
  int32_t page = -1;
  size_t at = 0;
  while (true) {
    size_t nextPage = xml.find("<page ", at);
    size_t nextWord = xml.find("<word ", at);
    if (nextWord == std::string::npos) break;
    if (nextPage != std::string::npos && nextPage < nextWord) {
      ++page;
      at = nextPage + 1;
      continue;
    }
    PageWord w;
    w.page = page;
    w.xMin = attrOf(xml, nextWord, "xMin");
    w.yMin = attrOf(xml, nextWord, "yMin");
    w.xMax = attrOf(xml, nextWord, "xMax");
    w.yMax = attrOf(xml, nextWord, "yMax");
    size_t open = xml.find('>', nextWord) + 1;
    w.text = xml.substr(open, xml.find("</word>", open) - open);
    words.push_back(w);
    at = open;
  }
  return words;
}

// The first word with the text on the page, or a word with page -1.
inline PageWord findWord(const std::vector<PageWord>& words, const std::string& text, int32_t page = 0) {
  for (const PageWord& w : words)
    if (w.text == text && w.page == page) return w;
  PageWord none;
  none.page = -1;
  return none;
}

}  // namespace mirsel::printtest
