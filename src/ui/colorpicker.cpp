// The colour picker: a swatch that opens an editor of hue, saturation and value (a field over a hue
// strip), a grid of given colours and a hex text field. The bound colour changes live; its alpha is
// never edited.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace mirsel {

namespace {

// Hue, saturation and value live in a state kept under the widget's id, while the caller holds
// only RGB; this way a hue survives a drag through grey or black, where RGB has none. In each open
// frame colorPicker first reloads the state if the bound colour has moved away from it, then runs
// the field, strip, grid and hex row, which write to the state and set marked. Only after that is
// the state turned back into RGB and stored. The order matters: the hex row runs last and gives
// way to a part that has already set the colour.
constexpr int kGridColumns = 8;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Color opaque(Color c) {
  c.a = 1;
  return c;
}

// Loads the whole state, hex text included, from a colour that came from the caller.
void takeColor(ColorPickerState& st, const Color& c) {
  const Hsv hsv = rgbToHsv(c.r, c.g, c.b);
  st.hue = hsv.h;
  st.saturation = hsv.s;
  st.value = hsv.v;
  st.hexText = colorHex(c.r, c.g, c.b);
}

// Leaves hexText alone: the callers set marked, and colorPicker then rewrites the text from the
// stored colour.
void takeHsv(ColorPickerState& st, const Color& c) {
  const Hsv hsv = rgbToHsv(c.r, c.g, c.b);
  st.hue = hsv.h;
  st.saturation = hsv.s;
  st.value = hsv.v;
}

// The alpha is not part of the state, so colorPicker puts the bound colour's own alpha back before
// storing.
Color stateColor(const ColorPickerState& st) {
  return hsvToRgb(st.hue, st.saturation, st.value);
}

// The picker's parts in one frame of its open popup.
struct PickerFrame {
  UiContext& ui;
  const std::string& label;
  ColorPickerState& st;
  // Keeps its old value while the parts run, since colorPicker writes the colour only after
  // drawEditor returns.
  const Color& bound;
  bool marked = false;  // hue, saturation or value were set this frame
};

// The swatch that opens the editor, drawn opaque.
void drawSwatch(UiContext& ui, const Rect& r, const Color& color, bool lit) {
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  fillRoundRect(c, r, 3 * s, opaque(color));
  strokeRoundRect(c, r, 3 * s, 1, lit ? ui.theme.borderHover : ui.theme.border);
  strokeRoundRect(c, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, 2 * s, 1, withAlpha(white, 0.35));
}

// Below the anchor by default. The sums must match the offsets in drawEditor: the width is the 220
// field with 8 on both sides, and at scale 1 twelve swatches make two rows, so the height is 190 +
// 52 + the hex row + 8.
Rect popupRectFor(const UiContext& ui, const Rect& anchor, size_t swatchCount) {
  const double s = ui.scale;
  const double w = 236 * s;
  const double rows = std::ceil(double(swatchCount) / kGridColumns);
  const double h = (8 + 150 + 8 + 16 + 8) * s + rows * 26 * s + rowHeight(ui) + 8 * s;
  double x = anchor.x, y = anchor.y + anchor.h + 2 * s;
  // Pushed left to end 2 short of the window's edge: at scale 1 in a window 800 wide, x becomes
  // 562. A window narrower than the popup gives 0.
  if (anchor.x + w > ui.windowW) x = std::max(ui.windowW - w - 2 * s, 0.0);
  // Without room below, the popup goes above the anchor, but not past the top of the window.
  if (y + h > ui.windowH) y = std::max(anchor.y - h - 2 * s, 0.0);
  return {x, y, w, h};
}

void saturationValueField(PickerFrame& p, const Rect& f) {
  UiContext& ui = p.ui;
  Canvas& c = *ui.canvas;
  const ButtonState b = buttonBehavior(ui, widgetIdJoined(ui, "cpfield", p.label), f, MouseButton::left);
  const Color hue = hsvToRgb(p.st.hue, 1, 1);
  // White to hue from left to right, then black fading in downwards, together give the HSV colour
  // of each point. For red, the centre is (0.5, 0.25, 0.25), the same as hsvToRgb(0, 0.5, 0.5).
  fillRectGradient(c, f, white, hue, hue, white);
  fillRectGradient(c, f, transparent, transparent, black, black);
  strokeRect(c, f, 1, ui.theme.border);
  if (b.held) {
    // Clamped so that a pointer beyond an edge gives 0 or 1. Value grows upwards, hence the
    // inversion: 55 of 220 across and 30 of 150 down give saturation 0.25 and value 0.8.
    p.st.saturation = std::clamp((ui.pointerX - f.x) / f.w, 0.0, 1.0);
    p.st.value = std::clamp(1 - (ui.pointerY - f.y) / f.h, 0.0, 1.0);
    p.marked = true;
  }
  // A bright, pale spot would swallow a white marker.
  const bool darkMarker = p.st.value > 0.6 && p.st.saturation < 0.5;
  strokeCircle(c, {f.x + f.w * p.st.saturation, f.y + f.h * (1 - p.st.value)}, 5 * ui.scale, 2 * ui.scale,
               darkMarker ? black : white);
}

void hueStrip(PickerFrame& p, const Rect& h) {
  UiContext& ui = p.ui;
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  const ButtonState b = buttonBehavior(ui, widgetIdJoined(ui, "cphue", p.label), h, MouseButton::left);
  // Between two sixths of the hue circle only one channel changes, and linearly, so six plain
  // gradients show the hues exactly. The extra half pixel overlaps the next piece and leaves no
  // seam.
  for (int k = 1; k <= 6; ++k) {
    const Color from = hsvToRgb((k - 1) / 6.0, 1, 1), to = hsvToRgb(k / 6.0, 1, 1);
    fillRectGradient(c, {h.x + (k - 1) * h.w / 6, h.y, h.w / 6 + 0.5, h.h}, from, to, to, from);
  }
  strokeRect(c, h, 1, ui.theme.border);
  // Hue 1 is red again: dragging stops just short of it so the marker stays at the right end.
  if (b.held) {
    p.st.hue = std::clamp((ui.pointerX - h.x) / h.w, 0.0, 0.9999);
    p.marked = true;
  }
  const Rect bar{h.x + h.w * p.st.hue - 2 * s, h.y - 2 * s, 4 * s, h.h + 4 * s};
  fillRect(c, bar, white);
  strokeRect(c, bar, 1, black);
}

void swatchGrid(PickerFrame& p, const std::vector<Color>& swatches, double x0, double y0) {
  UiContext& ui = p.ui;
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  for (size_t i = 0; i < swatches.size(); ++i) {
    // Cells of 22 at a pitch of 26: at scale 1, swatch 10 lands in column 2 of row 1, at offset
    // (52, 26).
    const Rect cell{x0 + double(i % kGridColumns) * 26 * s, y0 + double(i / kGridColumns) * 26 * s, 22 * s,
                    22 * s};
    const ButtonState b =
        buttonBehavior(ui, widgetIdIndexed(ui, "cppreset" + p.label, int64_t(i)), cell, MouseButton::left);
    // Compared with the bound colour, which is not yet updated, so a clicked swatch gets its thick
    // outline in the next frame.
    const bool near = colorNear(swatches[i], p.bound);
    fillRoundRect(c, cell, 3 * s, opaque(swatches[i]));
    strokeRoundRect(c, cell, 3 * s, near ? 2 : 1, b.hovered || near ? ui.theme.text : ui.theme.border);
    if (b.clicked) {
      takeHsv(p.st, swatches[i]);
      p.marked = true;
    }
  }
}

// The "Hex" row and the preview; a typed text is applied only when its edit ends.
void hexRow(PickerFrame& p, const Rect& f, double y) {
  UiContext& ui = p.ui;
  const double s = ui.scale;
  const std::string caption = "Hex";
  const Rect captionRect{f.x, y, textWidth(ui, caption, 0, 0) + 8 * s, rowHeight(ui)};
  drawLabel(ui, caption, captionRect, ui.theme.textMuted, 0, 0, 0);
  noteWidget(ui, caption, captionRect);
  const Rect field{f.x + captionRect.w, y, 90 * s, rowHeight(ui)};
  const TextInputResult typed = textInput(ui, widgetIdJoined(ui, "cphex", p.label), p.st.hexText, field, "", false,
                                          false, "", false);
  // If the edit ends in a frame where the field, strip or grid has set a colour, that choice
  // stands and the typed text is dropped.
  if ((typed == TextInputResult::committed || typed == TextInputResult::submitted) && !p.marked) {
    const ParsedColor parsed = parseHexColor(p.st.hexText);
    // A text that does not parse changes nothing and stays in the field as typed.
    if (parsed.ok) {
      takeHsv(p.st, parsed.color);
      p.marked = true;
    }
  }
  // The preview fills what is left of the row and reads the state, so it shows this frame's choice
  // at once.
  const double px = field.x + field.w + 8 * s;
  const Rect preview{px, y, f.x + f.w - px, rowHeight(ui)};
  fillRoundRect(*ui.canvas, preview, 3 * s, stateColor(p.st));
  strokeRoundRect(*ui.canvas, preview, 3 * s, 1, ui.theme.border);
}

// The open editor, in its own overlay; true when the colour was set in this frame.
bool drawEditor(PickerFrame& p, const Rect& anchor, const std::vector<Color>& swatches) {
  UiContext& ui = p.ui;
  const double s = ui.scale;
  const Rect popup = popupRectFor(ui, anchor, swatches.size());
  setPopupRect(ui, popup);
  const int32_t layer = beginOverlay(ui, popup);
  drawPopupPanel(ui, popup);

  const Rect field{popup.x + 8 * s, popup.y + 8 * s, 220 * s, 150 * s};
  saturationValueField(p, field);
  const Rect hue{field.x, field.y + field.h + 8 * s, field.w, 16 * s};
  hueStrip(p, hue);
  const double gridY = hue.y + hue.h + 8 * s;
  swatchGrid(p, swatches, field.x, gridY);
  // No swatches give zero rows, and the hex row moves up into the grid's place.
  const double rows = std::ceil(double(swatches.size()) / kGridColumns);
  hexRow(p, field, gridY + rows * 26 * s);
  endOverlay(ui, layer);
  return p.marked;
}

}  // namespace

// Hue is a fraction of the circle, 0 up to 1. A grey returns before the hue is computed, since d
// would divide by zero. For (1, 0, 0.5) the red branch gives -0.5, a sixth of that is -0.083, and
// adding 1 wraps it to 0.917.
Hsv rgbToHsv(float r, float g, float b) {
  const double R = r, G = g, B = b;
  const double v = std::max({R, G, B});
  const double d = v - std::min({R, G, B});
  Hsv out;
  out.v = v;
  out.s = v > 0 ? d / v : 0;
  if (d <= 0) return out;
  double h;
  if (v == R)
    h = (G - B) / d;
  else if (v == G)
    h = (B - R) / d + 2;
  else
    h = (R - G) / d + 4;
  h /= 6;
  out.h = h < 0 ? h + 1 : h;
  return out;
}

Color hsvToRgb(double h, double s, double v) {
  // Wraps the hue by whole turns: 1 becomes 0 and -0.25 becomes 0.75.
  h -= std::floor(h);
  if (!(h >= 0 && h <= 1)) h = 0;  // a hue that is not a number (or infinite) is red
  const double x = 6 * h;
  // A tiny negative hue can round to exactly 1 after wrapping, making x 6; the clamp keeps it in
  // the last sector, where f = 1 still gives red.
  const int i = std::clamp(int(std::floor(x)), 0, 5);
  const double f = x - i;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return rgba(v, t, p, 1);
    case 1:
      return rgba(q, v, p, 1);
    case 2:
      return rgba(p, v, t, 1);
    case 3:
      return rgba(p, q, v, 1);
    case 4:
      return rgba(t, p, v, 1);
    default:
      return rgba(v, p, q, 1);
  }
}

std::string colorHex(float r, float g, float b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (const float channel : {r, g, b}) {
    // The NaN test comes first because clamp would let NaN through, and converting it to int is
    // undefined. A channel of 0.5 gives 127.5, rounded to 128, written "80".
    const double clamped = std::isnan(channel) ? 0 : std::clamp(double(channel), 0.0, 1.0);
    const int byte = int(std::round(clamped * 255));
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

ParsedColor parseHexColor(std::string_view text) {
  std::string_view t = trimUnicodeSpace(text);
  if (!t.empty() && t.front() == '#') t.remove_prefix(1);
  std::string digits(t);
  // The short form doubles each digit: "f80" reads as "ff8800". The length counts bytes, so a
  // non-ASCII character that slips through is refused by hexDigit.
  if (digits.size() == 3) digits = {t[0], t[0], t[1], t[1], t[2], t[2]};
  if (digits.size() != 6) return {};
  double channel[3];
  for (int k = 0; k < 3; ++k) {
    const int hi = hexDigit(digits[2 * k]), lo = hexDigit(digits[2 * k + 1]);
    if (hi < 0 || lo < 0) return {};
    channel[k] = (hi * 16 + lo) / 255.0;
  }
  return {true, rgba(channel[0], channel[1], channel[2], 1)};
}

// Alpha is ignored. The tolerance lies below one step of an 8-bit channel (about 0.0039), so
// neighbouring hex colours differ while float rounding does not count.
bool colorNear(const Color& a, const Color& b) {
  const auto near = [](float x, float y) { return std::abs(double(x) - double(y)) < 0.002; };
  return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

ColorPickerState& colorPickerState(UiContext& ui, WidgetId id) {
  return widgetStateOf<ColorPickerState>(ui, id);
}

ColorPickerResult colorPicker(UiContext& ui, const std::string& label, Color& color,
                              const std::vector<Color>& swatches, double width, const std::string& name) {
  ColorPickerResult result;
  const WidgetId id = widgetIdJoined(ui, "colorpick", label);
  const Rect r = nextRect(ui, rowHeight(ui), width > 0 ? width : 1.6 * rowHeight(ui));
  const ButtonState b = buttonBehavior(ui, id, r, MouseButton::left);
  ColorPickerState& st = colorPickerState(ui, id);
  drawSwatch(ui, r, color, b.hovered || isPopupOpen(ui, id));
  if (!name.empty()) noteWidget(ui, name, r);

  if (b.clicked) {
    if (isPopupOpen(ui, id)) {
      closePopup(ui);
    } else {
      openPopup(ui, id, r);
      takeColor(st, color);
      // Edits are counted afresh for each opening, so committed speaks only of this one.
      st.edited = false;
    }
  }
  if (!isPopupOpen(ui, id)) {
    // Reported in the first frame that finds the popup closed, however it was closed, and once
    // only because open is cleared next.
    result.committed = st.open && st.edited;
    st.open = false;
    return result;
  }
  st.open = true;
  // The caller changed the colour while the editor was open: the editor follows it.
  if (!colorNear(stateColor(st), color)) takeColor(st, color);

  PickerFrame frame{ui, label, st, color};
  if (drawEditor(frame, r, swatches)) {
    Color next = stateColor(st);
    next.a = color.a;
    // The state can move without the colour: dragging the hue of a grey sets marked but reports no
    // change.
    if (!colorNear(next, color)) {
      color = next;
      st.edited = true;
      result.changed = true;
    }
    // Also brings a typed text into standard form, so "f80" becomes "#FF8800".
    st.hexText = colorHex(color.r, color.g, color.b);
  }
  return result;
}

}  // namespace mirsel
