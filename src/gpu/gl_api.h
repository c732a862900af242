// Our own declarations of the OpenGL 3.3 core types, constants and the 132 entry points that the
// OpenGL backend calls. Only the backend's .cpp files include this; the slots are filled by loadGl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mirsel::gl {

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLfloat = float;
using GLdouble = double;
using GLchar = char;
using GLubyte = unsigned char;
using GLintptr = std::ptrdiff_t;
using GLsizeiptr = std::ptrdiff_t;
using GLuint64 = uint64_t;
// Declared without a body, so a GLsync can be held, compared with nullptr and passed on, but not
// looked into. It comes from glFenceSync and is released with glDeleteSync, not with delete.
struct GLsyncObject;
using GLsync = GLsyncObject*;

// These are typed constants inside the namespace, not macros. A system OpenGL header included
// earlier in the same .cpp would define the same names as macros and turn these declarations into
// syntax errors.
inline constexpr GLenum GL_NO_ERROR = 0;
// An error stays recorded until glGetError reads it, so the code found may belong to a much
// earlier call. A command refused with one of these three has had no other effect.
inline constexpr GLenum GL_INVALID_ENUM = 0x0500;
inline constexpr GLenum GL_INVALID_VALUE = 0x0501;
inline constexpr GLenum GL_INVALID_OPERATION = 0x0502;
// Unlike the three above, this one leaves the GL state undefined, so carrying on as if the command
// had merely been skipped is wrong.
inline constexpr GLenum GL_OUT_OF_MEMORY = 0x0505;
// A GLboolean is a single byte, so a buffer for glGetBooleanv is counted in bytes, whereas
// glGetShaderiv writes its yes or no as a full GLint.
inline constexpr GLboolean GL_FALSE = 0;
inline constexpr GLboolean GL_TRUE = 1;
// Zero has several names here, among them GL_NO_ERROR, GL_ZERO and GL_POINTS; the parameter
// decides the meaning. As a draw or read buffer, GL_NONE switches colour off, as a depth-only
// framebuffer needs.
inline constexpr GLenum GL_NONE = 0;

inline constexpr GLenum GL_VENDOR = 0x1F00;
inline constexpr GLenum GL_RENDERER = 0x1F01;
inline constexpr GLenum GL_VERSION = 0x1F02;
// In a core profile glGetString refuses this name with GL_INVALID_ENUM. Extension names are read
// singly with glGetStringi, by index from 0 to GL_NUM_EXTENSIONS - 1.
inline constexpr GLenum GL_EXTENSIONS = 0x1F03;
inline constexpr GLenum GL_SHADING_LANGUAGE_VERSION = 0x8B8C;
// An integer, read with glGetIntegerv rather than with the string calls.
inline constexpr GLenum GL_NUM_EXTENSIONS = 0x821D;

// The core profile has no quads, so a rectangle is drawn as two triangles.
inline constexpr GLenum GL_POINTS = 0x0000;
inline constexpr GLenum GL_LINES = 0x0001;
inline constexpr GLenum GL_TRIANGLES = 0x0004;
// n vertices give n - 2 triangles, so a rectangle needs 4 vertices where GL_TRIANGLES needs 6. GL
// allows for the alternating winding, and culling sees one consistent face.
inline constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;
// Each triangle shares the first vertex, which fills a convex ring correctly but can spill outside
// a concave one.
inline constexpr GLenum GL_TRIANGLE_FAN = 0x0006;

// The first three are also the index types of glDrawElements, at 1, 2 and 4 bytes an index. The
// type given there must match what was written to the element buffer.
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;
inline constexpr GLenum GL_UNSIGNED_INT = 0x1405;
inline constexpr GLenum GL_FLOAT = 0x1406;
// One 32-bit word for four components, the first in the lowest 10 bits and alpha in the top 2:
// opaque red is 0xC00003FF. As a vertex attribute it needs size 4.
inline constexpr GLenum GL_UNSIGNED_INT_2_10_10_10_REV = 0x8368;
// Depth sits in the upper 24 bits and stencil in the lower 8, so 0xFFFFFF00 is depth 1 with
// stencil 0. It goes with GL_DEPTH_STENCIL only.
inline constexpr GLenum GL_UNSIGNED_INT_24_8 = 0x84FA;

// The unsized names describe pixels in the caller's memory, as the format argument; the sized ones
// further down choose what the GPU stores, as internalformat.
inline constexpr GLenum GL_DEPTH_COMPONENT = 0x1902;
inline constexpr GLenum GL_RED = 0x1903;
inline constexpr GLenum GL_RGBA = 0x1908;
inline constexpr GLenum GL_RG = 0x8227;
// Integer storage such as GL_RGBA32UI must be uploaded and read with this format; plain GL_RGBA
// there is GL_INVALID_OPERATION.
inline constexpr GLenum GL_RGBA_INTEGER = 0x8D99;
inline constexpr GLenum GL_DEPTH_STENCIL = 0x84F9;
// A shader that samples a one-channel texture gets 0 for green and blue and 1 for alpha, so
// coverage kept here is read from red.
inline constexpr GLenum GL_R8 = 0x8229;
inline constexpr GLenum GL_RGBA8 = 0x8058;
// The same 32 bits a pixel as GL_RGBA8, with finer colour paid for by an alpha of only four
// levels.
inline constexpr GLenum GL_RGB10_A2 = 0x8059;
inline constexpr GLenum GL_RGBA16 = 0x805B;
// Float formats keep values outside 0..1, which the normalised ones above clamp. The cost grows
// quickly: 1024 x 1024 pixels take 4 MiB as GL_RGBA8 and 16 MiB as GL_RGBA32F.
inline constexpr GLenum GL_R32F = 0x822E;
inline constexpr GLenum GL_RG32F = 0x8230;
inline constexpr GLenum GL_RGBA16F = 0x881A;
inline constexpr GLenum GL_RGBA32F = 0x8814;
// Whole numbers are neither filtered nor blended: sampling needs GL_NEAREST and an unsigned
// sampler in the shader. Clear such a target with glClearBufferuiv, because glClear leaves its
// contents undefined.
inline constexpr GLenum GL_RGBA32UI = 0x8D70;
// Depth can be blitted only between equal depth formats, so a target that receives this depth must
// use the same one.
inline constexpr GLenum GL_DEPTH_COMPONENT32F = 0x8CAC;
inline constexpr GLenum GL_DEPTH24_STENCIL8 = 0x88F0;

inline constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
// The layers share one size and format, and the depth argument of glTexImage3D is their number.
// The layer coordinate is rounded, not filtered, so neighbouring layers do not bleed into each
// other.
inline constexpr GLenum GL_TEXTURE_2D_ARRAY = 0x8C1A;
// glActiveTexture wants GL_TEXTURE0 + i, but a sampler uniform and glBindSampler want plain i:
// unit 3 is 0x84C3 for the first and 3 for the others.
inline constexpr GLenum GL_TEXTURE0 = 0x84C0;
// Answers for the active unit only, so saving another unit's binding means switching to that unit
// first.
inline constexpr GLenum GL_TEXTURE_BINDING_2D = 0x8069;
// Returns GL_TEXTURE0 + i, which can be handed straight back to glActiveTexture.
inline constexpr GLenum GL_ACTIVE_TEXTURE = 0x84E0;
// A sampler object bound to a unit overrides the filter and wrap settings of the texture there.
// One left bound changes later draws, and binding 0 brings the texture's own settings back.
inline constexpr GLenum GL_SAMPLER_BINDING = 0x8919;
inline constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
// The initial setting uses mipmaps, so a texture with only level 0 is incomplete and does not
// sample properly until this is set to GL_NEAREST or GL_LINEAR.
inline constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
// GLint rather than GLenum from here to GL_CLAMP_TO_EDGE, because glTexParameteri and
// glSamplerParameteri take the value as a GLint.
inline constexpr GLint GL_NEAREST = 0x2600;
inline constexpr GLint GL_LINEAR = 0x2601;
// Valid for shrinking only, and it needs the whole chain of levels: an 8 x 8 texture has four, of
// 8, 4, 2 and 1. glGenerateMipmap must run again after level 0 changes.
inline constexpr GLint GL_LINEAR_MIPMAP_LINEAR = 0x2703;
inline constexpr GLint GL_REPEAT = 0x2901;
// With GL_REPEAT, linear filtering at a border mixes in texels from the opposite edge; clamping
// prevents that.
inline constexpr GLint GL_CLAMP_TO_EDGE = 0x812F;

// Counted in pixels, not bytes, and 0 means the width being uploaded. It allows part of a wider
// image to be sent, but it stays set and would skew later uploads unless put back.
inline constexpr GLenum GL_UNPACK_ROW_LENGTH = 0x0CF2;
// Starts at 4, which makes GL read rows at multiples of 4 bytes: a one-byte image 5 wide is read 8
// bytes a row. Tightly packed rows of that kind need 1.
inline constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
// The same rule for rows written by glReadPixels. Four-byte pixels fit the initial 4 at any width.
inline constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;

inline constexpr GLenum GL_ARRAY_BUFFER = 0x8892;
// This binding is stored in the bound vertex array, while GL_ARRAY_BUFFER is not:
// glVertexAttribPointer records the buffer bound at the time of its call. Unbinding the element
// buffer while the vertex array is bound therefore takes its indices away.
inline constexpr GLenum GL_ELEMENT_ARRAY_BUFFER = 0x8893;
inline constexpr GLenum GL_ARRAY_BUFFER_BINDING = 0x8894;
inline constexpr GLenum GL_ELEMENT_ARRAY_BUFFER_BINDING = 0x8895;
// While a buffer is bound here, the pixels pointer of glReadPixels is a byte offset into it and
// the call need not wait for the GPU. Bind 0 before reading into ordinary memory.
inline constexpr GLenum GL_PIXEL_PACK_BUFFER = 0x88EB;
// When saved state is put back, the vertex array must come before the element buffer; otherwise
// the element binding lands in the wrong vertex array.
inline constexpr GLenum GL_VERTEX_ARRAY_BINDING = 0x85B5;
inline constexpr GLenum GL_CURRENT_PROGRAM = 0x8B8D;
// The limit for each side of a 2D texture, not for its area; glTexImage2D refuses a larger one
// with GL_INVALID_VALUE.
inline constexpr GLenum GL_MAX_TEXTURE_SIZE = 0x0D33;
// The usage values are hints about how often data changes and who reads it. They affect speed, not
// what may be done with the buffer.
inline constexpr GLenum GL_STREAM_DRAW = 0x88E0;
inline constexpr GLenum GL_STREAM_READ = 0x88E1;
inline constexpr GLenum GL_STATIC_DRAW = 0x88E4;
inline constexpr GLenum GL_DYNAMIC_DRAW = 0x88E8;
// The mapped pointer is good only until glUnmapBuffer, and GL may not read from or write to the
// buffer while it is mapped this way.
inline constexpr GLbitfield GL_MAP_READ_BIT = 0x0001;

// The one condition glFenceSync accepts; its flags argument must be 0.
inline constexpr GLenum GL_SYNC_GPU_COMMANDS_COMPLETE = 0x9117;
// Makes the wait flush the queue first. Without it or a glFlush, the fence may never reach the
// GPU, and a loop that polls with timeout 0 could spin for ever.
inline constexpr GLbitfield GL_SYNC_FLUSH_COMMANDS_BIT = 0x00000001;
// Means the fence had passed before the wait began, and GL_CONDITION_SATISFIED that it passed
// during it; both mean the work is done.
inline constexpr GLenum GL_ALREADY_SIGNALED = 0x911A;
// Not a failure, only not finished yet. Timeouts are in nanoseconds, so 1 ms is 1000000.
inline constexpr GLenum GL_TIMEOUT_EXPIRED = 0x911B;
inline constexpr GLenum GL_CONDITION_SATISFIED = 0x911C;
inline constexpr GLenum GL_WAIT_FAILED = 0x911D;

inline constexpr GLenum GL_FRAGMENT_SHADER = 0x8B30;
inline constexpr GLenum GL_VERTEX_SHADER = 0x8B31;
// Bad shader source raises no GL error; only this status, read with glGetShaderiv, tells. Linking
// has its own, read with glGetProgramiv.
inline constexpr GLenum GL_COMPILE_STATUS = 0x8B81;
// Locations set with glBindAttribLocation and glBindFragDataLocation take effect at the next link,
// so they must be set before glLinkProgram.
inline constexpr GLenum GL_LINK_STATUS = 0x8B82;
// Counts the closing zero byte, and is 0 when there is no log.
inline constexpr GLenum GL_INFO_LOG_LENGTH = 0x8B84;

// Has to be enabled, and the cutting index set with glPrimitiveRestartIndex to suit the index
// type: 0xFFFF for 16-bit indices does not cut 32-bit ones that use 0xFFFFFFFF.
inline constexpr GLenum GL_PRIMITIVE_RESTART = 0x8F9D;
inline constexpr GLenum GL_CULL_FACE = 0x0B44;
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
// With depth writes off, glClear leaves the depth buffer alone too, so they must be turned on
// before clearing it.
inline constexpr GLenum GL_DEPTH_WRITEMASK = 0x0B72;
inline constexpr GLenum GL_BLEND = 0x0BE2;
// Yields four integers, x, y, width and height, so the receiving array needs room for four.
// GL_SCISSOR_BOX does the same.
inline constexpr GLenum GL_VIEWPORT = 0x0BA2;
inline constexpr GLenum GL_SCISSOR_BOX = 0x0C10;
// The scissor also limits glClear and glBlitFramebuffer, which the viewport does not; a scissor
// left on clears only part of the target.
inline constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
// Yields four values, one a channel. The mask applies to glClear as well as to drawing.
inline constexpr GLenum GL_COLOR_WRITEMASK = 0x0C23;
// Widths above 1 are not guaranteed in a core profile, so wide lines have to be drawn as filled
// shapes.
inline constexpr GLenum GL_LINE_WIDTH = 0x0B21;
// Reports the colour half only, while glBlendEquation sets colour and alpha together.
inline constexpr GLenum GL_BLEND_EQUATION_RGB = 0x8009;
// glBlendFuncSeparate takes source colour, destination colour, source alpha, destination alpha:
// the order of these four lines, not of their numbers.
inline constexpr GLenum GL_BLEND_SRC_RGB = 0x80C9;
inline constexpr GLenum GL_BLEND_DST_RGB = 0x80C8;
inline constexpr GLenum GL_BLEND_SRC_ALPHA = 0x80CB;
inline constexpr GLenum GL_BLEND_DST_ALPHA = 0x80CA;
inline constexpr GLenum GL_DEPTH_FUNC = 0x0B74;
inline constexpr GLenum GL_CULL_FACE_MODE = 0x0B45;

// The bits can be joined for a single glClear. In glBlitFramebuffer, a mask with the depth bit
// requires the GL_NEAREST filter.
inline constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
inline constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

inline constexpr GLenum GL_ZERO = 0;
inline constexpr GLenum GL_ONE = 1;
inline constexpr GLenum GL_SRC_ALPHA = 0x0302;
inline constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum GL_FUNC_ADD = 0x8006;
// Keeps the larger value of each channel and ignores the blend factors, so overlapping shapes do
// not add up.
inline constexpr GLenum GL_MAX = 0x8008;
inline constexpr GLenum GL_LESS = 0x0201;
// Lets a second pass over the same geometry through at equal depth, which GL_LESS rejects.
inline constexpr GLenum GL_LEQUAL = 0x0203;
// Differs from switching GL_DEPTH_TEST off: every fragment passes, but depth is still written,
// which it is not with the test disabled.
inline constexpr GLenum GL_ALWAYS = 0x0207;
// Front is decided by winding on screen, counter-clockwise unless glFrontFace says otherwise, so a
// mirroring transform swaps front and back.
inline constexpr GLenum GL_FRONT = 0x0404;
inline constexpr GLenum GL_BACK = 0x0405;

// In nanoseconds. 32 bits overflow after about 4.29 seconds, which is what glGetQueryObjectui64v
// avoids. Two such queries cannot be open at the same time.
inline constexpr GLenum GL_TIME_ELAPSED = 0x88BF;
// Reading this waits until the GPU has finished; ask for GL_QUERY_RESULT_AVAILABLE first to avoid
// a stall.
inline constexpr GLenum GL_QUERY_RESULT = 0x8866;
inline constexpr GLenum GL_QUERY_RESULT_AVAILABLE = 0x8867;

// Binding to this target replaces both the read and the draw framebuffer. A blit between two needs
// the separate targets below.
inline constexpr GLenum GL_FRAMEBUFFER = 0x8D40;
inline constexpr GLenum GL_READ_FRAMEBUFFER = 0x8CA8;
inline constexpr GLenum GL_DRAW_FRAMEBUFFER = 0x8CA9;
// Saved apart from the read binding because the two can differ; restoring through GL_FRAMEBUFFER
// would make them the same.
inline constexpr GLenum GL_DRAW_FRAMEBUFFER_BINDING = 0x8CA6;
inline constexpr GLenum GL_READ_FRAMEBUFFER_BINDING = 0x8CAA;
// Storage that can be drawn to but not sampled by a shader. Multisampled contents are resolved by
// a blit into a single-sampled framebuffer.
inline constexpr GLenum GL_RENDERBUFFER = 0x8D41;
// Further colour attachments follow by number, GL_COLOR_ATTACHMENT0 + i.
inline constexpr GLenum GL_COLOR_ATTACHMENT0 = 0x8CE0;
inline constexpr GLenum GL_DEPTH_ATTACHMENT = 0x8D00;
// Attaches one combined image to both points, as GL_DEPTH24_STENCIL8 needs if its stencil half is
// to be used.
inline constexpr GLenum GL_DEPTH_STENCIL_ATTACHMENT = 0x821A;
// The only status that allows drawing, and worth asking again when attachments change.
// glCheckFramebufferStatus returns 0 if the query itself fails.
inline constexpr GLenum GL_FRAMEBUFFER_COMPLETE = 0x8CD5;

// X(return type, name, parameter list), in the order of the entry-point table.
#define MIRSEL_GL_ENTRY_POINTS(X)                                                                \
  X(const GLubyte*, glGetString, (GLenum name))                                                  \
  X(const GLubyte*, glGetStringi, (GLenum name, GLuint index))                                   \
  X(void, glGetIntegerv, (GLenum pname, GLint * data))                                           \
  X(GLboolean, glIsEnabled, (GLenum cap))                                                        \
  X(void, glGetFloatv, (GLenum pname, GLfloat * data))                                           \
  X(GLenum, glGetError, ())                                                                      \
  X(void, glEnable, (GLenum cap))                                                                \
  X(void, glDisable, (GLenum cap))                                                               \
  X(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h))                                  \
  X(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h))                                   \
  X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                            \
  X(void, glClearDepth, (GLdouble d))                                                            \
  X(void, glClearStencil, (GLint s))                                                             \
  X(void, glClear, (GLbitfield mask))                                                            \
  X(void, glDepthFunc, (GLenum func))                                                            \
  X(void, glDepthMask, (GLboolean flag))                                                         \
  X(void, glDepthRange, (GLdouble n, GLdouble f))                                                \
  X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                     \
  X(void, glBlendFunc, (GLenum s, GLenum d))                                                     \
  X(void, glBlendFuncSeparate, (GLenum sr, GLenum dr, GLenum sa, GLenum da))                     \
  X(void, glBlendEquation, (GLenum mode))                                                        \
  X(void, glCullFace, (GLenum mode))                                                             \
  X(void, glFrontFace, (GLenum mode))                                                            \
  X(void, glPolygonMode, (GLenum face, GLenum mode))                                             \
  X(void, glPolygonOffset, (GLfloat factor, GLfloat units))                                      \
  X(void, glLineWidth, (GLfloat w))                                                              \
  X(void, glPointSize, (GLfloat s))                                                              \
  X(void, glPixelStorei, (GLenum pname, GLint param))                                            \
  X(void, glReadPixels,                                                                          \
    (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels))          \
  X(void, glFlush, ())                                                                           \
  X(void, glPrimitiveRestartIndex, (GLuint index))                                               \
  X(void, glGenQueries, (GLsizei n, GLuint * ids))                                               \
  X(void, glDeleteQueries, (GLsizei n, const GLuint* ids))                                       \
  X(void, glBeginQuery, (GLenum target, GLuint id))                                              \
  X(void, glEndQuery, (GLenum target))                                                           \
  X(void, glGetQueryObjectuiv, (GLuint id, GLenum pname, GLuint * params))                       \
  X(void, glGetQueryObjectui64v, (GLuint id, GLenum pname, GLuint64 * params))                   \
  X(void, glFinish, ())                                                                          \
  X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask))                                  \
  X(void, glStencilOp, (GLenum sfail, GLenum dpfail, GLenum dppass))                             \
  X(void, glStencilMask, (GLuint mask))                                                          \
  X(void, glReadBuffer, (GLenum src))                                                            \
  X(void, glDrawBuffer, (GLenum buf))                                                            \
  X(void, glDrawBuffers, (GLsizei n, const GLenum* bufs))                                        \
  X(void, glClearBufferuiv, (GLenum buffer, GLint drawbuffer, const GLuint* value))              \
  X(void, glGetBooleanv, (GLenum pname, GLboolean * data))                                       \
  X(void, glGetFramebufferAttachmentParameteriv,                                                 \
    (GLenum target, GLenum attachment, GLenum pname, GLint * params))                            \
  X(void, glGetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint * params))           \
  X(void, glClearDepthf, (GLfloat d))                                                            \
  X(void, glDepthRangef, (GLfloat n, GLfloat f))                                                 \
  X(GLuint, glCreateShader, (GLenum type))                                                       \
  X(void, glShaderSource,                                                                        \
    (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))            \
  X(void, glCompileShader, (GLuint shader))                                                      \
  X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params))                          \
  X(void, glGetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))     \
  X(void, glDeleteShader, (GLuint shader))                                                       \
  X(GLuint, glCreateProgram, ())                                                                 \
  X(void, glAttachShader, (GLuint program, GLuint shader))                                       \
  X(void, glLinkProgram, (GLuint program))                                                       \
  X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params))                        \
  X(void, glGetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log))   \
  X(void, glUseProgram, (GLuint program))                                                        \
  X(void, glDeleteProgram, (GLuint program))                                                     \
  X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name))                           \
  X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name))                            \
  X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name))              \
  X(void, glBindFragDataLocation, (GLuint program, GLuint color, const GLchar* name))            \
  X(void, glUniform1i, (GLint loc, GLint v0))                                                    \
  X(void, glUniform1f, (GLint loc, GLfloat v0))                                                  \
  X(void, glUniform2i, (GLint loc, GLint v0, GLint v1))                                          \
  X(void, glUniform4i, (GLint loc, GLint v0, GLint v1, GLint v2, GLint v3))                      \
  X(void, glUniform2f, (GLint loc, GLfloat v0, GLfloat v1))                                      \
  X(void, glUniform3f, (GLint loc, GLfloat v0, GLfloat v1, GLfloat v2))                          \
  X(void, glUniform4f, (GLint loc, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3))              \
  X(void, glUniform1fv, (GLint loc, GLsizei count, const GLfloat* v))                            \
  X(void, glUniform2fv, (GLint loc, GLsizei count, const GLfloat* v))                            \
  X(void, glUniform3fv, (GLint loc, GLsizei count, const GLfloat* v))                            \
  X(void, glUniform4fv, (GLint loc, GLsizei count, const GLfloat* v))                            \
  X(void, glUniformMatrix3fv, (GLint loc, GLsizei count, GLboolean transpose, const GLfloat* v)) \
  X(void, glUniformMatrix4fv, (GLint loc, GLsizei count, GLboolean transpose, const GLfloat* v)) \
  X(void, glGenBuffers, (GLsizei n, GLuint * buffers))                                           \
  X(void, glBindBuffer, (GLenum target, GLuint buffer))                                          \
  X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))        \
  X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))  \
  X(void*, glMapBufferRange,                                                                     \
    (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))                      \
  X(GLboolean, glUnmapBuffer, (GLenum target))                                                   \
  X(GLsync, glFenceSync, (GLenum condition, GLbitfield flags))                                   \
  X(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout))                 \
  X(void, glDeleteSync, (GLsync sync))                                                           \
  X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers))                                   \
  X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays))                                       \
  X(void, glBindVertexArray, (GLuint array))                                                     \
  X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays))                               \
  X(void, glEnableVertexAttribArray, (GLuint index))                                             \
  X(void, glDisableVertexAttribArray, (GLuint index))                                            \
  X(void, glVertexAttribPointer,                                                                 \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,                \
     const void* pointer))                                                                       \
  X(void, glVertexAttribIPointer,                                                                \
    (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer))                \
  X(void, glVertexAttribDivisor, (GLuint index, GLuint divisor))                                 \
  X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count))                               \
  X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))        \
  X(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances))   \
  X(void, glDrawElementsInstanced,                                                               \
    (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances))           \
  X(void, glGenTextures, (GLsizei n, GLuint * textures))                                         \
  X(void, glBindTexture, (GLenum target, GLuint texture))                                        \
  X(void, glTexImage2D,                                                                          \
    (GLenum target, GLint level, GLint internalformat, GLsizei w, GLsizei h, GLint border,       \
     GLenum format, GLenum type, const void* pixels))                                            \
  X(void, glTexSubImage2D,                                                                       \
    (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,          \
     GLenum type, const void* pixels))                                                           \
  X(void, glTexImage3D,                                                                          \
    (GLenum target, GLint level, GLint internalformat, GLsizei w, GLsizei h, GLsizei d,          \
     GLint border, GLenum format, GLenum type, const void* pixels))                              \
  X(void, glTexSubImage3D,                                                                       \
    (GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d,     \
     GLenum format, GLenum type, const void* pixels))                                            \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param))                           \
  X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params))                  \
  X(void, glDeleteTextures, (GLsizei n, const GLuint* textures))                                 \
  X(void, glActiveTexture, (GLenum texture))                                                     \
  X(void, glGenerateMipmap, (GLenum target))                                                     \
  X(void, glGenSamplers, (GLsizei n, GLuint * samplers))                                         \
  X(void, glDeleteSamplers, (GLsizei n, const GLuint* samplers))                                 \
  X(void, glBindSampler, (GLuint unit, GLuint sampler))                                          \
  X(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param))                      \
  X(void, glGetTexImage,                                                                         \
    (GLenum target, GLint level, GLenum format, GLenum type, void* pixels))                      \
  X(void, glTexImage2DMultisample,                                                               \
    (GLenum target, GLsizei samples, GLenum internalformat, GLsizei w, GLsizei h,                \
     GLboolean fixedsamplelocations))                                                            \
  X(void, glGenFramebuffers, (GLsizei n, GLuint * framebuffers))                                 \
  X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer))                                \
  X(void, glFramebufferTexture2D,                                                                \
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))           \
  X(void, glFramebufferTextureLayer,                                                             \
    (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer))                \
  X(GLenum, glCheckFramebufferStatus, (GLenum target))                                           \
  X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                         \
  X(void, glGenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                               \
  X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer))                              \
  X(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei w, GLsizei h))   \
  X(void, glRenderbufferStorageMultisample,                                                      \
    (GLenum target, GLsizei samples, GLenum internalformat, GLsizei w, GLsizei h))               \
  X(void, glFramebufferRenderbuffer,                                                             \
    (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))          \
  X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                       \
  X(void, glBlitFramebuffer,                                                                     \
    (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,     \
     GLbitfield mask, GLenum filter))

// One process-wide slot per entry point, nullptr until loadGl fills it.
#define MIRSEL_GL_DECLARE_SLOT(ret, name, params) extern ret(*name) params;
// Declares each slot as an extern function pointer, so a .cpp must define them; passing another
// macro to the same list keeps definitions and loading in step with it. A call looks like a plain
// GL call but goes through the pointer, so calling before the slot is filled is a call through
// null.
MIRSEL_GL_ENTRY_POINTS(MIRSEL_GL_DECLARE_SLOT)
#undef MIRSEL_GL_DECLARE_SLOT

// glGetString of one of the four string names as text; "" when not loaded or nil.
std::string glString(GLenum name);

// glGetError is loaded and reports an error (reading exactly one, which clears it).
bool glErrorPending();

}  // namespace mirsel::gl
