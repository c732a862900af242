// Hostile LightBurn projects, made at test time: a polygon of a billion sides, one large vertex list
// named again by 100,000 shapes, groups nested a million deep and a cut index of 1e30. Each is read
// in a child process of its own (this executable again), which reports the outcome; the parent
// checks it together with the child's peak memory and processor time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "base/fileio.h"
#include "importexport/lbrn2.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kLbSecondsAllowed = 15.0;
#else
constexpr double kLbSecondsAllowed = 5.0;
#endif

int lbCountShapes(const std::vector<LbShape>& shapes) {
  int n = 0;
  for (const LbShape& s : shapes) n += 1 + lbCountShapes(s.children);
  return n;
}

std::string lbRunCase(const std::string& path) {
  if (path.empty()) return "ok";
  try {
    LbImport im = importLbrn2(readFileBytes(path));
    std::string first = im.shapes.empty() ? "none" : std::to_string(im.shapes[0].cutIndex);
    return "shapes " + std::to_string(lbCountShapes(im.shapes)) + ", skipped " + std::to_string(im.skipped) +
           ", first index " + first;
  } catch (const ValueError& e) {
    return e.what();
  }
}

TEST(Lbrn2HostileChild, RunsOneCase) {
  const char* path = std::getenv("MIRSEL_HOSTILE_FILE");
  if (!path) GTEST_FAIL() << "runs only as the child of the hostile-project tests";
  testsupport::guardChildAddressSpace();
  testsupport::reportChildOutcome(lbRunCase(path));
}

std::string lbProject(const std::string& body) { return "<LightBurnProject>" + body + "</LightBurnProject>"; }

std::string lbSharedVertices() {
  std::string s = "<Shape Type=\"Path\" VertID=\"v\" PrimID=\"p\"><VertList>";
  for (int i = 0; i < 100000; ++i) s += "V" + std::to_string(i) + " 1";
  s += "</VertList><PrimList>L0 1</PrimList></Shape>";
  for (int i = 0; i < 100000; ++i) s += "<Shape Type=\"Path\" VertID=\"v\"/>";
  return lbProject(s);
}

std::string lbNestedGroups(int depth) {
  std::string s;
  s.reserve(static_cast<size_t>(depth) * 30 + 64);
  for (int i = 0; i < depth; ++i) s += "<Shape Type=\"Group\">";
  s += "<Shape Type=\"Line\" X2=\"1\"/>";
  for (int i = 0; i < depth; ++i) s += "</Shape>";
  return lbProject(s + "<Shape Type=\"Line\" X2=\"2\"/>");
}

TEST(Lbrn2Hostile, EachGivesAClearResultInBoundedMemoryAndTime) {
  testsupport::ScratchDir dir("lbrn2hostile");
  struct Case {
    const char* name;
    std::function<std::string()> make;
    const char* outcome;
    long mib = 1024;        // peak memory above the baseline
    double cpuFactor = 1;   // times kLbSecondsAllowed
  } cases[] = {
      {"polygon.lbrn2", [] { return lbProject("<Shape Type=\"Polygon\" Rx=\"5\" N=\"1e9\"/><Shape Type=\"Star\" Rx=\"5\" N=\"2000000000\"/>"); },
       "shapes 0, skipped 2, first index none"},
      // The points are counted before any is built: the project is refused without the 1.3 GB that
      // its first 20,000,000 points would take as path vertices.
      {"shared.lbrn2", lbSharedVertices, "LightBurn: the project holds too many points", 1024, 8},
      // The XML reader keeps 256 levels: the root and 255 groups, whose innermost holds nothing.
      {"nested.lbrn2", [] { return lbNestedGroups(1000000); }, "shapes 1, skipped 0, first index 0"},
      {"index.lbrn2", [] { return lbProject("<Shape Type=\"Line\" X2=\"1\" CutIndex=\"1e30\"/>"); },
       "shapes 1, skipped 0, first index 0"},
  };
  const long baseline = testsupport::runSelfAsChild("Lbrn2HostileChild.RunsOneCase", {"MIRSEL_HOSTILE_FILE="}).peakMiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.str(c.name);
    ASSERT_TRUE(testsupport::writeFile(file, c.make()));
    testsupport::ChildRun run =
        testsupport::runSelfAsChild("Lbrn2HostileChild.RunsOneCase", {"MIRSEL_HOSTILE_FILE=" + file});
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_LT(run.peakMiB - baseline, c.mib) << "peak " << run.peakMiB << " MiB, baseline " << baseline << " MiB";
    EXPECT_LT(run.seconds, kLbSecondsAllowed * c.cpuFactor);
    std::cout << c.name << ": " << run.outcome << ", peak " << run.peakMiB << " MiB (baseline " << baseline
              << "), " << run.seconds << " s\n";
  }
}

}  // namespace
}  // namespace mirsel
