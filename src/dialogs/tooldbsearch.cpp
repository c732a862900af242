// The Advanced Search page: tool types, units and seven ranges typed as text, read into the
// window's query, which the tree filters by until the criteria are cleared.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "base/text.h"
#include "dialogs/tooldb.h"
#include "dialogs/tooldbpages.h"
#include "state/appcontext.h"
#include "tools/toolquery.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Counts the kinds by the last enumerator, so a kind added after laser has to be named here. Each
// kind is one bit of the 16-bit query.kinds, which leaves room for 16.
constexpr int kTdbsKindCount = int(ToolKind::laser) + 1;

bool tdbsTextIsBlank(std::string_view text) { return trimSpace(text).empty(); }

void tdbsTypeBoxes(UiContext& ui, ToolDbState& db) {
  label(ui, "Tool types");
  for (int kind = 0; kind < kTdbsKindCount; kind += 2) {
    beginRow(ui, rowHeight(ui), {-1, -1});
    for (int k = kind; k < kind + 2; ++k) {
      // An odd number of kinds leaves the last row half empty; a blank label fills the second
      // cell.
      if (k >= kTdbsKindCount) {
        label(ui, "");
        continue;
      }
      const uint16_t bit = uint16_t(1u << k);
      bool on = (db.query.kinds & bit) != 0;
      // The box works on a copy of the bit, and the query changes only on a click: ticking kind 2
      // sets bit 4 and leaves the others.
      if (checkbox(ui, toolKindName(ToolKind(k)), on))
        db.query.kinds = on ? uint16_t(db.query.kinds | bit) : uint16_t(db.query.kinds & ~bit);
    }
    endRow(ui);
  }
  label(ui, db.query.kinds == 0 ? "None ticked: every type." : "", 0, 0, TextTone::muted);
  separator(ui);
}

void tdbsUnitRows(UiContext& ui, ToolDbState& db) {
  const double s = ui.scale;
  // The combo needs an int32_t, while the query keeps the choice in a byte: 0 for any, 1 for mm, 2
  // for inches.
  int32_t units = db.query.units;
  if (comboRow(ui, "Tool units", units, {"Any", "mm", "inches"}, 130 * s)) db.query.units = uint8_t(units);
  int32_t valuesIn = db.rangeInches ? 1 : 0;
  // The typed texts stay as they are and are read again in the new unit: a bare 2 goes from 2 mm
  // to 50.8 mm.
  if (comboRow(ui, "Values in", valuesIn, {"mm", "inches"}, 130 * s)) db.rangeInches = valuesIn == 1;
  pageParagraph(ui,
            "Lengths below are read in these units unless you type one: 1/4\" or 6.35mm. Each tool is compared "
            "in mm, whatever units it is kept in.", true);
  addSpace(ui, 4 * s);
}

void tdbsRangeField(UiContext& ui, const std::string& id, std::string& text, const std::string& hint) {
  const Rect rect = nextRect(ui, rowHeight(ui), 0);
  const WidgetId wid = widgetId(ui, id);
  textInput(ui, wid, text, rect, hint, false, false, "", false);
  // The count below follows the text while it is typed.
  const FieldState& editing = fieldState(ui, wid);
  if (editing.editing) text = editing.editText;
  noteWidget(ui, id, rect);
}

void tdbsRangeRows(UiContext& ui, ToolDbState& db) {
  const double s = ui.scale;
  const double rh = rowHeight(ui);
  const std::vector<double> cells = {130 * s, -1, 24 * s, -1};
  beginRow(ui, rh, cells);
  label(ui, "");
  label(ui, "From", 0, 0, TextTone::muted);
  label(ui, "");
  label(ui, "To", 0, 0, TextTone::muted);
  endRow(ui);
  for (int i = 0; i < kFilterFieldCount; ++i) {
    // Field 4 is the angle, shown in degrees; the other fields that aren't lengths have no unit.
    const std::string hint = isLengthField(i) ? (db.rangeInches ? "in" : "mm") : i == 4 ? "°" : "";
    beginRow(ui, rh, cells);
    label(ui, filterFieldLabel(i));
    // The two ends need ids of their own, as the editing state is looked up by id: "tdbrlo0" and
    // "tdbrhi0" for the first field.
    tdbsRangeField(ui, "tdbrlo" + std::to_string(i), db.rangeTexts[size_t(i)][0], hint);
    label(ui, "–", 0, 0.5, TextTone::muted);
    tdbsRangeField(ui, "tdbrhi" + std::to_string(i), db.rangeTexts[size_t(i)][1], hint);
    endRow(ui);
  }
}

int32_t tdbsMatchCount(AppContext& app, const ToolDbState& db) {
  const ToolFilter query = queryWithWords(db);
  int32_t n = 0;
  for (const Tool& tool : app.tools)
    if (tool && toolMatchesFilter(*tool, query)) ++n;
  return n;
}

}  // namespace

// NaN stands for no bound, whether the text is blank, unreadable or not finite. In inches, "0.25"
// gives 0.25 * 25.4 = 6.35. An angle or a count is returned as typed, whatever inches says.
double parseRangeValue(std::string_view text, bool inches, bool length) {
  const std::string_view trimmed = trimSpace(text);
  if (trimmed.empty()) return std::numeric_limits<double>::quiet_NaN();
  const bool inInches = length && inches;
  const NumberResult r = evalNumber(trimmed, inInches, 0, {});
  if (!r.ok || !std::isfinite(r.value)) return std::numeric_limits<double>::quiet_NaN();
  return inInches ? r.value * 25.4 : r.value;
}

// Both ends of all ranges are rebuilt from the texts each time, so an emptied box lifts its limit.
// unreadableRanges and the match count read the result and must run after it.
void updateQueryRanges(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  for (int i = 0; i < kFilterFieldCount; ++i) {
    const auto& texts = db.rangeTexts[size_t(i)];
    const bool length = isLengthField(i);
    db.query.ranges[size_t(i)] = makeRange(parseRangeValue(texts[0], db.rangeInches, length),
                                           parseRangeValue(texts[1], db.rangeInches, length));
  }
}

std::string unreadableRanges(AppContext& app) {
  ToolDbState& db = toolDbOf(app);
  std::string names;
  for (int i = 0; i < kFilterFieldCount; ++i) {
    const auto& texts = db.rangeTexts[size_t(i)];
    const FilterRange& range = db.query.ranges[size_t(i)];
    // A box is unreadable when it has text but its side of the range is off. A range with both
    // ends bad is named once.
    const bool badFrom = !tdbsTextIsBlank(texts[0]) && !range.minOn;
    const bool badTo = !tdbsTextIsBlank(texts[1]) && !range.maxOn;
    if (!badFrom && !badTo) continue;
    if (!names.empty()) names += ", ";
    names += lowerText(filterFieldLabel(i));
  }
  return names;
}

void advancedToolSearch(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  ToolDbState& db = toolDbOf(app);
  const double s = ui.scale;
  const std::string context = ui.contextLabel;
  // The label is put back at the end, so widgets drawn after this page keep the caller's context.
  // A new early return below would have to restore it too.
  ui.contextLabel = "tooldb-search";
  heading(ui, "Advanced Search");
  pageParagraph(ui,
            "Narrow the list by tool type, units and sizes, together with the words typed in the search. Leave a "
            "box empty for no limit.", true);
  tdbsTypeBoxes(ui, db);
  tdbsUnitRows(ui, db);
  tdbsRangeRows(ui, db);
  // Runs after the rows have taken this pass's typing and unit choice, and before the warning and
  // the count, which would otherwise lag behind the text.
  updateQueryRanges(app);
  const std::string unreadable = unreadableRanges(app);
  if (!unreadable.empty()) pageWarning(ui, "Not a number: " + unreadable + ".");
  addSpace(ui, 6 * s);
  const int32_t matches = tdbsMatchCount(app, db);
  label(ui, std::to_string(matches) + (matches == 1 ? " tool matches." : " tools match."), 0, 0, TextTone::muted);
  beginRow(ui, rowHeight(ui), {110 * s, 90 * s, -1});
  // The button looks at db.query without the search words, so words alone don't enable it, and
  // clearing leaves them in place.
  if (button(ui, "Clear", ButtonKind::normal, Icon::none, 0, !filterHasCriteria(db.query))) clearAdvancedSearch(app);
  // Only the page closes; the criteria stay in db.query and go on filtering the tree.
  if (button(ui, "Done", ButtonKind::primary)) db.advancedOpen = false;
  endRow(ui);
  ui.contextLabel = context;
}

}  // namespace mirsel
