// Runs data/laser_oracle.py (shapely, Pillow, numpy) on a question written by the test, and loads
// the picture fixtures (data/gen_pictures.py) as the operations take them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/testsupport.h"
#include "operations/laserpicture.h"

namespace mirsel::camtest {

struct LaserOracle {
  std::ostringstream text;

  LaserOracle() { text.precision(17); }
  void ring(const std::vector<Vec2>& r) {
    text << "ring";
    for (Vec2 p : r) text << ' ' << p.x << ' ' << p.y;
    text << '\n';
  }
  void levelRing(int k, const std::vector<Vec2>& r) {
    text << "lring " << k;
    for (Vec2 p : r) text << ' ' << p.x << ' ' << p.y;
    text << '\n';
  }
  void param(const char* name, double v) { text << "param " << name << ' ' << v << '\n'; }
  void word(const char* name, const std::string& v) { text << "text " << name << ' ' << v << '\n'; }
  void seg(Vec2 a, Vec2 b) { text << "seg " << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n'; }
  void values(const std::vector<float>& v) {
    text << "values";
    for (float f : v) text << ' ' << static_cast<double>(f);
    text << '\n';
  }

  std::map<std::string, double> ask(const char* mode) {
    return testsupport::askOracle(std::string(MIRSEL_TEST_DATA) + "/laser_oracle.py", mode, text.str(),
                                  "question.txt");
  }
};

inline std::string fixture(const char* name) {
  return std::string(MIRSEL_TEST_DATA) + "/" + name;
}

// A fixture picture decoded by Pillow, placed at (x, y) with the size w x h.
inline PictureInput loadPicture(const char* name, double x, double y, double w, double h) {
  LaserOracle o;
  const std::string raw = testsupport::freshScratchPath("pixels.rgba");
  o.word("picture", fixture(name));
  o.word("out", raw);
  std::map<std::string, double> a = o.ask("decode");
  PictureInput p;
  p.width = static_cast<int32_t>(a["width"]);
  p.height = static_cast<int32_t>(a["height"]);
  p.rgba = testsupport::readFile(raw);
  std::remove(raw.c_str());
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  return p;
}

}  // namespace mirsel::camtest
