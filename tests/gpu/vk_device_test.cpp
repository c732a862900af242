// The Vulkan instance and device: the choice of the GPU through a made-up device list, the start-up
// failures through the loader's seams, validation switched on only by "1", the driver description
// against vulkaninfo, and a failing start that leaves nothing behind. Cases that start the device
// their own way run in child processes (the device and the variables are read once per process).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "base/errors.h"
#include "gpu/vk_backend.h"
#include "support/testsupport.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using namespace vkapi;

// A made-up list of four GPUs, standing in for the loader's.
struct VkFakeGpu {
  // Copied into deviceType by the replaced properties call, which the choice by type reads.
  uint32_t type;
  const char* name;
};
// The order is part of the tests: a position here is the index in the fake handle, in
// MIRSEL_VK_DEVICE and in the expected results. The integrated GPU comes first so that choosing a
// discrete one differs from taking entry 0, and there are two discrete ones so that the first
// listed has to win.
constexpr VkFakeGpu kVkFakeGpus[] = {
    {kTypeIntegrated, "Intel(R) Iris(R) Xe Graphics"},
    {kTypeDiscrete, "AMD Radeon RX 6600"},
    {kTypeDiscrete, "NVIDIA GeForce RTX 3060"},
    {kTypeCpu, "llvmpipe (LLVM 15.0.6, 256 bits)"},
};

// The offset keeps index 0 from becoming a null handle; index 2 becomes 0x1002 and vkFakeIndex
// turns it back into 2. Such a handle points at nothing, so only the replaced entries may receive
// it.
VkPhysicalDevice vkFakeHandle(size_t i) { return reinterpret_cast<VkPhysicalDevice>(uintptr_t{0x1000} + i); }
int vkFakeIndex(VkPhysicalDevice d) { return static_cast<int>(reinterpret_cast<uintptr_t>(d) - 0x1000); }

// Stays -1 if the start never got as far as vkCreateDevice. These are globals because the table
// holds plain function pointers, and a lambda that captures cannot become one.
int gVkChosen = -1;
int gVkDestroyedInstances = 0, gVkDestroyedMessengers = 0, gVkDestroyedDevices = 0;
// A value no test expects, so a 99 in the outcome shows that vkCreateInstance was never reached.
uint32_t gVkLayersAsked = 99;
PFN_vkDestroyInstance gVkRealDestroyInstance = nullptr;
PFN_vkDestroyDebugUtilsMessengerEXT gVkRealDestroyMessenger = nullptr;
PFN_vkDestroyDevice gVkRealDestroyDevice = nullptr;
PFN_vkCreateInstance gVkRealCreateInstance = nullptr;

// Wraps the destroy entries so that each call is counted and still carried out. Wrap a filled
// table only once: a second time would save the wrapper as the real entry, and it would call
// itself without end.
void vkCountDestroys(VkTable& t) {
  gVkRealDestroyInstance = t.vkDestroyInstance;
  gVkRealDestroyMessenger = t.vkDestroyDebugUtilsMessengerEXT;
  t.vkDestroyInstance = [](VkInstance i, VkAlloc a) {
    ++gVkDestroyedInstances;
    gVkRealDestroyInstance(i, a);
  };
  // The messenger entry belongs to an extension and may be null; it is then left null rather than
  // hidden behind a wrapper that would call it.
  if (gVkRealDestroyMessenger)
    t.vkDestroyDebugUtilsMessengerEXT = [](VkInstance i, VkHandle m, VkAlloc a) {
      ++gVkDestroyedMessengers;
      gVkRealDestroyMessenger(i, m, a);
    };
}

// Replaces the calls that list and describe GPUs, so the instance stays real while its devices are
// made up. Every entry that takes a physical device during the choice has to be covered, since the
// real driver cannot read these handles.
void vkInstallFakeList(VkTable& t) {
  // A null list asks for the count alone. Otherwise *n is the room in the list, so the loop must
  // read it before it is overwritten with 4.
  t.vkEnumeratePhysicalDevices = [](VkInstance, uint32_t* n, VkPhysicalDevice* list) -> VkResult {
    if (list)
      for (size_t i = 0; i < *n && i < std::size(kVkFakeGpus); ++i) list[i] = vkFakeHandle(i);
    *n = static_cast<uint32_t>(std::size(kVkFakeGpus));
    return VK_SUCCESS;
  };
  t.vkGetPhysicalDeviceProperties = [](VkPhysicalDevice d, VkPhysicalDeviceProperties* p) {
    *p = {};
    const VkFakeGpu& g = kVkFakeGpus[vkFakeIndex(d)];
    p->deviceType = g.type;
    std::snprintf(p->deviceName, sizeof p->deviceName, "%s", g.name);
  };
  t.vkGetPhysicalDeviceFeatures = [](VkPhysicalDevice, VkPhysicalDeviceFeatures* f) { *f = {}; };
  t.vkGetPhysicalDeviceMemoryProperties = [](VkPhysicalDevice, VkPhysicalDeviceMemoryProperties* m) { *m = {}; };
  // One family with graphics and a single queue, so each made-up GPU can draw and the choice rests
  // on name, index and type.
  t.vkGetPhysicalDeviceQueueFamilyProperties = [](VkPhysicalDevice, uint32_t* n, VkQueueFamilyProperties* q) {
    if (q) q[0] = {kQueueGraphics, 1, 64, {1, 1, 1}};
    *n = 1;
  };
  t.vkEnumerateDeviceExtensionProperties = [](VkPhysicalDevice, const char*, uint32_t* n, VkExtensionProperties*) -> VkResult {
    *n = 0;
    return VK_SUCCESS;
  };
  // The choice is what the test wants; the made-up GPU cannot be opened.
  t.vkCreateDevice = [](VkPhysicalDevice d, const VkDeviceCreateInfo*, VkAlloc, VkDevice*) -> VkResult {
    // Notes the choice at the last moment before opening. The -3 then makes the start fail, and
    // the expected message carries the same number.
    gVkChosen = vkFakeIndex(d);
    return -3;
  };
}

// The child's side of each case; the parent reads the line it reports.
TEST(VkDeviceChild, ChoosesFromFakeList) {
  // At step 1 the instance's entries are in the table and no GPU has been listed yet, so the
  // replacements take effect for the whole choice.
  vkLoaderSeams().afterFill = [](VkTable& t, int step) {
    if (step != 1) return;
    vkCountDestroys(t);
    vkInstallFakeList(t);
  };
  std::string error;
  try {
    dev();
  } catch (const OSError& e) {
    error = e.what();
  }
  // Reads like "1 1 1 Vulkan could not open the GPU (-3)": index chosen, instances destroyed,
  // messengers destroyed, message. Had the start succeeded, the message would be empty and the
  // parent's comparison would fail.
  testsupport::reportChildOutcome(std::to_string(gVkChosen) + " " + std::to_string(gVkDestroyedInstances) + " " +
                                  std::to_string(gVkDestroyedMessengers) + " " + error);
}

TEST(VkDeviceChild, NoLibrary) {
  // The only name left to try, so the load fails even on a computer that has Vulkan.
  vkLoaderSeams().libraryNames = {"libmirsel-no-such-loader.so.1"};
  try {
    dev();
    testsupport::reportChildOutcome("started");
  } catch (const OSError& e) {
    testsupport::reportChildOutcome(e.what());
  }
}

TEST(VkDeviceChild, IncompatibleDriver) {
  // Step 0 comes before the instance is created, so the replaced entry is the one the start calls.
  vkLoaderSeams().afterFill = [](VkTable& t, int step) {
    if (step == 0)
      t.vkCreateInstance = [](const VkInstanceCreateInfo*, VkAlloc, VkInstance*) -> VkResult { return VK_ERROR_INCOMPATIBLE_DRIVER; };
  };
  try {
    dev();
    testsupport::reportChildOutcome("started");
  } catch (const OSError& e) {
    testsupport::reportChildOutcome(e.what());
  }
}

// A start that fails after the device was made gives back device, messenger and instance, and the
// next start succeeds.
TEST(VkDeviceChild, FailedStartCleansUp) {
  // Each entry is wrapped at the step that fills it: the instance's at step 1, the device's at
  // step 2.
  vkLoaderSeams().afterFill = [](VkTable& t, int step) {
    if (step == 1) vkCountDestroys(t);
    if (step == 2) {
      gVkRealDestroyDevice = t.vkDestroyDevice;
      t.vkDestroyDevice = [](VkDevice d, VkAlloc a) {
        ++gVkDestroyedDevices;
        gVkRealDestroyDevice(d, a);
      };
      // The command pool is made after the device, so this failure leaves device, messenger and
      // instance all to be given back.
      t.vkCreateCommandPool = [](VkDevice, const VkCommandPoolCreateInfo*, VkAlloc, VkHandle*) -> VkResult { return -1; };
    }
  };
  std::string error;
  try {
    dev();
  } catch (const OSError& e) {
    error = e.what();
  }
  // Without the hook the second start uses the driver's own entries. It is neither made to fail
  // nor counted, so the numbers reported belong to the first start alone.
  vkLoaderSeams().afterFill = nullptr;
  bool second = dev() != nullptr;
  testsupport::reportChildOutcome(error + "|" + std::to_string(gVkDestroyedDevices) + " " +
                                  std::to_string(gVkDestroyedInstances) + " " + std::to_string(gVkDestroyedMessengers) +
                                  " " + (second ? "restarted" : "dead"));
}

TEST(VkDeviceChild, ValidationLayers) {
  vkLoaderSeams().afterFill = [](VkTable& t, int step) {
    if (step != 0) return;
    gVkRealCreateInstance = t.vkCreateInstance;
    t.vkCreateInstance = [](const VkInstanceCreateInfo* info, VkAlloc a, VkInstance* i) {
      // Counts the layers in the request itself, then passes it on unchanged so that the start
      // goes through.
      gVkLayersAsked = info->enabledLayerCount;
      return gVkRealCreateInstance(info, a, i);
    };
  };
  dev();
  testsupport::reportChildOutcome(std::to_string(gVkLayersAsked) + " " + (vkCtx().messenger ? "messenger" : "none"));
}

TEST(VkDeviceChild, DescribesDriver) {
  GpuInfo info = vulkanBackendOps().info();
  testsupport::reportChildOutcome(info.vendor + "|" + info.renderer + "|" + info.version + "|" + info.shadingLanguage);
}

// The child's variables replace the test run's own (the first of two equal names would win).
std::string vkChildOutcome(const std::string& test, const std::vector<std::string>& env) {
  // Values are copied into strings before unsetenv, because the pointer from getenv may not
  // outlive the change. Variables that were not set are not saved and so stay unset afterwards.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const std::string& e : env) {
    // "MIRSEL_VK_DEVICE=2" gives "MIRSEL_VK_DEVICE".
    std::string name = e.substr(0, e.find('='));
    if (const char* v = std::getenv(name.c_str())) saved.emplace_back(name, v);
    unsetenv(name.c_str());
  }
  testsupport::ChildRun run = testsupport::runSelfAsChild("VkDeviceChild." + test, env);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  return run.outcome;
}

TEST(VkDevice, ChoosesGpuByVariableThenByType) {
  struct Case {
    const char* variable;
    int chosen;
  };
  const Case cases[] = {
      {nullptr, 1},     // two discrete GPUs: the first listed
      {"2", 2},         // by index
      {"0", 0},         // by index, over the discrete ones
      {"iRiS", 0},      // a part of the name in any case
      {"GEFORCE", 2},
      {"llvm", 3},
      {"matrox", 1},    // matches nothing: the types decide
  };
  // One child per case, since a process reads the variable only once.
  for (const Case& c : cases) {
    std::vector<std::string> env;
    if (c.variable) env.push_back(std::string("MIRSEL_VK_DEVICE=") + c.variable);
    std::string outcome = vkChildOutcome("ChoosesFromFakeList", env);
    // chosen, instances destroyed, messengers destroyed (validation is on), the error.
    EXPECT_EQ(outcome, std::to_string(c.chosen) + " 1 1 Vulkan could not open the GPU (-3)")
        << (c.variable ? c.variable : "(unset)");
  }
}

TEST(VkDevice, StartFailuresNameTheirCause) {
  EXPECT_EQ(vkChildOutcome("NoLibrary", {}), "This computer has no Vulkan to draw with");
  EXPECT_EQ(vkChildOutcome("IncompatibleDriver", {}), "This computer has no Vulkan driver");
  // Before the bar is the first start's message; after it come one device, one instance and one
  // messenger destroyed, then the successful second start.
  EXPECT_EQ(vkChildOutcome("FailedStartCleansUp", {}), "Vulkan could not make room for its commands (-1)|1 1 1 restarted");
  // Vulkan's positive results are not errors by its own rules, yet vkCheck throws for them too:
  // only VK_SUCCESS passes.
  try {
    vkCheck(1, "start");
    ADD_FAILURE() << "a positive result passed";
  } catch (const OSError& e) {
    EXPECT_STREQ(e.what(), "Vulkan could not start (1)");
  }
  EXPECT_NO_THROW(vkCheck(VK_SUCCESS, "start"));
}

TEST(VkDevice, OnlyTheDigitOneValidates) {
  EXPECT_EQ(vkChildOutcome("ValidationLayers", {"MIRSEL_VK_VALIDATE=1"}), "1 messenger");
  EXPECT_EQ(vkChildOutcome("ValidationLayers", {"MIRSEL_VK_VALIDATE=true"}), "0 none");
}

TEST(VkDevice, LavapipeByNameOrIndexAgreesWithVulkaninfo) {
  std::string summary;
  ASSERT_EQ(testsupport::runTool({"vulkaninfo", "--summary"}, &summary), 0);
  // Both searches stop at the first match, so name and version belong to the first GPU listed. The
  // matches point into summary, which must stay unchanged while they are used.
  std::smatch name, api;
  ASSERT_TRUE(std::regex_search(summary, name, std::regex(R"(deviceName\s*=\s*([^\n]*))")));
  ASSERT_TRUE(std::regex_search(summary, api, std::regex(R"(apiVersion\s*=\s*(\d+\.\d+\.\d+))")));
  // Requires Mesa's vendor number in the summary, spaced just as vulkaninfo prints it. The second
  // child picks index 0, so the test needs lavapipe to be first in the list.
  ASSERT_NE(summary.find("vendorID           = 0x10005"), std::string::npos) << summary;
  std::string expected = "Mesa|" + name[1].str() + "|Vulkan " + api[1].str() + "|SPIR-V 1.0";
  EXPECT_EQ(vkChildOutcome("DescribesDriver", {"MIRSEL_VK_DEVICE=llvm"}), expected);
  EXPECT_EQ(vkChildOutcome("DescribesDriver", {"MIRSEL_VK_DEVICE=0"}), expected);
}

TEST(VkDevice, DriverTexts) {
  struct Case {
    uint32_t vendor;
    uint32_t api;
    const char* vendorText;
    const char* versionText;
  };
  // A version packs major from bit 22, minor from bit 12 and patch in the low 12 bits. An unknown
  // vendor shows its last four hex digits, so 0x12345 becomes 2345, while Mesa's 0x10005 is
  // recognised by its full value.
  const Case cases[] = {
      {0x1AE0, (1u << 22) | (3u << 12) | 275u, "vendor 1AE0", "Vulkan 1.3.275"},
      {0x8086, (1u << 22), "Intel", "Vulkan 1.0.0"},
      {0x10005, (1u << 22) | (2u << 12), "Mesa", "Vulkan 1.2.0"},
      {0x12345, 0, "vendor 2345", "Vulkan 0.0.0"},
  };
  for (const Case& c : cases) {
    VkPhysicalDeviceProperties p{};
    p.vendorID = c.vendor;
    p.apiVersion = c.api;
    std::memset(p.deviceName, 'x', sizeof p.deviceName);  // no terminating zero at all
    GpuInfo info = vkDriverInfo(p);
    EXPECT_EQ(info.vendor, c.vendorText);
    EXPECT_EQ(info.version, c.versionText);
    // The name field is 256 bytes long; reading it must stop at its end even when no zero is
    // found.
    EXPECT_EQ(info.renderer.size(), 256u);
  }
}

TEST(VkDevice, GpuTestsDoNotLinkTheLoader) {
  std::string out;
  ASSERT_EQ(testsupport::runTool({"ldd", "/proc/self/exe"}, &out), 0) << out;
  EXPECT_EQ(out.find("libvulkan"), std::string::npos) << out;
}

class VkDeviceLive : public vktest::VkLiveTest {};

// Runs in the test process on the shared context, not in a child. A sample request falls to the
// largest count the device supports: 3 gives 1 and 16 gives 4.
TEST_F(VkDeviceLive, LavapipeLimitsAndSamples) {
  VulkanContext& c = vkCtx();
  EXPECT_EQ(c.properties.vendorID, 0x10005u);
  EXPECT_EQ(c.properties.deviceType, kTypeCpu);
  EXPECT_GT(c.properties.limits.timestampPeriod, 0.0f);
  EXPECT_TRUE(c.hostVisibleVram);
  EXPECT_EQ(supportedSamples(1), 1);
  EXPECT_EQ(supportedSamples(3), 1);
  EXPECT_EQ(supportedSamples(4), 4);
  EXPECT_EQ(supportedSamples(16), 4);
  EXPECT_TRUE(formatSupports(vkFormatOf(TextureFormat::rgba8), kFormatFeatureColorAttachment));
}

}  // namespace
}  // namespace mirsel
