// Web addresses picked out of text, and the value a number field would get from what is typed in it.
#include <algorithm>

#include "base/text.h"
#include "ui/widgets.h"

namespace mirsel {

std::vector<std::string> findUrls(std::string_view text) {
  constexpr std::string_view kTrailing = "!),.:;?";
  std::vector<std::string> urls;
  size_t from = 0;
  for (size_t start; (start = text.find("http", from)) != std::string_view::npos;) {
    size_t end = start;
    while (end < text.size() && !isAsciiSpace(text[end])) ++end;
    // A full stop ending the sentence, or a closing bracket around the address, is not part of it.
    while (end > start && kTrailing.find(text[end - 1]) != std::string_view::npos) --end;
    const std::string_view candidate = text.substr(start, end - start);
    const bool web = candidate.starts_with("https://") || candidate.starts_with("http://");
    if (web && candidate.size() >= 9) urls.emplace_back(candidate);
    from = std::max(start + 4, end);
  }
  return urls;
}

NumberResult editingNumberValue(UiContext& ui, WidgetId id, double current, bool inches) {
  if (!isFocused(ui, id)) return {};
  // Looked up, not made: reading a value must not replace another widget kind's state.
  const auto found = ui.states.find(id);
  const auto* field =
      found == ui.states.end() ? nullptr : dynamic_cast<const FieldState*>(found->second.get());
  if (!field || !field->editing) return {};
  const NumberResult r = evalNumber(field->editText, inches, current, ui.numberNames);
  return r.ok ? r : NumberResult{};
}

}  // namespace mirsel
