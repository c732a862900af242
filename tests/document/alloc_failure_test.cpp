// Running out of memory while a project opens: the reason for the user, no abort, and the partial
// JSON tree freed without allocating. Allocation is made to fail by replacing operator new for
// this test executable; it passes everything through until a test arms it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/mirselfile.h"

namespace {

// Once armed, the bytes allocated and not yet freed may not pass `limit`, as on a machine whose
// memory is used up: an allocation past it fails, and memory freed may be allocated again.
// `counted` counts allocations, for code that must make none.
std::atomic<bool> armed{false};
std::atomic<long> limit{0};
std::atomic<long> live{0};
std::atomic<long> counted{0};

void* allocate(std::size_t size) {
  counted.fetch_add(1, std::memory_order_relaxed);
  if (armed.load(std::memory_order_relaxed) && live.load() + static_cast<long>(size) > limit.load())
    throw std::bad_alloc();
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  live.fetch_add(static_cast<long>(malloc_usable_size(p)));
  return p;
}

void release(void* p) {
  if (!p) return;
  live.fetch_sub(static_cast<long>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
// The library's own nothrow allocations (the temporary buffer of std::stable_sort) are freed through
// the plain delete above, so they come from the same place.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}

namespace mirsel {
namespace {

// Memory runs out once `bytes` more are in use than now.
struct Armed {
  explicit Armed(long bytes) {
    limit = live.load() + bytes;
    armed = true;
  }
  ~Armed() { armed = false; }
};

std::string projectText(int vertices) {
  std::string text = R"({"format":"mirsel","version":1,"objects":[{"kind":"path","path":{"closed":true,"v":[)";
  for (int i = 0; i < vertices; ++i) {
    if (i) text += ',';
    text += "{\"p\":[" + std::to_string(i) + ",1.5]}";
  }
  return text + "]}}]}";
}

TEST(OutOfMemory, WhileParsingGivesTheReasonAndFreesTheTree) {
  const std::string text = projectText(20000);
  // Allowances from almost nothing to nearly enough: the failure strikes at every stage of the tree.
  for (long bytes : {100L, 5000L, 200000L, 1000000L, 3000000L}) {
    SCOPED_TRACE(bytes);
    try {
      Armed limit(bytes);
      parseMirselJson(text);
      ADD_FAILURE() << "parsed within the allowance";
    } catch (const FileFormatError& e) {
      EXPECT_STREQ(e.what(), "the file is too large to open");
      EXPECT_EQ(loadErrorText(e), "the file is too large to open");
    }
  }
  EXPECT_EQ(parseMirselJson(text)["objects"][0]["path"]["v"].size(), 20000u);
}

TEST(OutOfMemory, WhileBuildingTheDocumentGivesTheReason) {
  Json tree = parseMirselJson(projectText(20000));
  for (long bytes : {100L, 20000L, 500000L}) {
    SCOPED_TRACE(bytes);
    try {
      Armed limit(bytes);
      documentFromJson(tree);
      ADD_FAILURE() << "built within the allowance";
    } catch (const FileFormatError& e) {
      EXPECT_STREQ(e.what(), "the file is too large to open");
    }
  }
  EXPECT_EQ(documentFromJson(tree)->objects.size(), 1u);
  // Memory running out anywhere else while a file is read gives the same reason.
  EXPECT_EQ(loadErrorText(std::bad_alloc()), "the file is too large to open");
  EXPECT_EQ(loadErrorText(std::make_exception_ptr(std::bad_alloc())), "the file is too large to open");
}

TEST(OutOfMemory, ReleasingATreeAllocatesNothing) {
  // The tree's own destructor sets its elements aside in a list it allocates, which is what ended
  // the program when a project was dropped after running out of memory.
  Json tree = parseMirselJson(projectText(20000));
  long before = counted.load();
  releaseJson(tree);
  EXPECT_EQ(counted.load(), before);
  EXPECT_TRUE(tree.is_null());
  tree = parseMirselJson(projectText(20000));
  before = counted.load();
  tree = Json();
  EXPECT_GT(counted.load(), before) << "the destructor no longer allocates; the test shows nothing";
}

}  // namespace
}  // namespace mirsel
