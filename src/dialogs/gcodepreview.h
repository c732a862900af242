// G-code shown on screen, coloured word by word: the tokenizer, the colour of each kind of token in
// the light and dark palettes, the routine that draws one coloured line, and the G-code Preview
// window, which shows a whole program. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct DialogState;
struct GlyphAtlas;
struct Theme;

enum GcodeTokenKind : uint8_t {
  tkPlain = 0,
  tkComment = 1,
  tkG = 2,
  tkM = 3,
  tkX = 4,
  tkY = 5,
  tkZ = 6,
  tkAxis = 7,
  tkArc = 8,
  tkFeed = 9,
  tkToolWord = 10,
  tkParam = 11,
  tkMeta = 12,
};

// Byte offsets in the line; end is exclusive.
struct GcodeToken {
  int32_t start = 0, end = 0;
  GcodeTokenKind kind = tkPlain;
};

// The kind of a word's letter (either case); tkPlain for every byte that is not a letter.
GcodeTokenKind gcodeLetterClass(unsigned char c);
// The tokens of a line without its line ending; together they cover every byte, in order.
std::vector<GcodeToken> tokenizeGcode(std::string_view line);
Color gcodeTokenColor(const Theme& theme, GcodeTokenKind kind);
// Draws the line's tokens one after another in their colours from the pen at x on the baseline.
void drawGcodeText(AppContext& app, GlyphAtlas& font, std::string_view line, double x, double baseline, double size);

struct GcodePreviewState {
  std::shared_ptr<DialogState> dialog;
  std::string text;
  std::vector<std::string> lines;
  int64_t lineCount = 0;
};

// The context's record, made on first use.
GcodePreviewState& gcodePreviewOf(AppContext& app);
// Stores the program and its lines; a last empty line (after a final line ending) is dropped.
void setPreviewProgram(AppContext& app, std::string text);
// Draws the window for one frame while its dialog object is open.
void gcodePreviewWindow(AppContext& app);
// "1 line", "N lines".
std::string previewLineCountText(int64_t lines);

}  // namespace mirsel
