/*
 * Runs the scan module through two starts against a real folder of eight files, counting how often
 * a file is opened. Each request is followed by a wait for its tree, and the hooks are set before
 * the first start.
 */
#include "clipart/clipscan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "clipfixture.h"

namespace mirsel {
namespace {

using cliptest::freshFolder;
using testsupport::writeFile;

// Polls every millisecond. A tree taken while the scan is still busy is dropped, and the loop
// waits for a later one.
std::vector<ClipFolderPtr> waitForScan() {
  for (;;) {
    if (auto roots = takeClipartScan(); roots && !clipartScanBusy()) return *roots;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ClipScanThread, ServesRequestsWithInjectedReadersAndStopsAtExit) {
  std::string top = freshFolder("clipscanthread");
  std::filesystem::create_directories(top + "/builtin");
  for (int i = 0; i < 8; ++i) writeFile(top + "/builtin/f" + std::to_string(i) + ".svg", "<svg/>");
  // Atomic because the reader hook may run on scan threads while the test reads the count.
  std::atomic<int> opened{0};
  clipScanHooks().processors = [] { return 2; };
  clipScanHooks().reader = [&](const std::string& path) {
    ++opened;
    return readClipInfo(path);
  };
  startClipartModule();
  ClipScanDirs dirs{top + "/builtin", top + "/user", top + "/cache"};
  requestClipartScan(dirs);
  std::vector<ClipFolderPtr> roots = waitForScan();
  ASSERT_EQ(roots.size(), 2u);  // the user folder is made by the request
  EXPECT_EQ(roots[0]->items.size(), 8u);
  EXPECT_EQ(opened, 8);
  EXPECT_EQ(clipartScanTotal(), 8);
  EXPECT_EQ(clipartScanDone(), 8);

  requestClipartScan(dirs);
  roots = waitForScan();
  EXPECT_EQ(opened, 8) << "the second scan read files the index knew";

  // Exit joins the sleeping thread; a new start serves requests again from a fresh index.
  exitClipartModule();
  startClipartModule();
  requestClipartScan(dirs);
  roots = waitForScan();
  EXPECT_EQ(roots[0]->items.size(), 8u);
  EXPECT_EQ(opened, 8);
  exitClipartModule();
  // The reader holds a reference to the local counter, so it is removed before the test returns,
  // after the threads have ended.
  clipScanHooks() = ClipScanHooks{};
}

}  // namespace
}  // namespace mirsel
