// OpenGL shaders and uniforms: compile and link, a per-program cache of uniform locations, setters.
#include <string>

#include "base/errors.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"
#include "gpu/gl_driver.h"

namespace mirsel {

using namespace gl;

namespace {

// Compiles and links shader programs and sets their uniforms. newShader turns two sources into one
// program or raises ValueError with the driver's log. The setters that take a name resolve it
// through a cache kept in the shader, so the driver is asked once per name; the At variants take a
// location already obtained from uniformLocation. The setters write to the program in use, so
// useShader must come before them with the same shader.
GlShader& glShader(const GpuShader& s) { return static_cast<GlShader&>(*s); }

// Shader and program logs have separate driver calls; program picks which pair is used. The
// reported length counts the terminating zero, so the buffer has at least one byte even when there
// is no log.
std::string infoLog(GLuint object, bool program) {
  GLint n = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &n);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &n);
  }
  std::string log(static_cast<size_t>(n > 1 ? n : 1), '\0');
  GLsizei written = 0;
  if (program) {
    glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
  } else {
    glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
  }
  // written leaves out the terminator, so this cuts the log to its text, or to nothing when the
  // driver reports a length that does not fit.
  log.resize(written > 0 && static_cast<size_t>(written) <= log.size() ? written : 0);
  return log;
}

GLuint compileShader(GLenum stage, const std::string& source) {
  GLuint shader = glCreateShader(stage);
  const GLchar* text = source.c_str();
  // The explicit length means the driver does not look for a terminating zero.
  GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  std::string log = infoLog(shader, false);
  glDeleteShader(shader);
  // The log is fetched before the shader is deleted, and the source is added so that the line
  // numbers in the log can be matched to it.
  throw ValueError("Shader compile error:\n" + log + "\n--- source ---\n" + source);
}

int32_t cachedUniformLocation(GlShader& shader, std::string_view name) {
  // A destroyed program has no uniforms, and asking the driver about program 0 is an error.
  if (!shader.program) return -1;
  for (const auto& u : shader.uniformCache) {
    if (u.name == name) return u.location;
  }
  // The driver needs a zero-terminated name, which a string_view does not promise. The copy then
  // becomes the cache key.
  std::string key(name);
  int32_t location = glGetUniformLocation(shader.program, key.c_str());
  // A location of -1 is stored too, so a uniform the linker dropped costs one driver query, not
  // one per frame. Locations stay fixed until a relink, and programs are linked only once, in
  // newShader.
  shader.uniformCache.push_back({std::move(key), location});
  return location;
}

}  // namespace

// On any failure, whatever was made before it is deleted before the error leaves. The last
// argument is ignored by this backend.
GpuShader GlBackend::newShader(const std::string& vs, const std::string& fs, bool) {
  GLuint v = compileShader(GL_VERTEX_SHADER, vs);
  GLuint f;
  try {
    f = compileShader(GL_FRAGMENT_SHADER, fs);
  } catch (...) {
    // The vertex stage is already compiled, and nothing else would delete it if the fragment stage
    // fails.
    glDeleteShader(v);
    throw;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  // Output locations take effect at link time, so this must come before glLinkProgram. It ties the
  // fragment output fragColor to colour attachment 0.
  glBindFragDataLocation(program, 0, "fragColor");
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // The program keeps its stages alive as long as it needs them.
  glDeleteShader(v);
  glDeleteShader(f);
  if (ok != GL_TRUE) {
    std::string log = infoLog(program, true);
    glDeleteProgram(program);
    throw ValueError("Shader link error: " + log);
  }
  auto shader = std::make_shared<GlShader>();
  shader->program = program;
  return shader;
}

void GlBackend::useShader(const GpuShader& shader) { glUseProgram(glShader(shader).program); }
void GlBackend::unuseShader() { glUseProgram(0); }

void GlBackend::destroyShader(const GpuShader& shader) {
  if (!shader) return;
  GlShader& s = glShader(shader);
  if (!s.program) return;
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  // A program in use is only marked for deletion and lives on until it is replaced, so it is taken
  // out of use first.
  if (static_cast<GLuint>(current) == s.program) glUseProgram(0);
  glDeleteProgram(s.program);
  s.program = 0;
  // Program 0 has no uniforms: every name looked up again finds none.
  s.uniformCache.clear();
}

int32_t GlBackend::uniformLocation(const GpuShader& shader, std::string_view name) {
  return cachedUniformLocation(glShader(shader), name);
}

// An unknown name gives location -1, which OpenGL ignores silently; this holds for the other
// setters as well. GL_FALSE means the matrix is passed in column-major order.
void GlBackend::setUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m) {
  glUniformMatrix4fv(cachedUniformLocation(glShader(shader), name), 1, GL_FALSE, m.m.data());
}
void GlBackend::setUniformInt(const GpuShader& shader, std::string_view name, int32_t v) {
  glUniform1i(cachedUniformLocation(glShader(shader), name), v);
}
// The shader argument is not used: the location applies to whatever program is current.
void GlBackend::setUniformIntAt(const GpuShader&, int32_t location, int32_t v) {
  glUniform1i(location, v);
}
void GlBackend::setUniformFloat(const GpuShader& shader, std::string_view name, double x) {
  glUniform1f(cachedUniformLocation(glShader(shader), name), static_cast<float>(x));
}
void GlBackend::setUniformFloats(const GpuShader& shader, std::string_view name,
                                 const float* values, int32_t count) {
  if (count <= 0) return;
  std::string element(name);
  // Array uniforms are looked up by their first element, so weights becomes weights[0], which is
  // also the name kept in the cache.
  element += "[0]";
  glUniform1fv(cachedUniformLocation(glShader(shader), element), count, values);
}
void GlBackend::setUniformVec2(const GpuShader& shader, std::string_view name, double x, double y) {
  glUniform2f(cachedUniformLocation(glShader(shader), name), static_cast<float>(x),
              static_cast<float>(y));
}
void GlBackend::setUniformVec3(const GpuShader& shader, std::string_view name, double x, double y,
                               double z) {
  glUniform3f(cachedUniformLocation(glShader(shader), name), static_cast<float>(x),
              static_cast<float>(y), static_cast<float>(z));
}
void GlBackend::setUniformVec4(const GpuShader& shader, std::string_view name, double x, double y,
                               double z, double w) {
  glUniform4f(cachedUniformLocation(glShader(shader), name), static_cast<float>(x),
              static_cast<float>(y), static_cast<float>(z), static_cast<float>(w));
}
void GlBackend::setUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x,
                                int32_t y) {
  glUniform2i(cachedUniformLocation(glShader(shader), name), x, y);
}
void GlBackend::setUniformIVec2At(const GpuShader&, int32_t location, int32_t x, int32_t y) {
  glUniform2i(location, x, y);
}

// Text to be placed in a fragment shader, which promises that written depths are never less than
// the interpolated one, so the driver can still reject hidden fragments early. An #extension line
// must stand before any other declaration. Without the extension there is no declaration to add.
std::string GlBackend::depthExtension() {
  if (!hasGlExtension("GL_ARB_conservative_depth")) return "";
  return "#extension GL_ARB_conservative_depth : enable\n"
         "layout(depth_greater) out float gl_FragDepth;";
}

}  // namespace mirsel
