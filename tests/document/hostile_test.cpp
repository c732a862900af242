// Hostile project, archive and picture files, made at test time by data/make_hostile.py (Python's
// zlib packs them). Each is opened in a child process of its own (this executable again, under a
// memory guard), which reports the outcome; the parent checks it together with the child's peak
// memory and time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "codecs/inflate.h"
#include "codecs/png.h"
#include "codecs/zip.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Processor time for each file: a hostile file that makes the reader work without end (a
// decompression loop, quadratic lookups) runs into minutes, far past this; a busy machine, which
// stretches processor time a little through shared caches, never gets near it. Sanitized builds
// run the same code a few times slower.
constexpr double kSecondsAllowed = kSanitized ? 120.0 : 30.0;

// What one case does with its file, in the child; the line it prints is the outcome.
std::string runCase(const std::string& kind, const std::string& path) {
  try {
    if (kind == "baseline") return "ok";
    if (kind == "project") {
      Json tree = readMirselJson(path, "project");
      Document doc = documentFromJson(tree);
      return "opened";
    }
    if (kind == "json") {
      std::string text = readFileBytes(path);
      std::clock_t start = std::clock();
      Json v = parseJson(text);
      double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      return "keys " + std::to_string(v.size()) + " in " + std::to_string(seconds);
    }
    if (kind == "unzip") return "entries " + std::to_string(unzipBytes(readFileBytes(path)).size());
    if (kind == "inflate") {
      std::string packed = readFileBytes(path);
      return "bytes " + std::to_string(inflate(packed, true, nullptr, 0, kInflateMaxOutput).size());
    }
    if (kind == "png") {
      Image img = decodePng(readFileBytes(path));
      return "image " + std::to_string(img->width) + "x" + std::to_string(img->height);
    }
    return "unknown case";
  } catch (const std::exception& e) {
    // A project's reason as the user reads it; the codecs' own messages otherwise.
    return "error: " + (kind == "project" ? loadErrorText(e) : std::string(e.what()));
  }
}

// The child's side: runs only when the parent started this executable for one case.
TEST(HostileFileChild, RunsOneCase) {
  const char* kind = std::getenv("MIRSEL_HOSTILE_KIND");
  const char* path = std::getenv("MIRSEL_HOSTILE_FILE");
  if (!kind || !path) GTEST_FAIL() << "runs only as the child of the hostile-file tests";
  testsupport::guardChildAddressSpace();
  testsupport::reportChildOutcome(runCase(kind, path));
}

using testsupport::ChildRun;

ChildRun runChild(const std::string& kind, const std::string& path) {
  return testsupport::runSelfAsChild("HostileFileChild.RunsOneCase",
                                     {"MIRSEL_HOSTILE_KIND=" + kind, "MIRSEL_HOSTILE_FILE=" + path});
}

class HostileFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testsupport::scratchPath("hostile");
    std::filesystem::remove_all(dir_);
    std::string out;
    int rc = testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/make_hostile.py", dir_}, &out, &out);
    ASSERT_EQ(rc, 0) << out;
    baseline_ = runChild("baseline", "").peakMiB;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static std::string file(const std::string& name) { return dir_ + "/" + name; }

  static std::string dir_;
  static long baseline_;
};
std::string HostileFiles::dir_;
long HostileFiles::baseline_ = 0;

TEST_F(HostileFiles, EachIsRefusedOrReadInBoundedMemoryAndTime) {
  struct Case {
    const char* kind;
    const char* file;
    const char* outcome;
  } cases[] = {
      // 100 million empty layers: 300 MB of text from 300 KB, past what so small a part may hold.
      {"project", "layers100m.mirsel", "error: the file is damaged"},
      // 10 million empty layers or objects: within the values a parse takes, past any real project.
      {"project", "layers10m.mirsel", "error: the file is damaged"},
      {"project", "objects10m.mirsel", "error: the file is damaged"},
      // 13 million numbers where no reader looks: past the values one parse builds.
      {"project", "values13m.mirsel", "error: the file is damaged"},
      // 2 GB of blanks from 2 MB.
      {"project", "blanks.mirsel", "error: the file is damaged"},
      // Zip records sharing one entry's data: 60 x 100 MB and 20 x 1 GB.
      {"unzip", "shared60.zip", "error: damaged zip directory"},
      {"unzip", "shared20.zip", "error: damaged zip directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::error_code ec;
    EXPECT_LT(std::filesystem::file_size(file(c.file), ec), uintmax_t{2} << 20);
    ChildRun run = runChild(c.kind, file(c.file));
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_LT(run.peakMiB, 1024) << "baseline " << baseline_ << " MiB";
    EXPECT_LT(run.seconds, kSecondsAllowed);
    std::cout << c.file << ": " << run.outcome << ", peak " << run.peakMiB << " MiB, " << run.seconds << " s\n";
  }
}

TEST_F(HostileFiles, LargeOutputsTakeLittleMoreThanThemselves) {
  // Half a gigabyte from half a megabyte of zlib with no size known, and a 16384 x 8192 picture of
  // 16-bit RGBA samples (1 GiB of rows) into its 512 MiB of 8-bit pixels.
  struct Case {
    const char* kind;
    const char* file;
    const char* outcome;
    long outputMiB;
  } cases[] = {
      {"inflate", "zeros512m.zlib", "bytes 536870912", 512},
      {"png", "rgba16.png", "image 16384x8192", 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ChildRun run = runChild(c.kind, file(c.file));
    EXPECT_EQ(run.outcome, c.outcome);
    // Sanitized builds keep a shadow of an eighth of the memory in use besides.
    long allowed = c.outputMiB * 5 / 4 + (kSanitized ? c.outputMiB / 8 : 0);
    EXPECT_LT(run.peakMiB - baseline_, allowed) << "peak " << run.peakMiB << " MiB, baseline " << baseline_;
    EXPECT_LT(run.seconds, kSecondsAllowed);
    std::cout << c.file << ": " << run.outcome << ", peak " << run.peakMiB << " MiB (baseline " << baseline_
              << "), " << run.seconds << " s\n";
  }
}

TEST_F(HostileFiles, MillionKeysParseQuicklyAndOpen) {
  ChildRun run = runChild("json", file("keys1m.json"));
  ASSERT_EQ(run.outcome.substr(0, 16), "keys 1000000 in ") << run.outcome;
  // A parse that grew with the square of the keys would take hours; a loaded machine only doubles
  // or triples the few seconds a linear one takes.
  EXPECT_LT(std::stod(run.outcome.substr(16)), kSanitized ? 40.0 : 15.0);
  std::cout << "keys1m.json: " << run.outcome << " s of processor time\n";
  run = runChild("project", file("keys1m.mirsel"));
  EXPECT_EQ(run.outcome, "opened");
  EXPECT_LT(run.peakMiB, 1024);
  EXPECT_LT(run.seconds, kSecondsAllowed);
  std::cout << "keys1m.mirsel: " << run.outcome << ", peak " << run.peakMiB << " MiB, " << run.seconds << " s\n";
}

}  // namespace
}  // namespace mirsel
