// The Vulkan loader library, opened at run time, and the entry-point table filled from it in three
// steps: the global commands, the instance's, and the device's overrides.
#include <dlfcn.h>

#include "gpu/vk_internal.h"

namespace mirsel {

using namespace vkapi;

VulkanContext& vkCtx() {
  static VulkanContext context;
  return context;
}

VkLoaderSeams& vkLoaderSeams() {
  static VkLoaderSeams seams;
  return seams;
}

namespace {

void vkAfterFill(int step) {
  if (vkLoaderSeams().afterFill) vkLoaderSeams().afterFill(vkCtx().vk, step);
}

}  // namespace

bool loadVulkan() {
  VulkanContext& c = vkCtx();
  if (c.loaderLib) return true;
  void* lib = nullptr;
  for (const std::string& name : vkLoaderSeams().libraryNames) {
    lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib) break;
  }
  if (!lib) return false;
  auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(lib, "vkGetInstanceProcAddr"));
  if (!getProc) {
    dlclose(lib);
    return false;
  }
  c.loaderLib = lib;
  c.vk.vkGetInstanceProcAddr = getProc;
  c.vk.vkCreateInstance = reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance"));
  c.vk.vkEnumerateInstanceExtensionProperties = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
      getProc(nullptr, "vkEnumerateInstanceExtensionProperties"));
  c.vk.vkEnumerateInstanceLayerProperties = reinterpret_cast<PFN_vkEnumerateInstanceLayerProperties>(
      getProc(nullptr, "vkEnumerateInstanceLayerProperties"));
  vkAfterFill(0);
  return c.vk.vkCreateInstance != nullptr;
}

void loadInstanceFunctions(VkInstance instance) {
  VkTable& t = vkCtx().vk;
#define MIRSEL_VK_RESOLVE(name, type) t.name = reinterpret_cast<type>(t.vkGetInstanceProcAddr(instance, #name));
  MIRSEL_VK_INSTANCE_ONLY(MIRSEL_VK_RESOLVE)
  MIRSEL_VK_DEVICE_LEVEL(MIRSEL_VK_RESOLVE)
#undef MIRSEL_VK_RESOLVE
  vkAfterFill(1);
}

void loadDeviceFunctions(VkDevice device) {
  VkTable& t = vkCtx().vk;
  // A command the device does not offer keeps the instance's trampoline.
#define MIRSEL_VK_OVERRIDE(name, type) \
  if (VkVoidFn f = t.vkGetDeviceProcAddr(device, #name)) t.name = reinterpret_cast<type>(f);
  MIRSEL_VK_DEVICE_LEVEL(MIRSEL_VK_OVERRIDE)
#undef MIRSEL_VK_OVERRIDE
  vkAfterFill(2);
}

}  // namespace mirsel
