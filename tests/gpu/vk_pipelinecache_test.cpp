// The pipeline-cache file: written by a present once new pipelines are older than the last save by
// 20 seconds (on a clock of the test's own), read by the next process only when it belongs to this
// GPU and driver, and never a reason to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "support/platform/xserver.h"
#include "draw_cases.h"
#include "gpu/vk_surface_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/testsupport.h"
#include "support/gpu/vk_glslang.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

// A header for the given ids, then driver data.
std::string vpcHeader(uint32_t length, uint32_t version, uint32_t vendor, uint32_t device, const uint8_t* uuid) {
  // Each word goes in lowest byte first, whatever the machine's own order: 7 becomes 07 00 00 00.
  // Four words and the 16 UUID bytes make 32 bytes, and the text after them brings the total to
  // 43.
  std::string h;
  for (uint32_t v : {length, version, vendor, device})
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  h.append(reinterpret_cast<const char*>(uuid), 16);
  return h + "driver data";
}

TEST(VpcHeader, OnlyThisGpuAndDriverPass) {
  vkapi::VkPhysicalDeviceProperties p{};
  p.vendorID = 0x10005;
  p.deviceID = 7;
  for (int i = 0; i < 16; ++i) p.pipelineCacheUUID[i] = static_cast<uint8_t>(i * 3 + 1);
  uint8_t otherUuid[16];
  std::memcpy(otherUuid, p.pipelineCacheUUID, 16);
  // A single bit in the last byte differs, so a comparison that stops early would wrongly pass.
  otherUuid[15] ^= 1;
  const std::string good = vpcHeader(32, 1, 0x10005, 7, p.pipelineCacheUUID);
  struct Case {
    const char* name;
    std::string data;
    bool matches;
  };
  // The header length may be more than 32 but not less; 48 passes even though the data has only 43
  // bytes. The cut to 31 bytes is one short of a whole header.
  for (const Case& c : {Case{"this GPU", good, true}, Case{"a longer header", vpcHeader(48, 1, 0x10005, 7, p.pipelineCacheUUID), true},
                        Case{"ten bytes", good.substr(0, 10), false}, Case{"a header cut short", good.substr(0, 31), false},
                        Case{"header length 16", vpcHeader(16, 1, 0x10005, 7, p.pipelineCacheUUID), false},
                        Case{"version 2", vpcHeader(32, 2, 0x10005, 7, p.pipelineCacheUUID), false},
                        Case{"another vendor", vpcHeader(32, 1, 0x8086, 7, p.pipelineCacheUUID), false},
                        Case{"another device", vpcHeader(32, 1, 0x10005, 8, p.pipelineCacheUUID), false},
                        Case{"another driver", vpcHeader(32, 1, 0x10005, 7, otherUuid), false}, Case{"empty", "", false}})
    EXPECT_EQ(pipelineCacheHeaderMatches(c.data, p), c.matches) << c.name;
}

// vulkaninfo's ids of the GPU: "vendor device uuid", the uuid as 32 hexadecimal digits.
std::string vpcVulkaninfoIds() {
  // The ids come from a separate tool, so the saved file is checked against something other than
  // the backend's own idea of the GPU. If a vendor or device line is absent, stoul throws and the
  // test fails.
  std::string out;
  EXPECT_EQ(testsupport::runTool({"vulkaninfo"}, &out, nullptr), 0);
  std::istringstream in(out);
  std::string line, vendor, device, uuid;
  // Takes the first word after the equals sign: "vendorID = 0x10005" gives "0x10005", and anything
  // after the next blank is dropped.
  auto valueOf = [](const std::string& l) {
    std::string v = l.substr(l.find('=') + 1);
    v.erase(0, v.find_first_not_of(" \t"));
    return v.substr(0, v.find_first_of(" \t\r"));
  };
  // The first value found for each key is kept, so later lines, such as those of a second GPU,
  // change nothing.
  while (std::getline(in, line)) {
    if (line.find("vendorID") != std::string::npos && vendor.empty()) vendor = valueOf(line);
    if (line.find("deviceID") != std::string::npos && device.empty()) device = valueOf(line);
    if (line.find("pipelineCacheUUID") != std::string::npos && uuid.empty()) uuid = valueOf(line);
  }
  std::string digits;
  for (char ch : uuid)
    if (ch != '-') digits += ch;
  // Base 16 accepts the 0x prefix, and the decimal result matches the form that vpcFileIds gives:
  // 0x10005 becomes 65541.
  return std::to_string(std::stoul(vendor, nullptr, 16)) + " " + std::to_string(std::stoul(device, nullptr, 16)) + " " + digits;
}

// Reads the vendor at byte 8, the device at 12 and the UUID at 16 to 31, in the same text form as
// vpcVulkaninfoIds. Data under 32 bytes gives a text that cannot equal real ids and shows the size
// in the failure.
std::string vpcFileIds(const std::string& data) {
  if (data.size() < 32) return "short: " + std::to_string(data.size());
  auto word = [&](size_t at) {
    uint32_t v = 0;
    // The cast to uint8_t comes first because a char may be signed: a byte of 0x80 or more would
    // otherwise set all the higher bits too.
    for (size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(data[at + i])} << (8 * i);
    return v;
  };
  char hex[3];
  std::string digits;
  for (size_t i = 16; i < 32; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(data[i]));
    digits += hex;
  }
  return std::to_string(word(8)) + " " + std::to_string(word(12)) + " " + digits;
}

// Gives each test a private X server, a scratch cache file and a clock that moves only when
// present sets it, so the 20 seconds pass without waiting.
class VpcFile : public vktest::VkLiveTest {
 protected:
  void SetUp() override {
    VkLiveTest::SetUp();
    bindX11Libraries();
    ASSERT_FALSE(server.display.empty());
    savedPath_ = pipelineCachePath;
    // Must come before the save below, which would otherwise write to the path that was in force
    // before the test. The file from that save is then removed, so written() starts out false.
    pipelineCachePath = path;
    // Whatever earlier tests made counts as saved: this test's pipelines are the new ones.
    savePipelineCache();
    std::filesystem::remove(path);
    // The test's times count from the moment the backend itself measures from, in nanoseconds.
    start_ = now_ = vkCtx().startTime;
    vkCacheSeams().now = [this] { return now_; };
  }
  void TearDown() override {
    // The clock function holds a pointer to this fixture, so it must go before the fixture does.
    vkCacheSeams().now = nullptr;
    pipelineCachePath = savedPath_;
    VkLiveTest::TearDown();
  }
  // The seconds count from the start of the test, not from the last present, so a later call may
  // also turn the clock back.
  void present(X11Window& w, double seconds) {
    now_ = start_ + static_cast<int64_t>(seconds * 1e9);
    w.makeCurrent();
    gpuBeginWindowFrame(16, 16, 0, 0, 0, 1, false);
    gpuEndFrame();
    w.swap();
  }
  // A program of its own gets a pipeline of its own.
  void makePipeline() {
    GpuShader shader = gpuNewShader(kPixelVertex, kColorFragment);
    drawcases::runDrawCase(shader, drawcases::primitiveDrawCases().front());
  }
  bool written() const { return std::filesystem::exists(path); }

  // The order of these members matters: display reads the server's name and path reads dir, so
  // each must be declared after what it uses. Destruction runs the other way, so DISPLAY is put
  // back before the server goes.
  testutil::PrivateXvfb server;
  EnvVar display{"DISPLAY", server.display};
  vktest::VkBackendScope scope;
  testsupport::ScratchDir dir{"vpc"};
  std::string path = dir.str("vulkan-pipelines.bin");
  std::string savedPath_;
  int64_t start_ = 0, now_ = 0;
};

TEST_F(VpcFile, PresentsSaveNewPipelinesOnlyAfterTwentySeconds) {
  std::shared_ptr<X11Window> w = createX11Window("vpc", 16, 16, false);
  present(*w, 30);
  EXPECT_FALSE(written()) << "no new pipelines, nothing to write";
  makePipeline();
  EXPECT_GT(pipelinesSinceSave(), 0);
  present(*w, 19.9);
  EXPECT_FALSE(written()) << "the last save is not 20 seconds old";
  // This also shows that the present at 30 seconds, with nothing to save, did not restart the
  // clock; otherwise 21 would be too early.
  present(*w, 21);
  ASSERT_TRUE(written());
  EXPECT_EQ(pipelinesSinceSave(), 0);
  EXPECT_EQ(vkCtx().startTime, start_ + 21'000'000'000) << "the save restarts the clock";
  const std::string data = testsupport::readFile(path);
  EXPECT_EQ(vpcFileIds(data), vpcVulkaninfoIds());
  EXPECT_TRUE(pipelineCacheHeaderMatches(data, vkCtx().properties));
  // A pipeline made after the save waits for 20 seconds after that save.
  std::filesystem::remove(path);
  makePipeline();
  // The last save was at 21, so 40 is only 19 seconds later, while 41.5 is 20.5 seconds later.
  present(*w, 40);
  EXPECT_FALSE(written());
  present(*w, 41.5);
  EXPECT_TRUE(written());
  // Nothing new: the window's end writes nothing either.
  std::filesystem::remove(path);
  present(*w, 90);
  w->destroy();
  EXPECT_FALSE(written());
}

TEST_F(VpcFile, AWindowsEndSavesNewPipelines) {
  std::shared_ptr<X11Window> w = createX11Window("vpc", 16, 16, false);
  makePipeline();
  // Only one second has passed, so the write that follows comes from closing the window and not
  // from the present.
  present(*w, 1);
  EXPECT_FALSE(written());
  w->destroy();
  EXPECT_TRUE(written());
}

TEST_F(VpcFile, AFolderThatCannotBeWrittenFailsSilently) {
  // A file where the folder should be: no write can succeed, whoever runs the test.
  ASSERT_TRUE(testsupport::writeFile(dir.str("folder"), "not a folder"));
  pipelineCachePath = dir.str("folder") + "/vulkan-pipelines.bin";
  makePipeline();
  EXPECT_NO_THROW(savePipelineCache());
  // The count goes to zero even though the write failed, so presents do not try the same save
  // again and again.
  EXPECT_EQ(pipelinesSinceSave(), 0) << "the next save waits for new pipelines";
  EXPECT_EQ(testsupport::readFile(dir.str("folder")), "not a folder");
}

// The next process: what `dev` hands to the driver as the cache's initial data.
size_t vpcInitialSize = 0;
int vpcCreations = 0;
vkapi::PFN_vkCreatePipelineCache vpcRealCreate = nullptr;
vkapi::VkResult vpcRecordCreate(vkapi::VkDevice d, const vkapi::VkPipelineCacheCreateInfo* info, vkapi::VkAlloc a,
                                vkapi::VkHandle* out) {
  // Only the first creation sets the size; later ones are just passed on.
  if (vpcCreations++ == 0) vpcInitialSize = info->initialDataSize;
  return vpcRealCreate(d, info, a, out);
}

TEST(VpcLoadChild, ReportsTheInitialData) {
  const char* file = std::getenv("MIRSEL_VPC_FILE");
  if (!file) GTEST_FAIL() << "runs only as the child of the pipeline-cache tests";
  pipelineCachePath = file;
  // The path and this hook must both be set before dev() creates the device. The hook swaps the
  // entry after step 2 and keeps the real one, so a cache is still made.
  vkLoaderSeams().afterFill = [](vkapi::VkTable& t, int step) {
    if (step != 2) return;
    vpcRealCreate = t.vkCreatePipelineCache;
    t.vkCreatePipelineCache = vpcRecordCreate;
  };
  dev();
  testsupport::reportChildOutcome("initial " + std::to_string(vpcInitialSize) + " cache " +
                                  std::to_string(vkCtx().pipelineCache != 0));
}

TEST_F(VpcFile, TheNextProcessReadsOnlyThisGpusFile) {
  makePipeline();
  savePipelineCache();
  const std::string good = testsupport::readFile(path);
  ASSERT_GE(good.size(), 32u);
  std::string otherUuid = good;
  // Byte 20 lies within the UUID, and XOR with a value other than zero is sure to change it.
  otherUuid[20] = static_cast<char>(otherUuid[20] ^ 0x5A);
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file at all
    size_t initial;
  };
  for (const Case& c : {Case{"this GPU's file", good, good.size()}, Case{"ten bytes", good.substr(0, 10), 0},
                        Case{"another UUID", otherUuid, 0}, Case{"no file", "", 0}}) {
    // Clears the last case's file, which the case without a file would otherwise read.
    std::filesystem::remove(path);
    if (!c.bytes.empty()) {
      ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
    }
    // A new process is needed because this one already has its device. The full size means the
    // whole file, header included, went to the driver; "cache 1" in each case means a refused file
    // still leaves a working cache.
    const testsupport::ChildRun run = testsupport::runSelfAsChild("VpcLoadChild.*", {"MIRSEL_VPC_FILE=" + path});
    EXPECT_EQ(run.outcome, "initial " + std::to_string(c.initial) + " cache 1") << c.name;
  }
}

}  // namespace
}  // namespace mirsel
