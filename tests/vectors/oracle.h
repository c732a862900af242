// What the vector tests share: reading the committed point fixtures, writing polylines for the
// python3-shapely scripts beside them.
#pragma once

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../document/run_tool.h"  // runTool: reference programs started without a shell
#include "geometry/types.h"

namespace mirsel::testing {

struct PointRun {
  std::string name;
  bool closed = false;
  Polyline points;
};

// data/fit_inputs.txt and files like it: name, closed flag, count, then x y pairs.
inline std::vector<PointRun> readPointRuns(const std::string& path) {
  std::vector<PointRun> runs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    PointRun r;
    int closed = 0;
    size_t n = 0;
    if (!(f >> r.name >> closed >> n)) continue;
    r.closed = closed != 0;
    for (size_t k = 0; k < n; ++k) {
      Vec2 p;
      f >> p.x >> p.y;
      r.points.push_back(p);
    }
    runs.push_back(std::move(r));
  }
  return runs;
}

inline std::string numberText(double v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// One line: closed flag, count, x y pairs, in shortest round-trip form.
inline std::string polylineLine(const Polyline& pts, bool closed) {
  std::string s = std::string(closed ? "1 " : "0 ") + std::to_string(pts.size());
  for (Vec2 p : pts) s += " " + numberText(p.x) + " " + numberText(p.y);
  return s + "\n";
}

inline std::string scratchPath(const std::string& stem) {
  const char* dir = std::getenv("MIRSEL_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/vectors-" + std::to_string(getpid()) + "-" + stem;
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// The numbers a script printed, one a line.
inline std::vector<double> readNumbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    double x = 0;
    std::from_chars(tok.data(), tok.data() + tok.size(), x);
    v.push_back(x);
  }
  return v;
}

}  // namespace mirsel::testing
