// The built-in files, assembled into the library as they are: no text form of 4 MB in the sources.
#include "state/assets.h"

// Places one file's bytes in read-only data between two global labels; sym p7 gives
// mirsel_asset_p7_start and mirsel_asset_p7_end. The end label follows the last byte directly, so
// alignment padding before the next file is not counted. .previous returns to the section that was
// current before; without it, what the compiler emits next would land in .rodata. extern "C" keeps
// the declared names equal to the labels, free of C++ mangling. path must expand to string
// literals, because it is joined to the assembler text around it.
#define MIRSEL_ASSET(sym, path)                                                                          \
  asm(".section .rodata\n.balign 16\n.global mirsel_asset_" #sym "_start\nmirsel_asset_" #sym "_start:\n" \
      ".incbin \"" path "\"\n.global mirsel_asset_" #sym "_end\nmirsel_asset_" #sym "_end:\n.previous\n"); \
  extern "C" const char mirsel_asset_##sym##_start[];                                                    \
  extern "C" const char mirsel_asset_##sym##_end[];

// One row per file: symbol, folder, name within the folder, and the path read at build time. The
// list is expanded twice below, once for the bytes and once for the table, so the two can't drift
// apart. Each symbol must be unique, or its global labels would be defined twice. The folder is
// the text extractAssets compares with the name it is asked for. Row order is the table's order
// and also enters the hash in assetCacheRoot, so moving a row changes the cache folder.
#define MIRSEL_ASSET_LIST(X)                                                              \
  X(icns, "assets", "mirsel.icns", MIRSEL_ASSET_SOURCE "/mirsel.icns")                    \
  X(ico, "assets", "mirsel.ico", MIRSEL_ASSET_SOURCE "/mirsel.ico")                       \
  X(license, "assets", "fonts/DejaVu-LICENSE.txt", MIRSEL_DEJAVU_LICENSE)                 \
  X(sansBold, "assets", "fonts/DejaVuSans-Bold.ttf", MIRSEL_DEJAVU_DIR "/DejaVuSans-Bold.ttf") \
  X(sansBoldOblique, "assets", "fonts/DejaVuSans-BoldOblique.ttf",                        \
    MIRSEL_DEJAVU_DIR "/DejaVuSans-BoldOblique.ttf")                                      \
  X(sansOblique, "assets", "fonts/DejaVuSans-Oblique.ttf", MIRSEL_DEJAVU_DIR "/DejaVuSans-Oblique.ttf") \
  X(sans, "assets", "fonts/DejaVuSans.ttf", MIRSEL_DEJAVU_DIR "/DejaVuSans.ttf")          \
  X(sansMono, "assets", "fonts/DejaVuSansMono.ttf", MIRSEL_DEJAVU_DIR "/DejaVuSansMono.ttf") \
  X(icon, "assets", "icon.png", MIRSEL_ASSET_SOURCE "/icon.png")                          \
  X(icon128, "assets", "icon_128.png", MIRSEL_ASSET_SOURCE "/icon_128.png")               \
  X(icon16, "assets", "icon_16.png", MIRSEL_ASSET_SOURCE "/icon_16.png")                  \
  X(icon32, "assets", "icon_32.png", MIRSEL_ASSET_SOURCE "/icon_32.png")                  \
  X(icon48, "assets", "icon_48.png", MIRSEL_ASSET_SOURCE "/icon_48.png")                  \
  X(icon512, "assets", "icon_512.png", MIRSEL_ASSET_SOURCE "/icon_512.png")               \
  X(icon64, "assets", "icon_64.png", MIRSEL_ASSET_SOURCE "/icon_64.png")                  \
  X(p1, "posts", "GCode_arcs_mm.pp", MIRSEL_ASSET_SOURCE "/posts/GCode_arcs_mm.pp")       \
  X(p2, "posts", "Grbl_Laser_Z_inch.pp", MIRSEL_ASSET_SOURCE "/posts/Grbl_Laser_Z_inch.pp") \
  X(p3, "posts", "Grbl_Laser_Z_mm.pp", MIRSEL_ASSET_SOURCE "/posts/Grbl_Laser_Z_mm.pp")   \
  X(p4, "posts", "Grbl_Laser_inch.pp", MIRSEL_ASSET_SOURCE "/posts/Grbl_Laser_inch.pp")   \
  X(p5, "posts", "Grbl_Laser_mm.pp", MIRSEL_ASSET_SOURCE "/posts/Grbl_Laser_mm.pp")       \
  X(p6, "posts", "Grbl_inch.pp", MIRSEL_ASSET_SOURCE "/posts/Grbl_inch.pp")               \
  X(p7, "posts", "Grbl_mm.pp", MIRSEL_ASSET_SOURCE "/posts/Grbl_mm.pp")                   \
  X(p8, "posts", "Laser_M3_mm.pp", MIRSEL_ASSET_SOURCE "/posts/Laser_M3_mm.pp")           \
  X(p9, "posts", "Mach3_inch.pp", MIRSEL_ASSET_SOURCE "/posts/Mach3_inch.pp")             \
  X(p10, "posts", "Mach3_mm.pp", MIRSEL_ASSET_SOURCE "/posts/Mach3_mm.pp")                \
  X(p11, "posts", "OpenBuilds_inch.pp", MIRSEL_ASSET_SOURCE "/posts/OpenBuilds_inch.pp")  \
  X(p12, "posts", "OpenBuilds_mm.pp", MIRSEL_ASSET_SOURCE "/posts/OpenBuilds_mm.pp")      \
  X(c1, "clipart", "Arrows/Arrow_right.svg", MIRSEL_ASSET_SOURCE "/clipart/Arrows/Arrow_right.svg") \
  X(c2, "clipart", "Arrows/Chevron.svg", MIRSEL_ASSET_SOURCE "/clipart/Arrows/Chevron.svg") \
  X(c3, "clipart", "Arrows/Double_arrow.svg", MIRSEL_ASSET_SOURCE "/clipart/Arrows/Double_arrow.svg") \
  X(c4, "clipart", "Frames/Plaque.svg", MIRSEL_ASSET_SOURCE "/clipart/Frames/Plaque.svg") \
  X(c5, "clipart", "Frames/Plaque.txt", MIRSEL_ASSET_SOURCE "/clipart/Frames/Plaque.txt") \
  X(c6, "clipart", "Frames/Rounded_label.svg", MIRSEL_ASSET_SOURCE "/clipart/Frames/Rounded_label.svg") \
  X(c7, "clipart", "Shapes/Gear.svg", MIRSEL_ASSET_SOURCE "/clipart/Shapes/Gear.svg")     \
  X(c8, "clipart", "Shapes/Gear.txt", MIRSEL_ASSET_SOURCE "/clipart/Shapes/Gear.txt")     \
  X(c9, "clipart", "Shapes/Heart.svg", MIRSEL_ASSET_SOURCE "/clipart/Shapes/Heart.svg")   \
  X(c10, "clipart", "Shapes/Hexagon.svg", MIRSEL_ASSET_SOURCE "/clipart/Shapes/Hexagon.svg") \
  X(c11, "clipart", "Shapes/Leaf.svg", MIRSEL_ASSET_SOURCE "/clipart/Shapes/Leaf.svg")    \
  X(c12, "clipart", "Shapes/Star.svg", MIRSEL_ASSET_SOURCE "/clipart/Shapes/Star.svg")

#define MIRSEL_ASSET_DEFINE(sym, folder, name, path) MIRSEL_ASSET(sym, path)
// Must come before assetTable, whose rows use the arrays declared here. The macro brings its own
// semicolons, so the rows need no separator.
MIRSEL_ASSET_LIST(MIRSEL_ASSET_DEFINE)

namespace mirsel {

// The table is built once, at the first call, and lives until the program exits. Its views point
// straight into the program's read-only data, so no file is copied and callers may keep the views.
const std::vector<AssetEntry>& assetTable() {
// The length is the distance between the labels, since binary files may hold zero bytes and no
// terminator follows them: a start at 0x1000 and an end at 0x1234 give 564 bytes. The trailing
// comma separates the rows in the initialiser.
#define MIRSEL_ASSET_ROW(sym, folder, name, path) \
  {folder, name,                                  \
   std::string_view(mirsel_asset_##sym##_start, size_t(mirsel_asset_##sym##_end - mirsel_asset_##sym##_start))},
  static const std::vector<AssetEntry> table = {MIRSEL_ASSET_LIST(MIRSEL_ASSET_ROW)};
  return table;
}

}  // namespace mirsel
