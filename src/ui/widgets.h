// The everyday widgets: read-only text (labels, paragraphs with links), the UI action trail, the
// one button with its four looks, push buttons, check boxes, radio buttons, the progress bar, the
// separator and list rows. Each is a procedure called every frame that lays itself out in the
// current layout box, draws through the Canvas and reports what happened this frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/context.h"
#include "ui/icons.h"
#include "ui/numbers.h"

namespace mirsel {

// ---- the UI action trail: what the user last did, for crash and error reports ----
extern std::vector<std::string> uiTrail;  // at most 30 entries, oldest first, each at most 120 bytes
extern int32_t uiActionCount;             // every entry ever appended
extern std::function<void()> uiActionListener;

void logUiAction(const std::string& text);

// ---- text ----
enum class TextTone : uint8_t { normal = 0, muted = 1, faint = 2 };

struct TextLink {
  std::string text;
  std::string target;
};

// The text without the Unicode white space (line breaks, no-break and ideographic spaces too) at
// either end.
std::string_view trimUnicodeSpace(std::string_view text);
Color toneColor(const UiContext& ui, TextTone tone);
// The lines of text broken at spaces to fit maxWidth; size <= 0 means the body size. The byte 0x01
// is a space that never breaks.
std::vector<std::string> wrapText(UiContext& ui, std::string_view text, double maxWidth, double size);
// The same lines as kept between frames, without a copy: the reference holds until the next wrap.
const std::vector<std::string>& wrappedLines(UiContext& ui, std::string_view text, double maxWidth, double size);
std::string linkTooltip(const std::string& target);
std::string drawLinkLine(UiContext& ui, const std::string& line, double x, double baseline, double size,
                         const Color& color, const std::vector<TextLink>& links, const std::string& idText);
std::string paragraph(UiContext& ui, const std::string& text, TextTone tone = TextTone::normal, double size = 0,
                      const std::vector<TextLink>& links = {});
std::string label(UiContext& ui, std::string_view text, double width = 0, double align = 0,
                  TextTone tone = TextTone::normal, bool bold = false, const std::vector<TextLink>& links = {});

// ---- buttons ----
enum class ButtonKind : uint8_t { normal = 0, primary = 1, flat = 2, danger = 3 };

bool buttonEx(UiContext& ui, WidgetId id, std::string_view label, const Rect& rect, ButtonKind kind, Icon icon,
              bool disabled, bool selected);
bool iconButtonAt(UiContext& ui, WidgetId id, Icon icon, const Rect& rect, std::string_view tooltipText,
                  bool selected, bool disabled);
void progressBar(UiContext& ui, double fraction, const std::string& text);

bool button(UiContext& ui, std::string_view label, ButtonKind kind = ButtonKind::normal, Icon icon = Icon::none,
            double width = 0, bool disabled = false);
bool checkbox(UiContext& ui, std::string_view label, bool& value, bool disabled = false,
              bool wrapAlways = false);
bool radioButton(UiContext& ui, std::string_view label, int32_t& value, int32_t option,
                 bool disabled = false);
// The same with an enum's value as the option, for a row edited through an int copy of an enum field.
template <class E>
  requires std::is_enum_v<E>
bool radioButton(UiContext& ui, std::string_view label, int32_t& value, E option, bool disabled = false) {
  return radioButton(ui, label, value, static_cast<int32_t>(option), disabled);
}

// Disables every widget drawn while it stands, as if each passed `disabled`, for a run of widgets
// that share one condition; scopes nest. The condition is read once, when the scope opens.
class DisabledScope {
 public:
  DisabledScope(UiContext& ui, bool disabled) : ui_(ui), on_(disabled) {
    if (on_) ++ui_.disabledDepth;
  }
  ~DisabledScope() {
    if (on_) --ui_.disabledDepth;
  }
  DisabledScope(const DisabledScope&) = delete;
  DisabledScope& operator=(const DisabledScope&) = delete;

 private:
  UiContext& ui_;
  bool on_;
};

// True while a DisabledScope that disables stands.
inline bool uiDisabled(const UiContext& ui) {
  return ui.disabledDepth > 0;
}

// ---- small widgets ----
std::string noticeText(UiContext& ui, const std::string& text, Icon icon, const std::vector<TextLink>& links);
void separator(UiContext& ui);
struct ListItemResult {
  bool clicked = false;
  bool doubleClicked = false;
  bool rightPressed = false;
};
ListItemResult listItem(UiContext& ui, std::string_view key, std::string_view text, bool selected, Icon icon,
                        double indent, const Color& iconColor, double height);
// The id a listItem of this key answers to (ui.activeId while it is pressed).
WidgetId listItemId(const UiContext& ui, std::string_view key);

// ---- slider, splitters, busy bar, tool tiles, alignment picker ----
// Drags value between min and max (max may lie below min); true in each frame it changed.
bool slider(UiContext& ui, const std::string& label, double& value, double min, double max, double width,
            bool showValue, int32_t decimals, bool percent);
// A divider at y from x0 to x1 (splitterV: at x from y0 to y1), dragged within the limits.
bool splitterH(UiContext& ui, const std::string& label, double& y, double x0, double x1, double minY, double maxY);
bool splitterV(UiContext& ui, const std::string& label, double& x, double y0, double y1, double minX, double maxX);
// The sweeping block of work whose length is unknown, moved by the context's time alone.
void busyBar(UiContext& ui, const std::string& text);
void busyBarAt(UiContext& ui, const Rect& rect);
// A large button with an icon over a label of one or more lines; size <= 0 takes the default size
// and shrinks to fit three in a narrow row.
bool toolTile(UiContext& ui, Icon icon, const std::string& label, const std::string& tooltipText, bool selected,
              double size);
// The 3 x 3 anchor grid; the index (row x 3 + column) of the cell clicked this frame, or -1.
int32_t alignmentPicker(UiContext& ui, const std::string& label, bool disabled);

// ---- colours: HSV with every component in 0..1, and the colour picker ----
struct Hsv {
  double h = 0, s = 0, v = 0;
};
Hsv rgbToHsv(float r, float g, float b);
Color hsvToRgb(double h, double s, double v);  // alpha 1
// "#RRGGBB", upper case; the alpha is not written.
std::string colorHex(float r, float g, float b);
struct ParsedColor {
  bool ok = false;
  Color color;
};
// "#abc", "abc", "#A0B0C0" (white space around allowed); anything else is not ok.
ParsedColor parseHexColor(std::string_view text);
// Equal within 0.002 per colour channel; alpha ignored.
bool colorNear(const Color& a, const Color& b);

struct ColorPickerState : WidgetState {
  double hue = 0, saturation = 0, value = 0;
  std::string hexText;
  bool open = false;    // the popup was open in the last frame the picker ran
  bool edited = false;  // the colour changed since the popup opened
};
ColorPickerState& colorPickerState(UiContext& ui, WidgetId id);

struct ColorPickerResult {
  bool changed = false;    // the bound colour changed in this frame
  bool committed = false;  // the popup closed after an edit: once per opening
};
ColorPickerResult colorPicker(UiContext& ui, const std::string& label, Color& color, const std::vector<Color>& swatches,
                              double width, const std::string& name);

// ---- web addresses in text, and the value of a number field being typed ----
// The "http://" and "https://" addresses in the text, in order, without trailing punctuation.
std::vector<std::string> findUrls(std::string_view text);
// What the focused number field id would hold if its edit were committed now; not ok otherwise.
NumberResult editingNumberValue(UiContext& ui, WidgetId id, double current, bool inches);

// ---- popup panels and menus ----
enum class TextMenuAction : uint8_t {
  none = 0, undo = 1, redo = 2, cut = 3, copy = 4, paste = 5, delete_ = 6, selectAll = 7
};

bool beginPopup(UiContext& ui, WidgetId id, double width, const std::string& label);
void beginPopupPanel(UiContext& ui, const Rect& rect, double contentHeight, const std::string& label);
void endPopup(UiContext& ui);
void endContextMenu(UiContext& ui);
bool menuItem(UiContext& ui, const std::string& label, const std::string& shortcut, bool enabled = true,
              bool checked = false, Icon icon = Icon::none, bool checkColumn = false);
void menuSeparator(UiContext& ui);
bool rightPressed(UiContext& ui, const Rect& rect);
WidgetId textMenuId(const UiContext& ui, int32_t index);
void openTextMenu(UiContext& ui, int32_t index);
TextMenuAction textMenu(UiContext& ui, int32_t index, bool hasSelection, bool hasText, bool editable,
                        bool copyAllowed, bool showUndoRedo, bool canUndo, bool canRedo);

// ---- the single-line text field ----
enum class TextInputResult : uint8_t { none = 0, committed = 1, submitted = 2, cancelled = 3 };

bool isWordChar(char c);
int32_t prevCharStart(std::string_view t, int32_t i);
int32_t nextCharStart(std::string_view t, int32_t i);
int32_t prevWordStart(std::string_view t, int32_t i);
int32_t nextWordStart(std::string_view t, int32_t i);
bool hasSelection(const FieldState& state);
std::pair<int32_t, int32_t> selectionRange(const FieldState& state);
void deleteFieldSelection(FieldState& state);
void replaceFieldSelection(FieldState& state, std::string_view insert);
int32_t caretIndexAt(UiContext& ui, GlyphAtlas& font, const FieldState& state, const Rect& area, double size,
                     bool alignRight);
struct SplitText {
  std::string text;
  int32_t a = 0, b = 0;
};
SplitText splitLongText(const std::string& text, int32_t a, int32_t b);
void drawFieldFrame(UiContext& ui, const Rect& rect, bool hovered, bool focused, bool disabled);
TextInputResult textInput(UiContext& ui, WidgetId id, std::string& text, const Rect& rect,
                          const std::string& hint, bool disabled, bool selectWhole, const std::string& suffix,
                          bool alignRight, bool masked = false, double size = 0, int fontIndex = 0);

// ---- number fields, password field, combo boxes ----
bool numberFieldAt(UiContext& ui, WidgetId id, double& value, const Rect& rect, double min, double max, double step,
                   int32_t decimals, const std::string& suffix, bool inchUnits, bool disabled);
bool numberField(UiContext& ui, const std::string& label, double& value, double min, double max, double step,
                 int32_t decimals, const std::string& suffix, double width, bool inchUnits = false,
                 bool disabled = false);
bool numberRow(UiContext& ui, const std::string& label, double& value, double min, double max, double step,
               int32_t decimals, const std::string& suffix, double labelWidth, bool inchUnits = false,
               bool disabled = false);
bool intField(UiContext& ui, const std::string& label, int32_t& value, int32_t min, int32_t max,
              double width = 0, bool disabled = false);

bool& passwordRevealFlag(UiContext& ui, const std::string& label);
TextInputResult passwordField(UiContext& ui, const std::string& label, std::string& text, const std::string& hint,
                              double width, bool disabled, bool password);

bool comboList(UiContext& ui, WidgetId id, int32_t& index, const std::vector<std::string>& items, const Rect& rect,
               bool disabled);
bool combo(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
           double width = 0, bool disabled = false);
bool comboRow(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
              double labelWidth, bool disabled = false);
// comboRow for a value the list only shows: true on the frame any entry is picked, the one shown
// included, so that picking the shown entry stores that entry's value.
bool comboRowRepick(UiContext& ui, const std::string& label, int32_t& index, const std::vector<std::string>& items,
                    double labelWidth, bool disabled = false);
// A vertical scroll bar in track over content of contentHeight: its thumb (at least minThumb
// pixels at scale 1) drags state.offset. Combo lists, search lists and scroll areas draw theirs with it.
void comboScrollBar(UiContext& ui, WidgetId id, ScrollState& state, const Rect& track, double contentHeight,
                    double minThumb = 20);

}  // namespace mirsel
