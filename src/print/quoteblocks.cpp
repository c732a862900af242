/*
 * Lays out the building blocks of a quote or invoice on a page flow, in millimetres for positions
 * and points for type. The drawing functions share the flow as their cursor: each starts at flow.y
 * and leaves it at the baseline where the next block begins, so the call order is the order on the
 * page. Text is first turned into plain lines or rows, such as those of customerLines and
 * totalsRows, and then measured, wrapped and drawn. Amounts come ready from QuoteTotals and are
 * only formatted here.
 */
#include "print/quoteblocks.h"

#include <algorithm>

#include "base/text.h"
#include "document/document.h"
#include "print/pagetable.h"
#include "quotes/quotelines.h"
#include "state/appcontext.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

// The widest the totals box gets; drawTotals narrows it when the page's content is narrower.
constexpr double kTotalsBoxWidth = 92;

// What is left between the left and right margins. Every width in these blocks is derived from it,
// so a change of paper reflows them all.
double contentWidth(const PageFlow& flow) {
  return flow.pageWidth - 2 * kPageMargin;
}

std::vector<AddressLine> customerLines(const Customer& customer) {
  std::vector<AddressLine> lines;
  const std::string_view name = trimSpace(customer.name);
  const std::string_view company = trimSpace(customer.company);
  if (!name.empty()) lines.push_back({std::string(name), 11, PdfFace::bold});
  if (!company.empty()) {
    if (lines.empty())
      lines.push_back({std::string(company), 11, PdfFace::bold});
    else
      lines.push_back({std::string(company), 9.5, PdfFace::regular});
  }
  for (std::string& piece : splitList(customer.address)) lines.push_back({std::move(piece), 9, PdfFace::regular});
  for (const std::string* field : {&customer.email, &customer.phone}) {
    const std::string_view text = trimSpace(*field);
    if (!text.empty()) lines.push_back({std::string(text), 9, PdfFace::regular});
  }
  // The result is never empty. The italic face also marks this line as a placeholder:
  // drawCustomerColumn picks the muted colour by it, so a real line set in italic would turn muted
  // too.
  if (lines.empty()) lines.push_back({"(no customer yet)", 9, PdfFace::italic});
  return lines;
}

// Draws the customer's lines and returns the baseline the next line would have.
double drawCustomerColumn(PageFlow& flow, const Customer& customer, double y0) {
  // The column stops short of the details, which start at 0.56 of the content width. With 180 mm
  // of content it is 86 mm wide and the details begin at 100.8 mm.
  const double width = 0.5 * contentWidth(flow) - 4;
  double baseline = y0 + 7.5;
  for (const AddressLine& line : customerLines(customer)) {
    const PdfColor color = line.face == PdfFace::italic ? mutedColor : inkColor;
    for (const std::string& piece : pdfWrapText(*flow.doc, line.text, width, line.size, line.face)) {
      addText(*flow.doc, flow.page, kPageMargin, baseline, piece, line.size, line.face, color);
      // The step follows the type size, half a millimetre per point: 5.5 mm after an 11 pt line
      // and 4.5 mm after a 9 pt one.
      baseline += 0.5 * line.size;
    }
  }
  return baseline;
}

// Draws the details beside the customer and returns the baseline a next row would have.
double drawDetailsColumn(PageFlow& flow, const std::vector<FieldItem>& rows, double y0) {
  const double cw = contentWidth(flow);
  const double labelX = kPageMargin + 0.56 * cw;
  const double valueX = labelX + 30;
  // The distance from the value column to the right margin, which comes to 0.44 of the content
  // width less 30 mm for the label: 49.2 mm out of 180.
  const double valueWidth = cw + kPageMargin - valueX;
  double baseline = y0 + 2;
  for (const FieldItem& row : rows) {
    addText(*flow.doc, flow.page, labelX, baseline, row.label, 8.5, PdfFace::regular, mutedColor);
    const std::vector<std::string> lines = wrapToWidth(*flow.doc, row.value, valueWidth, 9, PdfFace::bold);
    for (size_t i = 0; i < lines.size(); ++i)
      addText(*flow.doc, flow.page, valueX, baseline + 4.6 * double(i), lines[i], 9, PdfFace::bold, inkColor);
    // The label stands beside the first line of its value, and the row grows with the wrapped
    // value. A value of two lines moves the baseline by 9.2 + 0.6 = 9.8 mm.
    baseline += 4.6 * double(lines.size()) + 0.6;
  }
  return baseline;
}

// One sheet's size text, led by its name only when named is set. drawDescription sets it from two
// sheets on, since a single sheet needs no telling apart.
std::string sheetParagraph(AppContext& app, const QuoteSheet& sheet, bool named) {
  std::string text = named ? sheet.name + ": " : std::string();
  text += sheetSizeText(app, sheet);
  if (sheet.setups > 1) text += ", machined on both sides";
  return text;
}

// With perRun 4 and 3 runs this reads "Made 4 at a time, in 3 runs." A perRun below 1 is written
// as 1.
std::string runsSentence(const Quote& quote, const QuoteTotals& totals) {
  return "Made " + std::to_string(std::max(quote.perRun, 1)) + " at a time, in " +
         std::to_string(totals.runs) + " run" + (totals.runs == 1 ? "" : "s") + ".";
}

// The columns stand in the order in which drawQuoteLines fills the cells of a row; change both
// together.
const TableColumn kQuoteLineColumns[] = {
    {"Description", 0, false},
    {"Quantity", 22, true},
    {"Each", 32, true},
    {"Amount", 34, true},
};

}  // namespace

// The leading space belongs to the suffix, so it can be appended straight to a label and a blank
// currency leaves no trailing space.
std::string currencySuffix(const ShopRates& rates) {
  const std::string_view currency = trimSpace(rates.currency);
  return currency.empty() ? std::string() : " (" + std::string(currency) + ")";
}

void drawAddressBlock(PageFlow& flow, std::string_view label, const Customer& customer,
                      const std::vector<FieldItem>& rows) {
  // Both columns are drawn from this same height and only return where they ended; flow.y moves
  // once, after both. Neither column checks for room, so the caller has to provide it beforehand.
  const double y0 = flow.y;
  addText(*flow.doc, flow.page, kPageMargin, y0 + 2, label, 8.5, PdfFace::regular, mutedColor);
  const double leftEnd = drawCustomerColumn(flow, customer, y0);
  // Without rows the right column counts as ending at the label's baseline. The customer column
  // ends at y0 + 7.5 or lower, so it then decides the height.
  const double rightEnd = rows.empty() ? y0 + 2 : drawDetailsColumn(flow, rows, y0);
  flow.y = std::max(leftEnd, rightEnd) + 1;
}

// Wraps the text to the content width and asks for room line by line, so a long paragraph may
// continue on another page instead of having to fit as a whole. The step is 0.52 mm per point,
// 4.68 mm at 9 pt.
void drawParagraph(AppContext& app, PageFlow& flow, std::string_view text, double size, PdfColor color,
                   PdfFace face) {
  for (const std::string& line : pdfWrapText(*flow.doc, text, contentWidth(flow), size, face)) {
    ensureRoom(app, flow, 5);
    addText(*flow.doc, flow.page, kPageMargin, flow.y, line, size, face, color);
    flow.y += 0.52 * size;
  }
}

void drawParagraphLines(AppContext& app, PageFlow& flow, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    drawParagraph(app, flow, text, 9, inkColor, PdfFace::regular);
    flow.y += 0.6;
  }
}

std::string sheetSizeText(AppContext& app, const QuoteSheet& sheet) {
  // Stands in when no document is open, so the sizes are still formatted, with a default job's
  // units. It is static, so the reference below stays valid.
  static const Job noJob;
  const Job& job = app.document ? app.document->job : noJob;
  // A sheet without a material starts directly with its width, with no stray comma in front.
  std::string text = sheet.material.empty() ? std::string() : sheet.material + ", ";
  return text + formatNumber(toJobUnits(job, sheet.width), 1) + " x " +
         formatNumber(toJobUnits(job, sheet.height), 1) + " x " + formatJobLength(job, sheet.thickness, 2);
}

void drawDescription(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals,
                     bool showRuns) {
  drawHeading(app, flow, "Description");
  // The title is fitted to one line rather than wrapped, which is why a fixed step below it is
  // enough.
  const std::string title = fitText(*flow.doc, quoteTitle(quote), contentWidth(flow), 10.5, PdfFace::bold);
  addText(*flow.doc, flow.page, kPageMargin, flow.y, title, 10.5, PdfFace::bold, inkColor);
  flow.y += 5.5;
  const bool named = quote.job.sheets.size() >= 2;
  for (const QuoteSheet& sheet : quote.job.sheets)
    drawParagraph(app, flow, sheetParagraph(app, sheet, named), 9, inkColor, PdfFace::regular);
  // The sentence appears only when it adds something: 12 parts in 3 runs get it, while 5 parts in
  // 5 runs or a single part do not.
  if (showRuns && totals.parts != totals.runs && totals.parts >= 2)
    drawParagraph(app, flow, runsSentence(quote, totals), 9, inkColor, PdfFace::regular);
  flow.y += 1;
}

void drawQuoteLines(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals) {
  std::vector<std::vector<std::string>> rows;
  for (const QuoteLine& line : quoteLines(quote, totals))
    rows.push_back({line.text, formatNumber(line.quantity, 2), moneyText(quote.rates, line.unitPrice),
                    moneyText(quote.rates, line.amount)});
  drawTable(app, flow, kQuoteLineColumns, rows, {});
}

// The value is already a percentage, not a fraction: 12.5 gives "12.5%".
std::string percentText(double value) {
  return formatNumber(value, 2) + "%";
}

// Lists only the rows that carry an amount, and the final row in any case. With a subtotal of 200,
// a discount of 20, a net of 180, a tax1 of 23.40 and a total of 203.40, the rows are Subtotal,
// Discount, Price before tax, Tax and the final label. Without discounts and taxes the final row
// stands alone.
std::vector<TotalsRow> totalsRows(const Quote& quote, const QuoteTotals& totals, std::string_view finalLabel,
                                  bool emphasise) {
  const ShopRates& rates = quote.rates;
  const bool discounted = totals.breakDiscount > 0 || totals.discount > 0;
  const bool taxed = totals.tax1 > 0 || totals.tax2 > 0;
  std::vector<TotalsRow> rows;
  if (discounted || taxed) rows.push_back({"Subtotal", moneyText(rates, totals.subtotal), false});
  // Discounts are held as positive amounts and negated for display, so the column reads as a sum
  // from top to bottom.
  if (totals.breakDiscount > 0)
    rows.push_back({"Quantity discount (" + percentText(totals.breakPercent) + ")",
                    moneyText(rates, -totals.breakDiscount), false});
  if (totals.discount > 0) {
    const std::string_view typed = trimSpace(quote.discountLabel);
    std::string label = typed.empty() ? std::string("Discount") : std::string(typed);
    // A discount that also names an amount is not the percentage alone: the percentage would mislead.
    if (quote.discountPercent > 0 && quote.discountAmount <= 0)
      label += " (" + percentText(quote.discountPercent) + ")";
    rows.push_back({std::move(label), moneyText(rates, -totals.discount), false});
  }
  // Stands between the two groups, so it needs both a discount above it and a tax below it.
  if (discounted && taxed) rows.push_back({"Price before tax", moneyText(rates, totals.net), false});
  if (totals.tax1 > 0) {
    const std::string_view name = trimSpace(rates.taxName);
    rows.push_back(
        {(name.empty() ? std::string("Tax") : std::string(name)) + " " + percentText(rates.taxRate),
         moneyText(rates, totals.tax1), false});
  }
  if (totals.tax2 > 0)
    rows.push_back({std::string(trimSpace(rates.tax2Name)) + " " + percentText(rates.tax2Rate),
                    moneyText(rates, totals.tax2), false});
  // The currency is named only on an emphasised final row; the flag also selects the band and the
  // larger type in drawTotals.
  rows.push_back({std::string(finalLabel) + (emphasise ? currencySuffix(rates) : std::string()),
                  moneyText(rates, totals.total), emphasise});
  return rows;
}

void drawTotals(PageFlow& flow, const std::vector<TotalsRow>& rows) {
  PdfDoc& doc = *flow.doc;
  const double cw = contentWidth(flow);
  const double boxWidth = std::min(cw, kTotalsBoxWidth);
  // Sets the box against the right margin: with 180 mm of content and a 92 mm box it starts 88 mm
  // in from the left margin.
  const double boxX = kPageMargin + cw - boxWidth;
  for (const TotalsRow& row : rows) {
    if (row.emphasised) {
      // flow.y is the text's baseline, so the band starts 4.6 mm above it and, being 7 mm high,
      // reaches 2.4 mm below. The step of 7.5 mm that follows clears it.
      addRect(doc, flow.page, boxX, flow.y - 4.6, boxWidth, 7, true, bandColor, 0);
      addText(doc, flow.page, boxX + 1.5, flow.y, row.label, 10.5, PdfFace::bold, inkColor);
      addTextAligned(doc, flow.page, boxX, flow.y, boxWidth - 1.5, row.amount, 10.5, PdfAlign::right, PdfFace::bold,
                     inkColor);
      flow.y += 7.5;
    } else {
      // Keeps 32 mm of the box free for the amount, so a long typed discount label or tax name is
      // fitted to 60 mm of a 92 mm box instead of running into the figures.
      const std::string label = fitText(doc, row.label, boxWidth - 32, 9, PdfFace::regular);
      addText(doc, flow.page, boxX + 1.5, flow.y, label, 9, PdfFace::regular, inkColor);
      addTextAligned(doc, flow.page, boxX, flow.y, boxWidth - 1.5, row.amount, 9, PdfAlign::right, PdfFace::regular,
                     inkColor);
      flow.y += 5.4;
    }
  }
}

}  // namespace mirsel
