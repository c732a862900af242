/*
 * Draws the start-up card and keeps its clock. During set-up each splashStep records the progress
 * and presents a frame at once; splashSetupDone then notes how long set-up took, and updateSplash
 * carries the bar on to full, fades the card out and finally lets go of the picture. The shared
 * state lives in ShellState, where a splashStart of 0 means that no splash was started. Layout,
 * opacity, progress and wood grain are worked out by functions that depend on their arguments
 * alone.
 */
#include "app/splash.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/shell.h"
#include "base/version.h"
#include "codecs/png.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {

namespace {

double roundPx(double x) { return std::round(x); }

// The clear colour of the frames drawn during set-up: the backdrop's light blue, in either theme.
constexpr double kClearR = 0.17647058823529413, kClearG = 0.4980392156862745, kClearB = 0.8784313725490196;

Color splashWhite(double alpha) { return makeColor(1, 1, 1, float(alpha)); }

// A colour of the card: its own alpha times the card's opacity.
Color faded(int32_t rgb, double alpha, double opacity) { return hexColor(rgb, alpha * opacity); }

// A colour of the wooden board, darkened by b in the dark theme.
Color board(int32_t rgb, double b, double alpha) {
  Color c = hexColor(rgb, alpha);
  c.r = float(c.r * b);
  c.g = float(c.g * b);
  c.b = float(c.b * b);
  return c;
}

// k must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void drawLogoBox(Canvas& canvas, const GpuTexture& logo, double lx, double ly, double s, double p, double a) {
  drawShadow(canvas, {lx + 4 * s, ly + 10 * s, 152 * s, 152 * s}, 34 * s, 22 * s, makeColor(0, 0.08f, 0.24f, float(0.45 * a)));
  if (logo) drawImage(canvas, logo, {lx, ly, 160 * s, 160 * s}, splashWhite(a), 0, 0, 1, 1);
  strokeRect(canvas, {lx, ly, 160 * s, 160 * s}, p, splashWhite(0.43 * a));
  // Two dimension lines follow, below and to the left of the box. Each end tick is 14 units long
  // and centred on its line: the lower line sits at 179 and its ticks run from 172 to 186.
  const Color dim = splashWhite(0.67 * a);
  fillRect(canvas, {lx, ly + 179 * s, 160 * s, p}, dim);
  fillRect(canvas, {lx, ly + 172 * s, p, 14 * s}, dim);
  fillRect(canvas, {lx + 160 * s - p, ly + 172 * s, p, 14 * s}, dim);
  fillRect(canvas, {lx - 18 * s, ly, p, 160 * s}, dim);
  fillRect(canvas, {lx - 25 * s, ly, 14 * s, p}, dim);
  fillRect(canvas, {lx - 25 * s, ly + 160 * s - p, 14 * s, p}, dim);
}

void drawTextColumn(Canvas& canvas, GlyphAtlas& regular, GlyphAtlas& bold, double x1, double y0, double s,
                    const SplashCard& card) {
  const double a = card.alpha;
  drawText(canvas, bold, kProductName, x1, y0 + 72 * s, 64 * s, splashWhite(a));
  drawText(canvas, regular, kTagLine, x1 + 4 * s, y0 + 104 * s, 15 * s, faded(0xE1ECFC, 1, a));
  drawText(canvas, bold, std::string("Version ") + kProgramVersion, x1 + 4 * s, y0 + 136 * s, 13 * s, splashWhite(a));
  drawText(canvas, regular, card.message, x1 + 4 * s, y0 + 200 * s, 11 * s, makeColor(0.8235f, 0.8863f, 0.9804f, float(a)));
  const double h = std::max(2.0, roundPx(3 * s));
  fillRoundRect(canvas, {x1 + 4 * s, y0 + 208 * s, 300 * s, h}, h / 2, splashWhite(0.24 * a));
  // Clamping keeps the fill inside its 300-unit track; at scale 1 a progress of 0.4 fills 120
  // pixels, and zero draws nothing.
  const double filled = 300 * s * std::clamp(card.progress, 0.0, 1.0);
  if (filled > 0) fillRoundRect(canvas, {x1 + 4 * s, y0 + 208 * s, filled, h}, h / 2, splashWhite(a));
}

void drawBoard(Canvas& canvas, const SplashPlaces& at, const SplashCard& card, double p) {
  const double a = card.alpha, s = at.s, w = card.w;
  const double b = card.dark ? 0.78 : 1.0;
  const Rect band{0, at.bandTop, w, at.bandHeight};
  const Color top = board(0xE8B270, b, a), bottom = board(0xCA9457, b, a);
  fillRectGradient(canvas, band, top, top, bottom, bottom);
  for (const GrainLine& line : boardGrain(w, at.bandTop, s))
    drawPolyline(canvas, line.points, p, board(0xC48C50, b, line.alpha * a), false);
  for (int i = 0; i < 3; ++i) {
    // The notches hang from the board's top edge, each made of a darker and a lighter half. For a
    // width of 760 at scale 1 their centres are at 494, 564 and 634.
    const double xi = 0.65 * w + i * 70 * s, yb = at.bandTop;
    fillTriangle(canvas, {xi - 18 * s, yb}, {xi, yb}, {xi, yb + 22 * s}, board(0x784820, b, a));
    fillTriangle(canvas, {xi, yb}, {xi + 18 * s, yb}, {xi, yb + 22 * s}, board(0x965C2C, b, a));
  }
  fillRect(canvas, {0, at.bandTop, w, p}, splashWhite((card.dark ? 0.16 : 0.27) * a));
}

}  // namespace

// A splash that was never started counts as long past, so it lies beyond the 5-second limit.
double splashElapsed(double now, double splashStart) { return splashStart == 0 ? 1e9 : now - splashStart; }

// Full until 5 seconds, then falling in a straight line for 0.3 seconds: at 5.15 seconds it is
// 0.5.
double splashAlpha(double elapsed, bool started) {
  if (!started) return 0;
  const double u = elapsed - 5;
  if (u <= 0) return 1;
  if (u >= 0.3) return 0;
  return 1 - u / 0.3;
}

SplashPlaces splashPlaces(double w, double h, double k) {
  SplashPlaces at;
  const double f = std::min(w / 760, h / 470);
  // The window scale k holds while it lies between 95 and 100 percent of the fit f; otherwise the
  // nearer bound is used, and never more than 3.2. A window of 1520 by 940 with k 1 has f 2 and
  // gets 1.9, which makes the board 133 pixels high.
  at.s = std::min(std::max(std::min(k, f), 0.95 * f), 3.2);
  at.bandHeight = roundPx(70 * at.s);
  at.bandTop = h - at.bandHeight;
  at.x0 = roundPx((w - 560 * at.s) / 2);
  at.y0 = roundPx((at.bandTop - 230 * at.s) / 2);
  return at;
}

// Spreads the remaining progress over what is left of the 5 seconds. With set-up done at 2 seconds
// and a base of 0.9, half of that time is gone at 3.5 seconds and the bar shows 0.95.
SplashProgress splashAfterSetup(double elapsed, double setupElapsed, double progressBase) {
  double rest = 5 - setupElapsed;
  if (!(rest >= 0.01)) rest = 0.01;  // a set-up past five seconds (or an unknown one) fills at once
  const double l = std::clamp((elapsed - setupElapsed) / rest, 0.0, 1.0);
  return {l >= 1 ? "Ready" : "Opening the workspace…", (1 - progressBase) * l + progressBase};
}

// Splits the seed into two words, then steps the generator 128 times and combines by XOR the
// states met at the set bits into the starting state. The seed must not be 0: an all-zero state
// yields nothing but zeros.
GrainRandom::GrainRandom(uint64_t seed) : s0(seed >> 16), s1(seed & 0xffff) {
  static constexpr uint64_t kJump[] = {0xbeac0467eba5facbULL, 0xd86b048b86aa9922ULL};
  uint64_t j0 = 0, j1 = 0;
  for (uint64_t word : kJump)
    for (int bit = 0; bit < 64; ++bit) {
      if (word & (uint64_t{1} << bit)) {
        j0 ^= s0;
        j1 ^= s1;
      }
      next();
    }
  s0 = j0;
  s1 = j1;
  next();
}

uint64_t GrainRandom::next() {
  const uint64_t a = s0;
  uint64_t b = s1;
  const uint64_t result = a + b;
  b ^= a;
  s0 = rotl(a, 55) ^ b ^ (b << 14);
  s1 = rotl(b, 36);
  return result;
}

double GrainRandom::between(double a, double b) {
  const double u = double(next() >> 12) / 4503599627370496.0;  // 2^52
  return a + (b - a) * u;
}

std::vector<GrainLine> boardGrain(double w, double bandTop, double s) {
  // The constant seed gives the same grain on each redraw. The values are taken in a fixed order,
  // alpha after the points, so reordering the calls changes the picture.
  GrainRandom random(3);
  std::vector<GrainLine> lines;
  for (int n = 0; n < 14; ++n) {
    const double y0 = random.between(4, 66);
    const double frequency = random.between(0.012, 0.05);
    const double amplitude = random.between(1, 4);
    const double phase = random.between(0, 6.3);
    GrainLine line;
    for (int i = 0;; ++i) {
      const double x = i * 8 * s;
      // The points run one step past the right edge: with w 760 and s 1, x goes from 0 to 768 in
      // 97 points.
      if (x > w + 8 * s) break;
      line.points.push_back({x, bandTop + y0 * s + amplitude * s * std::sin(x / s * frequency + phase)});
    }
    line.alpha = random.between(0.45, 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

void drawBackdrop(Canvas& canvas, const Rect& rect, double originX, double originY, double step, double lineWidth,
                  double opacity, bool dark) {
  const Color a = hexColor(dark ? 0x1B2F4E : 0x2D7FE0, opacity);
  const Color b = hexColor(dark ? 0x0C1626 : 0x1959C3, opacity);
  fillRectGradient(canvas, rect, a, mixColor(a, b, 0.45), b, mixColor(a, b, 0.55));
  // With a step that is zero, negative or NaN the loops below would not reach their end, so just
  // the gradient is drawn.
  if (!(step > 0)) return;
  const Color strong = splashWhite(0.13 * opacity), weak = splashWhite(0.05 * opacity);
  const auto strength = [&](int64_t i) { return i % 5 == 0 ? strong : weak; };
  // Counts from the origin so that the grid passes through it: origin 100, left edge 0 and step 10
  // start at index -10, which is x 0. Every fifth line from the origin is the stronger one.
  for (int64_t i = -int64_t(std::ceil((originX - rect.x) / step));; ++i) {
    const double x = originX + double(i) * step;
    if (x >= rect.x + rect.w) break;
    fillRect(canvas, {roundPx(x), rect.y, lineWidth, rect.h}, strength(i));
  }
  for (int64_t i = -int64_t(std::ceil((originY - rect.y) / step));; ++i) {
    const double y = originY + double(i) * step;
    if (y >= rect.y + rect.h) break;
    fillRect(canvas, {rect.x, roundPx(y), rect.w, lineWidth}, strength(i));
  }
}

void drawSplashCard(Canvas& canvas, GlyphAtlas& regular, GlyphAtlas& bold, const GpuTexture& logo,
                    const SplashCard& card) {
  const SplashPlaces at = splashPlaces(card.w, card.h, card.k);
  const double s = at.s, p = std::max(1.0, roundPx(s));
  // The grid is anchored at the content's corner, and the backdrop ends where the board begins.
  drawBackdrop(canvas, {0, 0, card.w, at.bandTop}, at.x0, at.y0, 10 * s, std::max(1.0, roundPx(0.8 * s)), card.alpha,
               card.dark);
  const double lx = at.x0 + 24 * s, ly = at.y0;
  drawLogoBox(canvas, logo, lx, ly, s, p, card.alpha);
  drawTextColumn(canvas, regular, bold, lx + 196 * s, at.y0, s, card);
  drawBoard(canvas, at, card, p);
}

void loadSplashLogo(AppContext& app) {
  ShellState& shell = shellOf(app);
  // Set first as the fallback. updateSplash compares the two handles to tell that the texture is
  // shared and must not be destroyed with the splash.
  shell.splashLogo = shell.appLogo;
  try {
    Image image = loadPng(app.assetsDir + "/icon_512.png");
    if (image && image->channels == 4 && image->width > 0)
      shell.splashLogo = gpuNewTexture(image->width, image->height, TextureFormat::rgba8, image->data.data(), true, false);
  } catch (const std::exception&) {
    // The application logo stays.
  }
}

void drawSplash(AppContext& app, const std::string& message, double progress) {
  ShellState& shell = shellOf(app);
  if (!app.canvas || !app.window || !app.uiFonts[0]) return;
  Canvas& canvas = *app.canvas;
  const int32_t w = app.window->width, h = app.window->height;
  gpuBindWindowTarget();
  beginCanvas(canvas, w, h);
  SplashCard card;
  card.w = w;
  card.h = h;
  card.k = app.window->scale;
  card.alpha = splashAlpha(splashElapsed(secondsSinceStart(), shell.splashStart), shell.splashStart != 0);
  card.message = message;
  card.progress = progress;
  card.dark = app.settings.darkTheme;
  GlyphAtlas& regular = *app.uiFonts[0];
  GlyphAtlas& bold = app.uiFonts[1] ? *app.uiFonts[1] : regular;
  if (card.alpha > 0) drawSplashCard(canvas, regular, bold, shell.splashLogo, card);
  flushCanvas(canvas);
}

void splashStep(AppContext& app, const std::string& message, double progress) {
  ShellState& shell = shellOf(app);
  if (shell.noSplash) return;
  const double now = secondsSinceStart();
  // A clock reading of 0 would look like no splash, so the start is at least 1e-9.
  if (shell.splashStart == 0) shell.splashStart = std::max(now, 1e-9);
  shell.splashProgressBase = progress;
  shell.splashSetupElapsed = now - shell.splashStart;
  if (!app.window) return;
  (void)pollEvents(*app.window);
  gpuBeginWindowFrame(app.window->width, app.window->height, kClearR, kClearG, kClearB, 1.0, false);
  drawSplash(app, message, progress);
  swapBuffers(*app.window);
}

void splashSetupDone(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (shell.noSplash) return;
  shell.splashProgressBase = 0.9;
  shell.splashSetupElapsed = splashElapsed(secondsSinceStart(), shell.splashStart);
}

void updateSplash(AppContext& app) {
  ShellState& shell = shellOf(app);
  const double elapsed = splashElapsed(secondsSinceStart(), shell.splashStart);
  if (shell.splashStart != 0 && elapsed - 5 < 0.3) {
    const SplashProgress now = splashAfterSetup(elapsed, shell.splashSetupElapsed, shell.splashProgressBase);
    drawSplash(app, now.message, now.progress);
    return;
  }
  // Reached once the fade is over, or when no splash was started. Clearing the handle makes
  // repeated calls do nothing, and a shared appLogo survives.
  if (shell.splashLogo && shell.splashLogo != shell.appLogo) gpuDestroyTexture(shell.splashLogo);
  shell.splashLogo = nullptr;
}

// Turns false once the fade begins, whereas splashAnimating stays true until 5.3 seconds.
bool splashVisible(AppContext& app) {
  const ShellState& shell = shellOf(app);
  return shell.splashStart != 0 && splashElapsed(secondsSinceStart(), shell.splashStart) <= 5;
}

bool splashAnimating(AppContext& app) {
  const ShellState& shell = shellOf(app);
  return shell.splashStart != 0 && splashElapsed(secondsSinceStart(), shell.splashStart) - 5 < 0.3;
}

}  // namespace mirsel
