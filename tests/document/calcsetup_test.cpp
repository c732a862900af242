/*
 * Checks how calcParams builds an OpSetup from the active sheet's stock, four machine positions
 * and the path options, for a document without a model.
 */
#include "document/calcsetup.h"

#include <gtest/gtest.h>

#include "document/sheets.h"

namespace mirsel {
namespace {

TEST(CalcSetup, FromTheActiveSheetAndMachine) {
  Document doc = makeDocument();
  addSheet(*doc, "Two");
  SheetStock thin;
  thin.thickness = 6;
  thin.width = 100;
  thin.height = 50;
  setSheetStock(*doc, 1, thin);
  setActiveSheet(*doc, 1);
  PathOpt opt;
  opt.partsFirst = false;
  OpSetup s = calcParams(*doc, {12, 1, 2, 40}, opt);
  EXPECT_EQ(s.safeZ, 12);
  EXPECT_EQ(s.homeX, 1);
  EXPECT_EQ(s.homeY, 2);
  EXPECT_EQ(s.homeZ, 40);
  EXPECT_EQ(s.materialTop, 0);
  // The top of the material is 0, so a sheet 6 thick has its bottom at 0 - 6 = -6.
  EXPECT_EQ(s.materialBottom, -6);
  EXPECT_EQ(s.tolerance, 0.01);
  EXPECT_FALSE(s.pathOpt.partsFirst);
  Bounds stock = stockRect(doc->job);
  EXPECT_EQ(s.bounds.maxX, stock.maxX);
  EXPECT_EQ(s.bounds.maxX - s.bounds.minX, 100);
  EXPECT_FALSE(s.hasModel);
  EXPECT_FALSE(s.insideModel);
}

}  // namespace
}  // namespace mirsel
