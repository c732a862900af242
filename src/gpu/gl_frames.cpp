// OpenGL pipeline state, window frames, driver strings, timers and asynchronous read-back.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"

namespace mirsel {

using namespace gl;

namespace {

// Sets pipeline state, runs window frames, times GPU work and copies pixels back by calling OpenGL
// directly on the current context, whose entry points must already be loaded. Most state lives in
// OpenGL itself: the getters and saveState ask the driver instead of keeping a copy. A timer goes
// through newTimer, then beginTimer and endTimer in pairs, with results arriving in a later
// beginTimer. A read-back goes through startReadback, readbackReady until it reports ready,
// readbackData and finally destroyReadback, which frees its buffer and fence.
GLboolean glBool(bool on) { return on ? GL_TRUE : GL_FALSE; }

void setCap(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

// Reads pending errors up to sixteen, stopping at the first "no error".
void drainGlErrors() {
  if (!glGetError) return;
  // The bound ends the loop even if the driver keeps reporting errors.
  for (int i = 0; i < 16; ++i) {
    if (glGetError() == GL_NO_ERROR) break;
  }
}

// The cast is unchecked, so the handle must be non-null and come from newTimer; glReadback asks
// the same of handles from startReadback.
GlTimer& glTimer(const GpuTimer& t) { return static_cast<GlTimer&>(*t); }
GlReadback& glReadback(const GpuReadback& r) { return static_cast<GlReadback&>(*r); }

}  // namespace

GpuBackendOps& glBackendOps() {
  static GlBackend backend;
  return backend;
}

// glClear obeys the scissor test and the write masks, so each one that would limit the clear is
// opened first and put back afterwards. The clear colour itself is not restored.
void glApplyClear(const ClearOp& op) {
  if (!op.clearColor && !op.clearDepth) return;
  bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  // Starting as GL_TRUE, this and maskOpen make the restoring steps below do nothing for a buffer
  // that is not being cleared.
  GLboolean depthWrite = GL_TRUE;
  GLbitfield bits = 0;
  bool maskOpen = true;
  if (op.clearColor) {
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    maskOpen = mask[0] && mask[1] && mask[2] && mask[3];
    if (!maskOpen) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(op.color[0], op.color[1], op.color[2], op.color[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (op.clearDepth) {
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    if (!depthWrite) glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(bits);
  if (!depthWrite) glDepthMask(GL_FALSE);
  if (!maskOpen) glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Window frames.
void GlBackend::beginWindowFrame(int32_t width, int32_t height, double r, double g, double b,
                                 double a, bool clearDepth) {
  // Acts on whichever framebuffer is bound and does not bind the window's own; bindWindowTarget
  // and endFrame do that.
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glApplyClear(clearColor(r, g, b, a, clearDepth));
}

void GlBackend::bindWindowTarget() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void GlBackend::endFrame() {
  glState().targetStack.clear();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  glBindVertexArray(0);
  // Reset along with the vertex array binding, so that the recorded mesh agrees with what OpenGL
  // has bound.
  glState().boundMesh = 0;
}

// Rows arrive bottom first, as OpenGL counts y upwards, and out must hold width * height * 4
// bytes.
void GlBackend::readWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

void GlBackend::destroyWindowSurface(const std::shared_ptr<WindowSurface>&) {}

GpuInfo GlBackend::info() {
  return {glString(GL_VENDOR), glString(GL_RENDERER), glString(GL_VERSION),
          glString(GL_SHADING_LANGUAGE_VERSION)};
}

std::string GlBackend::memoryReport() { return ""; }

int32_t GlBackend::maxTextureSize() {
  // Stays 0 if the query writes nothing.
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

void GlBackend::finish() { glFinish(); }

// State.
void GlBackend::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  glViewport(x, y, width, height);
}

GpuRect GlBackend::getViewport() {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  return {v[0], v[1], v[2], v[3]};
}

void GlBackend::setScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
}

// Only the test is switched off; the scissor box keeps its last values.
void GlBackend::clearScissor() { glDisable(GL_SCISSOR_TEST); }
void GlBackend::setScissorTest(bool on) { setCap(GL_SCISSOR_TEST, on); }
bool GlBackend::scissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST); }

// Each blending mode sets its equation as well as its factors, because max leaves GL_MAX behind.
// The mode none only disables blending, so setBlend(true) afterwards brings back the previous
// equation and factors.
void GlBackend::setBlendMode(BlendMode mode) {
  switch (mode) {
    case BlendMode::none:
      glDisable(GL_BLEND);
      break;
    case BlendMode::alpha:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::alphaOver:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      // Alpha gets its own source factor so that coverage adds up properly. Source alpha 0.5 over
      // an opaque pixel gives 0.5 + 1 * 0.5 = 1, where the alpha mode gives 0.5 * 0.5 + 1 * 0.5 =
      // 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::max:
      glEnable(GL_BLEND);
      // With GL_MAX the blend factors have no effect on the result.
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case BlendMode::add:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
  }
}

void GlBackend::setBlend(bool on) { setCap(GL_BLEND, on); }
bool GlBackend::blendEnabled() { return glIsEnabled(GL_BLEND); }
void GlBackend::setDepthTest(bool on) { setCap(GL_DEPTH_TEST, on); }
bool GlBackend::depthTestEnabled() { return glIsEnabled(GL_DEPTH_TEST); }
void GlBackend::setDepthWrite(bool on) { glDepthMask(glBool(on)); }

void GlBackend::setDepthFunc(DepthFunc func) {
  glDepthFunc(func == DepthFunc::lessEqual ? GL_LEQUAL : func == DepthFunc::always ? GL_ALWAYS : GL_LESS);
}

void GlBackend::setCullFace(bool on) { setCap(GL_CULL_FACE, on); }

void GlBackend::setCullFront(bool on) {
  if (on) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else {
    // Puts back the default face, so that a later setCullFace(true) culls back faces again.
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
  }
}

void GlBackend::setColorMask(bool on) { glColorMask(glBool(on), glBool(on), glBool(on), glBool(on)); }
void GlBackend::setLineWidth(double width) { glLineWidth(static_cast<float>(width)); }

// Covers only the scissor, blend and depth switches, the depth write mask and the scissor box.
// Blend factors, depth function, culling, colour mask and viewport are not saved, so code that
// changes them must reset them itself.
GpuState GlBackend::saveState() {
  GpuState s;
  s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  s.blend = glIsEnabled(GL_BLEND);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  GLboolean depthWrite = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  s.depthWrite = depthWrite;
  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  s.scissorBox = {box[0], box[1], box[2], box[3]};
  return s;
}

void GlBackend::restoreState(const GpuState& s) {
  glScissor(s.scissorBox.x, s.scissorBox.y, s.scissorBox.width, s.scissorBox.height);
  setCap(GL_SCISSOR_TEST, s.scissorTest);
  setCap(GL_BLEND, s.blend);
  setCap(GL_DEPTH_TEST, s.depthTest);
  glDepthMask(glBool(s.depthWrite));
}

// Timers: two query slots used in turn; a slot's result is taken when the slot comes round again.
GpuTimer GlBackend::newTimer() {
  auto t = std::make_shared<GlTimer>();
  if (!glGenQueries || !glBeginQuery || !glEndQuery || !glGetQueryObjectui64v ||
      !glGetQueryObjectuiv || !glDeleteQueries) {
    return t;
  }
  glGenQueries(2, t->queries);
  // Clears errors left by earlier calls, so that the check after the trial query sees only errors
  // from the trial. The trial needs no other GL_TIME_ELAPSED query to be running, since OpenGL
  // allows one at a time.
  drainGlErrors();
  glBeginQuery(GL_TIME_ELAPSED, t->queries[0]);
  glEndQuery(GL_TIME_ELAPSED);
  if (glErrorPending()) {
    drainGlErrors();
    glDeleteQueries(2, t->queries);
    t->queries[0] = t->queries[1] = 0;
    return t;
  }
  t->enabled = true;
  return t;
}

void GlBackend::beginTimer(const GpuTimer& timer, int32_t tag) {
  if (!timer || !timer->enabled) return;
  GlTimer& t = glTimer(timer);
  int32_t s = t.current;
  // The slot was last used two rounds ago: the third beginTimer reads what the first one measured.
  // If that result is still not available it is dropped, and lastMs and lastTag keep their older
  // values.
  if (t.pending[s]) {
    GLuint avail = 0;
    glGetQueryObjectuiv(t.queries[s], GL_QUERY_RESULT_AVAILABLE, &avail);
    if (avail != 0) {
      GLuint64 ns = 0;
      glGetQueryObjectui64v(t.queries[s], GL_QUERY_RESULT, &ns);
      // Nanoseconds to milliseconds: 2500000 becomes 2.5, while 500 would be 0.0005 and is raised
      // to 0.001, so a measured time is never zero.
      t.lastMs = std::max(static_cast<double>(ns) / 1000000.0, 0.001);
      t.lastTag = t.tags[s];
    }
  }
  glBeginQuery(GL_TIME_ELAPSED, t.queries[s]);
  t.pending[s] = true;
  t.tags[s] = tag;
}

void GlBackend::endTimer(const GpuTimer& timer) {
  if (!timer || !timer->enabled) return;
  GlTimer& t = glTimer(timer);
  glEndQuery(GL_TIME_ELAPSED);
  // Switches between slots 0 and 1, so the next beginTimer leaves the query just ended alone.
  t.current = 1 - t.current;
}

// Looks at the slot the next beginTimer will use; true means that starting now would lose its
// result.
bool GlBackend::timerBusy(const GpuTimer& timer) {
  if (!timer || !timer->enabled) return false;
  GlTimer& t = glTimer(timer);
  if (!t.pending[t.current]) return false;
  GLuint avail = 0;
  glGetQueryObjectuiv(t.queries[t.current], GL_QUERY_RESULT_AVAILABLE, &avail);
  return avail == 0;
}

void GlBackend::destroyTimer(const GpuTimer& timer) {
  if (!timer || !timer->enabled) return;
  GlTimer& t = glTimer(timer);
  glDeleteQueries(2, t.queries);
  // Turns later calls on any copy of the handle into no-ops, including a second destroyTimer.
  t.enabled = false;
}

// Read-back through a pixel-pack buffer and a fence, polled on later frames.
GpuReadback GlBackend::startReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
  int32_t n = checkedMul32(width, height);
  // Four bytes per RGBA pixel: 100 by 50 gives 5000 pixels and 20000 bytes.
  int32_t size = checkedMul32(n, 4);
  auto r = std::make_shared<GlReadback>();
  r->size = size;
  glGenBuffers(1, &r->pixelBuffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, r->pixelBuffer);
  glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLint savedRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<const GlTarget&>(*target).framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // With a pack buffer bound, the last argument is an offset into it, so nullptr means its start
  // and the call need not wait for the pixels.
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead));
  // Left bound, the buffer would make readWindowPixels treat its out pointer as an offset.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Must follow glReadPixels, since the fence signals once the commands before it have completed.
  r->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return r;
}

ReadbackStatus GlBackend::readbackReady(const GpuReadback& readback, bool wait) {
  GlReadback& r = glReadback(readback);
  GLsync fence = static_cast<GLsync>(r.fence);
  // A zero timeout makes this a plain poll that returns at once.
  GLenum result = glClientWaitSync(fence, 0, 0);
  if (result == GL_TIMEOUT_EXPIRED && wait) {
    // Waits at most ten seconds, given in nanoseconds. The flush bit sends the fence to the GPU,
    // as an unsent one could never signal. If the time runs out, the answer is still pending.
    result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 10000000000ull);
  }
  if (result == GL_TIMEOUT_EXPIRED) return ReadbackStatus::pending;
  if (result == GL_WAIT_FAILED) return ReadbackStatus::failed;
  return ReadbackStatus::ready;
}

// Call it once readbackReady reports ready; mapping earlier can stall until the copy finishes. out
// must hold r.size bytes, and is left untouched when mapping fails.
bool GlBackend::readbackData(const GpuReadback& readback, uint8_t* out) {
  GlReadback& r = glReadback(readback);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pixelBuffer);
  void* p = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, r.size, GL_MAP_READ_BIT);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  if (!p) return false;
  std::memcpy(out, p, static_cast<size_t>(r.size));
  // The mapping belongs to the buffer and outlasts the unbinding above, but glUnmapBuffer works on
  // the bound buffer, so it is bound again.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pixelBuffer);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return true;
}

void GlBackend::destroyReadback(const GpuReadback& readback) {
  GlReadback& r = glReadback(readback);
  if (r.fence) glDeleteSync(static_cast<GLsync>(r.fence));
  if (r.pixelBuffer != 0) glDeleteBuffers(1, &r.pixelBuffer);
  // Cleared handles make a second call harmless.
  r.fence = nullptr;
  r.pixelBuffer = 0;
}

}  // namespace mirsel
