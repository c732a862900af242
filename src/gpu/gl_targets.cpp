// OpenGL render targets, the target stack, blits between targets and synchronous reads.
#include <cstdio>

#include "base/errors.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"

namespace mirsel {

using namespace gl;

namespace {

// Creates framebuffers, switches drawing between them and copies or reads their contents. A target
// either owns its attachments, made by newTarget, or wraps textures of the caller, made by
// newTextureTarget; releaseTarget deletes only what is owned. beginTarget and endTarget work as a
// pair on the stack in glState, so targets can be nested and each end brings back the framebuffers
// and viewport of its begin. The creation, blit and read functions borrow the framebuffer bindings
// and put bindings back before they return.
GlTarget& glTarget(const GpuTarget& t) { return static_cast<GlTarget&>(*t); }

// Draw and read framebuffers are separate bindings in OpenGL and may differ, so both are kept.
struct Bindings {
  GLint draw = 0;
  GLint read = 0;
};

Bindings saveBindings() {
  Bindings b;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &b.draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &b.read);
  return b;
}

void restoreBindings(const Bindings& b) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(b.draw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(b.read));
}

// For reads that disturb only the read binding; the draw framebuffer then stays as it is.
GLint readBinding() {
  GLint r = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &r);
  return r;
}

// Everything a half-made owning target holds: its framebuffer, renderbuffers and textures.
void releaseTarget(GlTarget& t) {
  if (t.framebuffer != 0) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.colorBuffer != 0) glDeleteRenderbuffers(1, &t.colorBuffer);
  // Textures wrapped by newTextureTarget belong to the caller and are left alone. Owned ones go
  // through glDestroyTexture, which also takes their bytes off the counted total.
  if (t.ownsTextures) {
    if (t.color) glDestroyTexture(static_cast<GlTexture&>(*t.color));
    if (t.depth) glDestroyTexture(static_cast<GlTexture&>(*t.depth));
  }
  if (t.depthBuffer != 0) glDeleteRenderbuffers(1, &t.depthBuffer);
  // Zeroed names make a second release delete nothing.
  t.framebuffer = 0;
  t.colorBuffer = 0;
  t.depthBuffer = 0;
}

// Attaches to the framebuffer now bound, which newTarget has made t's own. Depth is either a
// 32-bit float texture that can be sampled but has no stencil, or a renderbuffer with 24-bit depth
// and stencil.
void attachPlain(GlTarget& t, bool withDepth, TextureFormat colorFormat, bool depthTexture) {
  auto color = glNewTexture(t.width, t.height, colorFormat, nullptr, true, true);
  // Stored at once, so that releaseTarget finds the colour texture if making the depth texture
  // raises GpuMemoryError.
  t.color = color;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->name, 0);
  if (withDepth && depthTexture) {
    auto depth = glNewTexture(t.width, t.height, TextureFormat::depth32F, nullptr, false, true);
    t.depth = depth;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->name, 0);
  } else if (withDepth) {
    glGenRenderbuffers(1, &t.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depthBuffer);
  }
}

// Uses renderbuffers only, so t.color and t.depth stay null and the contents cannot be sampled
// directly. They reach a texture through a resolve, as in endTarget. Colour and depth use the same
// sample count, which a complete framebuffer requires.
void attachMultisampled(GlTarget& t, bool withDepth, TextureFormat colorFormat) {
  glGenRenderbuffers(1, &t.colorBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, t.colorBuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, glFormat(colorFormat).internalFormat,
                                   t.width, t.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colorBuffer);
  if (withDepth) {
    glGenRenderbuffers(1, &t.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depthBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH24_STENCIL8, t.width,
                                     t.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depthBuffer);
  }
}

}  // namespace

// depthTexture counts only when withDepth is set and samples is at most 1; a multisampled target
// always gets a depth renderbuffer. Raises GpuMemoryError when a texture does not fit and
// ValueError when the driver finds the framebuffer incomplete.
GpuTarget GlBackend::newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                               TextureFormat colorFormat, bool depthTexture) {
  auto t = std::make_shared<GlTarget>();
  t->width = width;
  t->height = height;
  t->samples = samples;
  // Set before anything is attached, so that a failure halfway also deletes the textures.
  t->ownsTextures = true;
  Bindings saved = saveBindings();
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  // A target that cannot be made leaves nothing behind: the previous framebuffers are bound again
  // and what was made so far is deleted (and uncounted) before the error leaves.
  try {
    // One sample is no multisampling: such a target gets the plain texture its caller shows or
    // samples, as on Vulkan, rather than a renderbuffer nothing can read.
    if (samples <= 1) {
      attachPlain(*t, withDepth, colorFormat, depthTexture);
    } else {
      attachMultisampled(*t, withDepth, colorFormat);
    }
  } catch (...) {
    restoreBindings(saved);
    releaseTarget(*t);
    throw;
  }
  // The check looks at the bound framebuffer, so it must come before the old bindings return.
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  restoreBindings(saved);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    releaseTarget(*t);
    char hex[16];
    // OpenGL documents these codes in hexadecimal: an incomplete attachment, for instance, shows
    // as 0x8cd6.
    std::snprintf(hex, sizeof hex, "%x", status);
    throw ValueError(std::string("Framebuffer incomplete: 0x") + hex);
  }
  t->complete = true;
  return t;
}

// Wraps existing textures without owning them. At least one must be given, because the size is
// read from it, colour first. Unlike newTarget, an incomplete framebuffer raises nothing; the
// caller finds it in complete.
GpuTarget GlBackend::newTextureTarget(const GpuTexture& color, const GpuTexture& depth) {
  auto t = std::make_shared<GlTarget>();
  const GpuTexture& sized = color ? color : depth;
  t->width = sized->width;
  t->height = sized->height;
  t->color = color;
  t->depth = depth;
  Bindings saved = saveBindings();
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  if (color) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<const GlTexture&>(*color).name, 0);
  }
  if (depth) {
    // A format with stencil bits is attached to both depth and stencil; a pure depth format fits
    // only the depth point.
    GLenum at = depth->format == TextureFormat::depth24Stencil8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferTexture2D(GL_FRAMEBUFFER, at, GL_TEXTURE_2D,
                           static_cast<const GlTexture&>(*depth).name, 0);
  }
  if (!color) {
    // A depth-only target has no colour to write or read. These settings belong to the
    // framebuffer, so they are made once, and they come before the completeness check, which may
    // otherwise fail over the missing colour attachment.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  t->complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  restoreBindings(saved);
  return t;
}

// Depth may sit in a renderbuffer or in a texture, depending on how the target was made.
bool GlBackend::targetHasDepth(const GpuTarget& target) {
  return glTarget(target).depthBuffer != 0 || target->depth != nullptr;
}

// Saves what is bound now, then switches to the target. Each call needs a matching endTarget, in
// reverse order when nested.
void GlBackend::beginTarget(const GpuTarget& target, const ClearOp& clear) {
  GlTargetStackEntry e;
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  e.drawFramebuffer = static_cast<uint32_t>(draw);
  e.readFramebuffer = static_cast<uint32_t>(read);
  e.viewport = {v[0], v[1], v[2], v[3]};
  glState().targetStack.push_back(e);
  // GL_FRAMEBUFFER sets both the draw and the read binding, which is why both were saved.
  glBindFramebuffer(GL_FRAMEBUFFER, glTarget(target).framebuffer);
  glViewport(0, 0, target->width, target->height);
  // The clear acts on the bound framebuffer, so it follows the switch.
  glApplyClear(clear);
}

// A call without a matching begin does nothing, not even the resolve. With a resolve target,
// colour is copied into it before the previous state returns; depth is not.
void GlBackend::endTarget(const GpuTarget& resolve) {
  auto& stack = glState().targetStack;
  if (stack.empty()) return;
  GlTargetStackEntry e = stack.back();
  stack.pop_back();
  if (resolve) {
    GLint current = 0;
    // The stack entry names the framebuffer to go back to, not the one being left, so the latter
    // is asked from the driver.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &current);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(current));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glTarget(resolve).framebuffer);
    // Blitting from a multisampled to a single-sampled framebuffer merges the samples of each
    // pixel. OpenGL then allows no scaling, so both rectangles have the same size.
    glBlitFramebuffer(0, 0, resolve->width, resolve->height, 0, 0, resolve->width, resolve->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, e.drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, e.readFramebuffer);
  glViewport(e.viewport.x, e.viewport.y, e.viewport.width, e.viewport.height);
}

void GlBackend::blitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y,
                            int32_t w, int32_t h, int32_t destX, int32_t destY, bool color,
                            bool depth, bool flipX, bool flipY) {
  // The corners first, so that a rectangle out of range raises before anything is bound.
  int32_t sx1 = checkedAdd32(x, w), sy1 = checkedAdd32(y, h);
  int32_t dx1 = checkedAdd32(destX, w), dy1 = checkedAdd32(destY, h);
  // A flip swaps the destination corners: with destX 10 and w 5, the unflipped edges are 10 and
  // 15, and flipX makes them 15 and 10, so the leftmost source column lands at the right.
  int32_t x0 = flipX ? dx1 : destX, x1 = flipX ? destX : dx1;
  int32_t y0 = flipY ? dy1 : destY, y1 = flipY ? destY : dy1;
  // Integer and non-integer colour do not convert into each other: the driver would refuse the
  // whole blit, so the colour is left out and the depth still copied.
  if (color && source->color && dest->color &&
      (source->color->format == TextureFormat::rgba32UI) != (dest->color->format == TextureFormat::rgba32UI))
    color = false;
  GLbitfield mask = (color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0);
  // Nothing is left to copy, for example when only colour was asked for and the formats did not
  // agree.
  if (!mask) return;

  Bindings saved = saveBindings();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, glTarget(source).framebuffer);
  if (color) glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glTarget(dest).framebuffer);
  bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  // The scissor test also clips blits, so a rectangle left from drawing would cut the copy. It is
  // switched on again only if it was on before.
  if (scissor) glDisable(GL_SCISSOR_TEST);
  // GL_NEAREST is the only filter OpenGL allows when depth is part of a blit.
  glBlitFramebuffer(x, y, sx1, sy1, x0, y0, x1, y1, mask, GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  restoreBindings(saved);
}

// Copies the full source area one to one to the origin of dest. OpenGL requires both depth formats
// to match.
void GlBackend::copyTargetDepth(const GpuTarget& source, const GpuTarget& dest) {
  Bindings saved = saveBindings();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, glTarget(source).framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glTarget(dest).framebuffer);
  glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, source->width, source->height,
                    GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  restoreBindings(saved);
}

// Copies the depth under the current viewport to the origin of target. A viewport at 100, 50 of
// size 800 by 600 reads the corners 100, 50 to 900, 650 and writes 0, 0 to 800, 600. Returns false
// when the driver reports an error, for instance over depth formats that do not match.
bool GlBackend::copyViewportDepth(const GpuTarget& target) {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  GLint current = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &current);
  // Takes away an error left by earlier calls, so that the check after the blit does not blame the
  // copy for it. glGetError is a loaded pointer and is tested before use.
  if (glGetError) glGetError();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(current));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glTarget(target).framebuffer);
  bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  // The destination is at least 1 by 1, even for an empty viewport.
  glBlitFramebuffer(v[0], v[1], v[0] + v[2], v[1] + v[3], 0, 0, v[2] > 1 ? v[2] : 1,
                    v[3] > 1 ? v[3] : 1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  bool ok = !glErrorPending();
  // Both bindings end on the framebuffer that was being drawn to, whichever one was bound for
  // reading before.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(current));
  return ok;
}

// Waits for the GPU, then fills out with four bytes per pixel and no row padding: 3 by 2 pixels
// need 24 bytes. Rows run from the bottom up. The target must not be multisampled, since OpenGL
// refuses to read such a framebuffer directly.
void GlBackend::readTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                                 int32_t height, uint8_t* out) {
  GLint saved = readBinding();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, glTarget(target).framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved));
}

// Writes width times height floats to out, rows from the bottom up, each between 0 and 1 for
// fixed-point depth.
void GlBackend::readTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                                int32_t height, float* out) {
  Bindings saved = saveBindings();
  glBindFramebuffer(GL_FRAMEBUFFER, glTarget(target).framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, out);
  restoreBindings(saved);
}

float GlBackend::readDepthAt(const GpuTarget& target, int32_t x, int32_t y) {
  // Stays 1.0, the far end of the default depth range, if the driver refuses the read and writes
  // nothing.
  float value = 1.0f;
  GLint saved = readBinding();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, glTarget(target).framebuffer);
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved));
  return value;
}

// For a target over the caller's textures this deletes the framebuffer only; the textures live on.
void GlBackend::destroyTarget(const GpuTarget& target) { releaseTarget(glTarget(target)); }

}  // namespace mirsel
