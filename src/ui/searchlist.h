// A drop-down choice whose popup starts with a search field: typing filters the rows, the arrow keys
// move a highlight, Enter or a click chooses. Rows come from a function of the query, so one widget
// serves the font chooser, the tool search and the sheet picker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/context.h"

namespace mirsel {

struct SearchRow {
  std::string text;
  int32_t kind = 0;    // 0 a section header that cannot be chosen
  int32_t value = -1;  // what choosing the row returns; -1 for headers
  bool current = false;
};

// Called once per frame while the popup is open; the rows live for that call only.
using SearchRowsFn = std::function<std::vector<SearchRow>(const std::string& query)>;
// Rows the caller keeps between frames: the answer stays alive until the next call.
using KeptSearchRowsFn = std::function<const std::vector<SearchRow>&(const std::string& query)>;
// The face a row's text is drawn in, or none for the window's own font.
using SearchFontFn = std::function<GlyphAtlasPtr(const std::string& text)>;

struct SearchListState : WidgetState {
  int32_t highlight = -1;
  double lastPointerX = 0, lastPointerY = 0;
  bool scrollToCurrent = false;
};
SearchListState& searchListState(UiContext& ui, WidgetId id);

bool searchList(UiContext& ui, WidgetId id, const std::string& shownText, const SearchRowsFn& rows,
                std::string& search, const Rect& rect, int32_t& chosen, std::string& preview,
                const std::string& placeholder, bool disabled, double popupWidth, bool indent,
                const SearchFontFn& font, bool measure);
// The same over rows the caller keeps, so that a long list is not copied each frame.
bool keptSearchList(UiContext& ui, WidgetId id, const std::string& shownText, const KeptSearchRowsFn& rows,
                    std::string& search, const Rect& rect, int32_t& chosen, std::string& preview,
                    const std::string& placeholder, bool disabled, double popupWidth, bool indent,
                    const SearchFontFn& font, bool measure);
// A search list over string items; true when the user chose an item other than value, which is then
// assigned.
bool searchCombo(UiContext& ui, WidgetId id, std::string& value, const std::vector<std::string>& items,
                 const std::vector<std::string>& recent, std::string& search, const Rect& rect, std::string& preview,
                 const std::string& placeholder, bool disabled, const SearchFontFn& font);

// The rows of a query: a "Recently used" section (with "All" after it) when recent entries match,
// then every matching item. Kind 0 headers, 1 recent rows, 2 items.
std::vector<std::pair<std::string, int32_t>> searchRows(const std::vector<std::string>& items,
                                                        const std::vector<std::string>& recent,
                                                        const std::string& query);
struct SearchComboEnv {
  std::vector<std::string> items, recent;
  std::string current;
};
std::vector<SearchRow> searchComboRows(const std::string& query, const SearchComboEnv& env);
bool rowSelectable(int32_t index, const std::vector<SearchRow>& rows);
// A closed drop-down: the field frame, the shown text (cut to fit, whole in a tooltip, in the face
// the font function gives when there is one) and the chevron.
void drawClosedCombo(UiContext& ui, const std::string& shownText, const Rect& rect, bool hovered, bool open,
                     bool disabled, const SearchFontFn& font);
// Draws text in the face the font function gives for it; false (nothing drawn) without one.
bool drawTextInFont(UiContext& ui, const std::string& text, const Rect& rect, const Color& color,
                    const SearchFontFn& font);

}  // namespace mirsel
