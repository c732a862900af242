// The front end without a GPU: formats and value records, the lost-GPU report, and the dispatch of
// operations and handle checks, against the recording backend and fake OpenGL entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "gpu/color.h"
#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"
#include "gpu/gpu_recording.h"

namespace mirsel {
namespace {

using namespace gl;

TEST(GpuFormats, NamesAndSizes) {
  struct Case {
    TextureFormat f;
    const char* name;
    int32_t bytes;
  } cases[] = {
      {TextureFormat::r8, "tfR8", 1},           {TextureFormat::rgba8, "tfRGBA8", 4},       {TextureFormat::rgb10A2, "tfRGB10A2", 4},
      {TextureFormat::rgba16, "tfRGBA16", 8},   {TextureFormat::r32F, "tfR32F", 4},         {TextureFormat::rg32F, "tfRG32F", 8},
      {TextureFormat::rgba16F, "tfRGBA16F", 8}, {TextureFormat::rgba32F, "tfRGBA32F", 16},  {TextureFormat::rgba32UI, "tfRGBA32UI", 16},
      {TextureFormat::depth32F, "tfDepth32F", 4}, {TextureFormat::depth24Stencil8, "tfDepth24Stencil8", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatName(c.f), c.name);
    EXPECT_EQ(bytesPerTexel(c.f), c.bytes) << c.name;
  }
  // Numbers that belong to no format give an empty name instead of failing.
  EXPECT_EQ(formatName(static_cast<TextureFormat>(11)), "");
  EXPECT_EQ(formatName(static_cast<TextureFormat>(255)), "");
}

TEST(GpuFormats, ValueRecords) {
  ClearOp op = clearColor(0.25, 0.5, 0.75, 1, false);
  EXPECT_TRUE(op.clearColor);
  EXPECT_FALSE(op.clearDepth);
  EXPECT_EQ(op.color, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  // The component is stored as a float. 0.1 has no exact binary form, so the expected value must
  // be 0.1f; the double 0.1 would not compare equal.
  EXPECT_EQ(clearColor(0.1, 0, 0, 0, true).color[0], 0.1f);
  VertexAttr a = vertexAttr(3, VertexAttrKind::uint16, 2, 12);
  EXPECT_EQ(a.location, 3);
  EXPECT_EQ(a.kind, VertexAttrKind::uint16);
  EXPECT_EQ(a.components, 2);
  EXPECT_EQ(a.offset, 12);
  EXPECT_EQ(rgba(0.1, 0.2, 0.3, 0.4), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(white, (Color{1, 1, 1, 1}));
  EXPECT_EQ(black, (Color{0, 0, 0, 1}));
  EXPECT_EQ(transparent, (Color{0, 0, 0, 0}));
}

// Returns the text of the error that gpuLost throws. The fallback text matches none of the
// expected messages, so a gpuLost that simply returned would fail the comparison.
std::string lostMessage(const std::string& detail) {
  try {
    gpuLost(detail);
  } catch (const GpuLostError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(GpuLost, HandlerRunsOnceAndItsNoteFollows) {
  EXPECT_EQ(lostMessage("Vulkan: gone"), "The graphics driver stopped working (Vulkan: gone)");
  int calls = 0;
  // The handler holds `calls` by reference, so it must not stay installed after this test ends.
  setGpuLostHandler([&] {
    ++calls;
    return std::string("Your work was saved.");
  });
  EXPECT_EQ(lostMessage("x"), "The graphics driver stopped working (x). Your work was saved.");
  // The first loss used the handler up, so the same call now gives the message without a note.
  EXPECT_EQ(lostMessage("x"), "The graphics driver stopped working (x)");
  EXPECT_EQ(calls, 1);
  // An empty note adds nothing, not even the full stop that separates a note from the message.
  setGpuLostHandler([] { return std::string(); });
  EXPECT_EQ(lostMessage("y"), "The graphics driver stopped working (y)");
  // An error thrown inside the handler is swallowed: the caller still gets the report of the lost
  // GPU, not the ValueError.
  setGpuLostHandler([]() -> std::string { throw ValueError("handler failed"); });
  EXPECT_EQ(lostMessage("z"), "The graphics driver stopped working (z)");
  // An OS error handler catches it too.
  EXPECT_THROW(gpuLost("w"), OSError);
}

TEST(GpuDispatch, RecordingBackendSeesTheCalls) {
  // Declared outside the block so that its calls can still be read once the scope has taken the
  // backend out again.
  RecordingGpu rec;
  {
    RecordingGpuScope scope(rec);
    // The recording backend has a slot of its own: the selector is left alone.
    EXPECT_EQ(gpuBackend, GpuBackendKind::openGL);
    GpuTexture t = gpuNewTexture(4, 2, TextureFormat::r8, nullptr, true, false);
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->format, TextureFormat::r8);
    GpuMesh m = gpuNewMesh(8, {vertexAttr(0, VertexAttrKind::float32, 2, 0)}, 0, {}, false);
    gpuBindTexture(t, 2);
    gpuSetScissor(1, 2, 3, 4);
    EXPECT_TRUE(gpuScissorEnabled());
    gpuDraw(m, PrimitiveKind::triangles, 0, 6);
    gpuDestroyTexture(t);
    // Destroying marks the object behind the handle as invalid; `t` itself still points to it, so
    // asking is allowed.
    EXPECT_FALSE(gpuTextureValid(t));
    EXPECT_TRUE(gpuSameTexture(nullptr, t));  // nil and destroyed both name no texture
    EXPECT_FALSE(gpuTextureValid(nullptr));
    gpuEndTarget(nullptr);  // empty stack: nothing at all
    EXPECT_EQ(gpuMemoryReport(), "");
  }
  EXPECT_EQ(gpuBackend, GpuBackendKind::openGL);
  // The list is compared whole, so it also proves that the queries and the gpuEndTarget on an
  // empty stack record nothing. Textures and meshes share one numbering, #1 and #2. The mesh line
  // gives the number of attributes, 1, in place of the attributes themselves.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{
                           "gpuNewTexture(#1, 4, 2, tfR8, true, false)",
                           "gpuNewMesh(#2, 8, 1, 0, 0, false)",
                           "gpuBindTexture(#1, 2)",
                           "gpuSetScissor(1, 2, 3, 4)",
                           "gpuDraw(#2, 1, 0, 6)",
                           "gpuDestroyTexture(#1)",
                       }));
}

TEST(GpuDispatch, RecordingTargetsAndFrames) {
  RecordingGpu rec;
  RecordingGpuScope scope(rec);
  gpuBeginWindowFrame(640, 480, 0.5, 0.25, 0, 1, true);
  GpuTarget t = gpuNewTarget(32, 16, true, 0, TextureFormat::rgba16F, true);
  // Stops the test here if there is no colour texture, since the next line reads through the
  // pointer.
  ASSERT_NE(gpuTargetColor(t), nullptr);
  EXPECT_EQ(gpuTargetColor(t)->format, TextureFormat::rgba16F);
  EXPECT_EQ(gpuTargetDepth(t)->format, TextureFormat::depth32F);
  EXPECT_TRUE(gpuTargetHasDepth(t));
  gpuBeginTarget(t, clearColor(1, 0, 0, 1, false));
  // Beginning a target sets the viewport to its size: 32 wide, no longer the 640 of the window
  // frame.
  EXPECT_EQ(gpuGetViewport().width, 32);
  gpuEndFrame();
  gpuEndTarget(nullptr);  // the frame's end emptied the stack
  gpuDestroyTarget(t);
  // The target owns its colour texture, which becomes invalid along with it, though the handle can
  // still be fetched from the destroyed target.
  EXPECT_FALSE(gpuTextureValid(gpuTargetColor(t)));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{
                           "gpuBeginWindowFrame(640, 480, 0.5, 0.25, 0.0, 1.0, true)",
                           "gpuNewTarget(#1, 32, 16, true, 0, tfRGBA16F, true)",
                           "gpuBeginTarget(#1, true, false, 1.0, 0.0, 0.0, 1.0)",
                           "gpuEndFrame()",
                           "gpuDestroyTarget(#1)",
                       }));
}

TEST(GpuDispatch, EmptyVulkanSlotRefusesToStart) {
  // Choosing a backend whose slot is empty raises nothing yet; the first call made through it
  // does.
  gpuBackend = GpuBackendKind::vulkan;
  EXPECT_THROW(gpuSetViewport(0, 0, 1, 1), GpuStartError);
  // The selector is global, and other tests in the same process expect to find OpenGL in it.
  gpuBackend = GpuBackendKind::openGL;
}

// Fake OpenGL entry points that only count, for the dispatch on the OpenGL side.
std::vector<std::string> gGlCalls;
void fakeViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  gGlCalls.push_back("glViewport " + std::to_string(x) + " " + std::to_string(y) + " " +
                     std::to_string(w) + " " + std::to_string(h));
}
void fakeBindTexture(GLenum, GLuint name) { gGlCalls.push_back("glBindTexture " + std::to_string(name)); }
// Logs the unit's index instead of the raw constant: GL_TEXTURE0 + 1 appears as "glActiveTexture
// 1".
void fakeActiveTexture(GLenum unit) { gGlCalls.push_back("glActiveTexture " + std::to_string(unit - GL_TEXTURE0)); }
// Stands behind every remaining name, so that an unexpected OpenGL call shows up as "other" in the
// compared lists.
void anyOther() { gGlCalls.push_back("other"); }

// Leaves the table empty behind it, as the driver tests do.
class GpuDispatchGl : public ::testing::Test {
 protected:
  // Only the function table is cleaned up here. A test that changes `gpuBackend` or fills a slot
  // has to put that back itself.
  void TearDown() override { loadGl([](const char*) -> void* { return nullptr; }); }
};

void loadCountingGl() {
  loadGl([](const char* name) -> void* {
    std::string n = name;
    if (n == "glViewport") return reinterpret_cast<void*>(&fakeViewport);
    if (n == "glBindTexture") return reinterpret_cast<void*>(&fakeBindTexture);
    if (n == "glActiveTexture") return reinterpret_cast<void*>(&fakeActiveTexture);
    return reinterpret_cast<void*>(&anyOther);
  });
  // Cleared last, so that the log holds only what the test calls after loading.
  gGlCalls.clear();
}

TEST_F(GpuDispatchGl, EveryValueButOneIsOpenGL) {
  loadCountingGl();
  for (uint8_t value : {0, 2, 7, 255}) {
    gpuBackend = GpuBackendKind(value);
    // The selector value is passed as x as well, so each logged line tells which value sent it. No
    // line with x = 1 may appear in the log below.
    gpuSetViewport(value, 0, 5, 6);
  }
  // 1 is Vulkan, whose slot is empty.
  gpuBackend = GpuBackendKind::vulkan;
  EXPECT_THROW(gpuSetViewport(1, 0, 5, 6), GpuStartError);
  gpuBackend = GpuBackendKind::openGL;
  EXPECT_EQ(gGlCalls, (std::vector<std::string>{"glViewport 0 0 5 6", "glViewport 2 0 5 6",
                                                "glViewport 7 0 5 6", "glViewport 255 0 5 6"}));
}

// A backend in the Vulkan slot sees value 1 only; a recording backend in its own slot sees every
// call whatever the value, and once it is gone the value decides again.
TEST_F(GpuDispatchGl, EachSlotGetsItsCalls) {
  loadCountingGl();
  RecordingGpu vulkan, recording;
  EXPECT_FALSE(gpuBackendInstalled(GpuBackendKind::vulkan));
  EXPECT_TRUE(gpuBackendInstalled(GpuBackendKind::openGL));
  // setGpuBackendSlot returns the slot's previous occupant: null here, and `&vulkan` when the slot
  // is emptied further down.
  EXPECT_EQ(setGpuBackendSlot(GpuBackendKind::vulkan, &vulkan), nullptr);
  EXPECT_TRUE(gpuBackendInstalled(GpuBackendKind::vulkan));
  for (uint8_t value : {0, 1}) {
    gpuBackend = GpuBackendKind(value);
    // In this test x is the selector value and y the phase: 0 before the recording scope, 1 inside
    // it and 2 after it. The expected lists can be read off from that.
    gpuSetViewport(value, 0, 5, 6);
  }
  {
    RecordingGpuScope scope(recording);
    EXPECT_TRUE(gpuBackendInstalled(GpuBackendKind::recording));
    for (uint8_t value : {0, 1, 2}) {
      gpuBackend = GpuBackendKind(value);
      gpuSetViewport(value, 1, 5, 6);
    }
  }
  EXPECT_FALSE(gpuBackendInstalled(GpuBackendKind::recording));
  gpuBackend = GpuBackendKind::vulkan;
  gpuSetViewport(1, 2, 5, 6);
  gpuBackend = GpuBackendKind::openGL;
  // The slot holds a plain pointer to a local object, so it must be emptied before `vulkan` goes
  // out of scope.
  EXPECT_EQ(setGpuBackendSlot(GpuBackendKind::vulkan, nullptr), &vulkan);
  EXPECT_EQ(gGlCalls, (std::vector<std::string>{"glViewport 0 0 5 6"}));
  EXPECT_EQ(vulkan.calls, (std::vector<std::string>{"gpuSetViewport(1, 0, 5, 6)", "gpuSetViewport(1, 2, 5, 6)"}));
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"gpuSetViewport(0, 1, 5, 6)", "gpuSetViewport(1, 1, 5, 6)",
                                                       "gpuSetViewport(2, 1, 5, 6)"}));
  // The built-in OpenGL backend stays in its slot.
  EXPECT_THROW(setGpuBackendSlot(GpuBackendKind::openGL, &vulkan), ValueError);
}

// A handle made by the recording backend belongs to it alone: neither OpenGL nor a Vulkan backend
// takes it, even while the selector says Vulkan.
TEST_F(GpuDispatchGl, RecordingHandlesStayWithTheRecordingBackend) {
  loadCountingGl();
  RecordingGpu vulkan, recording;
  // Declared outside the block because the handle has to outlive the scope of the backend that
  // made it.
  GpuTexture recorded;
  {
    RecordingGpuScope scope(recording);
    recorded = gpuNewTexture(1, 1, TextureFormat::rgba8, nullptr, false, false);
  }
  EXPECT_EQ(recorded->backend, GpuBackendKind::recording);
  EXPECT_THROW(gpuBindTexture(recorded, 0), ConversionError);
  GpuBackendOps* saved = setGpuBackendSlot(GpuBackendKind::vulkan, &vulkan);
  gpuBackend = GpuBackendKind::vulkan;
  // The backend in the Vulkan slot is a RecordingGpu too, yet it is refused the handle: what
  // counts is the kind stored in the handle, not the class of the backend.
  EXPECT_THROW(gpuBindTexture(recorded, 0), ConversionError);
  gpuBackend = GpuBackendKind::openGL;
  setGpuBackendSlot(GpuBackendKind::vulkan, saved);
  // Both logs are empty, so the handle check comes before any call is passed on to a backend.
  EXPECT_TRUE(gGlCalls.empty());
  EXPECT_TRUE(vulkan.calls.empty());
}

TEST_F(GpuDispatchGl, WrongBackendHandleRaisesBeforeAnything) {
  loadCountingGl();
  RecordingGpu rec;
  GpuTexture vkTexture;
  {
    RecordingGpuScope scope(rec);
    vkTexture = gpuNewTexture(1, 1, TextureFormat::rgba8, nullptr, false, false);
  }
  // Built by hand, with no driver call, so the log stays empty until the bind below. The name 7
  // only has to be recognizable there.
  auto glTexture = std::make_shared<GlTexture>();
  glTexture->name = 7;
  // OpenGL active: a recording-side texture raises and no OpenGL function runs.
  try {
    gpuBindTexture(vkTexture, 1);
    FAIL() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "invalid object conversion");
  }
  // The first handle is a valid OpenGL one; the second is checked as well and raises.
  EXPECT_THROW(gpuSameTexture(glTexture, vkTexture), ConversionError);
  EXPECT_TRUE(gGlCalls.empty());
  gpuBindTexture(glTexture, 1);
  // Binding to unit 1 selects that unit, binds the texture, then goes back to unit 0, so unit 0 is
  // the active one between calls.
  EXPECT_EQ(gGlCalls, (std::vector<std::string>{"glActiveTexture 1", "glBindTexture 7",
                                                "glActiveTexture 0"}));

  // The recording backend active: the OpenGL texture raises and the backend sees nothing.
  RecordingGpuScope scope(rec);
  // `rec` still holds the gpuNewTexture call from the first scope; without this the final check
  // for an empty list would fail.
  rec.clear();
  EXPECT_THROW(gpuBindTexture(glTexture, 0), ConversionError);
  auto glTarget = std::make_shared<GlTarget>();
  EXPECT_THROW(gpuBlitTargets(glTarget, nullptr, 0, 0, 1, 1, 0, 0, true, false, false, false),
               ConversionError);
  // `vkTexture` belongs to the active backend and only the second argument is foreign, so one
  // wrong handle is enough to refuse the whole call.
  EXPECT_THROW(gpuNewTextureTarget(vkTexture, glTexture), ConversionError);
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
}  // namespace mirsel
