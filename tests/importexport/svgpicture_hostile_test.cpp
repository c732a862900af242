// Hostile SVG pictures, made at test time: sizes and scales past any raster, nesting 100,000 deep,
// a path of a million arcs, transforms that are no numbers and dash patterns too fine to walk. Each
// is drawn in a child process of its own (this executable again), which reports the image it got;
// the parent checks that together with the child's peak memory and processor time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "base/fileio.h"
#include "importexport/svgpicture.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPicHostileSanitized = true;
#else
constexpr bool kPicHostileSanitized = false;
#endif

// A picture of this kind takes well under a second; the sanitizers make the code a few times slower
// (the stroked arcs take 7 s of processor time alone and up to 15 s on a machine busy with the rest
// of the tests). A picture that ran away from its caps would take minutes.
constexpr double kPicHostileSeconds = kPicHostileSanitized ? 40.0 : 5.0;

std::string picHostileOutcome(const std::string& path, double scale) {
  SvgFonts fonts;
  const Image img = svgToImage(readFileBytes(path), fonts, scale);
  int64_t inked = 0;
  for (size_t i = 3; i < img->data.size(); i += 4) inked += img->data[i] != 0;
  return "image " + std::to_string(img->width) + " x " + std::to_string(img->height) + ", inked " +
         std::to_string(inked);
}

TEST(SvgPictureHostileChild, DrawsOnePicture) {
  const char* path = std::getenv("MIRSEL_PICTURE_FILE");
  const char* scale = std::getenv("MIRSEL_PICTURE_SCALE");
  if (!path || !scale) GTEST_FAIL() << "runs only as the child of the hostile-picture tests";
  testsupport::guardChildAddressSpace();
  testsupport::reportChildOutcome(path[0] ? picHostileOutcome(path, std::atof(scale)) : "ok");
}

std::string picHostileNested(int depth) {
  std::string s = "<svg width=\"10\" height=\"10\">";
  for (int i = 0; i < depth; ++i) s += "<g>";
  s += "<rect width=\"5\" height=\"5\"/>";
  for (int i = 0; i < depth; ++i) s += "</g>";
  return s + "</svg>";
}

// Small arcs back and forth over the picture, filled, and stroked when stroke is a colour.
std::string picHostileArcs(int count, const std::string& stroke) {
  std::string s = "<svg width=\"100\" height=\"100\"><path fill=\"red\" stroke=\"" + stroke +
                  "\" stroke-width=\"1.5\" d=\"M10 50";
  s.reserve(static_cast<size_t>(count) * 16 + 128);
  for (int i = 0; i < count; ++i) s += i % 2 ? " a5 5 0 0 1 -8 0" : " a5 5 0 0 1 8 0";
  return s + "\"/></svg>";
}

TEST(SvgPictureHostile, EachGivesAClearResultInBoundedMemoryAndTime) {
  testsupport::ScratchDir dir("svgpicturehostile");
  const std::string square = "<rect width=\"10\" height=\"10\"/>";
  struct Case {
    const char* name;
    std::function<std::string()> make;
    double scale;
    const char* outcome;
  } cases[] = {
      {"huge width", [&] { return "<svg width=\"1e300\" height=\"10\">" + square + "</svg>"; }, 1, "image 0 x 0, inked 0"},
      {"huge scale", [&] { return "<svg width=\"10\" height=\"10\">" + square + "</svg>"; }, 1e9, "image 0 x 0, inked 0"},
      {"huge viewBox", [&] { return "<svg width=\"10\" height=\"10\" viewBox=\"0 0 1e-300 1e-300\">" + square + "</svg>"; },
       1, "image 10 x 10, inked 100"},
      // The reader keeps 256 levels and notes a fault: a damaged text draws nothing.
      {"nested", [] { return picHostileNested(100000); }, 1, "image 0 x 0, inked 0"},
      {"arcs", [] { return picHostileArcs(1000000, "none"); }, 1, "image 100 x 100, inked 38"},
      // Every point of a stroked line adds a join: the rings are painted as they come, not held.
      {"stroked arcs", [] { return picHostileArcs(300000, "blue"); }, 1, "image 100 x 100, inked 67"},
      {"no number transform",
       [&] { return "<svg width=\"10\" height=\"10\"><g transform=\"matrix(nan 0 0 1 0 0)\"><path d=\"M0 0 h9 v9 z\" stroke=\"red\"/></g>" + square + "</svg>"; },
       1, "image 10 x 10, inked 100"},
      {"endless dashes",
       [] { return std::string("<svg width=\"10\" height=\"10\"><line x1=\"-1e9\" y1=\"5\" x2=\"1e9\" y2=\"5\" stroke=\"red\" stroke-dasharray=\"0.001\"/></svg>"); },
       1, "image 10 x 10, inked 20"},
      {"wide stroke",
       [] { return std::string("<svg width=\"10\" height=\"10\"><line x1=\"0\" y1=\"5\" x2=\"10\" y2=\"5\" stroke=\"red\" stroke-width=\"1e300\" stroke-linecap=\"round\"/></svg>"); },
       1, "image 10 x 10, inked 100"},
  };
  const long baseline = testsupport::runSelfAsChild("SvgPictureHostileChild.DrawsOnePicture",
                                                    {"MIRSEL_PICTURE_FILE=", "MIRSEL_PICTURE_SCALE=1"}).peakMiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.str(std::string(c.name) + ".svg");
    ASSERT_TRUE(testsupport::writeFile(file, c.make()));
    const testsupport::ChildRun run = testsupport::runSelfAsChild(
        "SvgPictureHostileChild.DrawsOnePicture",
        {"MIRSEL_PICTURE_FILE=" + file, "MIRSEL_PICTURE_SCALE=" + std::to_string(c.scale)});
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_LT(run.peakMiB - baseline, 1024) << "peak " << run.peakMiB << " MiB, baseline " << baseline << " MiB";
    EXPECT_LT(run.seconds, kPicHostileSeconds);
    std::cout << c.name << ": " << run.outcome << ", peak " << run.peakMiB << " MiB (baseline " << baseline
              << "), " << run.seconds << " s\n";
  }
}

}  // namespace
}  // namespace mirsel
