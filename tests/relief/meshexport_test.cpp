// Component mesh export through a recording host; files checked by admesh and a small OBJ parser in
// Python.
#include "relief/meshexport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "support/testsupport.h"
#include "helpers.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;

// Stands in for the program around the export. It answers relief() and selectedComponents() from
// plain fields and keeps statuses and dialogs in call order, so tests can check what was said and
// also that nothing was. The model stays owned here, and relief() gives null when a test sets
// none.
struct RecordingHost : ComponentExportHost {
  ReliefPtr model;
  std::vector<int32_t> selected;
  std::vector<std::string> statuses;
  struct Dialog {
    std::vector<std::string> filters;
    std::string name, folder;
  };
  std::vector<Dialog> dialogs;
  Relief* relief() override { return model.get(); }
  std::vector<int32_t> selectedComponents() override { return selected; }
  void setStatus(const std::string& text) override { statuses.push_back(text); }
  void chooseExportFile(const std::vector<std::string>& filters, const std::string& name,
                        const std::string& folder) override {
    dialogs.push_back({filters, name, folder});
  }
};

RecordingHost hostWith(ComponentPtr c, bool select = true) {
  RecordingHost h;
  h.model = relieftest::latticeRelief(40, 40);
  h.model->legacyZ = true;
  h.model->components.push_back(c);
  // Selection goes by component id and not by place in the list. Without it the relief still holds
  // the component, which separates "nothing selected" from "nothing there".
  if (select) h.selected = {c->id};
  return h;
}

std::string tmp(const std::string& name) { return testsupport::scratchPath("export-" + std::to_string(getpid()) + "-" + name); }

// NAN marks a missing field and equals no number, so it fails both exact and near comparisons.
double admeshField(const std::string& text, const std::string& pattern) {
  std::smatch mt;
  if (!std::regex_search(text, mt, std::regex(pattern))) return NAN;
  return std::stod(mt[1].str());
}

TEST(ComponentExport, NothingSelectedAndProposedNames) {
  RecordingHost none = hostWith(fieldComponent(1, 1, 1, {1}), false);
  exportComponentCommand(none);
  // Both ways in have to refuse by themselves: the command before it opens a dialog, the export
  // before it writes a file.
  exportComponentMesh(none, tmp("never.stl"));
  EXPECT_EQ(none.statuses, (std::vector<std::string>{"Select a component to export", "Select a component to export"}));
  EXPECT_TRUE(none.dialogs.empty());
  // An id is selected but relief() returns null, so the command must test the relief before it
  // looks the id up. It answers with a single status.
  RecordingHost noRelief;
  noRelief.selected = {1};
  exportComponentCommand(noRelief);
  EXPECT_EQ(noRelief.statuses.size(), 1u);

  // Each character that file names may not hold becomes its own underscore, so the seven between x
  // and y give seven. Spaces stay, and an empty name falls back to "component".
  struct Case {
    std::string name, file;
  } cases[] = {{"a/b:c", "a_b_c.stl"}, {"", "component.stl"}, {"x\\*?\"<>|y", "x_______y.stl"}, {"Rose 2", "Rose 2.stl"}};
  for (const Case& k : cases) {
    ComponentPtr c = fieldComponent(1, 1, 1, {1});
    c->name = k.name;
    RecordingHost h = hostWith(c);
    exportComponentCommand(h);
    ASSERT_EQ(h.dialogs.size(), 1u);
    EXPECT_EQ(h.dialogs[0].name, k.file);
    EXPECT_EQ(h.dialogs[0].filters, (std::vector<std::string>{".stl", ".obj"}));
    EXPECT_EQ(h.dialogs[0].folder, "");
    // The command merely opens the dialog; the writing and its status belong to
    // exportComponentMesh, which takes the chosen path.
    EXPECT_TRUE(h.statuses.empty());
  }
}

TEST(ComponentExport, ThreeByTwoCountsAndStatus) {
  ComponentPtr c = fieldComponent(1, 3, 2, std::vector<float>(6, 1.0f), 5, 5, CombineMode::add, {}, 1);
  c->name = "Leaf";
  Mesh m = componentTriangles(*c, kExportVertexBudget);
  // 3 x 2 cells have 4 x 3 corners, 12 for the top and 12 for the bottom. Both faces take two
  // triangles a cell, and the 10 cell edges around the outline take two each for the walls, giving
  // 12 + 12 + 20.
  EXPECT_EQ(m.vertices.size(), 24u);
  EXPECT_EQ(m.triangles.size(), 12u + 12u + 20u);
  // The component sits at column 5, row 5 of the relief, yet the mesh starts at 0, so its
  // placement is not exported.
  EXPECT_EQ(m.boundsMin.x, 0);
  EXPECT_EQ(m.boundsMax.x, 3);
  EXPECT_EQ(m.boundsMax.y, 2);
  EXPECT_EQ(m.boundsMin.z, 0);
  EXPECT_EQ(m.boundsMax.z, 1);
  RecordingHost h = hostWith(c);
  std::string path = tmp("leaf.stl");
  exportComponentMesh(h, path);
  ASSERT_EQ(h.statuses.size(), 1u);
  // The status names the file without its folder and gives the plan size to one decimal and the
  // height to two.
  EXPECT_EQ(h.statuses[0], "Exported Leaf as " + path.substr(path.rfind('/') + 1) + " (44 triangles, 3.0 x 2.0 x 1.00 mm)");
  unlink(path.c_str());
  // Heights below 0 pull the lower bound down with them, here to -2.
  ComponentPtr deep = fieldComponent(1, 2, 1, {-2, 0.5f});
  EXPECT_EQ(componentTriangles(*deep, kExportVertexBudget).boundsMin.z, -2);
}

TEST(ComponentExport, EmptyMaskAndWriteFailure) {
  RecordingHost h = hostWith(fieldComponent(1, 2, 2, {1, 1, 1, 1}, 0, 0, CombineMode::add, {0, 0, 0, 0}));
  exportComponentMesh(h, tmp("empty.stl"));
  // A mask of zeros leaves no cell to mesh, which is reported as its own status and not as a
  // failed export.
  EXPECT_EQ(h.statuses.back(), "The component is empty");
  RecordingHost f = hostWith(fieldComponent(1, 2, 2, {1, 1, 1, 1}));
  exportComponentMesh(f, "/nonexistent-folder/x/y.stl");
  ASSERT_EQ(f.statuses.size(), 1u);
  // The write error must end up as a status and not leave the call as an exception. rfind from
  // position 0 tests the start alone, leaving the reason after the colon open.
  EXPECT_EQ(f.statuses[0].rfind("Export failed: ", 0), 0u) << f.statuses[0];
}

TEST(ComponentExport, StlPassesAdmeshWithVolume) {
  if (access("/usr/bin/admesh", X_OK) != 0) GTEST_FAIL() << "admesh is not installed";
  Mask mask(30, 255);
  // In rows of six, 7 and 8 are neighbours in row 1 and 22 lies in row 3. None is on the rim, so
  // walls are needed inside the outline, and 27 of the 30 cells stay.
  mask[7] = mask[8] = mask[22] = 0;  // holes, one touching another
  ComponentPtr c = fieldComponent(1, 6, 5, std::vector<float>(30, 1.5f), 2, 3, CombineMode::add, mask, 0.5);
  c->zScale = 2;
  RecordingHost h = hostWith(c);
  h.model->cell = 0.5;
  std::string path = tmp("holes.txt"), out;  // any extension but .obj gives STL
  exportComponentMesh(h, path);
  ASSERT_EQ(testsupport::runTool({"/usr/bin/admesh", path}, out), 0) << out;
  unlink(path.c_str());
  // Closed walls leave no facet without a neighbour, and a consistent winding leaves nothing to
  // reverse.
  EXPECT_EQ(admeshField(out, R"(Total disconnected facets\s*:\s*(\d+))"), 0);
  EXPECT_EQ(admeshField(out, R"(Backwards edges\s*:\s*(\d+))"), 0);
  EXPECT_EQ(admeshField(out, R"(Facets reversed\s*:\s*(\d+))"), 0);
  EXPECT_EQ(admeshField(out, R"(Number of parts\s*:\s*(\d+))"), 1);
  // A height of 1.5 scaled by 2 is 3, over 27 cells of 0.5 x 0.5, which makes 20.25.
  EXPECT_NEAR(admeshField(out, R"(Volume\s*:\s*([\d.]+))"), 3.0 * 27 * 0.25, 1e-3);
}

TEST(ComponentExport, ObjReadBackByPython) {
  std::vector<float> d;
  // The heights repeat after five cells while a row has four, so the pattern shifts from row to
  // row and swapped axes would show.
  for (int i = 0; i < 12; ++i) d.push_back(static_cast<float>(i % 5) * 0.25f + 0.5f);
  ComponentPtr c = fieldComponent(1, 4, 3, d, 0, 0, CombineMode::add, {}, 1);
  c->name = "two words";
  RecordingHost h = hostWith(c);
  std::string path = tmp("shape.OBJ"), out;
  exportComponentMesh(h, path);
  ASSERT_EQ(h.statuses[0].rfind("Exported two words as ", 0), 0u);
  // The script splits at blanks and takes the second word as the object's name, so a name written
  // with its space would come back as "two". The file must hold two_words, while the status above
  // keeps the name as typed.
  const char* parser =
      "import sys\n"
      "v=[];f=[];o=None\n"
      "for line in open(sys.argv[1]):\n"
      "  p=line.split()\n"
      "  if not p: continue\n"
      "  if p[0]=='o': o=p[1]\n"
      "  if p[0]=='v': v.append(tuple(float(x) for x in p[1:4]))\n"
      "  if p[0]=='f': f.append(tuple(int(x)-1 for x in p[1:4]))\n"
      "print(o)\n"
      "for t in f: print(' '.join('%.4f %.4f %.4f' % v[i] for i in t))\n";
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", parser, path}, out), 0) << out;
  unlink(path.c_str());
  // Built again with the same budget as the export, so triangles and corners must match in order
  // as well as in value. Both sides print four decimals, which makes a comparison of text enough.
  Mesh m = componentTriangles(*c, kExportVertexBudget);
  std::string expect = "two_words\n";
  for (const auto& t : m.triangles) {
    for (int k = 0; k < 3; ++k) {
      char buf[128];
      const Vec3& p = m.vertices[static_cast<size_t>(t[k])];
      std::snprintf(buf, sizeof buf, "%s%.4f %.4f %.4f", k ? " " : "", p.x, p.y, p.z);
      expect += buf;
    }
    expect += "\n";
  }
  EXPECT_EQ(out, expect);
}

TEST(ComponentExport, ThousandCellsExportAtFactorTwo) {
  ComponentPtr c = fieldComponent(1, 1000, 1000, std::vector<float>(1000000, 1.0f), 0, 0, CombineMode::add, {}, 0.1);
  Mesh m = componentTriangles(*c, kExportVertexBudget);
  // At full detail 2 x 1001 x 1001 vertices, about two million, exceed the budget. Taking every
  // second corner leaves 501 along each side and doubles the step from 0.1 to 0.2.
  EXPECT_DOUBLE_EQ(m.sampleStep, 0.2);
  EXPECT_EQ(m.vertices.size(), 2u * 501u * 501u);
  EXPECT_NEAR(m.boundsMax.x, 100, 1e-9);
  ComponentPtr small = fieldComponent(1, 546, 547, std::vector<float>(546 * 547, 1.0f), 0, 0, CombineMode::add, {}, 1);
  EXPECT_DOUBLE_EQ(componentTriangles(*small, kExportVertexBudget).sampleStep, 1.0);  // 2 x 547 x 548 fits
}

TEST(ComponentExport, SeveralSelectedAreCombinedAndGroupsRecomposed) {
  ComponentPtr a = fieldComponent(1, 2, 2, {1, 1, 1, 1}, 0, 0);
  ComponentPtr b = fieldComponent(2, 2, 2, {2, 2, 2, 2}, 3, 0);
  RecordingHost h = hostWith(a);
  h.model->components.push_back(b);
  h.selected = {1, 2};
  // The components cover columns 0 to 1 and 3 to 4, so the combined field is 5 wide, gap included.
  // It is a new component, and the relief keeps its own two.
  ComponentPtr t = exportTarget(h);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name, "Export");
  EXPECT_EQ(h.model->components.size(), 2u);
  EXPECT_EQ(t->field->w, 5);
}

TEST(ClipartFiles, StampAndSidecar) {
  std::string path = tmp("stamp.bin");
  { std::ofstream(path) << "12345"; }
  // The pair holds the modification time in nanoseconds and the size in bytes. The inner block
  // above closes the stream first, so the five bytes are in the file by now.
  auto s = fileStamp(path);
  EXPECT_EQ(s.second, 5);
  EXPECT_GT(s.first, 1500000000LL * 1000000000LL);
  unlink(path.c_str());
  // A missing file gives zeros and no exception.
  EXPECT_EQ(fileStamp(path), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(sidecarTextPath("/a/b/rose.mirselclip"), "/a/b/rose.txt");
  // A dot in a folder name is not an extension, so .txt is appended here; in the next case just
  // the last extension is replaced.
  EXPECT_EQ(sidecarTextPath("/a.b/rose"), "/a.b/rose.txt");
  EXPECT_EQ(sidecarTextPath("x.tar.gz"), "x.tar.txt");
}

}  // namespace
}  // namespace mirsel
