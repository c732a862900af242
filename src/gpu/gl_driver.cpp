// The entry-point table, its filling from the window system's lookup, and the driver check.
#include <algorithm>
#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"

namespace mirsel {

namespace gl {

#define MIRSEL_GL_DEFINE_SLOT(ret, name, params) ret(*name) params = nullptr;
MIRSEL_GL_ENTRY_POINTS(MIRSEL_GL_DEFINE_SLOT)
#undef MIRSEL_GL_DEFINE_SLOT

std::string glString(GLenum name) {
  if (!glGetString) return "";
  const GLubyte* s = glGetString(name);
  return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

bool glErrorPending() { return glGetError && glGetError() != GL_NO_ERROR; }

}  // namespace gl

namespace {

// The extension cache: filled once, by the first query that can fill it.
std::vector<std::string> gExtensions;
bool gExtensionsFilled = false;

constexpr const char* kRequirement = "OpenGL 3.3";

}  // namespace

const std::vector<std::string>& glEntryPointNames() {
  static const std::vector<std::string> names = {
#define MIRSEL_GL_NAME(ret, name, params) #name,
      MIRSEL_GL_ENTRY_POINTS(MIRSEL_GL_NAME)
#undef MIRSEL_GL_NAME
  };
  return names;
}

std::vector<std::string> loadGl(const GlProcLookup& lookup) {
  std::vector<std::string> missing;
  // Function pointers and object pointers share one representation on every platform we run on
  // (POSIX dlsym relies on it too).
#define MIRSEL_GL_LOAD(ret, name, params)                           \
  {                                                                 \
    void* p = lookup(#name);                                        \
    gl::name = reinterpret_cast<decltype(gl::name)>(p);             \
    if (!p) missing.emplace_back(#name);                            \
  }
  MIRSEL_GL_ENTRY_POINTS(MIRSEL_GL_LOAD)
#undef MIRSEL_GL_LOAD
  return missing;
}

std::pair<int32_t, int32_t> parseGlVersion(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
  if (i == text.size()) return {0, 0};
  int64_t major = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // A run of digits too long for a version number is not one.
    if (major > 100000000) return {0, 0};
    major = major * 10 + (text[i] - '0');
    ++i;
  }
  if (i + 1 >= text.size() || text[i] != '.' || !(text[i + 1] >= '0' && text[i + 1] <= '9')) {
    return {0, 0};
  }
  return {static_cast<int32_t>(major), text[i + 1] - '0'};
}

std::string checkGlDriver(const std::vector<std::string>& missing) {
  std::string version = gl::glString(gl::GL_VERSION);
  std::string renderer = gl::glString(gl::GL_RENDERER);
  if (renderer.empty()) renderer = "the graphics card";
  std::string vendor = gl::glString(gl::GL_VENDOR);
  std::string gpu = vendor.empty() ? renderer : renderer + " (" + vendor + ")";
  std::string shown = version.rfind("OpenGL", 0) == 0 ? version : "OpenGL " + version;

  if (version.empty()) {
    return std::string("Mirsel needs ") + kRequirement +
           " to draw, and the graphics driver did not say which OpenGL it has.";
  }
  auto [major, minor] = parseGlVersion(version);
  if (major < 3 || (major == 3 && minor < 3)) {
    return std::string("Mirsel needs ") + kRequirement + " to draw, and " + gpu + " offers " +
           shown + " only.";
  }
  // A desktop driver may lack the two OpenGL ES flavoured depth calls; the backend never uses them.
  std::vector<std::string> left;
  for (const std::string& name : missing) {
    if (name != "glClearDepthf" && name != "glDepthRangef") left.push_back(name);
  }
  if (left.empty()) return "";
  std::string names;
  size_t shownCount = std::min<size_t>(left.size(), 4);
  for (size_t i = 0; i < shownCount; ++i) {
    if (i) names += ", ";
    names += left[i];
  }
  if (left.size() > 4) names += " and " + std::to_string(left.size() - 4) + " more";
  return "The graphics driver of " + gpu + " (" + shown +
         ") lacks parts of OpenGL that Mirsel draws with: " + names + ".";
}

bool hasGlExtension(std::string_view name) {
  if (!gExtensionsFilled && gl::glGetIntegerv && gl::glGetStringi) {
    gExtensionsFilled = true;
    gl::GLint count = 0;
    gl::glGetIntegerv(gl::GL_NUM_EXTENSIONS, &count);
    for (gl::GLint i = 0; i < count; ++i) {
      const gl::GLubyte* s = gl::glGetStringi(gl::GL_EXTENSIONS, static_cast<gl::GLuint>(i));
      if (s) gExtensions.emplace_back(reinterpret_cast<const char*>(s));
    }
  }
  return std::find(gExtensions.begin(), gExtensions.end(), name) != gExtensions.end();
}

}  // namespace mirsel
