/*
 * Splits a line of G-code into coloured runs and shows a whole program in a scrolling window.
 * setPreviewProgram cuts the text into lines once and keeps them in the context's
 * GcodePreviewState; gcodePreviewWindow then reads that state in each frame and draws the lines
 * that fall inside the scrolled area. Each of those goes through tokenizeGcode, gcodeTokenColor
 * and drawText, and nothing is cached between frames. Storing a program does not open the window:
 * that depends on the open flag of the state's dialog object.
 */
#include "dialogs/gcodepreview.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "dialogs/dialogsstate.h"
#include "gpu/glyphatlas.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/scroll.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The letter classes of "A" (65) to "z" (122); the six signs between "Z" and "a" are plain.
constexpr GcodeTokenKind kGcodeLetterClasses[26] = {
    tkAxis,  tkAxis, tkAxis,  tkToolWord, tkParam, tkFeed, tkG,    tkToolWord, tkArc,
    tkArc,   tkArc,  tkParam, tkM,        tkMeta,  tkMeta, tkParam, tkParam,   tkArc,
    tkFeed,  tkToolWord, tkAxis, tkAxis, tkAxis, tkX,     tkY,    tkZ,
};

bool gcodeIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool gcodeIsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The end of the run from p up to and including the closer, or the line's end without one.
size_t gcodeRunThrough(std::string_view line, size_t p, char closer) {
  // The search may start at the line's end, as for a lone "(", and then finds nothing and returns
  // the line's size.
  const size_t close = line.find(closer, p);
  return close == std::string_view::npos ? line.size() : close + 1;
}

// The end of a "#" parameter's name: letters, digits, "<", ">" and "_".
size_t gcodeParamEnd(std::string_view line, size_t p) {
  while (p < line.size()) {
    const auto d = static_cast<unsigned char>(line[p]);
    if (!gcodeIsDigit(d) && !gcodeIsLetter(d) && d != '<' && d != '>' && d != '_') break;
    ++p;
  }
  return p;
}

// Where a word that starts with the letter at p ends, and where the plain spaces after a bare
// letter end (equal to the word's end when the word took its value).
size_t gcodeWordEnd(std::string_view line, size_t p) {
  // Spaces between the letter and its value belong to the word, so "X -12.5" is one token of seven
  // bytes. If no value follows, the result falls back to p + 1 and the spaces become plain text.
  size_t q = p + 1;
  while (q < line.size() && line[q] == ' ') ++q;
  if (q >= line.size()) return p + 1;
  const auto c = static_cast<unsigned char>(line[q]);
  if (c == '[') return gcodeRunThrough(line, q + 1, ']');
  // A parameter as the value (P#<depth>, X#12) stays part of its word, name and all.
  if (c == '#') return gcodeParamEnd(line, q + 1);
  if (gcodeIsDigit(c) || c == '+' || c == '-' || c == '.') {
    // A sign is accepted only as the first character of the value, so in "X5-3" the word ends
    // after the 5.
    ++q;
    while (q < line.size() && (gcodeIsDigit(static_cast<unsigned char>(line[q])) || line[q] == '.')) ++q;
    return q;
  }
  return p + 1;
}

void gcodeAppendToken(std::vector<GcodeToken>& tokens, size_t start, size_t end, GcodeTokenKind kind) {
  // Neighbouring runs of one kind are joined, which turns a stretch of plain bytes, read one at a
  // time, into a single token and a single draw call. "(a)(b)" likewise becomes one comment from 0
  // to 6.
  if (!tokens.empty() && tokens.back().kind == kind && tokens.back().end == int32_t(start)) {
    tokens.back().end = int32_t(end);
    return;
  }
  tokens.push_back({int32_t(start), int32_t(end), kind});
}

// Both palettes are indexed by GcodeTokenKind, so their order must follow the enum. The first and
// last entries are never read, because gcodeTokenColor answers plain and meta from the theme.
constexpr int32_t kGcodeLightColors[13] = {0,        0x5E7F45, 0x0F6E8C, 0x9C36B5, 0xC0392B, 0x23863A, 0x2D6FD0,
                                           0x8A6D1F, 0xA0522D, 0xB35C00, 0xC2185B, 0x6F42C1, 0};
constexpr int32_t kGcodeDarkColors[13] = {0,        0x8FB573, 0x5CC8E0, 0xD08BEA, 0xF07467, 0x6BCB7E, 0x7FA8F0,
                                          0xD9B95C, 0xE39A6E, 0xF0A050, 0xF06292, 0xB39DF0, 0};

// All lengths of the window at scale 1: the line pitch, the baseline within it, the indent.
constexpr double kPreviewLinePitch = 16, kPreviewBaseline = 12, kPreviewIndent = 6;

void gcodePreviewLines(AppContext& app, GcodePreviewState& st, const Rect& area) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect clip = beginScroll(ui, "gcodescroll", area, ui.theme.controlBg, false);
  // The layout's top moves above the clip as the user scrolls, so clip.y - top is the scrolled
  // distance.
  const double top = layoutRect(ui).y;
  const double pitch = kPreviewLinePitch * s;
  const auto font = uiFont(app, 4);
  if (font && st.lineCount > 0) {
    const double size = smallFontSize(ui) + 1;
    // Only lines touching the clip are drawn, which keeps a long program cheap. At scale 1,
    // scrolled by 100 in a clip 400 high, first is floor(100 / 16) = 6 and last is ceil(500 / 16)
    // = 32, cut to the final line.
    const auto first = int64_t(std::max(0.0, std::floor((clip.y - top) / pitch)));
    const auto last = std::min(st.lineCount - 1, int64_t(std::ceil((clip.y + clip.h - top) / pitch)));
    for (int64_t i = first; i <= last; ++i)
      drawGcodeText(app, *font, st.lines[size_t(i)], clip.x + kPreviewIndent * s,
                    top + pitch * double(i) + kPreviewBaseline * s, size);
  }
  // The full height is reported even though few lines were drawn, and also when there is no font;
  // without it the scroll area would not know how far the program reaches.
  extendLayout(ui, top + pitch * double(st.lineCount));
  endScroll(ui, "gcodescroll");
}

}  // namespace

GcodeTokenKind gcodeLetterClass(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return kGcodeLetterClasses[c - 'A'];
  if (c >= 'a' && c <= 'z') return kGcodeLetterClasses[c - 'a'];
  return tkPlain;
}

std::vector<GcodeToken> tokenizeGcode(std::string_view line) {
  std::vector<GcodeToken> tokens;
  size_t p = 0;
  while (p < line.size()) {
    const auto c = static_cast<unsigned char>(line[p]);
    // Each branch leaves end at p + 1 or beyond, so the loop moves forward on every byte,
    // including ones it does not recognise. "N10 G1" gives meta 0-3, plain 3-4 and G 4-6.
    size_t end = p + 1;
    GcodeTokenKind kind = tkPlain;
    if (c == '#') {
      end = gcodeParamEnd(line, p + 1);
      kind = tkParam;
    } else if (c == '%') {
      kind = tkMeta;
    } else if (c == '(') {
      end = gcodeRunThrough(line, p + 1, ')');
      kind = tkComment;
    } else if (c == ';') {
      end = line.size();
      kind = tkComment;
    } else if (gcodeIsLetter(c)) {
      end = gcodeWordEnd(line, p);
      kind = gcodeLetterClass(c);
    }
    gcodeAppendToken(tokens, p, end, kind);
    p = end;
  }
  return tokens;
}

Color gcodeTokenColor(const Theme& theme, GcodeTokenKind kind) {
  if (kind == tkPlain || kind > tkMeta) return theme.text;
  if (kind == tkMeta) return theme.textMuted;
  const Color& field = theme.controlBg;
  // The palette follows the brightness of the field behind the text, not a theme flag: the three
  // channels must add up to at least half of their maximum of 3.
  const bool light = field.r + field.g + field.b >= 1.5f;
  return hexColor((light ? kGcodeLightColors : kGcodeDarkColors)[kind], 1.0);
}

void drawGcodeText(AppContext& app, GlyphAtlas& font, std::string_view line, double x, double baseline, double size) {
  UiContext& ui = *app.ui;
  // The pen advances by the width drawText returns. Since tokens leave no gaps, spaces move it too
  // and the words keep their places.
  for (const GcodeToken& t : tokenizeGcode(line))
    x += drawText(*ui.canvas, font, line.substr(size_t(t.start), size_t(t.end - t.start)), x, baseline, size,
                  gcodeTokenColor(ui.theme, t.kind));
}

GcodePreviewState& gcodePreviewOf(AppContext& app) {
  DialogsState& dialogs = dialogsOf(app);
  if (!dialogs.gcodePreview) dialogs.gcodePreview = std::make_shared<GcodePreviewState>();
  // The dialog object is made here as well, so callers can use st.dialog without a null check.
  if (!dialogs.gcodePreview->dialog) dialogs.gcodePreview->dialog = std::make_shared<DialogState>();
  return *dialogs.gcodePreview;
}

void setPreviewProgram(AppContext& app, std::string text) {
  GcodePreviewState& st = gcodePreviewOf(app);
  st.lines.clear();
  size_t p = 0;
  while (p < text.size()) {
    size_t nl = text.find('\n', p);
    const size_t next = nl == std::string::npos ? text.size() : nl + 1;
    if (nl == std::string::npos) nl = text.size();
    size_t end = nl;
    // Both line ending styles are taken: "G0\r\nG1\n" gives "G0" and "G1". A blank line in the
    // middle is kept as an empty string, so line positions match the program.
    if (end > p && text[end - 1] == '\r') --end;
    st.lines.emplace_back(text, p, end - p);
    p = next;
  }
  st.lineCount = int64_t(st.lines.size());
  // The move comes last because the loop above still reads from text.
  st.text = std::move(text);
}

std::string previewLineCountText(int64_t lines) {
  return std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

void gcodePreviewWindow(AppContext& app) {
  GcodePreviewState& st = gcodePreviewOf(app);
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!beginDialog(ui, "gcode", "G-code Preview", st.dialog, 620 * s, 520 * s, DialogFlags::dfClosable)) return;
  const Rect content = dialogContentRect(ui);
  // The 36 units held back leave room for the footer row of 28 and a gap of 8. In a very low
  // window the height stops at zero instead of going negative.
  const Rect area{content.x, content.y, content.w, std::max(0.0, content.h - 36 * s)};
  gcodePreviewLines(app, st, area);
  dialogFooter(ui, 28 * s);
  beginRow(ui, 28 * s, {-1, 90 * s});
  label(ui, previewLineCountText(st.lineCount), 0, 0, TextTone::muted);
  if (button(ui, "Close", ButtonKind::primary)) st.dialog->open = false;
  endRow(ui);
  endDialog(ui);
}

}  // namespace mirsel
