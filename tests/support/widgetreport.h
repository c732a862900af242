// The running program's widget report (MIRSEL_WIDGETS) read back by the tests that drive the real
// program: each line "x y w h<TAB>context<TAB>label", in window pixels, of the last drawn frame.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::testsupport {

// Where a labelled widget or status text was drawn, in a rectangle type of the test's choosing (a
// test that drives the program from outside names none of the program's own types).
template <class Box>
struct ReportedWidget {
  Box rect;
  std::string context;
  std::string label;
};

template <class Box>
std::vector<ReportedWidget<Box>> readWidgetReport(const std::string& path) {
  std::vector<ReportedWidget<Box>> out;
  std::istringstream in(readFile(path));
  for (std::string line; std::getline(in, line);) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    ReportedWidget<Box> w;
    std::istringstream box(line.substr(0, tab1));
    if (!(box >> w.rect.x >> w.rect.y >> w.rect.w >> w.rect.h)) continue;
    w.context = line.substr(tab1 + 1, tab2 - tab1 - 1);
    w.label = line.substr(tab2 + 1);
    out.push_back(std::move(w));
  }
  return out;
}

// The report as "context | label" lines, for a failure's message.
template <class Box>
std::string widgetReportText(const std::vector<ReportedWidget<Box>>& widgets) {
  std::string text;
  for (const ReportedWidget<Box>& w : widgets) text += w.context + " | " + w.label + "\n";
  return text;
}

}  // namespace mirsel::testsupport
