// What the quote page tests share: a shop with its header, the worked example quote of the quotes
// tests dated 2026-01-30, flows made as the quote document makes them, a fixed "today", and the
// text of rendered pages as poppler's pdftotext -layout reads it.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/quotes/quote_oracle.h"
#include "print/sheetdoc.h"
#include "printtest.h"
#include "quotes/quotedates.h"

namespace mirsel::quotepagetest {

inline AppContextRef shopApp() {
  AppContextRef app = printtest::emptyApp();
  app->settings.companyName = "Oakleaf Joinery";
  app->settings.companyAddress = "12 Mill Lane; Leeds LS1 4AB";
  app->document->path = "/home/ann/jobs/Cabinet doors.mirsel";
  return app;
}

// Ten parts, four a run, setup and design apart: $33.22 each, $188.50 one-off, $588.39 in all.
inline Quote exampleQuote() {
  Quote q = quotetest::workedExample();
  q.date = "2026-01-30";
  q.customer.name = "Ann Smith";
  q.customer.company = "Smith Cabinets";
  q.customer.address = "12 Mill Road; ; Springfield";
  q.customer.email = "ann@smith.example";
  q.job.sheets[0].name = "Sheet 1";
  q.job.sheets[0].material = "Birch plywood";
  q.job.sheets[0].width = 600;
  q.job.sheets[0].height = 400;
  q.job.sheets[0].thickness = 18;
  q.rates.taxNumber = "81234 5678";
  q.rates.terms = "Prices are in Canadian dollars; ; Delivery is charged apart";
  return q;
}

inline Quote exampleInvoice() {
  Quote q = exampleQuote();
  makeInvoice(q, "INV-0003", "2026-03-01");
  q.rates.payInfo = "E-transfer to pay@oakleaf.example; Cheques to Oakleaf Joinery";
  return q;
}

// A flow as the quote document starts one: the title, the displayed date and the number.
inline PageFlow quoteFlow(const Quote& quote, bool invoice) {
  PageFlow flow = printtest::a4Flow(invoice ? "Invoice" : "Quote");
  flow.dateLine = displayDate(invoice ? quote.invoice.date : quote.date);
  flow.refLine = "No. " + (invoice ? quote.invoice.number : quote.number);
  return flow;
}

// The page footers, once every page is laid out.
inline void addFooters(AppContext& app, const PageFlow& flow) {
  const int32_t count = int32_t(flow.doc->pages.size());
  for (int32_t i = 0; i < count; ++i) {
    PageFlow one = flow;
    one.page = i;
    one.pageNumber = i + 1;
    drawPageFooter(app, one, count, "Thank you for your business");
  }
}

// "Today" is 20 March 2026 at noon, local time, while the object lives.
struct FixedToday {
  std::function<std::chrono::system_clock::time_point()> saved = quoteClock();
  FixedToday() {
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 20;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    quoteClock() = [at] { return at; };
  }
  ~FixedToday() { quoteClock() = saved; }
  FixedToday(const FixedToday&) = delete;
  FixedToday& operator=(const FixedToday&) = delete;
};

// The pages rendered, checked by qpdf, and read back by pdftotext -layout: one entry per page.
inline std::vector<std::string> layoutPages(const PdfDoc& doc, const std::string& stem) {
  const std::string pdf = printtest::renderChecked(doc, stem);
  std::string text;
  EXPECT_EQ(testsupport::runTool({"pdftotext", "-layout", pdf, "-"}, &text, nullptr), 0);
  std::filesystem::remove(pdf);
  std::vector<std::string> pages;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\f', at);
    if (end == std::string::npos) end = text.size();
    pages.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pages;
}

inline std::string joinPages(const std::vector<std::string>& pages) {
  std::string all;
  for (const std::string& p : pages) all += p + "\n";
  return all;
}

// The first line of the text holding the needle, or empty.
inline std::string lineWith(const std::string& text, const std::string& needle) {
  size_t at = text.find(needle);
  if (at == std::string::npos) return {};
  size_t start = text.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  size_t end = text.find('\n', at);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// pdftotext writes the blanks inside one text as one: "10  (this quote)" reads "10 (this quote)".
inline std::string singleBlanks(std::string text) {
  for (size_t at = text.find("  "); at != std::string::npos; at = text.find("  ", at)) text.erase(at, 1);
  return text;
}

// Whether a line of the text holds `first` followed, in this order, by each of `also`, blanks
// inside each taken as pdftotext writes them.
inline bool hasLine(const std::string& text, const std::string& firstText,
                    const std::vector<std::string>& alsoTexts) {
  const std::string first = singleBlanks(firstText);
  std::vector<std::string> also;
  for (const std::string& a : alsoTexts) also.push_back(singleBlanks(a));
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    size_t at = line.find(first);
    if (at != std::string::npos) {
      at += first.size();
      bool all = true;
      for (const std::string& next : also) {
        const size_t pos = line.find(next, at);
        if (pos == std::string::npos) {
          all = false;
          break;
        }
        at = pos + next.size();
      }
      if (all) return true;
    }
    start = end + 1;
  }
  return false;
}

// The first text item of the page with exactly this text, or null.
inline const PdfItem* itemWithText(const PdfDoc& doc, int32_t page, const std::string& text) {
  for (const PdfItem& item : doc.pages[size_t(page)].items)
    if (item.kind == PdfItemKind::text && item.text == text) return &item;
  return nullptr;
}

}  // namespace mirsel::quotepagetest
