// The manual's pictures in the real program under its own Xvfb: the help in the side panel, found
// through its search field as a user finds a topic, shows a drawing (images/tp-ramp.svg) and a
// screenshot (images/preview-thread-internal.png) themselves, not the placeholder of a picture that
// could not be had. What the window shows inside the picture's rectangle is read back and compared
// with the picture itself, scaled as the page draws it: the drawing rasterised by rsvg-convert at
// the size the program rasterises it, the screenshot decoded; both then brought to the drawn size
// by the same linear sampling the GPU does for a smaller picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "codecs/imageload.h"
#include "support/app/drivenprogram.h"
#include "support/testsupport.h"

namespace mirsel::apptest::helppicturesprogram {
namespace {

// Straight RGB, row by row.
struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// The picture's colours over the ground, from any channel layout the decoders give.
Rgb overGround(const Image& image, const std::array<int, 3>& ground) {
  Rgb out;
  if (!image || image->width <= 0 || image->height <= 0) return out;
  out.w = image->width;
  out.h = image->height;
  out.px.resize(size_t(out.w) * size_t(out.h) * 3);
  const int n = image->channels;
  for (size_t i = 0; i < size_t(out.w) * size_t(out.h); ++i) {
    const uint8_t* in = &image->data[i * size_t(n)];
    const int grey = n <= 2;
    const int alpha = n == 4 ? in[3] : n == 2 ? in[1] : 255;
    for (int c = 0; c < 3; ++c) {
      const int v = grey ? in[0] : in[c];
      out.px[i * 3 + size_t(c)] = uint8_t((v * alpha + ground[size_t(c)] * (255 - alpha) + 127) / 255);
    }
  }
  return out;
}

// The picture brought to w x h as a texture with linear filtering and no mipmaps is drawn: each
// drawn pixel samples the texture at its centre, between the four nearest texels.
Rgb linearScaled(const Rgb& src, int w, int h) {
  Rgb out{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int y = 0; y < h; ++y) {
    const double v = std::clamp((y + 0.5) * src.h / h - 0.5, 0.0, src.h - 1.0);
    const int y0 = int(v), y1 = std::min(y0 + 1, src.h - 1);
    const double fy = v - y0;
    for (int x = 0; x < w; ++x) {
      const double u = std::clamp((x + 0.5) * src.w / w - 0.5, 0.0, src.w - 1.0);
      const int x0 = int(u), x1 = std::min(x0 + 1, src.w - 1);
      const double fx = u - x0;
      for (int c = 0; c < 3; ++c) {
        const double top = src.at(x0, y0)[c] * (1 - fx) + src.at(x1, y0)[c] * fx;
        const double bottom = src.at(x0, y1)[c] * (1 - fx) + src.at(x1, y1)[c] * fx;
        out.px[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
            uint8_t(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return out;
}

// How far a read-back lies from the reference: the mean absolute difference of a channel over the
// whole rectangle, and over the picture's ink alone (its pixels that stand out from the page's
// ground, where a placeholder's plain fill is furthest from it).
struct Difference {
  double whole = 1e9, ink = 1e9;
  int dx = 0, dy = 0;
};

// The reference against the read-back, which holds a margin of `margin` pixels round the reported
// rectangle: the reported corner is rounded to whole pixels, so the best of the placings within a
// pixel or two counts.
Difference compare(const Rgb& seen, int margin, const Rgb& reference, const std::array<int, 3>& ground) {
  std::vector<char> ink(size_t(reference.w) * size_t(reference.h));
  for (int y = 0; y < reference.h; ++y)
    for (int x = 0; x < reference.w; ++x) {
      const uint8_t* r = reference.at(x, y);
      int off = 0;
      for (int c = 0; c < 3; ++c) off += std::abs(int(r[c]) - ground[size_t(c)]);
      ink[size_t(y) * size_t(reference.w) + size_t(x)] = off > 60;
    }
  Difference best;
  for (int dy = -margin; dy <= margin; ++dy)
    for (int dx = -margin; dx <= margin; ++dx) {
      double whole = 0, inked = 0;
      size_t inkCount = 0;
      for (int y = 0; y < reference.h; ++y)
        for (int x = 0; x < reference.w; ++x) {
          const uint8_t* r = reference.at(x, y);
          const uint8_t* s = seen.at(x + margin + dx, y + margin + dy);
          const int d = std::abs(int(r[0]) - s[0]) + std::abs(int(r[1]) - s[1]) + std::abs(int(r[2]) - s[2]);
          whole += d;
          if (ink[size_t(y) * size_t(reference.w) + size_t(x)]) {
            inked += d;
            ++inkCount;
          }
        }
      const double n = 3.0 * reference.w * reference.h;
      Difference here{whole / n, inkCount ? inked / (3.0 * double(inkCount)) : 0.0, dx, dy};
      if (here.whole < best.whole) best = here;
    }
  return best;
}

// A picture drawn as itself differs from its reference only by rounding in the texture's sampling
// and, in a drawing, by glyphs the program's own fonts shape a little unlike rsvg-convert's: about
// one level of 255 over the whole picture and two or three on its ink. The tolerances allow three
// times that; the page's plain ground in the picture's place lies over thirty levels off on the ink.
constexpr double kWholeTolerance = 3.0;
constexpr double kInkTolerance = 8.0;

class HelpPicturesProgramTest : public DrivenProgramTest {
 protected:
  HelpPicturesProgramTest() : DrivenProgramTest("helppictures") {}

  // The window's pixels in the rectangle grown by the margin, from one dump of the window.
  std::optional<Rgb> readBack(const Rect& r, int margin) {
    const int x0 = int(r.x) - margin, y0 = int(r.y) - margin;
    Rgb out{int(r.w) + 2 * margin, int(r.h) + 2 * margin, {}};
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) points.push_back({x0 + x, y0 + y});
    const std::string xwd = dir.str("pictures.xwd");
    if (!dumpWindow(server.display, window, xwd)) return std::nullopt;
    const std::vector<std::string> seen = xwdPixels(xwd, points);
    if (seen.size() != points.size()) return std::nullopt;
    out.px.reserve(points.size() * 3);
    for (const std::string& p : seen) {
      int c[3] = {0, 0, 0};
      if (std::sscanf(p.c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]) != 3) return std::nullopt;
      for (int v : c) out.px.push_back(uint8_t(v));
    }
    return out;
  }

  // The page's ground: a pixel of the margin left of the picture, halfway down.
  std::array<int, 3> groundBeside(const Rect& r) {
    const std::vector<std::string> p = pixelsIn({r.x - 6, r.y + r.h / 2, 1, 1});
    std::array<int, 3> c{255, 255, 255};
    if (p.size() == 1) std::sscanf(p[0].c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]);
    return c;
  }

  // Help > Mirsel Help into the side panel, the panel widened by its divider as far as it goes.
  void openHelpInWideSidePanel() {
    openHelpInSidePanel();
    if (HasFatalFailure()) return;
    const std::optional<DrivenWidget> contents = waitForWidget("Contents", "", false, 60);
    ASSERT_TRUE(contents) << listed();
    widenSidePanel(7);
    if (HasFatalFailure()) return;
    const double divider = windowSize(server.display, window).first - 260;
    std::optional<DrivenWidget> back;
    ASSERT_TRUE(waitFor([&] { return (back = find("Back")) && back->rect.x < divider - 200; }, 30))
        << listed();
  }

  // Types the query into the help's search field and picks the first topic found, as a user looks a
  // topic up: the topics stand where the page was ("N topics" above them) until one is picked.
  void lookUp(const std::string& query) {
    const std::optional<DrivenWidget> forward = find("Forward");
    const std::optional<DrivenWidget> contents = find("Contents");
    ASSERT_TRUE(forward && contents) << listed();
    const double left = forward->rect.x + forward->rect.w + 10, right = contents->rect.x - 8;
    ASSERT_GT(right, left + 20);
    clickAt({left, forward->rect.y, right - left, forward->rect.h});
    if (HasFatalFailure()) return;
    ASSERT_EQ(xdotool({"type", "--delay", "40", query}), 0);
    pause(1500);  // the last keys reach the field and the search runs again on its own thread
    std::optional<DrivenWidget> count;
    const auto counted = [&] {
      for (const DrivenWidget& w : widgets()) {
        const size_t space = w.label.find(' ');
        if (space != std::string::npos && space > 0 && w.label.find_first_not_of("0123456789") == space &&
            (w.label.substr(space) == " topics" || w.label.substr(space) == " topic")) {
          count = w;
          return true;
        }
      }
      return false;
    };
    ASSERT_TRUE(waitFor(counted, 30)) << "no topics found for " << query << ":\n" << listed();
    screenshot("topics");
    // The first topic's row, under the count: its title line.
    clickAt({count->rect.x, count->rect.y + 1.4 * count->rect.h, count->rect.w, 0.4 * count->rect.h});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return !counted(); }, 30)) << "the topics stayed:\n" << listed();
  }

  // The picture's rectangle once the page, turned by the wheel over it, shows it whole.
  std::optional<Rect> pictureInView(const std::string& name) {
    const std::optional<DrivenWidget> contents = find("Contents");
    const std::optional<DrivenWidget> back = find("Back");
    if (!contents || !back) return std::nullopt;
    const double x = (back->rect.x + contents->rect.x + contents->rect.w) / 2;
    const double y = contents->rect.y + contents->rect.h + 120;
    for (int turn = 0; turn <= 40; ++turn) {
      if (std::optional<DrivenWidget> seen = waitForWidget(name, "help picture", false, turn == 0 ? 5 : 1)) {
        pause(500);  // the frame after the last turn, drawn and reported
        if ((seen = find(name, "help picture"))) return seen->rect;
      }
      if (xdotool({"mousemove", "--window", window, px(x), px(y)}) != 0 || xdotool({"click", "5"}) != 0)
        return std::nullopt;
      pause(300);
    }
    return std::nullopt;
  }

  // Waits until the picture's rectangle shows the reference (a drawing is rasterised in frames
  // with time to spare, its placeholder standing meanwhile); the last difference found.
  Difference awaitPicture(const Rect& r, const Rgb& reference, const std::array<int, 3>& ground) {
    constexpr int kMargin = 2;
    Difference last;
    waitFor(
        [&] {
          const std::optional<Rgb> seen = readBack(r, kMargin);
          if (!seen) return false;
          last = compare(*seen, kMargin, reference, ground);
          return last.whole <= kWholeTolerance && last.ink <= kInkTolerance;
        },
        30, std::chrono::milliseconds(500));
    return last;
  }

  // A picture that failed stands as its placeholder: the page's plain ground in the picture's
  // rectangle, with at most a thin frame, a small icon and a line of text. Compared the same way, it
  // must fall far outside the tolerances, or the read-back proves nothing.
  static void expectPlaceholderFails(const Rgb& reference, const std::array<int, 3>& ground) {
    constexpr int kMargin = 2;
    Rgb plain{reference.w + 2 * kMargin, reference.h + 2 * kMargin, {}};
    for (int i = 0; i < plain.w * plain.h; ++i)
      for (int c = 0; c < 3; ++c) plain.px.push_back(uint8_t(ground[size_t(c)]));
    const Difference d = compare(plain, kMargin, reference, ground);
    EXPECT_GT(d.ink, 3 * kInkTolerance) << "the placeholder would pass for the picture";
    std::printf("  its placeholder: difference %.2f, on the ink %.2f\n", d.whole, d.ink);
  }

  void finish() {
    ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
    EXPECT_EQ(program->wait(60), 0) << program->errText();
  }
};

TEST_F(HelpPicturesProgramTest, TheHelpPageShowsTheDrawingAndTheScreenshotThemselves) {
  const std::string images = std::string(MIRSEL_SOURCE_DIR) + "/assets/help/images/";
  openHelpInWideSidePanel();
  if (HasFatalFailure()) return;

  // The Profile topic, with the drawing of a plunge and two ramps.
  lookUp("allowance offset");
  if (HasFatalFailure()) return;
  const std::optional<Rect> drawing = pictureInView("images/tp-ramp.svg");
  screenshot("drawing");
  ASSERT_TRUE(drawing) << listed();
  // The drawing's own size is 600 x 340, rasterised at twice that and drawn at the page's width.
  EXPECT_NEAR(drawing->w / drawing->h, 600.0 / 340.0, 0.02);
  const std::array<int, 3> page = groundBeside(*drawing);
  const std::string raster = dir.str("tp-ramp.png");
  ASSERT_EQ(
      testsupport::runTool({"rsvg-convert", "-w", "1200", "-h", "680", "-o", raster, images + "tp-ramp.svg"}),
      0);
  const Rgb drawingRef = linearScaled(overGround(loadImage(raster), page), int(drawing->w), int(drawing->h));
  const Difference seenDrawing = awaitPicture(*drawing, drawingRef, page);
  screenshot("drawing-drawn");
  EXPECT_LE(seenDrawing.whole, kWholeTolerance);
  EXPECT_LE(seenDrawing.ink, kInkTolerance);
  std::printf("tp-ramp.svg drawn at %gx%g+%g+%g: difference %.2f, on its ink %.2f (placed %d,%d)\n",
              drawing->w, drawing->h, drawing->x, drawing->y, seenDrawing.whole, seenDrawing.ink,
              seenDrawing.dx, seenDrawing.dy);
  expectPlaceholderFails(drawingRef, page);

  // The Thread Milling topic, with the preview's screenshot of a thread milled inside a hole.
  lookUp("thread milling");
  if (HasFatalFailure()) return;
  const std::optional<Rect> shot = pictureInView("images/preview-thread-internal.png");
  screenshot("screenshot");
  ASSERT_TRUE(shot) << listed();
  const Image png = loadImage(images + "preview-thread-internal.png");
  ASSERT_TRUE(png);
  EXPECT_NEAR(shot->w / shot->h, double(png->width) / png->height, 0.02);
  const Rgb shotRef = linearScaled(overGround(png, page), int(shot->w), int(shot->h));
  const Difference seenShot = awaitPicture(*shot, shotRef, page);
  EXPECT_LE(seenShot.whole, kWholeTolerance);
  EXPECT_LE(seenShot.ink, kInkTolerance);
  std::printf(
      "preview-thread-internal.png drawn at %gx%g+%g+%g: difference %.2f, on its ink %.2f (placed %d,%d)\n",
      shot->w, shot->h, shot->x, shot->y, seenShot.whole, seenShot.ink, seenShot.dx, seenShot.dy);
  expectPlaceholderFails(shotRef, page);
  finish();
}

}  // namespace
}  // namespace mirsel::apptest::helppicturesprogram
