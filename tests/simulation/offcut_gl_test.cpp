// Offcut removal: the flood of solid cells against scipy's 8-connected labelling on random masks,
// and removal on llvmpipe over blocks with through slots, corner contacts, islands and a turned
// block, checking the read-back heights cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "simulation/offcut.h"
#include "simulation/stocksim.h"
#include "support/testsupport.h"

namespace mirsel {
namespace offcut_gl_test {
namespace {

namespace ts = testsupport;

struct Mask {
  int32_t cols, rows, start;
  std::vector<uint8_t> bits;
};

// The oracle's answer for every mask, in one run of python.
std::vector<SolidPiece> scipyPieces(const std::vector<Mask>& masks) {
  std::string q;
  for (const Mask& m : masks) {
    q += std::to_string(m.cols) + " " + std::to_string(m.rows) + " " + std::to_string(m.start) + " ";
    for (uint8_t b : m.bits) q += b ? '1' : '0';
    q += '\n';
  }
  std::string question = ts::freshScratchPath("flood.txt"), answer = ts::freshScratchPath("flood.out");
  ts::writeFile(question, q);
  std::string log;
  EXPECT_EQ(ts::runTool({"/usr/bin/python3", MIRSEL_SOURCE_DIR "/tests/simulation/flood_oracle.py", question,
                         answer},
                        log),
            0)
      << log;
  std::istringstream in(ts::readFile(answer));
  std::remove(question.c_str());
  std::remove(answer.c_str());
  std::vector<SolidPiece> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    SolidPiece p;
    int separate = 0;
    words >> separate;
    p.separate = separate != 0;
    for (int32_t c; words >> c;) p.cells.push_back(c);
    out.push_back(p);
  }
  return out;
}

TEST(OffcutFlood, EqualsEightConnectedLabelling) {
  std::mt19937 rng(91);
  std::vector<Mask> masks;
  // Random masks of several densities and shapes (single rows and columns too), starts on solid
  // cells and on empty ones.
  struct Shape {
    int32_t cols, rows;
    double density;
  };
  for (const Shape& s : {Shape{1, 1, 1.0}, Shape{1, 17, 0.6}, Shape{23, 1, 0.5}, Shape{16, 16, 0.3},
                         Shape{16, 16, 0.45}, Shape{31, 19, 0.55}, Shape{40, 40, 0.6}, Shape{64, 9, 0.4},
                         Shape{12, 50, 0.7}})
    for (int round = 0; round < 6; ++round) {
      Mask m{s.cols, s.rows, 0, std::vector<uint8_t>(size_t(s.cols) * s.rows)};
      std::bernoulli_distribution solid(s.density);
      for (uint8_t& b : m.bits) b = solid(rng) ? 1 : 0;
      m.start = int32_t(rng() % m.bits.size());
      if (round < 5) {
        // Start on material where there is some.
        for (size_t i = 0; i < m.bits.size() && !m.bits[size_t(m.start)]; ++i)
          m.start = int32_t((size_t(m.start) + 1) % m.bits.size());
      }
      masks.push_back(m);
    }
  const std::vector<SolidPiece> want = scipyPieces(masks);
  ASSERT_EQ(want.size(), masks.size());
  for (size_t i = 0; i < masks.size(); ++i) {
    SCOPED_TRACE("mask " + std::to_string(i));
    const Mask& m = masks[i];
    SolidPiece got = floodSolidCells(m.bits, m.cols, m.rows, m.start);
    ASSERT_FALSE(got.cells.empty());
    EXPECT_EQ(got.cells.front(), m.start);  // the list starts at the start, in the order reached
    std::vector<int32_t> sorted = got.cells;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // A start on empty ground is no piece of material: only its place at the head is checked.
    if (!m.bits[size_t(m.start)]) continue;
    EXPECT_EQ(sorted, want[i].cells);
    EXPECT_EQ(got.separate, want[i].separate);
  }
}

TEST(OffcutFlood, RefusesStartsAndMasksOutsideTheGrid) {
  std::vector<uint8_t> mask(12, 1);
  struct Case {
    int32_t cols, rows, start;
  };
  for (const Case& c : {Case{4, 3, -1}, Case{4, 3, 12}, Case{4, 4, 0}, Case{0, 3, 0}, Case{4, -3, 0}}) {
    SolidPiece p = floodSolidCells(mask, c.cols, c.rows, c.start);
    EXPECT_TRUE(p.cells.empty());
    EXPECT_FALSE(p.separate);
  }
}

TEST(OffcutFlood, CellBoundsGrowFromEmpty) {
  CellBounds b = emptyCellBounds();
  EXPECT_EQ(b.minX, 2147483647);
  EXPECT_EQ(b.minY, 2147483647);
  EXPECT_EQ(b.maxX, -1);
  EXPECT_EQ(b.maxY, -1);
  growCellBounds(b, 5, 7, 6, 9);
  growCellBounds(b, 2, 8, 3, 8);
  EXPECT_EQ(b.minX, 2);
  EXPECT_EQ(b.minY, 7);
  EXPECT_EQ(b.maxX, 6);
  EXPECT_EQ(b.maxY, 9);
}

// Blocks of 64 x 32 cells of 1 mm from z = -10 to 20, loaded from a height per cell.
constexpr double kBottom = -10, kTop = 20;
constexpr int32_t kCols = 64, kRows = 32;

class OffcutGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    sim = newStockSim(0, 0, kCols, kRows, kBottom, kTop, kCols);
    ASSERT_EQ(sim->cols, kCols);
    ASSERT_EQ(sim->rows, kRows);
    resetStock(*sim);
  }
  void TearDown() override {
    if (sim) releaseSimGpu(*sim);
  }
  void load(const std::function<double(int32_t col, int32_t row)>& height) {
    std::vector<float> h(size_t(kCols) * kRows);
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = 0; col < kCols; ++col) h[size_t(row) * kCols + col] = float(height(col, row));
    loadStockHeights(*sim, kCols, kRows, h, {});
  }
  const float& at(const std::vector<float>& h, int32_t col, int32_t row) const { return h[size_t(row) * kCols + col]; }
  StockSimRef sim;
};

// Cells whose read-back heights differ, bit for bit.
std::vector<size_t> changedCells(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<size_t> out;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0) out.push_back(k);
  return out;
}

// Through slots at columns 20-21 and 44-45 split the block into three pieces.
double threePieces(int32_t col, int32_t) {
  return (col == 20 || col == 21 || col == 44 || col == 45) ? kBottom : 7.3 + 0.011 * col;
}

TEST_F(OffcutGl, ClicksOnBlocksOfSeveralPieces) {
  struct Case {
    const char* name;
    std::function<double(int32_t, int32_t)> height;
    double x, y;
    int32_t radius;
    OffcutResult result;
    int32_t removedFrom, removedTo;  // columns lowered, inclusive; from > to: none
  };
  auto cornerContact = [](int32_t col, int32_t row) {
    bool a = col >= 10 && col <= 19 && row >= 5 && row <= 14;
    bool b = col >= 20 && col <= 29 && row >= 15 && row <= 24;
    return a || b ? 5.0 : kBottom;
  };
  const Case cases[] = {
      // The slot's cells 20 and 21: cell 20 is nearer the left piece, cell 21 the right one.
      {"slot, left half of it", threePieces, 20.4, 16.5, 3, OffcutResult::removed, 0, 19},
      {"slot, right half of it", threePieces, 21.6, 16.5, 3, OffcutResult::removed, 22, 43},
      {"middle of a piece", threePieces, 55.2, 3.9, 0, OffcutResult::removed, 46, 63},
      {"two pieces touching at a corner", cornerContact, 12.5, 7.5, 2, OffcutResult::lastPiece, 1, 0},
      {"one block, clicked anywhere", [](int32_t, int32_t) { return 3.0; }, 40.5, 2.5, 3, OffcutResult::lastPiece, 1, 0},
      {"five cells from material, radius 3", cornerContact, 34.5, 20.5, 3, OffcutResult::noMaterial, 1, 0},
      {"outside the grid", threePieces, -50, 16, 3, OffcutResult::noMaterial, 1, 0},
      {"not a number", threePieces, NAN, 16, 3, OffcutResult::noMaterial, 1, 0},
      {"far beyond 32 bits of cells", threePieces, 1e300, -1e300, 3, OffcutResult::noMaterial, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.height);
    const std::vector<float> before = readStockHeights(*sim);
    EXPECT_EQ(removeOffcut(*sim, c.x, c.y, c.radius), c.result);
    const std::vector<float> after = readStockHeights(*sim);
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = 0; col < kCols; ++col) {
        bool lowered = col >= c.removedFrom && col <= c.removedTo;
        if (lowered)
          ASSERT_EQ(at(after, col, row), float(kBottom)) << col << ", " << row;
        else
          ASSERT_EQ(std::memcmp(&at(after, col, row), &at(before, col, row), 4), 0) << col << ", " << row;
      }
  }
}

TEST_F(OffcutGl, SecondClickAtTheSamePlaceFindsNothing) {
  load(threePieces);
  EXPECT_EQ(removeOffcut(*sim, 5.5, 16.5, 3), OffcutResult::removed);
  EXPECT_EQ(removeOffcut(*sim, 5.5, 16.5, 3), OffcutResult::noMaterial);
  // Right by the slot the next piece is within reach; it is separate from the last one.
  EXPECT_EQ(removeOffcut(*sim, 20.5, 16.5, 3), OffcutResult::removed);
  EXPECT_EQ(removeOffcut(*sim, 50.5, 16.5, 3), OffcutResult::lastPiece);
}

// A ring whose rectangle holds an island of its own and the cut ground between them: only the
// ring's cells change, every other cell of the patch keeps its stored depth exactly.
TEST_F(OffcutGl, PatchCellsOutsideThePieceKeepTheirHeights) {
  auto ringAndIsland = [](int32_t col, int32_t row) {
    int32_t d = std::max(std::abs(col - 32), std::abs(row - 16));
    if (d >= 10 && d <= 12) return 7.123 + 0.0137 * col;  // the ring
    if (d <= 5) return 11.777 - 0.0291 * row;             // the island inside it
    if (d > 14) return 2.0 / 3.0 + 0.1 * (col % 7);        // the rest of the block
    return kBottom;                                        // cut through between them
  };
  load(ringAndIsland);
  const std::vector<float> before = readStockHeights(*sim);
  EXPECT_EQ(removeOffcut(*sim, 32.5 + 11, 16.5, 0), OffcutResult::removed);
  const std::vector<float> after = readStockHeights(*sim);
  size_t ring = 0;
  for (int32_t row = 0; row < kRows; ++row)
    for (int32_t col = 0; col < kCols; ++col) {
      int32_t d = std::max(std::abs(col - 32), std::abs(row - 16));
      if (d >= 10 && d <= 12) {
        ++ring;
        EXPECT_EQ(at(after, col, row), float(kBottom));
      }
    }
  EXPECT_EQ(changedCells(before, after).size(), ring);
}

// A turned block: the other side's surface is the floor. The piece ends at the bottom on both
// surfaces; the other side's other cells and its colours stay.
TEST_F(OffcutGl, TurnedBlockLosesThePieceOnBothSurfaces) {
  load(threePieces);
  auto other = std::make_shared<std::vector<float>>(size_t(kCols) * kRows);
  auto colours = std::make_shared<std::vector<uint8_t>>(size_t(kCols) * kRows * 4, 77);
  for (int32_t row = 0; row < kRows; ++row)
    for (int32_t col = 0; col < kCols; ++col)
      (*other)[size_t(row) * kCols + col] = float(threePieces(col, row) <= kBottom ? kBottom : -6.5 + 0.01 * row);
  setOtherSide(*sim, other, colours);
  const int32_t revision = sim->otherRevision;
  EXPECT_EQ(removeOffcut(*sim, 30.5, 9.5, 1), OffcutResult::removed);
  EXPECT_EQ(sim->otherRevision, revision + 1);
  EXPECT_EQ(sim->otherColours, colours);
  const std::vector<float> top = readStockHeights(*sim);
  ASSERT_EQ(sim->otherHeights->size(), other->size());
  for (int32_t row = 0; row < kRows; ++row)
    for (int32_t col = 0; col < kCols; ++col) {
      size_t k = size_t(row) * kCols + col;
      if (col >= 22 && col <= 43) {
        EXPECT_EQ(top[k], float(kBottom));
        EXPECT_EQ((*sim->otherHeights)[k], float(kBottom));
      } else {
        EXPECT_EQ((*sim->otherHeights)[k], (*other)[k]);
      }
    }
  // Nothing is left between the surfaces there: a click on it finds no material.
  EXPECT_EQ(removeOffcut(*sim, 30.5, 9.5, 1), OffcutResult::noMaterial);
}

}  // namespace
}  // namespace offcut_gl_test
}  // namespace mirsel
