// SVG pictures beside librsvg: the committed figures of data/pictures drawn by svgToImage and by
// rsvg-convert at scale 2, compared by RMSE (data/svgpicture_oracle.py, numpy); and text widths and
// glyph positions against python3-fonttools' advances and kerning of DejaVu Sans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "codecs/png.h"
#include "fonts/ttf.h"
#include "importexport/svgpicture.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

const char* const kRsvgFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kRsvgOracle = MIRSEL_SOURCE_DIR "/tests/importexport/data/svgpicture_oracle.py";
const std::string kFigures = MIRSEL_SOURCE_DIR "/tests/importexport/data/pictures/";

SvgFonts& rsvgFonts() {
  static SvgFonts fonts{loadFontFile(kRsvgFont), nullptr, nullptr, nullptr};
  return fonts;
}

// Bounds on the RMSE (0-255, premultiplied RGBA) of the whole picture. Edges are anti-aliased a
// little differently by the two renderers, and where stroke pieces meet inside a pixel ours adds
// their coverage up; text is also hinted and positioned by Pango on the other side.
constexpr double kShapeRmse = 4.5;
constexpr double kTextRmse = 6.0;

TEST(SvgPictureRsvg, FiguresMatchLibrsvg) {
  const char* const names[] = {"shapes", "strokes", "joins",  "dashes", "transforms",
                               "opacity", "viewbox", "nested", "text"};
  std::string question;
  std::vector<std::string> written;
  for (const char* name : names) {
    const std::string svg = kFigures + name + ".svg";
    const Image img = svgToImage(readFileBytes(svg), rsvgFonts(), 2);
    ASSERT_GT(img->width, 0) << name;
    // Kept in the scratch folder for a look at what was drawn.
    const std::string png = testsupport::scratchPath(std::string("svgpicture-") + name + ".png");
    writePng(img, png);
    written.push_back(png);
    question += std::string("figure ") + name + " " + svg + " " + png + " 2\n";
  }
  const auto answers = testsupport::askOracle(kRsvgOracle, "compare", question, "svgpicture");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string key = name;
    const Image img = svgToImage(readFileBytes(kFigures + name + ".svg"), rsvgFonts(), 2);
    ASSERT_TRUE(answers.count(key + ".rmse"));
    EXPECT_EQ(answers.at(key + ".width"), img->width);
    EXPECT_EQ(answers.at(key + ".height"), img->height);
    EXPECT_LE(answers.at(key + ".rmse"), key == "text" ? kTextRmse : kShapeRmse);
  }
}

std::string rsvgHex(const std::string& s) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

TEST(SvgPictureRsvg, TextAdvancesAndKerningMatchFontTools) {
  const struct {
    const char* name;
    const char* text;
    double size;
  } cases[] = {
      {"kerned", "AVATAR Today", 16}, {"pairs", "WAVE To Ty, Yo! LT", 12.5}, {"accents", "Zoë café", 20},
      {"missing", "a\xE2\x80\x8Bz", 10}, {"empty", "", 10},
  };
  std::string question;
  for (const auto& c : cases) {
    question += std::string("text ") + c.name + " " + kRsvgFont + " " + std::to_string(c.size) + " " +
                (c.text[0] ? rsvgHex(c.text) : "00") + "\n";
  }
  const auto widths = testsupport::askOracle(kRsvgOracle, "widths", question, "svgwidths");
  Font& font = *rsvgFonts().regular;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double ours = svgTextWidth(font, c.text, c.size);
    if (!c.text[0]) {
      EXPECT_EQ(ours, 0);
      continue;
    }
    EXPECT_NEAR(ours, widths.at(std::string(c.name) + ".width"), 1e-9);
  }
}

// Each glyph stands where fontTools' advances and kerning put the pen: the text drawn whole looks
// as its characters drawn one by one, each at the width of the text up to and with it less its own
// advance (so the kerning with the glyph before it counts).
TEST(SvgPictureRsvg, GlyphsStandAtTheFontToolsPenPositions) {
  const std::string text = "AVATAR To";
  std::string question;
  for (size_t n = 0; n < text.size(); ++n) {
    question += "text p" + std::to_string(n) + " " + kRsvgFont + " 24 " + rsvgHex(text.substr(0, n + 1)) + "\n";
    question += "text c" + std::to_string(n) + " " + kRsvgFont + " 24 " + rsvgHex(text.substr(n, 1)) + "\n";
  }
  const auto widths = testsupport::askOracle(kRsvgOracle, "widths", question, "svgpens");
  std::string apart;
  for (size_t n = 0; n < text.size(); ++n) {
    if (text[n] == ' ') continue;
    const double pen = 4 + widths.at("p" + std::to_string(n) + ".width") - widths.at("c" + std::to_string(n) + ".width");
    apart += "<text x=\"" + std::to_string(pen) + "\" y=\"30\" font-size=\"24\">" + text.substr(n, 1) + "</text>";
  }
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"140\" height=\"40\">";
  const Image whole =
      svgToImage(head + "<text x=\"4\" y=\"30\" font-size=\"24\">" + text + "</text></svg>", rsvgFonts(), 2);
  const Image pieces = svgToImage(head + apart + "</svg>", rsvgFonts(), 2);
  ASSERT_EQ(whole->data.size(), pieces->data.size());
  int worst = 0;
  for (size_t i = 3; i < whole->data.size(); i += 4) worst = std::max(worst, std::abs(whole->data[i] - pieces->data[i]));
  // Glyphs whose ink meets inside a pixel differ there by the blend of two fills.
  EXPECT_LE(worst, 40);
  // A pen off by a tenth of a pixel would move every edge of the later glyphs.
  int64_t total = 0;
  for (size_t i = 3; i < whole->data.size(); i += 4) total += std::abs(whole->data[i] - pieces->data[i]);
  EXPECT_LT(total, 2000);
}

}  // namespace
}  // namespace mirsel
