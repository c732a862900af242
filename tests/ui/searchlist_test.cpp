// The search list: the ordering and filtering of rows, and the widget over scripted frames (no match,
// Enter, the arrow keys over headers, the current row centred, opening above the field).
#include <gtest/gtest.h>

#include "support/ui/frame_helpers.h"
#include "ui/searchlist.h"
#include "ui/widgets.h"

namespace mirsel::uitest {
namespace {

using Rows = std::vector<std::pair<std::string, int32_t>>;

TEST(SearchRows, OrderingAndFiltering) {
  const std::vector<std::string> fonts{"Arial", "Garamond", "Times"};
  struct Case {
    std::vector<std::string> recent;
    std::string query;
    Rows want;
  };
  const Case cases[] = {
      {{"arial"}, "ar", {{"Recently used", 0}, {"Arial", 1}, {"All", 0}, {"Arial", 2}, {"Garamond", 2}}},
      {{}, "ar", {{"Arial", 2}, {"Garamond", 2}}},
      // Only white space, Unicode's included, is no filter.
      {{"times"}, " \t\xe3\x80\x80 ", {{"Recently used", 0}, {"Times", 1}, {"All", 0}, {"Arial", 2},
                                        {"Garamond", 2}, {"Times", 2}}},
      {{}, "\xc2\xa0" "AR\xe2\x80\x83", {{"Arial", 2}, {"Garamond", 2}}},
      // A recent entry that is no longer an item is dropped, and with it the headers.
      {{"Courier"}, "", {{"Arial", 2}, {"Garamond", 2}, {"Times", 2}}},
      // One listed twice gives two rows; one that does not match the query is left out.
      {{"Times", "times", "Arial"}, "ti", {{"Recently used", 0}, {"Times", 1}, {"Times", 1}, {"All", 0},
                                           {"Times", 2}}},
      {{}, "zz", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(searchRows(fonts, k.recent, k.query), k.want) << k.query;

  const std::vector<SearchRow> rows = searchComboRows("", {{"Arial", "Garamond", "Arial"}, {"ARIAL"}, "arial"});
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].value, -1);
  EXPECT_FALSE(rows[0].current);
  EXPECT_EQ(rows[1].value, 0);  // the first item equal to the text
  EXPECT_TRUE(rows[1].current);
  EXPECT_EQ(rows[4].value, 1);
  EXPECT_FALSE(rows[4].current);
  EXPECT_EQ(rows[5].value, 0);
  EXPECT_FALSE(rowSelectable(0, rows));
  EXPECT_TRUE(rowSelectable(1, rows));
  EXPECT_FALSE(rowSelectable(6, rows));
  EXPECT_FALSE(rowSelectable(-1, rows));
}

class SearchListTest : public UiFixture {
 protected:
  std::vector<std::string> items{"Arial", "Garamond", "Times"};
  std::vector<std::string> recent{"arial"};
  std::string value = "Times", search, preview;
  Rect field{100, 100, 200, 24};
  bool chose = false;
  int calls = 0;

  void run(const std::vector<InputEvent>& events = {}) {
    frame(events, [&] {
      chose = searchCombo(*ui, 42, value, items, recent, search, field, preview, "Search fonts", false, {});
    });
  }
  void open() {
    const double x = field.x + 20, y = field.y + 10;
    run({moveTo(x, y)});  // the field is seen where it now stands before it is pressed
    run({pressAt(x, y)});
    run({releaseAt(x, y)});
    ASSERT_TRUE(isPopupOpen(*ui, 42));
  }
  // The rect of choosable row i of the open popup below the field.
  Rect rowRect(int i) const {
    const double listY = field.y + field.h + 2 + 24 + 8;
    return {field.x + 3, listY + 2 + i * 22.0, 220 - 6, 22};
  }
};

TEST_F(SearchListTest, EnterWithNoHighlightChoosesTheFirstRowAndNoMatchChoosesNothing) {
  open();
  run({keyEvent(Key::enter)});
  EXPECT_TRUE(chose);
  EXPECT_EQ(value, "Arial");  // the recent row comes first
  EXPECT_FALSE(isPopupOpen(*ui, 42));
  // No match: "No match" shows, Enter closes without a choice.
  open();
  EXPECT_EQ(search, "");
  run(typed(U"zzz"));
  run();
  EXPECT_TRUE(drewColor(*canvas, ui->theme.textMuted, DrawMode::glyph));
  run({keyEvent(Key::enter)});
  EXPECT_FALSE(chose);
  EXPECT_EQ(value, "Arial");
  EXPECT_FALSE(isPopupOpen(*ui, 42));
  // Opening again empties the search.
  open();
  EXPECT_EQ(search, "");
}

TEST_F(SearchListTest, ArrowKeysSkipHeadersAndPreviewTheHighlight) {
  open();
  run({keyEvent(Key::up)});  // no highlight: nothing
  EXPECT_EQ(preview, "");
  run({keyEvent(Key::down)});
  EXPECT_EQ(preview, "Arial");  // row 1, past the "Recently used" header
  run({keyEvent(Key::down)});
  EXPECT_EQ(preview, "Arial");  // row 3, past "All"
  run({keyEvent(Key::down)});
  EXPECT_EQ(preview, "Garamond");
  run({keyEvent(Key::up)});
  run({keyEvent(Key::up)});
  run({keyEvent(Key::up)});  // at the first choosable row it stays
  EXPECT_EQ(preview, "Arial");
  // A still pointer over another row does not take the highlight; a moving one does.
  const Rect r = rowRect(4);
  run({keyEvent(Key::down), keyEvent(Key::down), keyEvent(Key::down)});
  EXPECT_EQ(preview, "Times");
  run({moveTo(r.x + 10, r.y + 5)});
  EXPECT_EQ(preview, "Garamond");
  run({keyEvent(Key::down)});
  EXPECT_EQ(preview, "Times");
  run({keyEvent(Key::escape)});
  EXPECT_FALSE(isPopupOpen(*ui, 42));
  EXPECT_EQ(preview, "");
  // Choosing the value that is already chosen is no change.
  open();
  const Rect times = rowRect(5);
  run({moveTo(times.x + 10, times.y + 5)});
  run({pressAt(times.x + 10, times.y + 5)});
  run({releaseAt(times.x + 10, times.y + 5)});
  EXPECT_FALSE(chose);
  EXPECT_FALSE(isPopupOpen(*ui, 42));
}

TEST_F(SearchListTest, CurrentRowCentredAndOpeningAboveTheField) {
  items.clear();
  for (int i = 0; i < 40; ++i) items.push_back("Font " + std::to_string(i));
  recent.clear();
  value = "Font 30";
  open();
  const double ih = 22, vh = 12 * ih + 8 - 4;
  EXPECT_EQ(scrollState(*ui, 42).offset, 30 * ih - (vh - ih) / 2);
  const Rect popup = ui->popupRect;
  EXPECT_EQ(popup.h, 12 * ih + 8 + 24 + 8);
  EXPECT_EQ(popup.y, field.y + field.h + 2);
  run({keyEvent(Key::escape)});
  // No room below: above the field, never closer than 2 to the top.
  field = {100, 560, 200, 24};
  open();
  EXPECT_EQ(ui->popupRect.y, 560 - popup.h - 2);
  run({keyEvent(Key::escape)});
  field = {100, 250, 200, 24};
  window->height = 300;
  open();
  EXPECT_EQ(ui->popupRect.y, 2);
  // Never wider than the window less 4, never closer than 2 to its left edge.
  run({keyEvent(Key::escape)});
  window->width = 180;
  field = {0, 10, 150, 24};
  window->height = 600;
  open();
  EXPECT_EQ(ui->popupRect.w, 176);
  EXPECT_EQ(ui->popupRect.x, 2);
}

TEST_F(SearchListTest, MeasuredWidthAndRowsForOneCallOnly) {
  int32_t chosen = -1;
  std::vector<std::string> seen;
  const SearchRowsFn rows = [&](const std::string& q) {
    seen.push_back(q);
    return std::vector<SearchRow>{{"Sheet with a rather long name", 1, 7, false}};
  };
  auto draw = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      searchList(*ui, 9, "Sheet", rows, search, {10, 10, 80, 24}, chosen, preview, "Type to search sheets", false,
                 130, true, {}, true);
    });
  };
  draw({pressAt(20, 20)});
  draw({releaseAt(20, 20)});
  const double widest = textWidth(*ui, "Sheet with a rather long name", 0, 0);
  EXPECT_EQ(ui->popupRect.w, std::max(130.0, widest + (ui->theme.scrollbarWidth + 30) + 10));
  EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));  // the query, then the measuring call
  draw({keyEvent(Key::enter)});
  EXPECT_EQ(chosen, 7);
}

}  // namespace
}  // namespace mirsel::uitest
