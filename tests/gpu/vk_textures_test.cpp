// Textures on lavapipe: every format's upload read back byte for byte (tfRGBA16F as numpy's half
// floats of its input), rows read with a row length above the width, layer 2 of an array, uploads
// past the streaming arena, clears, mip counts and the failure text of an image that cannot be made.
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "base/errors.h"
#include "support/testsupport.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using namespace vkapi;

// numpy's float16 of each float: the reference conversion.
std::string vkNumpyHalves(const std::vector<float>& values) {
  std::string in = testsupport::scratchPath("vk-halves-in");
  std::string out = testsupport::scratchPath("vk-halves-out");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // python reads it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(values.data()),
                                            static_cast<std::streamsize>(values.size() * 4));
  std::string log;
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import numpy, sys; numpy.fromfile(sys.argv[1], dtype='<f4').astype('<f2').tofile(sys.argv[2])",
                                  in, out},
                                 log),
            0)
      << log;
  std::stringstream text;
  text << std::ifstream(out, std::ios::binary).rdbuf();
  std::remove(in.c_str());
  std::remove(out.c_str());
  return text.str();
}

// Random texels the format holds exactly: depth within 0 to 1, anything else as random bytes.
std::string vkTexels(TextureFormat format, int64_t count, std::mt19937& rng) {
  if (format == TextureFormat::depth24Stencil8) {
    // Packed words: 24 bits of depth above 8 of stencil.
    std::vector<uint32_t> packed(static_cast<size_t>(count));
    for (uint32_t& w : packed) w = rng();
    return std::string(reinterpret_cast<const char*>(packed.data()), packed.size() * 4);
  }
  if (isDepthFormat(format)) {
    std::vector<float> depth(static_cast<size_t>(count));
    // The remainder runs from 0 to 1000000, so both ends, 0.0 and 1.0, can occur.
    for (float& d : depth) d = static_cast<float>(rng() % 1000001) / 1e6f;
    return std::string(reinterpret_cast<const char*>(depth.data()), depth.size() * 4);
  }
  // Upload data for this format is four 32-bit floats per texel, 16 bytes, although the image
  // holds halves at 8 bytes; the conversion is part of what is tested.
  if (format == TextureFormat::rgba16F) {
    std::vector<float> f(static_cast<size_t>(count) * 4);
    std::uniform_real_distribution<float> spread(-70000.0f, 70000.0f);
    std::uniform_real_distribution<float> small(-1e-4f, 1e-4f);
    // Even components stay within 1e-4 of zero, around the smallest normal half (about 6.1e-5), so
    // many become subnormal. Odd ones reach past 65504, the largest finite half, so some overflow
    // to infinity.
    for (size_t i = 0; i < f.size(); ++i) f[i] = i % 2 ? spread(rng) : small(rng);
    return std::string(reinterpret_cast<const char*>(f.data()), f.size() * 4);
  }
  std::string bytes(static_cast<size_t>(count * bytesPerTexel(format)), '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  return bytes;
}

// What the GPU should hold for the given upload data.
std::string vkExpectedTexels(TextureFormat format, const std::string& data) {
  if (format == TextureFormat::depth24Stencil8) {
    // Held as 32-bit float depth: the 24 bits as a fraction of their largest value, the stencil gone.
    std::vector<uint32_t> packed(data.size() / 4);
    std::memcpy(packed.data(), data.data(), data.size());
    std::vector<float> depth;
    // The shift drops the stencil byte. The division is done in double and rounded to float once:
    // 0xFFFFFF00 becomes 16777215 and gives exactly 1.0, 0x000000FF becomes 0 and gives 0.0.
    for (uint32_t w : packed) depth.push_back(static_cast<float>((w >> 8) / 16777215.0));
    return std::string(reinterpret_cast<const char*>(depth.data()), depth.size() * 4);
  }
  if (format != TextureFormat::rgba16F) return data;
  std::vector<float> f(data.size() / 4);
  std::memcpy(f.data(), data.data(), data.size());
  return vkNumpyHalves(f);
}

class VkTextureLive : public vktest::VkLiveTest {};

TEST_F(VkTextureLive, EveryFormatReadsBackExactly) {
  std::mt19937 rng(12);
  // Casts each integer between the two ends, so a format is covered only if its enum value lies in
  // this span, and the span must have no gaps.
  for (int f = int(TextureFormat::r8); f <= int(TextureFormat::depth24Stencil8); ++f) {
    auto format = static_cast<TextureFormat>(f);
    // Five texels across make an r8 row 5 bytes long, not a multiple of 4, so a wrong assumption
    // about row alignment would show.
    std::string data = vkTexels(format, 5 * 3, rng);
    auto t = newVkTexture(5, 3, format, data.data(), false, true);
    EXPECT_EQ(vktest::vkReadTexture(*t, 0), vkExpectedTexels(format, data)) << formatName(format);
    destroyVkTexture(*t);
  }
}

// Halves near 1 are 1/1024 apart, so 1 + 1/2048 is a tie and goes to the even neighbour 1, while 1
// + 3/2048 goes up to 1 + 2/1024. 65519 still rounds down to 65504, but 65520 is halfway to 65536
// and becomes infinity. 2049 lies between 2048 and 2050 and gives 2048.
TEST_F(VkTextureLive, HalfFloatsRoundAsNumpyDoes) {
  // Ties between two halves, subnormal halves, overflow, infinities and a NaN.
  std::vector<float> edge = {1.0f + 1.0f / 2048, 1.0f + 3.0f / 2048, 65504.0f, 65519.0f, 65520.0f, 1e6f,
                             -1e6f, 5.96e-8f, 2.98e-8f, 2.99e-8f, 8.94e-8f, 6.1e-5f, 6.09e-5f, -0.0f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 1e-10f, 0.1f, 2049.0f};
  while (edge.size() % 4) edge.push_back(0.5f);
  // Four values make one texel: the 20 listed give a row of 5.
  int32_t w = static_cast<int32_t>(edge.size() / 4);
  auto t = newVkTexture(w, 1, TextureFormat::rgba16F, edge.data(), false, true);
  EXPECT_EQ(vktest::vkReadTexture(*t, 0), vkNumpyHalves(edge));
  destroyVkTexture(*t);
}

TEST_F(VkTextureLive, RowLengthAboveWidth) {
  std::mt19937 rng(5);
  for (TextureFormat format : {TextureFormat::r8, TextureFormat::rgba16F, TextureFormat::rgba32UI}) {
    const int32_t W = 8, H = 6, x = 2, y = 1, w = 3, h = 4, rowLength = 7;
    auto t = newVkTexture(W, H, format, nullptr, false, true);
    // The source holds 7 * 4 = 28 texels, of which only the first 3 of each row belong to the
    // region; the other 4 are random and must not reach the image.
    std::string source = vkTexels(format, int64_t{rowLength} * h, rng);
    uploadTextureRegion(*t, 0, x, y, w, h, source.data(), rowLength);
    std::string expected = vkExpectedTexels(format, source);  // rows of rowLength texels as the GPU holds them
    int64_t texel = bytesPerTexel(format);
    // A texture made without data reads back as zero, so everything outside the region is expected
    // to stay zero.
    std::string want(static_cast<size_t>(texel * W * H), '\0');
    // Copies the region row by row into the expected picture. For r = 1 the target texel is (1 +
    // 1) * 8 + 2 = 18 and the source texel is 1 * 7 = 7.
    for (int32_t r = 0; r < h; ++r)
      std::memcpy(&want[static_cast<size_t>(((y + r) * W + x) * texel)], &expected[static_cast<size_t>(r * rowLength * texel)],
                  static_cast<size_t>(w * texel));
    EXPECT_EQ(vktest::vkReadTexture(*t, 0), want) << formatName(format);
    destroyVkTexture(*t);
  }
}

TEST_F(VkTextureLive, LayerTwoOfAnArray) {
  auto t = std::make_shared<VkTexture>();
  t->width = 4;
  t->height = 4;
  t->layers = 3;
  t->format = TextureFormat::rgba32F;
  make(*t, false);
  // Gives each layer a known content, so that the check on layer 1 below can tell whether the
  // upload to layer 2 spilled over.
  for (int32_t layer = 0; layer < 3; ++layer) clearTexture(*t, layer);
  std::mt19937 rng(8);
  std::string data = vkTexels(TextureFormat::rgba32F, 16, rng);
  uploadTextureRegion(*t, 2, 0, 0, 4, 4, data.data(), 0);
  EXPECT_EQ(vktest::vkReadTexture(*t, 2), data);
  EXPECT_EQ(vktest::vkReadTexture(*t, 1), std::string(16 * 16, '\0'));
  EXPECT_NE(layerView(*t, 2), layerView(*t, 1));
  destroyVkTexture(*t);
}

TEST_F(VkTextureLive, UploadPastTheArenaUsesItsOwnBuffer) {
  std::mt19937 rng(3);
  std::string data = vkTexels(TextureFormat::rgba8, 700 * 500, rng);  // 1.4 MB
  auto t = newVkTexture(700, 500, TextureFormat::rgba8, data.data(), false, true);
  EXPECT_EQ(vktest::vkReadTexture(*t, 0), data);
  destroyVkTexture(*t);
  submitBatch(true, 0, 0);
  // The data is 1,400,000 bytes, more than the 1,048,576 of a single MiB. The waiting batch above
  // comes first, as a buffer must not be reused while the GPU may still read it.
  EXPECT_EQ(vkCtx().bufferPool[2 << 20].size(), 1u);  // rounded to 2 MiB, back in the pool
}

TEST_F(VkTextureLive, ClearsGiveZeroColourAndFarDepth) {
  for (int f = int(TextureFormat::r8); f <= int(TextureFormat::depth24Stencil8); ++f) {
    auto format = static_cast<TextureFormat>(f);
    auto t = newVkTexture(3, 2, format, nullptr, false, true);
    std::string want(static_cast<size_t>(6 * bytesPerTexel(format)), '\0');
    // Depth formats read back as one 32-bit float per texel, so far depth is 1.0f in each of the 6
    // texels; colour formats keep the zero bytes.
    if (isDepthFormat(format))
      for (size_t i = 0; i < 6; ++i) {
        float one = 1.0f;
        std::memcpy(&want[i * 4], &one, 4);
      }
    EXPECT_EQ(vktest::vkReadTexture(*t, 0), want) << formatName(format);
    destroyVkTexture(*t);
  }
}

TEST_F(VkTextureLive, MipLevels) {
  EXPECT_EQ(mipLevelsFor(1, 1, true), 1);
  // The larger side sets the count: 1000, 500, 250, 125, 62, 31, 15, 7, 3, 1 are 10 levels. 1024
  // takes 11 to get to 1, and an empty size still counts as one level.
  EXPECT_EQ(mipLevelsFor(1000, 300, true), 10);
  EXPECT_EQ(mipLevelsFor(1000, 300, false), 1);
  EXPECT_EQ(mipLevelsFor(0, 0, true), 1);
  EXPECT_EQ(mipLevelsFor(1024, 1, true), 11);
  auto t = std::make_shared<VkTexture>();
  t->width = 1000;
  t->height = 300;
  make(*t, true);
  EXPECT_EQ(t->mipLevels, 10);
  destroyVkTexture(*t);
}

TEST_F(VkTextureLive, ImageThatCannotBeMadeShowsStoredSize) {
  // A local, so the real table is back before TearDown submits its batch.
  vktest::VkTableGuard guard;
  // Fails only for an extent of width 1. The stored width is 0, so the test passes only if Vulkan
  // is given 1 in its place, as it allows no empty extent, while the error text still says 0.
  vkCtx().vk.vkCreateImage = [](VkDevice, const VkImageCreateInfo* info, VkAlloc, VkHandle*) -> VkResult {
    return info->extent.width == 1 ? VK_ERROR_OUT_OF_DEVICE_MEMORY : VK_SUCCESS;
  };
  try {
    newVkTexture(0, 5, TextureFormat::rgba8, nullptr, false, true);
    ADD_FAILURE() << "made";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "No texture of 0 x 5 could be made");
  }
}

}  // namespace
}  // namespace mirsel
