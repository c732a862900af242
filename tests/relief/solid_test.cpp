// Solids of components and clips, checked by admesh (Debian): closed, consistently oriented, one
// part per shell, and the volume of flat fields.
#include "relief/solid.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <new>
#include <regex>

#include "support/testsupport.h"
#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "helpers.h"
#include "relief/reliefjson.h"

// The largest single allocation while a watch is on, seen by replacing operator new for this test
// program, so that the count works in every build, with or without the sanitizers (whose own
// malloc still serves the memory). Every allocation passes through unchanged.
namespace {

// Atomic because allocations may come from several threads. It is initialised at compile time, so
// allocations made before main already find it off.
std::atomic<bool> gSolidWatchingAllocations{false};
// The largest request since the last reset, which clipErrorAndLargest does before it turns the
// watch on.
std::atomic<size_t> gSolidLargestAllocation{0};

// Shared by the replaced forms of operator new below. It must not allocate through new itself, or
// it would call itself without end.
void* solidCountedAllocation(std::size_t size) {
  if (gSolidWatchingAllocations.load(std::memory_order_relaxed)) {
    size_t seen = gSolidLargestAllocation.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the stored value, so the loop ends once a size at least
    // as large is recorded. For example, with size 100 and seen 40, if another thread stores 120
    // meanwhile, the exchange fails, seen becomes 120 and 120 is kept.
    while (size > seen && !gSolidLargestAllocation.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
  // one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Replacements of operator new must stand in the global namespace with external linkage, which is
// why they lie outside the anonymous namespaces around them.
void* operator new(std::size_t size) {
  return solidCountedAllocation(size);
}
void* operator new[](std::size_t size) {
  return solidCountedAllocation(size);
}
// The library's nothrow allocations are freed through the plain delete below, so they come from the
// same place.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function ends the program, so a failed allocation is turned
  // into the null result that nothrow callers test for.
  try {
    return solidCountedAllocation(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return solidCountedAllocation(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Pairs with the malloc above. free accepts null, as delete must.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
// The compiler may choose the sized form for an ordinary delete, so it has to release memory the
// same way. free needs no size.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// Called when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace mirsel {
namespace {

using relieftest::fieldComponent;

// Returns the number in the pattern's first group, or NaN when the tool's text has no such line.
// NaN equals nothing, so a missing line fails the later checks instead of passing as 0.
double admeshFieldSolid(const std::string& text, const std::string& pattern) {
  std::smatch mt;
  if (!std::regex_search(text, mt, std::regex(pattern))) return NAN;
  return std::stod(mt[1].str());
}

// Counts are kept as doubles so that each can also hold the NaN of a line that was not found.
struct AdmeshReport {
  double disconnected, backwards, reversed, parts, volume;
};

// Writes the mesh to a scratch file, runs the tool on it and picks the figures from its output.
// The process id in the name keeps parallel test runs apart.
AdmeshReport admesh(Mesh& mesh, const std::string& name) {
  std::string path = testsupport::scratchPath("solid-" + std::to_string(getpid()) + "-" + name + ".stl"), out;
  writeBinaryStl(mesh, path);
  // ASSERT macros need a function returning void, so a failed run is recorded here and the
  // function still returns a report.
  EXPECT_EQ(testsupport::runTool({"/usr/bin/admesh", path}, out), 0) << out;
  unlink(path.c_str());
  return {admeshFieldSolid(out, R"(Total disconnected facets\s*:\s*(\d+))"), admeshFieldSolid(out, R"(Backwards edges\s*:\s*(\d+))"),
          admeshFieldSolid(out, R"(Facets reversed\s*:\s*(\d+))"), admeshFieldSolid(out, R"(Number of parts\s*:\s*(\d+))"),
          admeshFieldSolid(out, R"(Volume\s*:\s*(-?[\d.]+))")};
}

void expectClosed(const AdmeshReport& r, double parts) {
  EXPECT_EQ(r.disconnected, 0);
  EXPECT_EQ(r.backwards, 0);
  EXPECT_EQ(r.reversed, 0);
  EXPECT_EQ(r.parts, parts);
}

// One cell gives 4 + 2 triangles for its two faces and two for each of its 4 sides, 14 in all.
// With 9 vertices and 14 * 3 / 2 = 21 edges, 9 - 21 + 14 = 2, as for a closed surface without
// holes.
TEST(ComponentSolid, OneCellCounts) {
  ComponentPtr c = fieldComponent(1, 1, 1, {2}, 0, 0, CombineMode::add, {255});
  Mesh m = componentSolidMesh(c.get());
  EXPECT_EQ(m.vertices.size(), 2u * 4u + 1u);
  EXPECT_EQ(m.triangles.size(), 4u + 2u + 8u);
  EXPECT_EQ(m.boundsMax.z, 2);
  EXPECT_EQ(m.sampleStep, 1);
  // A null component is allowed and gives an empty mesh.
  EXPECT_TRUE(componentSolidMesh(nullptr).triangles.empty());
}

TEST(ComponentSolid, FlatFieldsWithHolesAgainstAdmesh) {
  // A missing tool fails the test rather than skipping it, so the check cannot drop out unnoticed.
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  struct Case {
    int32_t w, h;
    double cell, height, zScale;
    // Cell 12 is the middle of the 5 by 5 field. In the 6-wide field, 8 is column 2 of row 1 and
    // 15 is column 3 of row 2: the holes meet only at a corner, where the walls of both share one
    // upright edge.
    std::vector<int> holes;  // cells outside the mask
  } cases[] = {{1, 1, 1, 2, 1, {}}, {4, 3, 0.5, 1.5, 2, {}}, {5, 5, 0.25, 3, 1, {12}}, {6, 4, 1, 1, 1, {7, 8, 15, 16}}};
  for (const Case& k : cases) {
    size_t n = static_cast<size_t>(k.w * k.h);
    Mask mask(n, 255);
    for (int h : k.holes) mask[static_cast<size_t>(h)] = 0;
    ComponentPtr c = fieldComponent(1, k.w, k.h, std::vector<float>(n, static_cast<float>(k.height)), 3, -2, CombineMode::add,
                                    mask, k.cell);
    c->zScale = k.zScale;
    Mesh m = componentSolidMesh(c.get());
    AdmeshReport r = admesh(m, "flat");
    expectClosed(r, 1);
    double inside = static_cast<double>(n - k.holes.size());
    // Height times area: the second case gives 1.5 * 2 * 12 cells * 0.25 = 9, and the one with a
    // middle hole 3 * 24 * 0.0625 = 4.5.
    EXPECT_NEAR(r.volume, k.height * k.zScale * inside * k.cell * k.cell, 1e-3) << k.w << "x" << k.h;
  }
}

// The wave dips below zero, for instance to about -0.38 at column 7 of row 0, so cells without
// solid height lie among the others.
TEST(ComponentSolid, BumpyFieldWithNaNAndNegativeCellsIsClosed) {
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  std::vector<float> d;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 9; ++i) d.push_back(static_cast<float>(std::sin(i * 0.7) * std::cos(j * 0.5) + 0.6));
  d[10] = relieftest::kNaNf;
  Mask mask(63, 255);
  // Two corners of the first row and the middle cell are cut out. Cell 20 below is only partly
  // covered.
  mask[0] = mask[8] = mask[31] = 0;
  mask[20] = 100;
  ComponentPtr c = fieldComponent(1, 9, 7, d, 0, 0, CombineMode::add, mask, 0.3);
  Mesh m = componentSolidMesh(c.get());
  // Stops the test before a NaN height could reach the file given to the tool.
  for (const Vec3& v : m.vertices) ASSERT_TRUE(std::isfinite(v.z));
  expectClosed(admesh(m, "bumpy"), 1);
}

// A null back, flip or version leaves its key out of the record, so tests can tell a missing key
// from one with a value.
Json clipJson(const Component& front, const Component* back, const Json* flip, const Json* version,
              const std::string& kind = "component") {
  Json j = Json::object();
  j["format"] = "mirselclip";
  if (version) j["version"] = *version;
  j["kind"] = kind;
  j["name"] = "clip";
  j["component"] = componentToJson(front, nullptr);
  if (back) j["backComponent"] = componentToJson(*back, nullptr);
  if (flip) j["backFlipHorizontal"] = *flip;
  return j;
}

// Gives the message of a ValueError, or a fixed text on success, so both outcomes compare as
// strings. An exception of an unrelated type passes through to the test.
std::string clipError(const Json& j) {
  try {
    clipSolid(j);
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(ClipSolid, TwoSidedBothFlipsHaveTwoShells) {
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  ComponentPtr front = fieldComponent(1, 3, 2, {1, 2, 1, 1, 3, 1}, 0, 0, CombineMode::add, {}, 1);
  front->field->ox = 0;
  ComponentPtr back = fieldComponent(2, 3, 2, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 0, 0, CombineMode::add, {}, 1);
  const Json yes = true, no = false;
  // The cast gives all three entries the type const Json*, which the braced list needs to deduce
  // its element type. The null entry stands for a clip without the flip key.
  for (const Json* flip : {static_cast<const Json*>(nullptr), &yes, &no}) {
    Mesh m = clipSolid(clipJson(*front, back.get(), flip, nullptr));
    EXPECT_EQ(m.boundsMin.z, -0.5);
    EXPECT_EQ(m.boundsMax.z, 3);
    // A missing flip key counts as left to right.
    bool horizontal = !flip || flip->get<bool>();
    // The back lies turned over: left to right mirrors x, top to bottom mirrors y.
    EXPECT_EQ(m.boundsMin.x, horizontal ? -3 : 0);
    // The back spans 0 to 3 by 0 to 2. Mirroring x moves it to -3 to 0, mirroring y to -2 to 0,
    // and the other axis keeps its minimum of 0.
    EXPECT_EQ(m.boundsMin.y, horizontal ? 0 : -2);
    // Front and back stay separate shells, each closed, so two parts are expected.
    expectClosed(admesh(m, "clip"), 2);
  }
  Mesh single = clipSolid(clipJson(*front, nullptr, nullptr, nullptr));
  expectClosed(admesh(single, "single"), 1);
}

TEST(ClipSolid, Messages) {
  ComponentPtr front = fieldComponent(1, 2, 2, {1, 1, 1, 1});
  // No height lies above zero, so there is nothing to make solid.
  ComponentPtr flat = fieldComponent(1, 2, 2, {0, -1, 0, -3});
  // Versions 1 and 2 are read, as is a clip without one. 3 is refused, and so is the text "2",
  // with the same message.
  Json v1 = 1, v2 = 2, v3 = 3, vText = "2";
  EXPECT_EQ(clipError(clipJson(*front, nullptr, nullptr, nullptr, "vectors")), "this clip does not contain a 3D component");
  Json wrongFormat = clipJson(*front, nullptr, nullptr, nullptr);
  wrongFormat["format"] = "mirsel";
  EXPECT_EQ(clipError(wrongFormat), "this clip does not contain a 3D component");
  EXPECT_EQ(clipError(Json::array()), "this clip does not contain a 3D component");
  EXPECT_EQ(clipError(clipJson(*front, nullptr, nullptr, &v3)), "this clip was saved by a newer version of Mirsel");
  EXPECT_EQ(clipError(clipJson(*front, nullptr, nullptr, &v1)), "(no failure)");
  EXPECT_EQ(clipError(clipJson(*front, nullptr, nullptr, &v2)), "(no failure)");
  EXPECT_EQ(clipError(clipJson(*front, nullptr, nullptr, &vText)), "this clip was saved by a newer version of Mirsel");
  EXPECT_EQ(clipError(clipJson(*flat, nullptr, nullptr, nullptr)),
            "the clip has no solid height; add a base before exporting it");
  Json broken = clipJson(*front, nullptr, nullptr, nullptr);
  broken["component"] = "not a record";
  EXPECT_THROW(clipSolid(broken), FileFormatError);
  // The reader of the container is the caller's; its errors pass through.
  EXPECT_THROW(readClipSolid("x.mirselclip", [](const std::string&) -> Json { throw FileFormatError("damaged"); }),
               FileFormatError);
  Json good = clipJson(*front, nullptr, nullptr, nullptr);
  // For 2 by 2 cells: 4 * 4 and 4 * 2 triangles for the two faces, plus 2 for each of the 8 outer
  // edges, 40 in all.
  EXPECT_EQ(readClipSolid("x", [&](const std::string&) { return good; }).triangles.size(), 4u * 4u + 4u * 2u + 8u * 2u);
}

// The clip's error and the largest allocation made while reading it.
std::pair<std::string, size_t> clipErrorAndLargest(const Json& j) {
  // The record is cleared before the watch starts and read after it stops, so it covers the call
  // to clipError and not the building of the clip.
  gSolidLargestAllocation = 0;
  gSolidWatchingAllocations = true;
  std::string error = clipError(j);
  gSolidWatchingAllocations = false;
  return {error, gSolidLargestAllocation.load()};
}

// Fields whose heights or mask cannot fill their claimed size are refused before any grid of that
// size exists; a field that is filled still reads.
TEST(ClipSolid, UnfilledFieldsAreRefusedBeforeAllocating) {
  // A field that its data cannot fill is reported as having no height, so the cases below share
  // this message.
  const std::string noHeight = "the clip has no solid height; add a base before exporting it";
  ComponentPtr front = fieldComponent(1, 2, 2, {1, 1, 1, 1});
  // Twelve bytes are three heights, far from the million claimed.
  const std::string twelveBytes = base64Encode(std::string(12, '\x01'));
  struct Case {
    const char* what;
    // Changes a fresh, valid clip in place, so one case does not affect the next.
    std::function<void(Json&)> damage;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"1,000 x 1,000 claimed, 12 bytes of heights",
       [&](Json& j) {
         j["component"]["field"]["w"] = 1000;
         j["component"]["field"]["h"] = 1000;
         j["component"]["field"]["data"] = twelveBytes;
       },
       noHeight},
      {"one height short",
       [&](Json& j) {
         j["component"]["field"]["w"] = 1000;
         j["component"]["field"]["h"] = 1000;
         // 999,999 heights of 4 bytes for 1,000,000 cells.
         j["component"]["field"]["data"] = base64Encode(std::string(4 * 999999, '\0'));
       },
       noHeight},
      {"a mask of 12 bytes for 1,000 x 1,000 cells",
       [&](Json& j) {
         j["component"]["field"]["w"] = 1000;
         j["component"]["field"]["h"] = 1000;
         // The heights fill the claimed size here, which leaves the short mask as the only reason
         // to refuse.
         j["component"]["field"]["data"] = base64Encode(std::string(4 * 1000000, '\0'));
         j["component"]["mask"] = twelveBytes;
       },
       noHeight},
      {"the back claims 1,000 x 1,000",
       [&](Json& j) {
         // The back is a copy of the front's 2 by 2 record with only its size changed. The whole
         // clip is refused although the front is complete.
         j["backComponent"] = j["component"];
         j["backComponent"]["field"]["w"] = 1000;
         j["backComponent"]["field"]["h"] = 1000;
       },
       noHeight},
  };
  for (const Case& c : cases) {
    Json j = clipJson(*front, nullptr, nullptr, nullptr);
    c.damage(j);
    const auto [error, largest] = clipErrorAndLargest(j);
    EXPECT_EQ(error, c.error) << c.what;
    // No grid of the claimed size: far below its 4 MB of heights (the decoded text aside).
    const size_t text = j.dump().size();
    // The limit is the length of the clip's text, but at least 65,536 bytes, since parsing and
    // decoding need memory in proportion to that text.
    EXPECT_LT(largest, std::max<size_t>(text, 1 << 16)) << c.what;
    EXPECT_GT(largest, 0u) << c.what;  // the watch sees the reader's own allocations
  }
  // A filled field of the same claimed size reads (its mesh is made).
  Json filled = clipJson(*front, nullptr, nullptr, nullptr);
  filled["component"]["field"]["w"] = 300;
  filled["component"]["field"]["h"] = 200;
  std::string heights;
  // The length 4 is needed because the bytes begin with zeros, at which a plain C string would
  // end.
  for (int k = 0; k < 300 * 200; ++k) heights += std::string("\0\0\x80\x3f", 4);  // 1.0f
  filled["component"]["field"]["data"] = base64Encode(heights);
  const Mesh m = clipSolid(filled);
  EXPECT_EQ(m.boundsMax.z, 1);
  // Sizes the component reader refuses keep its message.
  Json huge = clipJson(*front, nullptr, nullptr, nullptr);
  huge["component"]["field"]["w"] = 40000;
  EXPECT_THROW(clipSolid(huge), FileFormatError);
}

}  // namespace
}  // namespace mirsel
