// The FreeType library the font benchmarks measure against, made once for the process.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

inline FT_Library freetypeLibrary() {
  static FT_Library lib = [] {
    FT_Library l;
    if (FT_Init_FreeType(&l)) std::abort();
    return l;
  }();
  return lib;
}
