// Shapely as the referee of clearing and carving toolpaths (data/clearing_oracle.py), and the letter
// outlines the tests cut (data/letters.txt, made by data/gen_letters.py).
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "geometry/path.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel::camtest {

// The glyphs of the fixture, each as closed paths.
inline const std::map<std::string, std::vector<Path>>& letters() {
  static const std::map<std::string, std::vector<Path>> all = [] {
    std::map<std::string, std::vector<Path>> m;
    std::ifstream f(std::string(MIRSEL_SOURCE_DIR) + "/tests/toolpaths/data/letters.txt");
    std::string line, glyph;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string word;
      in >> word;
      if (word == "glyph") {
        in >> glyph;
        continue;
      }
      std::vector<Vec2> pts;
      double x, y;
      while (in >> x >> y) pts.push_back({x, y});
      m[glyph].push_back(pathFromPoints(pts, true));
    }
    return m;
  }();
  return all;
}

inline std::vector<Path> lettersOf(const std::string& text) {
  std::vector<Path> out;
  for (char c : text)
    for (const Path& p : letters().at(std::string(1, c))) out.push_back(p);
  return out;
}

// One question to shapely: the region's rings, named numbers and the toolpath's pieces.
struct OracleCase {
  std::ostringstream text;

  OracleCase() { text.precision(17); }
  void region(const std::vector<Path>& paths) {
    for (const Path& p : paths) {
      text << "region";
      for (const PathVertex& v : p.verts) text << ' ' << v.p.x << ' ' << v.p.y;
      text << '\n';
    }
  }
  void param(const char* name, double v) { text << "param " << name << ' ' << v << '\n'; }
  void seg(Vec3 a, Vec3 b) { text << "seg " << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n'; }
  // reach: the point is measured for how close its cone comes to the outline, not only for crossing.
  void pt(Vec3 p, bool reach) { text << "pt " << p.x << ' ' << p.y << ' ' << p.z << ' ' << (reach ? 1 : 0) << '\n'; }
  void ring(const std::vector<Vec2>& r) {
    text << "ring";
    for (Vec2 p : r) text << ' ' << p.x << ' ' << p.y;
    text << '\n';
  }

  // The oracle's answers by name; empty when it could not run.
  std::map<std::string, double> ask(const char* mode) {
    return testsupport::askOracle(std::string(MIRSEL_SOURCE_DIR) + "/tests/toolpaths/data/clearing_oracle.py", mode,
                                  text.str(), "clearing.txt");
  }
};

// The straight pieces of the toolpath (arcs split within 0.002), each with its start.
struct MovePiece {
  Vec3 a, b;
  MoveKind kind;
};

inline std::vector<MovePiece> pieces(const ToolpathData& tp) {
  std::vector<MovePiece> out;
  Vec3 p{tp.homeX, tp.homeY, tp.homeZ};
  for (const Move& m : linearMoves(tp, 0.002)) {
    Vec3 q{m.x, m.y, m.z};
    out.push_back({p, q, m.kind});
    p = q;
  }
  return out;
}

inline bool cutting(const MovePiece& s) {
  return s.kind != MoveKind::rapid;
}

// The job the operation tests run in: safe height 5, home 20 above the origin, tolerance 0.01.
inline OpSetup jobSetup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.tolerance = 0.01;
  return s;
}

// The passes cut at each height: the points of the moves at that z (arcs split), split at every plunge.
inline std::map<double, std::vector<Polyline>> ringsByZ(const ToolpathData& tp) {
  std::map<double, std::vector<Polyline>> out;
  Polyline cur;
  double z = 0;
  for (const Move& m : linearMoves(tp, 0.002)) {
    if (m.kind == MoveKind::plunge) {
      if (cur.size() > 1) out[z].push_back(cur);
      cur = {{m.x, m.y}};
      z = m.z;
    } else if (m.kind != MoveKind::rapid && m.z == z) {
      cur.push_back({m.x, m.y});
    }
  }
  if (cur.size() > 1) out[z].push_back(cur);
  return out;
}

}  // namespace mirsel::camtest
