// What the Vulkan tests share: a fixture on the process's lavapipe device that fails a test on any
// validation message, a read-back of texture contents, standard error captured around a call, and
// a guard that puts the entry-point table back after a test wrapped some of its entries.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gpu/vk_internal.h"

namespace mirsel::vktest {

class VkLiveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  int32_t messagesBefore_ = 0;
};

// Restores the whole entry-point table when it goes.
struct VkTableGuard {
  vkapi::VkTable saved = vkCtx().vk;
  ~VkTableGuard() { vkCtx().vk = saved; }
};

// The texels of level 0 of one layer, rows packed, as the GPU holds them; waits for the GPU.
std::string vkReadTexture(VkTexture& texture, int32_t layer);

// What `run` wrote to standard error.
std::string vkCaptureStderr(const std::function<void()>& run);

}  // namespace mirsel::vktest
