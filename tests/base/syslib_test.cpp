// The system-library loader against a fake dynamic loader: which file serves, what a missing
// library or entry point reports, and what optional names and libraries leave behind. One case
// opens a real library of the system through dlopen.
#include "base/syslib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirsel {
namespace {

void fnA() {}
void fnB() {}

// A dynamic loader that knows the files in `files`, each holding the named entry points.
struct FakeLoader {
  std::map<std::string, std::map<std::string, void*>> files;
  std::vector<std::string> opened;  // every name asked for, in order
  LibraryLoader loader() {
    LibraryLoader l;
    l.open = [this](const char* name) -> void* {
      opened.push_back(name);
      auto it = files.find(name);
      return it == files.end() ? nullptr : &it->second;
    };
    l.symbol = [](void* lib, const char* name) -> void* {
      auto& table = *static_cast<std::map<std::string, void*>*>(lib);
      auto it = table.find(name);
      return it == table.end() ? nullptr : it->second;
    };
    return l;
  }
};

struct Table {
  void (*a)() = nullptr;
  void (*b)() = nullptr;
};

TEST(SystemLibrary, FilesEntryPointsAndTheirFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> present;  // files the fake loader has
    bool bRequired;
    std::string error;                 // "" when the library opens
    std::string errorLibrary, errorSymbol;
    std::vector<std::string> opened;
    bool aFilled, bFilled;
  };
  const Case cases[] = {
      {"first name serves", {"libGL.so.1", "libGL.so"}, true, "", "", "", {"libGL.so.1"}, true, true},
      {"second name serves", {"libGL.so"}, true, "", "", "", {"libGL.so.1", "libGL.so"}, true, true},
      {"neither name", {}, true, "could not load: libGL.so(.1|)", "libGL.so(.1|)", "", {"libGL.so.1", "libGL.so"},
       false, false},
      {"required name missing", {"libGL.so.1:noB"}, true, "could not import: glB (libGL.so.1)", "libGL.so.1", "glB",
       {"libGL.so.1"}, true, false},
      {"optional name missing", {"libGL.so.1:noB"}, false, "", "", "", {"libGL.so.1"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLoader fake;
    for (std::string f : c.present) {
      bool noB = f.ends_with(":noB");
      if (noB) f.resize(f.size() - 4);
      fake.files[f]["glA"] = reinterpret_cast<void*>(&fnA);
      if (!noB) fake.files[f]["glB"] = reinterpret_cast<void*>(&fnB);
    }
    Table t;
    std::string error, library, symbol;
    try {
      void* handle = openSystemLibrary(
          SystemLibraryId::gl, {entryPoint("glA", t.a), entryPoint("glB", t.b, c.bRequired)}, fake.loader());
      EXPECT_NE(handle, nullptr);
    } catch (const LibraryError& e) {
      error = e.what();
      library = e.library;
      symbol = e.symbol;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(library, c.errorLibrary);
    EXPECT_EQ(symbol, c.errorSymbol);
    EXPECT_EQ(fake.opened, c.opened);
    EXPECT_EQ(t.a == &fnA, c.aFilled);
    EXPECT_EQ(t.b == &fnB, c.bFilled);
    if (!c.bFilled) {
      EXPECT_EQ(t.b, nullptr);
    }
  }
}

// An optional library that cannot serve leaves every field null, also those filled before the
// missing name, so that no half of a feature is switched on.
TEST(SystemLibrary, OptionalLibraryIsAllOrNothing) {
  FakeLoader fake;
  fake.files["libXi.so.6"]["glA"] = reinterpret_cast<void*>(&fnA);
  Table t;
  EXPECT_EQ(openOptionalLibrary(SystemLibraryId::xInput, {entryPoint("glA", t.a), entryPoint("glB", t.b)}, fake.loader()), nullptr);
  EXPECT_EQ(t.a, nullptr);
  EXPECT_EQ(t.b, nullptr);
  fake.files["libXi.so.6"]["glB"] = reinterpret_cast<void*>(&fnB);
  EXPECT_NE(openOptionalLibrary(SystemLibraryId::xInput, {entryPoint("glA", t.a), entryPoint("glB", t.b)}, fake.loader()), nullptr);
  EXPECT_EQ(t.a, &fnA);
  EXPECT_EQ(t.b, &fnB);
  fake.files.clear();
  EXPECT_EQ(openOptionalLibrary(SystemLibraryId::xInput, {entryPoint("glA", t.a)}, fake.loader()), nullptr);
  EXPECT_EQ(t.a, nullptr);
}

// Tests change a library's file names through the table and put the defaults back.
TEST(SystemLibrary, FileNamesAreChangedInOnePlace) {
  FakeLoader fake;
  systemLibrary(SystemLibraryId::egl).fileNames = {"libEGL-elsewhere.so"};
  EXPECT_THROW(openSystemLibrary(SystemLibraryId::egl, {}, fake.loader()), LibraryError);
  EXPECT_EQ(fake.opened, (std::vector<std::string>{"libEGL-elsewhere.so"}));
  resetSystemLibraries();
  EXPECT_EQ(systemLibrary(SystemLibraryId::egl).fileNames, (std::vector<std::string>{"libEGL.so.1"}));
  std::set<std::string> shown;
  for (const SystemLibrary& lib : systemLibraries()) {
    EXPECT_FALSE(lib.fileNames.empty()) << lib.shown;
    EXPECT_TRUE(shown.insert(lib.shown).second) << lib.shown;
  }
}

// The system's own loader: a real library and a real entry point, through the default loader.
TEST(SystemLibrary, SystemLoaderOpensARealLibrary) {
  systemLibrary(SystemLibraryId::xss).fileNames = {"libm-not-here.so.6", "libm.so.6"};
  double (*cosine)(double) = nullptr;
  void (*nothing)() = nullptr;
  EXPECT_NE(openSystemLibrary(SystemLibraryId::xss, {entryPoint("cos", cosine), entryPoint("no_such_function_here", nothing, false)}),
            nullptr);
  resetSystemLibraries();
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(nothing, nullptr);
}

}  // namespace
}  // namespace mirsel
