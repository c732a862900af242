// OpenGL textures and the texture memory budget; also the backend's shared state and helpers.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"

namespace mirsel {

using namespace gl;

namespace {

GlTexture& glTexture(const GpuTexture& t) { return static_cast<GlTexture&>(*t); }

// Textures below this size are never checked for memory: the check costs a driver round trip.
constexpr int64_t kCheckedTextureBytes = 8388608;

[[noreturn]] void overflow() { throw OverflowError("over- or underflow"); }

// Reads pending errors (up to eight, stopping at the first "no error"); true when one of them
// was "out of memory". Every error read is cleared, of any kind.
bool glOutOfMemory() {
  if (!glGetError) return false;
  bool oom = false;
  for (int i = 0; i < 8; ++i) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (e == GL_OUT_OF_MEMORY) oom = true;
  }
  return oom;
}

// The budget comes from MIRSEL_GL_MEMORY_MB, read once, on the first large texture.
bool overGlBudget() {
  GlBackendState& s = glState();
  if (s.memoryBudget == -1) {
    s.memoryBudget = 0;
    const char* text = std::getenv("MIRSEL_GL_MEMORY_MB");
    if (text && *text) {
      int64_t mb = 0;
      const char* end = text + std::strlen(text);
      auto [p, ec] = std::from_chars(text, end, mb);
      // Not a whole decimal number, or so large that it means no limit: no budget.
      if (ec == std::errc() && p == end && mb > 0 && mb <= (INT64_MAX >> 20)) {
        s.memoryBudget = mb * 1048576;
      }
    }
  }
  return s.memoryBudget > 0 && s.memoryBudget < s.textureBytes;
}

}  // namespace

GlBackendState& glState() {
  static GlBackendState state;
  return state;
}

GlFormat glFormat(TextureFormat format) {
  switch (format) {
    case TextureFormat::r8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::rgba8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::rgb10A2: return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case TextureFormat::rgba16: return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT};
    case TextureFormat::r32F: return {GL_R32F, GL_RED, GL_FLOAT};
    case TextureFormat::rg32F: return {GL_RG32F, GL_RG, GL_FLOAT};
    case TextureFormat::rgba16F: return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
    case TextureFormat::rgba32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::rgba32UI: return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
    case TextureFormat::depth32F: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
    case TextureFormat::depth24Stencil8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

int32_t checkedMul32(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r) || r < INT32_MIN || r > INT32_MAX) overflow();
  return static_cast<int32_t>(r);
}

int32_t checkedAdd32(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r) || r < INT32_MIN || r > INT32_MAX) overflow();
  return static_cast<int32_t>(r);
}

void glSpecify(GlTexture& t, const void* data, bool linear, bool clamp) {
  GlFormat f = glFormat(t.format);
  glBindTexture(GL_TEXTURE_2D, t.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internalFormat), t.width, t.height, 0, f.format,
               f.type, data);

  // Counted in 64 bits: the total of a large simulation can pass 2 GiB. A negative size is
  // refused by the driver and counts nothing.
  int64_t n = 0;
  if (t.width > 0 && t.height > 0) {
    n = int64_t(t.width) * t.height * bytesPerTexel(t.format);
  }
  GlBackendState& s = glState();
  s.textureBytes += n - t.bytes;
  t.bytes = n;

  if (n >= kCheckedTextureBytes && (glOutOfMemory() || overGlBudget())) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &t.name);
    t.name = 0;
    s.textureBytes -= t.bytes;
    t.bytes = 0;
    throw GpuMemoryError("The GPU is out of memory, for a texture of " + std::to_string(t.width) +
                         " x " + std::to_string(t.height) + " (" + formatName(t.format) + ")");
  }
  // Integer texels cannot be filtered: with linear filtering such a texture is incomplete and reads
  // as nothing (a target's colour texture asks for linear filtering whatever its format).
  GLint filter = linear && t.format != TextureFormat::rgba32UI ? GL_LINEAR : GL_NEAREST;
  GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void glDestroyTexture(GlTexture& t) {
  if (t.name != 0) glDeleteTextures(1, &t.name);
  t.name = 0;
  glState().textureBytes -= t.bytes;
  t.bytes = 0;
}

std::shared_ptr<GlTexture> glNewTexture(int32_t width, int32_t height, TextureFormat format,
                                        const void* data, bool linear, bool clamp) {
  auto t = std::make_shared<GlTexture>();
  t->width = width;
  t->height = height;
  t->format = format;
  glGenTextures(1, &t->name);
  glSpecify(*t, data, linear, clamp);
  return t;
}

GpuTexture GlBackend::newTexture(int32_t width, int32_t height, TextureFormat format,
                                 const void* data, bool linear, bool clamp) {
  return glNewTexture(width, height, format, data, linear, clamp);
}

void GlBackend::setTextureData(const GpuTexture& texture, int32_t width, int32_t height,
                               const void* data, bool linear, bool clamp) {
  GlTexture& t = glTexture(texture);
  t.width = width;
  t.height = height;
  glSpecify(t, data, linear, clamp);
}

void GlBackend::updateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width,
                                    int32_t height, const void* data, int32_t, int32_t rowLength) {
  GlTexture& t = glTexture(texture);
  GlFormat f = glFormat(t.format);
  glBindTexture(GL_TEXTURE_2D, t.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (rowLength != 0) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, f.format, f.type, data);
  if (rowLength != 0) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void GlBackend::generateMipmaps(const GpuTexture& texture) {
  glBindTexture(GL_TEXTURE_2D, glTexture(texture).name);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void GlBackend::bindTexture(const GpuTexture& texture, int32_t unit) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  // Nil names no texture: the unit is emptied, so that its draws sample nothing of an earlier one.
  glBindTexture(GL_TEXTURE_2D, texture ? glTexture(texture).name : 0);
  if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

void GlBackend::clearTextureUnit(int32_t unit, bool array) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, 0);
  if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

void GlBackend::bindSampler(int32_t unit, bool linearClamp) {
  if (!linearClamp) {
    glBindSampler(static_cast<GLuint>(unit), 0);
    return;
  }
  GlBackendState& s = glState();
  if (s.sharedSampler == 0) {
    glGenSamplers(1, &s.sharedSampler);
    glSamplerParameteri(s.sharedSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(s.sharedSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(s.sharedSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s.sharedSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindSampler(static_cast<GLuint>(unit), s.sharedSampler);
}

bool GlBackend::textureValid(const GpuTexture& texture) {
  return texture && glTexture(texture).name != 0;
}

bool GlBackend::sameTexture(const GpuTexture& a, const GpuTexture& b) {
  uint32_t na = a ? glTexture(a).name : 0;
  uint32_t nb = b ? glTexture(b).name : 0;
  return na == nb;
}

void GlBackend::destroyTexture(const GpuTexture& texture) { glDestroyTexture(glTexture(texture)); }

bool GlBackend::hadError() { return glOutOfMemory(); }

}  // namespace mirsel
