// The X11 and GLX libraries are opened at run time; a missing library or entry point ends the
// process with status 1. Each case runs in a child process of its own.
#include "platform/x11lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testutil.h"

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

TEST(BindX11LibrariesDeathTest, MissingLibGL) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bindX11Libraries(refusing("libGL.")), testing::ExitedWithCode(1),
              "^could not load: libGL\\.so\\(\\.1\\|\\)\n$");
}

TEST(BindX11LibrariesDeathTest, MissingLibX11) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bindX11Libraries(refusing("libX11.")), testing::ExitedWithCode(1),
              "^could not load: libX11\\.so\\(\\.6\\|\\)\n$");
}

TEST(BindX11LibrariesDeathTest, MissingEntryPoint) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bindX11Libraries(refusing("", "XkbKeycodeToKeysym")), testing::ExitedWithCode(1),
              "^could not import: XkbKeycodeToKeysym\n$");
  EXPECT_EXIT(bindX11Libraries(refusing("", "glXSwapBuffers")), testing::ExitedWithCode(1),
              "^could not import: glXSwapBuffers\n$");
}

// Without "libX11.so.6" the second name serves; the first seven libX11 names are resolved before
// libGL is opened, and 46 names come from libX11 and 7 from libGL.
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
              "^open libX11.so.6\nopen libX11.so\nopen libGL.so.1\nopen libGL.so\n46 7 7 1\n$");
}

TEST(ProgramLinks, NoWindowSystemLibrariesLinked) {
  std::string deps = testutil::run("ldd /proc/" + std::to_string(::getpid()) + "/exe");
  ASSERT_NE(deps.find("libc.so"), std::string::npos) << deps;
  for (const char* lib : {"libX11", "libGL", "libXi", "libEGL", "libxcb"})
    EXPECT_EQ(deps.find(lib), std::string::npos) << lib << "\n" << deps;
}

}  // namespace
}  // namespace mirsel
