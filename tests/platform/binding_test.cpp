// The X11 and GLX libraries are opened at run time; a missing library or entry point is an error
// for the caller. Each case runs in a child process of its own, since binding is once per process.
#include "platform/x11lib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/platform/testutil.h"

namespace mirsel {
namespace {

// The system's loader, refusing the libraries whose names start with `refusedPrefix` and the
// entry point named `refusedSymbol`.
LibraryLoader refusing(std::string refusedPrefix, std::string refusedSymbol = {}) {
  LibraryLoader real = systemLibraryLoader();
  LibraryLoader l;
  l.open = [real, refusedPrefix](const char* name) -> void* {
    if (!refusedPrefix.empty() && std::strncmp(name, refusedPrefix.c_str(), refusedPrefix.size()) == 0)
      return nullptr;
    return real.open(name);
  };
  l.symbol = [real, refusedSymbol](void* lib, const char* name) -> void* {
    if (refusedSymbol == name) return nullptr;
    return real.symbol(lib, name);
  };
  return l;
}

// Binds in a fresh child (binding is once per process) and ends it with the error's text and
// fields on standard error, status 1, or status 0 once bound.
void bindInChild(const LibraryLoader& loader) {
  try {
    bindX11Libraries(loader);
  } catch (const LibraryError& e) {
    std::fprintf(stderr, "%s|%s|%s|%d\n", e.what(), e.library.c_str(), e.symbol.c_str(), x11LibrariesBound());
    std::exit(1);
  }
  std::exit(0);
}

// A missing library or entry point comes back to the caller as an error naming the library and
// the entry point; the process goes on and decides itself.
TEST(BindX11LibrariesDeathTest, FailuresNameTheLibraryAndTheEntryPoint) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string refusedLibrary, refusedSymbol, expected;
  } cases[] = {
      {"libGL.", "", "^could not load: libGL\\.so\\(\\.1\\|\\)\\|libGL\\.so\\(\\.1\\|\\)\\|\\|0\n$"},
      {"libX11.", "", "^could not load: libX11\\.so\\(\\.6\\|\\)\\|libX11\\.so\\(\\.6\\|\\)\\|\\|0\n$"},
      {"", "XkbKeycodeToKeysym",
       "^could not import: XkbKeycodeToKeysym \\(libX11\\.so\\.6\\)\\|libX11\\.so\\.6\\|XkbKeycodeToKeysym\\|0\n$"},
      {"", "glXSwapBuffers",
       "^could not import: glXSwapBuffers \\(libGL\\.so\\.1\\)\\|libGL\\.so\\.1\\|glXSwapBuffers\\|0\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusedLibrary + c.refusedSymbol);
    EXPECT_EXIT(bindInChild(refusing(c.refusedLibrary, c.refusedSymbol)), testing::ExitedWithCode(1), c.expected);
  }
}

// After a failure nothing is bound and the next call tries again: with the library back, it binds.
TEST(BindX11LibrariesDeathTest, AFailedBindCanBeTriedAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    try {
      bindX11Libraries(refusing("libGL."));
    } catch (const LibraryError&) {
      std::fprintf(stderr, "failed %d\n", x11LibrariesBound());
    }
    bindInChild(systemLibraryLoader());
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^failed 0\n$");
}

// Without "libX11.so.6" the second name serves; libX11's names are all resolved before libGL is
// opened, and 46 names come from libX11 and 7 from libGL.
TEST(BindX11LibrariesDeathTest, SecondNamesAndOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    LibraryLoader real = systemLibraryLoader();
    std::string log;
    void* x11 = nullptr;
    int fromX11 = 0, fromGl = 0, x11BeforeGl = -1;
    LibraryLoader l;
    l.open = [&](const char* name) -> void* {
      log += std::string("open ") + name + "\n";
      if (std::strcmp(name, "libX11.so.6") == 0 || std::strcmp(name, "libGL.so.1") == 0) return nullptr;
      void* lib = real.open(name);
      if (std::strcmp(name, "libX11.so") == 0) x11 = lib;
      else if (x11BeforeGl < 0) x11BeforeGl = fromX11;
      return lib;
    };
    l.symbol = [&](void* lib, const char* name) {
      ++(lib == x11 ? fromX11 : fromGl);
      return real.symbol(lib, name);
    };
    bindX11Libraries(l);
    std::fprintf(stderr, "%s%d %d %d %d\n", log.c_str(), fromX11, fromGl, x11BeforeGl, x11LibrariesBound());
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0),
              "^open libX11.so.6\nopen libX11.so\nopen libGL.so.1\nopen libGL.so\n47 7 47 1\n$");
}

TEST(ProgramLinks, NoWindowSystemLibrariesLinked) {
  std::string deps = testutil::run("ldd /proc/" + std::to_string(::getpid()) + "/exe");
  ASSERT_NE(deps.find("libc.so"), std::string::npos) << deps;
  for (const char* lib : {"libX11", "libGL", "libXi", "libEGL", "libxcb"})
    EXPECT_EQ(deps.find(lib), std::string::npos) << lib << "\n" << deps;
}

}  // namespace
}  // namespace mirsel
