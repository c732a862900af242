// The search list and the font chooser's rows.
#include "ui/searchlist.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Longer lists scroll; headings count as rows too.
constexpr int32_t kVisibleRows = 12;

// The query must already be in lower case; an empty one matches every text.
bool matches(const std::string& text, const std::string& lowered) {
  return lowered.empty() || lowerText(text).find(lowered) != std::string::npos;
}

// The first code points of text followed by an ellipsis, the longest that fits.
std::string shortenToFit(GlyphAtlas& face, const std::string& text, double width, double size) {
  // Byte offsets where code points begin, so that a cut never splits a multi-byte character.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); i += size_t(decodeUtf8At(text, i).length)) starts.push_back(i);
  const std::string ellipsis = "\xe2\x80\xa6";
  // The first try already drops the last code point, as callers come here only when the whole text
  // is too wide. For "abcd" the tries are "abc", "ab", "a" and nothing, each with the ellipsis.
  for (size_t t = starts.size(); t >= 1; --t) {
    const std::string candidate = text.substr(0, starts[t - 1]) + ellipsis;
    if (measureText(face, candidate, size) <= width) return candidate;
  }
  // Reached when even the lone ellipsis is too wide, or the text is empty.
  return ellipsis;
}

// Window coordinates of the whole panel, the search field at its top and the list beneath, with
// the scroll measures of that list.
struct PopupGeometry {
  Rect popup, field, list;
  double itemH = 0, viewH = 0, contentH = 0, maxOffset = 0;
};

// widest: the widest choosable row of the blank query when the popup is measured, else 0.
PopupGeometry placePopup(UiContext& ui, const Rect& rect, double widest, size_t count, double popupWidth,
                         bool indent, bool measure) {
  const double s = ui.scale;
  PopupGeometry g;
  g.itemH = itemHeight(ui);
  const double strip = rowHeight(ui) + 8 * s;
  // An empty result still gets the height of one row, which holds the "No match" line.
  const double shown = double(std::clamp<size_t>(count, 1, kVisibleRows));
  const double listH = shown * g.itemH + 8 * s;
  const double below = rect.y + rect.h + 2 * s;
  // The panel opens below the combo unless it would leave the window, then above it. With a 600
  // high window, scale 1, a combo at y 500 with height 24, and 140 for list and strip, 526 + 140
  // is too far, so y becomes 358. The upper limit of 2 units wins when neither side has room.
  const double y = below + listH + strip > ui.windowH ? std::max(rect.y - listH - strip - 2 * s, 2 * s) : below;
  double w = std::max(popupWidth * s, rect.w);
  // Measured text also needs room for the scroll bar, the padding and the indent.
  if (measure) w = std::max(w, widest + (ui.theme.scrollbarWidth + 30) * s + (indent ? 10 * s : 0));
  w = std::min(w, ui.windowW - 4 * s);
  const double x = std::max(std::min(rect.x, ui.windowW - w - 2 * s), 2 * s);
  g.popup = {x, y, w, listH + strip};
  g.field = {x + 4 * s, y + 4 * s, w - 8 * s, rowHeight(ui)};
  g.list = {x, y + rowHeight(ui) + 8 * s, w, listH};
  // The view is 4 units taller than the rows it is sized for, so a list of up to 12 rows never
  // scrolls. With 20 rows of 24 at scale 1, the view is 292, the content 480 and the largest
  // offset 188.
  g.viewH = listH - 4 * s;
  g.contentH = double(count) * g.itemH;
  g.maxOffset = std::max(g.contentH - g.viewH, 0.0);
  return g;
}

// Down goes to the next choosable row (the first when none is highlighted); Up to the previous one.
// Returns whether the highlight moved; both keys are consumed whenever pressed.
bool moveHighlight(UiContext& ui, SearchListState& st, const std::vector<SearchRow>& rows) {
  const int32_t n = int32_t(rows.size());
  bool moved = false;
  // Each press in the frame is applied in turn, so two quick presses move two rows.
  for (const KeyPress& k : ui.keyEvents) {
    if (k.key == Key::down) {
      // Starting at 0 or just past the highlight, the search steps over headings; when no
      // choosable row follows, the highlight stays where it is.
      for (int32_t i = st.highlight < 0 ? 0 : st.highlight + 1; i < n; ++i)
        if (rowSelectable(i, rows)) {
          st.highlight = i;
          moved = true;
          break;
        }
    } else if (k.key == Key::up && st.highlight >= 0) {
      for (int32_t i = st.highlight - 1; i >= 0; --i)
        if (rowSelectable(i, rows)) {
          st.highlight = i;
          moved = true;
          break;
        }
    }
  }
  // Consumed here because the search field's textInput runs later in the same frame.
  consumeKey(ui, Key::down);
  consumeKey(ui, Key::up);
  return moved;
}

}  // namespace

void drawClosedCombo(UiContext& ui, const std::string& shownText, const Rect& rect, bool hovered, bool open,
                     bool disabled, const SearchFontFn& font) {
  const double s = ui.scale;
  const Theme& t = ui.theme;
  drawFieldFrame(ui, rect, hovered, open, disabled);
  const Rect textRect{rect.x + 6 * s, rect.y, rect.w - 30 * s, rect.h};
  // Cut by the interface font even when the text is then drawn in its own font; the result also
  // decides whether the full text is offered as a tip.
  const std::string cut = ellipsize(ui, shownText, rect.w - 30 * s, 0);
  if (disabled)
    drawLabel(ui, cut, textRect, t.textFaint, 0, 0, 0);
  else if (!drawTextInFont(ui, shownText, textRect, t.text, font))
    drawLabel(ui, cut, textRect, t.text, 0, 0, 0);
  if (cut != shownText && !open) hoverTip(ui, shownText, rect);
  if (!clippedAway(ui, rect, frameMargin(ui)))
    drawIcon(*ui.canvas, Icon::chevronDown, {rect.x + rect.w - 20 * s, rect.y + (rect.h - 16 * s) / 2, 16 * s, 16 * s},
           t.textMuted, 1);
}

SearchListState& searchListState(UiContext& ui, WidgetId id) { return widgetStateOf<SearchListState>(ui, id); }

// Builds text and kind pairs: 0 a heading, 1 a recent entry, 2 a regular item. Items Red, Green,
// Blue with recent "blue" and a blank query give Recently used, Blue, All, Red, Green, Blue.
// Without a matching recent entry there are no headings.
std::vector<std::pair<std::string, int32_t>> searchRows(const std::vector<std::string>& items,
                                                        const std::vector<std::string>& recent,
                                                        const std::string& query) {
  const std::string q = lowerText(trimUnicodeSpace(query));
  std::vector<std::string> collected;
  for (const std::string& r : recent) {
    if (!matches(r, q)) continue;
    const auto item = std::find_if(items.begin(), items.end(),
                                   [&](const std::string& it) { return equalsIgnoringCase(it, r); });
    // The spelling from items is taken, and recent entries that are no longer among the items are
    // dropped.
    if (item != items.end()) collected.push_back(*item);
  }
  std::vector<std::pair<std::string, int32_t>> out;
  if (!collected.empty()) {
    out.emplace_back("Recently used", 0);
    for (std::string& c : collected) out.emplace_back(std::move(c), 1);
    out.emplace_back("All", 0);
  }
  for (const std::string& item : items)
    if (matches(item, q)) out.emplace_back(item, 2);
  return out;
}

// Turns the pairs into rows whose value is an index into env.items, so a recent row and its
// regular twin choose the same item. Equal texts in items all resolve to the first one.
std::vector<SearchRow> searchComboRows(const std::string& query, const SearchComboEnv& env) {
  std::vector<SearchRow> rows;
  for (auto& [text, kind] : searchRows(env.items, env.recent, query)) {
    SearchRow row;
    row.kind = kind;
    if (kind != 0) {
      const auto it = std::find(env.items.begin(), env.items.end(), text);
      row.value = it == env.items.end() ? -1 : int32_t(it - env.items.begin());
      // Case is ignored, and both the recent row and the regular row of the current item are
      // marked.
      row.current = equalsIgnoringCase(text, env.current);
    }
    row.text = std::move(text);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Any index may be passed, including the -1 that stands for no highlight.
bool rowSelectable(int32_t index, const std::vector<SearchRow>& rows) {
  return index >= 0 && index < int32_t(rows.size()) && rows[size_t(index)].kind != 0;
}

// Returns false without drawing when there is no font function or it yields no face; the caller
// then draws the text in the interface font.
bool drawTextInFont(UiContext& ui, const std::string& text, const Rect& rect, const Color& color,
                    const SearchFontFn& font) {
  if (!font) return false;
  GlyphAtlasPtr face = font(text);
  if (!face) return false;
  double size = fontSize(ui);
  const double extent = fontAscent(*face, size) - fontDescent(*face, size);
  // Faces with tall extents are scaled down to fill at most nine tenths of the row: size 20 with
  // an extent of 30 in a row 20 high becomes 12.
  if (extent > 0.9 * rect.h) size = size * 0.9 * rect.h / extent;
  const std::string shown = measureText(*face, text, size) > rect.w ? shortenToFit(*face, text, rect.w, size) : text;
  drawTextAligned(*ui.canvas, *face, shown, rect, size, color, 0);
  return true;
}

bool searchList(UiContext& ui, WidgetId id, const std::string& shownText, const SearchRowsFn& rowsFn,
                std::string& search, const Rect& rect, int32_t& chosen, std::string& preview,
                const std::string& placeholder, bool disabled, double popupWidth, bool indent,
                const SearchFontFn& font, bool measure) {
  // One place serves both calls: the blank query's rows are measured before the query's are asked for.
  std::vector<SearchRow> held;
  // Each call overwrites held, so a returned reference lasts only until the next call.
  // keptSearchList relies on this by finishing its measuring before it asks for the query's rows.
  const KeptSearchRowsFn kept = [&](const std::string& query) -> const std::vector<SearchRow>& {
    held = rowsFn(query);
    return held;
  };
  return keptSearchList(ui, id, shownText, kept, search, rect, chosen, preview, placeholder, disabled, popupWidth,
                        indent, font, measure);
}

// Runs the closed combo and, while open, its panel, all in one call per frame. Returns true only
// in the frame a row is picked, with chosen set to that row's value; otherwise chosen is left
// alone. While the panel is open, preview carries the highlighted row's text.
bool keptSearchList(UiContext& ui, WidgetId id, const std::string& shownText, const KeptSearchRowsFn& rowsFn,
                    std::string& search, const Rect& rect, int32_t& chosen, std::string& preview,
                    const std::string& placeholder, bool disabled, double popupWidth, bool indent,
                    const SearchFontFn& font, bool measure) {
  disabled = disabled || uiDisabled(ui);
  const double s = ui.scale;
  const Theme& t = ui.theme;
  // The field, list state and bar get ids derived from the combo's own, so several combos in one
  // scope keep separate state.
  const int64_t n = id & 0x7fffffff;
  const WidgetId searchId = widgetIdIndexed(ui, "cmbsearch", n);
  SearchListState& st = searchListState(ui, widgetIdIndexed(ui, "cmblist", n));
  ButtonState closedState;
  if (!disabled) closedState = buttonBehavior(ui, id, rect, MouseButton::left);
  drawClosedCombo(ui, shownText, rect, closedState.hovered, isPopupOpen(ui, id), disabled, font);

  if (closedState.clicked) {
    if (isPopupOpen(ui, id)) {
      closePopup(ui);
    } else {
      openPopup(ui, id, rect);
      search.clear();
      // The field keeps its edit text between openings, so it is emptied together with search;
      // otherwise the list would open filtered by the previous query.
      FieldState& field = fieldState(ui, searchId);
      field.editText.clear();
      field.caret = field.anchor = 0;
      setFocus(ui, searchId);
      st.highlight = -1;
      // The panel is drawn in this same frame, and recording the pointer now keeps the opening
      // click from counting as a movement that takes the highlight.
      st.lastPointerX = ui.pointerX;
      st.lastPointerY = ui.pointerY;
      st.scrollToCurrent = true;
    }
  }
  bool picked = false;
  if (isPopupOpen(ui, id)) {
    const FieldState& field = fieldState(ui, searchId);
    // Read before textInput runs below, so the rows follow the field's text as it stood at the
    // start of this call.
    const std::string query = isFocused(ui, searchId) && field.editing ? field.editText : search;
    // The blank query's rows are measured before the query's are asked for: a caller keeping one
    // list may answer both from the same place.
    double widest = 0;
    if (measure)
      for (const SearchRow& r : rowsFn(""))
        if (r.kind != 0) widest = std::max(widest, textWidth(ui, r.text, 0, 0));
    // This reference is used to the end of the block, so rowsFn must not be called again before
    // then.
    const std::vector<SearchRow>& rows = rowsFn(query);
    const int32_t count = int32_t(rows.size());
    // A narrower query can leave the highlight past the end. It may also land on a heading, which
    // is why later uses check rowSelectable.
    if (st.highlight >= count) st.highlight = -1;
    const PopupGeometry g = placePopup(ui, rect, widest, rows.size(), popupWidth, indent, measure);
    const double ih = g.itemH;
    // The panel's layer is taken from the current canvas layer, so this has to precede
    // beginOverlay.
    setPopupRect(ui, g.popup);
    const int32_t below = beginOverlay(ui, g.popup);
    Canvas& c = *ui.canvas;
    drawPopupPanel(ui, g.popup);

    ScrollState& scroll = scrollState(ui, id);
    // Once per opening, the first current row is brought to the middle of the view: row 10 at
    // height 24 in a 292 high view gives 240 - 134 = 106. Without a current row the list starts at
    // the top.
    if (st.scrollToCurrent) {
      st.scrollToCurrent = false;
      scroll.offset = 0;
      for (int32_t i = 0; i < count; ++i)
        if (rowSelectable(i, rows) && rows[size_t(i)].current) {
          scroll.offset = std::clamp(double(i) * ih - (g.viewH - ih) / 2, 0.0, g.maxOffset);
          break;
        }
    }
    // Only a keyboard move scrolls the list to the highlight, and just as far as needed: from
    // offset 0, row 14 ends at 360 in a 292 high view, so the offset becomes 68.
    if (moveHighlight(ui, st, rows)) {
      const double top = double(st.highlight) * ih;
      if (top < scroll.offset) scroll.offset = top;
      else if (top + ih > scroll.offset + g.viewH) scroll.offset = top + ih - g.viewH;
    }
    const TextInputResult typed =
        textInput(ui, searchId, search, g.field, placeholder, false, false, "", false);
    const double sb = g.contentH > g.viewH + 0.5 ? t.scrollbarWidth * s : 0;
    if (g.maxOffset > 0) scroll.offset -= scrollBehavior(ui, id, g.list, 2 * ih, 2 * s + sb);
    // Also brings the offset back when a new query has shortened the list.
    scroll.offset = std::clamp(scroll.offset, 0.0, g.maxOffset);
    // Compared before the stored position is overwritten.
    const bool pointerMoved = ui.pointerX != st.lastPointerX || ui.pointerY != st.lastPointerY;
    st.lastPointerX = ui.pointerX;
    st.lastPointerY = ui.pointerY;

    const Rect& list = g.list;
    pushClip(c, {list.x + 1, list.y + 1, list.w - 2, list.h - 2});
    if (rows.empty())
      drawLabel(ui, "No match", {list.x + 9 * s, list.y + 2 * s - scroll.offset, list.w - 12 * s, ih}, t.textMuted, 0,
                0, 0);
    const double ind = indent ? 10 * s : 0;
    for (int32_t i = 0; i < count; ++i) {
      const Rect row{list.x + 3 * s, list.y + 2 * s - scroll.offset + double(i) * ih, list.w - 6 * s - sb, ih};
      // Rows wholly outside the list get no button and no noteWidget call, so a long list costs
      // little beyond what is visible, and automation learns only of the rows in view.
      if (row.y + row.h <= list.y || row.y >= list.y + list.h) continue;
      const SearchRow& r = rows[size_t(i)];
      // Headings are drawn but get no button, so they cannot be hovered or clicked.
      if (r.kind == 0) {
        const std::string cut = ellipsize(ui, r.text, row.w - 8 * s, smallFontSize(ui));
        drawLabel(ui, cut, {row.x + 6 * s, row.y, row.w - 6 * s, ih}, t.textMuted, 0, smallFontSize(ui), 0);
        continue;
      }
      const ButtonState rs = buttonBehavior(ui, widgetIdIndexed(ui, "cmbitem", i), row, MouseButton::left);
      // A hover under a still pointer does not take the highlight from the keyboard.
      if (rs.hovered && pointerMoved) st.highlight = i;
      if (st.highlight == i) fillRoundRect(c, row, 3 * s, t.hoverBg);
      // Painted after the hover colour, so the selection colour lies on top when a row is both
      // highlighted and current.
      if (r.current) fillRoundRect(c, row, 3 * s, t.selectionBg);
      const Rect textRect{row.x + 6 * s + ind, row.y, row.w - 8 * s - ind, ih};
      if (!drawTextInFont(ui, r.text, textRect, t.text, font)) {
        const std::string cut = ellipsize(ui, r.text, textRect.w, 0);
        drawLabel(ui, cut, textRect, t.text, 0, 0, 0);
        if (cut != r.text && rs.hovered) hoverTip(ui, r.text, row);
      }
      // Named, so that automation can pick the row as a user does.
      noteWidget(ui, r.text, row);
      if (rs.clicked) {
        chosen = r.value;
        // The loop goes on after a pick, and the clip and overlay are still unwound below even
        // though the popup is already closed.
        closePopup(ui);
        picked = true;
      }
    }
    popClip(c);
    if (sb > 0)
      comboScrollBar(ui, widgetIdIndexed(ui, "cmbbar", n), scroll,
                     {list.x + list.w - sb - 2 * s, list.y + 2 * s, sb, g.viewH}, g.contentH);
    // Restores the layer from beginOverlay; every path through the open panel has to reach this.
    endOverlay(ui, below);

    preview = rowSelectable(st.highlight, rows) ? rows[size_t(st.highlight)].text : std::string();
    if (typed == TextInputResult::cancelled) {
      closePopup(ui);
    } else if (typed == TextInputResult::submitted && !picked) {
      // Enter takes the highlighted row, or the first choosable one when nothing is highlighted,
      // so typing a query and pressing Enter picks the top match.
      int32_t pick = rowSelectable(st.highlight, rows) ? st.highlight : -1;
      for (int32_t i = 0; pick < 0 && i < count; ++i)
        if (rowSelectable(i, rows)) pick = i;
      if (pick >= 0) {
        chosen = rows[size_t(pick)].value;
        picked = true;
      }
      // Enter closes the panel even when no row matched; nothing is picked then.
      closePopup(ui);
    }
  }
  // Covers every way of closing, including a pick in this frame or another widget's popup taking
  // over.
  if (!isPopupOpen(ui, id)) preview.clear();
  return picked;
}

// Wraps searchList for a plain list of strings. The result is true only when value really changed;
// picking the item it already holds returns false.
bool searchCombo(UiContext& ui, WidgetId id, std::string& value, const std::vector<std::string>& items,
                 const std::vector<std::string>& recent, std::string& search, const Rect& rect, std::string& preview,
                 const std::string& placeholder, bool disabled, const SearchFontFn& font) {
  disabled = disabled || uiDisabled(ui);
  const SearchRowsFn rows = [env = SearchComboEnv{items, recent, value}](const std::string& query) {
    return searchComboRows(query, env);
  };
  int32_t chosen = -1;
  if (!searchList(ui, id, value, rows, search, rect, chosen, preview, placeholder, disabled, 220, false, font, false))
    return false;
  // The comparison is exact, so a value differing from the item only in case is replaced by the
  // item's spelling and reported as a change.
  if (chosen < 0 || chosen >= int32_t(items.size()) || items[size_t(chosen)] == value) return false;
  value = items[size_t(chosen)];
  return true;
}

}  // namespace mirsel
