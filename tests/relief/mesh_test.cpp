// Mesh files: readers against fixtures made by data/gen_meshes.py, writers read back by admesh and
// assimp (Debian), orientation against admesh's rotations.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <regex>

#include "support/testsupport.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "relief/mesh.h"

namespace mirsel {
namespace {

std::string meshPath(const std::string& name) { return std::string(MIRSEL_TEST_DATA) + "/meshes/" + name; }

// The process id in the name keeps test programs that run side by side apart. Within one process
// the same name gives the same path, so each test picks its own names and removes what it made.
std::string scratch(const std::string& name) {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/relief-" + std::to_string(getpid()) + "-" + name;
}

// Only E is caught, so a load that fails with an unrelated exception type escapes and fails the
// test. A load that succeeds gives a text which no expected message equals.
template <typename E>
std::string failureMesh(const std::string& path) {
  try {
    loadMesh(path);
  } catch (const E& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(MeshFiles, BinaryStl) {
  MeshPtr cube = loadMesh(meshPath("cube.stl"));
  EXPECT_EQ(cube->triangles.size(), 12u);
  EXPECT_EQ(cube->vertices.size(), 36u);  // vertices are not merged
  EXPECT_EQ(cube->boundsMax.x, 1);
  EXPECT_EQ(cube->boundsMax.y, 2);
  EXPECT_EQ(cube->boundsMax.z, 3);
  EXPECT_EQ(cube->boundsMin.z, 0);
  ASSERT_EQ(cube->normals.size(), 12u);
  EXPECT_EQ(cube->normals[0].z, -1);  // (0, 2, 1): facing down
  // A mesh read from an STL file reports a step of 0, unlike the orientation test below, which
  // sets one by hand.
  EXPECT_EQ(cube->sampleStep, 0);
  EXPECT_EQ(loadMesh(meshPath("cube.STL"))->triangles.size(), 12u);

  MeshPtr none = loadMesh(meshPath("count0.stl"));
  EXPECT_TRUE(none->triangles.empty());
  // With no vertices the bounds stay inside out, plus infinity as the minimum and minus infinity
  // as the maximum. Code that takes the size of an empty mesh must allow for that.
  EXPECT_EQ(none->boundsMin.x, INFINITY);
  EXPECT_EQ(none->boundsMax.z, -INFINITY);
  EXPECT_EQ(loadMesh(meshPath("count1000.stl"))->triangles.size(), 2u);
  EXPECT_EQ(loadMesh(meshPath("solidheader.stl"))->triangles.size(), 1u);
  // A header claiming four billion facets over 16 bytes of records reads none.
  EXPECT_TRUE(loadMesh(meshPath("hugecount.stl"))->triangles.empty());
  EXPECT_EQ(failureMesh<ValueError>(meshPath("nan.stl")), "invalid float: nan");
  EXPECT_EQ(failureMesh<ValueError>(meshPath("inf.stl")), "invalid float: inf");
  // The message ends with the path as it was passed in, so the expected text is built from the
  // same call. The next fixture, by contrast, loads as an empty mesh instead of failing.
  EXPECT_EQ(failureMesh<std::runtime_error>(meshPath("short_zero.stl")), "not a valid STL file: " + meshPath("short_zero.stl"));
  EXPECT_TRUE(loadMesh(meshPath("short_solid.stl"))->triangles.empty());
  try {
    // A binary STL opens with an 80-byte header and a 4-byte count, so 83 bytes is one short of
    // the smallest file. Calling the parser directly gives its own message with the byte count,
    // not the one that names a path.
    parseBinaryStl(std::string(83, '\0'));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "binary STL too short (83 bytes)");
  }
}

// A file of many megabytes (its tables take the large-page path) reads as its bytes parse, every
// vertex, normal and bound alike; an unreadable path fails as before.
TEST(MeshFiles, LargeBinaryStlFromFile) {
  // 300 x 400 squares of two triangles make 240000 facets. At 50 bytes a facet plus 84 in front,
  // the file has 12000084 bytes, well over the 8 MiB demanded below.
  Mesh m;
  for (int j = 0; j < 300; ++j)
    for (int i = 0; i < 400; ++i) {
      const double x = i * 0.5, y = j * 0.5;
      auto z = [](double u, double v) { return std::sin(u * 0.3) + std::cos(v * 0.2); };
      addTriangle(m, {x, y, z(x, y)}, {x + 0.5, y, z(x + 0.5, y)}, {x + 0.5, y + 0.5, z(x + 0.5, y + 0.5)});
      addTriangle(m, {x, y, z(x, y)}, {x + 0.5, y + 0.5, z(x + 0.5, y + 0.5)}, {x, y + 0.5, z(x, y + 0.5)});
    }
  const std::string bytes = binaryStlBytes(m);
  ASSERT_GT(bytes.size(), size_t{8} << 20);
  const std::string path = scratch("large.stl");
  writeFileReplacing(path, bytes);
  // The reference is parsed from the same bytes and not taken from m. STL stores 32-bit floats, so
  // the sines in m are rounded on writing and would not compare equal to what is read back.
  MeshPtr fromFile = loadMesh(path), fromBytes = parseBinaryStl(bytes);
  // Removed before the first assertion on the result, so that a failing ASSERT, which leaves the
  // test at once, does not leave twelve megabytes behind.
  unlink(path.c_str());
  ASSERT_EQ(fromFile->triangles.size(), 240000u);
  EXPECT_EQ(fromFile->vertices, fromBytes->vertices);
  EXPECT_EQ(fromFile->triangles, fromBytes->triangles);
  EXPECT_EQ(fromFile->normals, fromBytes->normals);
  EXPECT_EQ(fromFile->boundsMin, fromBytes->boundsMin);
  EXPECT_EQ(fromFile->boundsMax, fromBytes->boundsMax);

  EXPECT_NE(failureMesh<std::runtime_error>(scratch("missing.stl")).find("missing.stl"), std::string::npos);
  const std::string dir = scratch("folder.stl");
  // A folder whose name ends in .stl gets past the choice by extension and has to fail while being
  // read. The mkdir is asserted because without the folder the next check would just test a
  // missing path again.
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_NE(failureMesh<std::runtime_error>(dir), "(no failure)");
  rmdir(dir.c_str());
}

TEST(MeshFiles, AsciiStl) {
  for (const char* name : {"ascii_lf.stl", "ascii_cr.stl", "ascii_crlf.stl"}) {
    MeshPtr m = loadMesh(meshPath(name));
    // The four-vertex loop keeps its first three; the two-vertex loop adds nothing.
    ASSERT_EQ(m->triangles.size(), 2u) << name;
    // Vertices are stored three to a facet, so 3 and 5 are the first and last corners of the
    // second triangle. A corner left over from the four-vertex loop would shift them.
    EXPECT_EQ(m->vertices[3].x, 1.5) << name;
    EXPECT_EQ(m->vertices[5].z, -0.5) << name;
    EXPECT_EQ(m->boundsMax.x, 2) << name;
    EXPECT_EQ(m->boundsMin.z, -0.5) << name;
  }
  EXPECT_EQ(failureMesh<ValueError>(meshPath("ascii_nan.stl")), "invalid float: nan");
}

TEST(MeshFiles, Obj) {
  for (const char* name : {"fan.obj", "fan.Obj"}) {
    MeshPtr m = loadMesh(meshPath(name));
    ASSERT_EQ(m->triangles.size(), 2u);
    // A face of four corners is split as a fan from its first corner, giving (0, 1, 2) and (0, 2,
    // 3). Unlike STL, the corners are shared, so four vertices remain and not six.
    EXPECT_EQ(m->triangles[0], (std::array<int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(m->triangles[1], (std::array<int32_t, 3>{0, 2, 3}));
    EXPECT_EQ(m->vertices.size(), 4u);
  }
  MeshPtr n = loadMesh(meshPath("negative.obj"));
  ASSERT_EQ(n->triangles.size(), 2u);
  EXPECT_EQ(n->triangles[0], (std::array<int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(n->triangles[1], (std::array<int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(failureMesh<ValueError>(meshPath("zero.obj")), "OBJ: face index 0 is invalid");
  EXPECT_EQ(failureMesh<ValueError>(meshPath("range.obj")), "OBJ: face index out of range: 5");
  EXPECT_EQ(failureMesh<ValueError>(meshPath("badfloat.obj")), "invalid float: x");
  EXPECT_EQ(failureMesh<ValueError>(meshPath("infword.obj")), "invalid float: inf");
  EXPECT_EQ(failureMesh<ValueError>(meshPath("model.ply")), "unsupported mesh format: " + meshPath("model.ply"));
  EXPECT_EQ(failureMesh<std::runtime_error>(meshPath("absent.obj")), "cannot open: " + meshPath("absent.obj"));
  // What follows the first slash is ignored, and the result counts from 0 while OBJ counts from 1,
  // so 7 becomes 6. A negative index counts back from the vertices known so far: -1 of 9 is 8.
  EXPECT_EQ(parseObjIndex("7/3/2", 9), 6);
  EXPECT_EQ(parseObjIndex("-1", 9), 8);
  EXPECT_THROW(parseObjIndex("x", 9), ValueError);
  // Twenty nines do not fit in 64 bits. The overflow must surface as a ValueError like other bad
  // input, not as an exception of the standard conversion functions.
  EXPECT_THROW(parseObjIndex("99999999999999999999", 9), ValueError);
  // Ten back from nine vertices would be index -1, which must not get through to the vertex table.
  EXPECT_THROW(parseObjIndex("-10", 9), ValueError);
  // The streamed reader and the reader of text agree, also across its read chunks.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "v " + std::to_string(i) + " 0.5 1e-3\n";
  // Faces end in CR LF while vertices end in LF, so the two readers must also agree on mixed line
  // ends. The 6666 faces reach up to vertex number 19998.
  for (int i = 1; i + 2 <= 20000; i += 3) big += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\r\n";
  std::string path = scratch("big.obj");
  testsupport::writeFile(path, big);
  MeshPtr a = loadMesh(path), b = parseObjText(big);
  EXPECT_EQ(a->vertices.size(), 20000u);
  EXPECT_EQ(a->triangles, b->triangles);
  // The largest x belongs to the last vertex, which no face uses. The bounds therefore cover all
  // vertices in the file and not merely those of triangles.
  EXPECT_EQ(a->boundsMax.x, 19999);
  unlink(path.c_str());
}

MeshPtr oneTriangle() {
  // The bounds are worked out from the vertices present at the time, so meshBounds comes after the
  // last addTriangle.
  MeshPtr m = newMesh();
  addTriangle(*m, {0, 0, 0}, {1, 0, -2.5}, {0, 1, 0});
  meshBounds(*m);
  return m;
}

TEST(MeshFiles, Writers) {
  MeshPtr m = oneTriangle();
  std::string stl = binaryStlBytes(*m);
  // 80 bytes of header, 4 of count and 50 for the single facet.
  EXPECT_EQ(stl.size(), 134u);
  EXPECT_EQ(stl.substr(0, 21), "binary STL - cnc mesh");
  EXPECT_EQ(stl[21], '\0');
  EXPECT_EQ(m->normals.size(), 1u);
  MeshPtr back = parseBinaryStl(stl);
  // Exact equality holds because -2.5 has an exact 32-bit form; a value such as 0.1 would come
  // back slightly changed.
  EXPECT_EQ(back->vertices[1].z, -2.5);
  EXPECT_EQ(objText(*m, "part"), "# Mirsel mesh\no part\nv 0.0000 0.0000 0.0000\nv 1.0000 0.0000 -2.5000\nv 0.0000 1.0000 0.0000\nf 1 2 3\n");
  std::string path = scratch("one.stl");
  writeBinaryStl(*m, path);
  EXPECT_EQ(readFileBytes(path), stl);
  unlink(path.c_str());
  EXPECT_THROW(writeObj(*m, "/nonexistent-dir/x.obj", "x"), std::runtime_error);
  try {
    writeBinaryStl(*m, "/nonexistent-dir/x.stl");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot open: /nonexistent-dir/x.stl");
  }
}

// A little terrain of triangles (not merged), big enough for admesh (it wants 4 facets or more).
MeshPtr terrain() {
  MeshPtr m = newMesh();
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      // The factors are multiples of 1/8, so the heights are exact in 32-bit floats. Over this
      // grid they run from 0 at (0, 3) to 2.5 at x = 4, short decimals that survive being printed
      // and read back.
      auto z = [](int x, int y) { return 0.25 * x - 0.5 * y + 0.125 * x * y + 1.5; };
      Vec3 a{double(i), double(j), z(i, j)}, b{double(i + 1), double(j), z(i + 1, j)};
      Vec3 c{double(i + 1), double(j + 1), z(i + 1, j + 1)}, d{double(i), double(j + 1), z(i, j + 1)};
      addTriangle(*m, a, b, c);
      addTriangle(*m, a, c, d);
    }
  meshBounds(*m);
  return m;
}

// Returns the first captured group of the first match as a number. NAN stands for no match because
// it equals nothing, so a changed report format fails the comparison instead of passing by chance.
double field(const std::string& text, const std::string& pattern) {
  std::smatch mt;
  if (!std::regex_search(text, mt, std::regex(pattern))) return NAN;
  return std::stod(mt[1].str());
}

TEST(MeshFiles, AdmeshReadsOurStl) {
  // A missing tool counts as a failure and not as a skip, so the check cannot drop out unnoticed.
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  MeshPtr m = terrain();
  std::string path = scratch("terrain.stl"), out;
  writeBinaryStl(*m, path);
  ASSERT_EQ(testsupport::runTool({"/usr/bin/admesh", path}, out), 0) << out;
  // 3 x 4 squares of two triangles each.
  EXPECT_EQ(field(out, R"(Number of facets\s*:\s*(\d+))"), 24) << out;
  EXPECT_EQ(field(out, R"(Min X =\s*(-?[\d.]+))"), m->boundsMin.x);
  EXPECT_EQ(field(out, R"(Max X =\s*(-?[\d.]+))"), m->boundsMax.x);
  EXPECT_EQ(field(out, R"(Min Y =\s*(-?[\d.]+))"), m->boundsMin.y);
  EXPECT_EQ(field(out, R"(Max Y =\s*(-?[\d.]+))"), m->boundsMax.y);
  EXPECT_EQ(field(out, R"(Min Z =\s*(-?[\d.]+))"), m->boundsMin.z);
  EXPECT_EQ(field(out, R"(Max Z =\s*(-?[\d.]+))"), m->boundsMax.z);
  unlink(path.c_str());
}

TEST(MeshFiles, AssimpReadsOurObj) {
  if (access("/usr/bin/assimp", X_OK) != 0) GTEST_FAIL() << "assimp is not installed";
  MeshPtr m = terrain();
  std::string path = scratch("terrain.obj"), out;
  writeObj(*m, path, "terrain");
  // The -r option asks for a raw import. Without it assimp's post-processing could join equal
  // vertices, and the count would no longer be the 72 unmerged ones.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/assimp", "info", path, "-r"}, out), 0) << out;
  EXPECT_EQ(field(out, R"(Vertices:\s*(\d+))"), double(m->vertices.size())) << out;
  EXPECT_EQ(field(out, R"(Faces:\s*(\d+))"), double(m->triangles.size()));
  EXPECT_EQ(field(out, R"(Minimum point\s*\((-?[\d.]+))"), m->boundsMin.x);
  EXPECT_EQ(field(out, R"(Maximum point\s*\((-?[\d.]+))"), m->boundsMax.x);
  // Each \S+ steps over one coordinate inside the brackets, so one of them reaches y and two reach
  // z.
  EXPECT_EQ(field(out, R"(Minimum point\s*\(\S+ (-?[\d.]+))"), m->boundsMin.y);
  EXPECT_EQ(field(out, R"(Minimum point\s*\(\S+ \S+ (-?[\d.]+))"), m->boundsMin.z);
  EXPECT_EQ(field(out, R"(Maximum point\s*\(\S+ \S+ (-?[\d.]+))"), m->boundsMax.z);
  unlink(path.c_str());
}

TEST(Orient, TableAndTurns) {
  MeshPtr m = newMesh();
  addTriangle(*m, {1, 2, 3}, {0, 0, 0}, {0, 0, 1});
  m->sampleStep = 0.5;
  // The wanted place of vertex 0, which starts at (1, 2, 3) so that any swapped axis or lost sign
  // shows. The up axis is applied first, then the quarter turns, each taking (x, y) to (-y, x):
  // front gives (1, 3, -2), and one turn makes that (-3, 1, -2). Turns wrap at four in both
  // directions, so 5 acts as 1 and -1 as 3.
  struct Case {
    UpAxis up;
    int32_t turns;
    Vec3 want;
  } cases[] = {
      {UpAxis::top, 0, {1, 2, 3}},    {UpAxis::bottom, 0, {1, -2, -3}}, {UpAxis::front, 0, {1, 3, -2}}, {UpAxis::back, 0, {1, -3, 2}},
      {UpAxis::left, 0, {3, 2, -1}},  {UpAxis::right, 0, {-3, 2, 1}},   {UpAxis::front, 1, {-3, 1, -2}}, {UpAxis::top, 2, {-1, -2, 3}},
      {UpAxis::top, 3, {2, -1, 3}},   {UpAxis::top, 5, {-2, 1, 3}},     {UpAxis::top, -1, {2, -1, 3}},
  };
  for (const Case& c : cases) {
    MeshPtr o = orientMesh(*m, c.up, c.turns);
    EXPECT_EQ(o->vertices[0], c.want) << upAxisName(c.up) << " " << c.turns;
    EXPECT_EQ(o->triangles, m->triangles);
    EXPECT_EQ(o->sampleStep, 0.5);
    // Normals of the unturned mesh would point the wrong way, so the result carries none; the step
    // is a length and passes through unchanged.
    EXPECT_TRUE(o->normals.empty());
  }
  // Both flips are half turns, about x for false and about y for true. Two signs change each time,
  // so the winding of the triangles still faces outwards; a mirror would change one or three.
  EXPECT_EQ(flipMesh(*m, false)->vertices[0], (Vec3{1, -2, -3}));
  EXPECT_EQ(flipMesh(*m, true)->vertices[0], (Vec3{-1, 2, -3}));
  EXPECT_EQ(flipMesh(*m, true)->boundsMin.z, -3);
  EXPECT_EQ(upAxisName(UpAxis::right), "Right");
  EXPECT_EQ(upAxisName(UpAxis(6)), "");
  // A NaN coordinate is skipped for its own axis only.
  MeshPtr nan = newMesh();
  nan->vertices = {{NAN, 4, 5}, {1, -1, 2}};
  meshBounds(*nan);
  // The first vertex has no usable x, so the second supplies the minimum of 1, while y = 4 and z =
  // 5 of that first vertex still count below.
  EXPECT_EQ(nan->boundsMin.x, 1);
  EXPECT_EQ(nan->boundsMax.y, 4);
  EXPECT_EQ(nan->boundsMax.z, 5);
}

TEST(Orient, AgreesWithAdmeshRotations) {
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  MeshPtr m = terrain();
  std::string in = scratch("orient-in.stl"), out = scratch("orient-out.stl"), log;
  writeBinaryStl(*m, in);
  // The signs follow from the table above: front takes (x, y, z) to (x, z, -y), which is a turn of
  // -90 degrees about x, and left takes it to (z, y, -x), 90 degrees about y.
  struct Case {
    UpAxis up;
    const char* option;
  } cases[] = {{UpAxis::front, "--x-rotate=-90"}, {UpAxis::back, "--x-rotate=90"}, {UpAxis::left, "--y-rotate=90"}, {UpAxis::right, "--y-rotate=-90"}};
  for (const Case& c : cases) {
    // Facets are compared by position afterwards, so admesh must keep their order; --no-check has
    // it leave out its checks and repairs, and -b writes binary STL.
    ASSERT_EQ(testsupport::runTool({"/usr/bin/admesh", "--no-check", c.option, "-b", out, in}, log), 0) << log;
    MeshPtr theirs = loadStl(out), ours = orientMesh(*m, c.up, 0);
    // Asserted, since the loop uses the facet numbers of one mesh to index the other.
    ASSERT_EQ(theirs->triangles.size(), ours->triangles.size()) << c.option;
    for (size_t t = 0; t < ours->triangles.size(); ++t)
      for (int k = 0; k < 3; ++k) {
        Vec3 a = theirs->vertices[static_cast<size_t>(theirs->triangles[t][k])];
        Vec3 b = ours->vertices[static_cast<size_t>(ours->triangles[t][k])];
        // The turned file went through 32-bit floats and a sine and cosine, so equality is only to
        // within a small tolerance.
        EXPECT_NEAR(a.x, b.x, 1e-5) << c.option;
        EXPECT_NEAR(a.y, b.y, 1e-5) << c.option;
        EXPECT_NEAR(a.z, b.z, 1e-5) << c.option;
      }
  }
  unlink(in.c_str());
  unlink(out.c_str());
}

}  // namespace
}  // namespace mirsel
