// The working parts of the CFF reader, shared by its table and charstring units (and their tests).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fonts/cff.h"

namespace mirsel::cff {

[[noreturn]] void bad(const std::string& reason);
// Truncation toward zero of a float operand, held within a bound that every range check refuses.
int64_t truncInt(double v);

// Byte access confined to the table.
int32_t byteAt(const CffFont& f, int64_t pos);
int32_t u16At(const CffFont& f, int64_t pos);
uint32_t u32At(const CffFont& f, int64_t pos);
// A 32-bit value used as an offset or CFF2 count: between 0 and the table's end.
int64_t offsetAt(const CffFont& f, int64_t pos);

struct DictEntry {
  int32_t op;
  std::vector<double> operands;
};
using Dict = std::vector<DictEntry>;
using RegionSource = std::function<int32_t(int32_t vsindex)>;

// Reads the INDEX at pos; sets end to the position just past it.
CffIndex readIndex(const CffFont& f, int64_t pos, bool isCFF2, int64_t& end);
Dict parseDict(const CffFont& f, int64_t start, int64_t end, const RegionSource& regionSource);
double readDictReal(const CffFont& f, int64_t& pos, int64_t end);
const std::vector<double>* dictGet(const Dict& dict, int32_t op);
std::pair<CffIndex, int32_t> readPrivate(const CffFont& f, const Dict& dict, const RegionSource& regionSource);
int32_t regionCountOf(const CffFont& f, int32_t vsindex);
int32_t subrBias(int32_t count);

inline constexpr int kMaxSubrDepth = 10;
inline constexpr int32_t kMaxTokens = 200000;

struct CharstringState {
  std::vector<double> stack;
  double x = 0, y = 0;
  int32_t hints = 0;
  bool widthSeen = false;
  bool open = false;
  bool finished = false;
  int32_t vsindex = 0;
  CffOutline contours;
  CffContour current;
  int32_t tokens = 0;
};

void runCharstring(const CffFont& f, CharstringState& s, int64_t start, int64_t end, const CffIndex* localSubrs,
                   int depth);
void cffMoveTo(CharstringState& s, double dx, double dy);
void cffLineTo(CharstringState& s, double dx, double dy);
void cffCurveTo(CharstringState& s, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
void closeContour(CharstringState& s);

}  // namespace mirsel::cff
