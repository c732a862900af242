/*
 * Implements the checks around each live Vulkan test, the read-back of a texture and the capture
 * of standard error. SetUp notes the context's count of validation messages; TearDown first
 * submits and waits for what is still recorded, then compares, so messages raised by that work
 * count against the test that recorded it. The read-back records into the frame commands and waits
 * for them too.
 */
#include "vk_testing.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/testsupport.h"

namespace mirsel::vktest {

using namespace vkapi;

void VkLiveTest::SetUp() {
  dev();
  messagesBefore_ = vkCtx().validationMessages;
}

void VkLiveTest::TearDown() {
  submitBatch(true, 0, 0);
  VulkanContext& c = vkCtx();
  // The validation layer's findings are faults of the backend.
  EXPECT_EQ(c.validationMessages, messagesBefore_) << "the validation layer reported messages (see standard error)";
  EXPECT_FALSE(c.validationError);
  // The flag lives in the context that the tests share, so it is cleared to keep one test's error
  // from failing the next.
  c.validationError = false;
}

std::string vkReadTexture(VkTexture& t, int32_t layer) {
  VulkanContext& c = vkCtx();
  int64_t size = int64_t{bytesPerTexel(t.format)} * std::max(t.width, 1) * std::max(t.height, 1);
  VkBufferRec buffer = newVkBuffer(size, MemoryKind::mkReadback);
  VkCommandBuffer cmd = frameCommands();
  transitionImage(cmd, t, kRestingLayout, kLayoutTransferSrc, layer, 0, 0);
  VkBufferImageCopy region{};
  region.imageSubresource = {textureAspect(t), 0, static_cast<uint32_t>(layer), 1};
  region.imageExtent = {static_cast<uint32_t>(std::max(t.width, 1)), static_cast<uint32_t>(std::max(t.height, 1)), 1};
  c.vk.vkCmdCopyImageToBuffer(cmd, t.image, kLayoutTransferSrc, buffer.buffer, 1, &region);
  transitionImage(cmd, t, kLayoutTransferSrc, kRestingLayout, layer, 0, 0);
  // The mapped memory holds the texels only once the copy has run, so this wait must come before
  // the bytes are read.
  submitBatch(true, 0, 0);
  std::string bytes(reinterpret_cast<const char*>(buffer.memory.mapped), static_cast<size_t>(size));
  deferDestroy(deferredBuffer, buffer.buffer, buffer.memory);
  return bytes;
}

std::string vkCaptureStderr(const std::function<void()>& run) {
  std::string path = testsupport::scratchPath("vk-stderr-" + std::to_string(getpid()));
  std::fflush(stderr);
  // Keeps the real standard error, since the dup2 below replaces descriptor 2; both ways out put
  // it back.
  int saved = dup(2);
  FILE* file = std::fopen(path.c_str(), "w");
  dup2(fileno(file), 2);
  try {
    run();
  } catch (...) {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    throw;
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

}  // namespace mirsel::vktest
