/*
 * Checks how file names are mapped to kinds and which extensions the choosers offer. A
 * hand-written list of extension and kind pairs is the reference: it is compared with the
 * program's table in both directions and then drives the checks on import, clipart and preview
 * pictures. Exact lists fix the order in which choosers show extensions, and odd names show where
 * an extension begins and ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "state/filekinds.h"

namespace mirsel {
namespace {

// One pair of the reference list. A new extension has to be added both there and in the program's
// table, or the comparison of the two sets fails.
struct ExtensionKind {
  const char* extension;
  FileKind kind;
};

// Every extension the program opens, saves or lists in a chooser, with the kind it is.
const ExtensionKind kEveryExtension[] = {
    {".mirsel", FileKind::project},      {".svg", FileKind::vectors},         {".dxf", FileKind::vectors},
    {".lbrn2", FileKind::lightBurn},     {".png", FileKind::image},           {".jpg", FileKind::image},
    {".jpeg", FileKind::image},          {".gif", FileKind::image},           {".tif", FileKind::image},
    {".tiff", FileKind::image},          {".webp", FileKind::image},          {".bmp", FileKind::image},
    {".stl", FileKind::model},           {".obj", FileKind::model},           {".mirselclip", FileKind::clip},
    {".mirselclips", FileKind::clipPack}, {".gcode", FileKind::gcode},        {".nc", FileKind::gcode},
    {".ngc", FileKind::gcode},           {".tap", FileKind::gcode},           {".cnc", FileKind::gcode},
    {".txt", FileKind::text},            {".mirseljob", FileKind::savedJob},  {".mirseltools", FileKind::toolLibrary},
    {".json", FileKind::toolLibrary},    {".tools", FileKind::toolLibrary},   {".vtdb", FileKind::toolLibrary},
    {".tdb", FileKind::toolLibrary},     {".csv", FileKind::toolLibrary},     {".mirselsettings", FileKind::settings},
};

// The letters of the extension with every other one in capitals: "DxF".
std::string mixedCase(std::string_view text) {
  // The leading dot counts as index 0 and is left as it is, so ".dxf" becomes ".dXf" while "dxf"
  // would become "DxF".
  std::string out(text);
  for (size_t i = 0; i < out.size(); i += 2) out[i] = upperAscii(out[i]);
  return out;
}

TEST(FileKinds, EveryExtensionInEveryCaseHasItsKind) {
  for (const ExtensionKind& c : kEveryExtension) {
    const std::string ext = c.extension;
    // The paths add capitals, a dot in a folder name, a space and a second dot in the file name.
    // Only the part from the last dot on may decide, and it has to come back in lower case.
    for (const std::string& path : {"/home/u/Part" + ext, "part" + upperText(ext), "/a.b/c d" + mixedCase(ext),
                                    "./two.dots" + ext}) {
      EXPECT_EQ(fileKindOf(path), c.kind) << path;
      EXPECT_EQ(lowerExtension(path), ext) << path;
    }
    EXPECT_EQ(extensionKind(upperText(ext)), c.kind) << ext;
  }
}

TEST(FileKinds, TheTableHoldsEachTestedExtensionOnceAndNoOther) {
  std::set<std::string> tested, listed;
  for (const ExtensionKind& c : kEveryExtension) tested.insert(c.extension);
  for (const FileKindRow& row : fileKindTable()) {
    // insert reports false for a value already in the set, which is how a doubled row is noticed;
    // the set comparison at the end could not see it.
    EXPECT_TRUE(listed.insert(std::string(row.extension)).second) << row.extension << " listed twice";
    EXPECT_EQ(lowerText(row.extension), row.extension);
  }
  EXPECT_EQ(listed, tested);
}

TEST(FileKinds, NamesWithoutAKnownExtensionAreUnknown) {
  // A name that consists only of a dot and letters, such as ".mirsel", has no extension. A dot in
  // a folder name does not count either, and a trailing space makes the extension a different one.
  for (const char* path : {"", "mirsel", ".mirsel", "/home/u/.svg", "notes.md", "a.svg.bak", "a.svg ", "a.s vg",
                           "archive.tar.gz", "folder.svg/readme", "a.", "/x/y.mirselclipz", "y.mirse", "gcode", "z.SVGZ"})
    EXPECT_EQ(fileKindOf(path), FileKind::unknown) << '"' << path << '"';
  EXPECT_EQ(extensionKind(""), FileKind::unknown);
  // The dot is part of the extension, so "svg" without it is not recognised.
  EXPECT_EQ(extensionKind("svg"), FileKind::unknown);
}

TEST(FileKinds, ChooserListsKeepTheirOrder) {
  // Import's list is what its chooser shows and what a drop accepts; its last entry is the project,
  // which the clipart library leaves out.
  EXPECT_EQ(importExtensions(), (std::vector<std::string>{".svg", ".dxf", ".lbrn2", ".png", ".jpg", ".jpeg", ".gif",
                                                         ".tif", ".tiff", ".webp", ".bmp", ".stl", ".obj",
                                                         ".mirselclip", ".mirselclips", ".mirsel"}));
  // An import kind must have each of its extensions in the list exactly once, and any other kind
  // none; a doubled entry gives a count of 2 and fails as well.
  for (const ExtensionKind& c : kEveryExtension)
    EXPECT_EQ(isImportKind(c.kind), std::ranges::count(importExtensions(), std::string(c.extension)) == 1)
        << c.extension;
  EXPECT_FALSE(isImportKind(FileKind::unknown));
  // The first extension is the one a saved name without one gets.
  EXPECT_EQ(extensionsOf({FileKind::gcode, FileKind::text}),
            (std::vector<std::string>{".gcode", ".nc", ".ngc", ".tap", ".txt", ".cnc"}));
  // ".txt" stands between ".tap" and ".cnc", so the result is not simply the extensions of one
  // kind followed by those of the next.
  EXPECT_EQ(extensionsOf({FileKind::savedJob, FileKind::gcode, FileKind::text}),
            (std::vector<std::string>{".mirseljob", ".gcode", ".nc", ".ngc", ".tap", ".txt", ".cnc"}));
  EXPECT_EQ(extensionsOf({FileKind::model, FileKind::clip}), (std::vector<std::string>{".stl", ".obj", ".mirselclip"}));
  EXPECT_EQ(extensionsOf({FileKind::toolLibrary}),
            (std::vector<std::string>{".mirseltools", ".json", ".tools", ".vtdb", ".tdb", ".csv"}));
  EXPECT_EQ(extensionsOf({FileKind::vectors, FileKind::lightBurn}), (std::vector<std::string>{".svg", ".dxf", ".lbrn2"}));
}

TEST(FileKinds, OnlyMirselContainersHaveAPreviewPicture) {
  // Settings and saved jobs are left out although their extensions begin with ".mirsel" too, so a
  // check on that prefix alone would be wrong.
  const std::set<std::string> containers = {".mirsel", ".mirselclip", ".mirselclips", ".mirseltools"};
  for (const ExtensionKind& c : kEveryExtension) {
    const std::string ext = c.extension;
    for (const std::string& path : {"/home/u/Part" + ext, "/a.b/C" + upperText(ext)})
      EXPECT_EQ(hasPreviewPicture(path), containers.count(ext) == 1) << path;
  }
  // The same limits as for kinds: a bare ".mirsel" is a name without an extension, and only the
  // end of the last path part counts.
  for (const char* path : {"", ".mirsel", "/home/u/.mirsel", "a.mirsel.bak", "folder.mirsel/x", "a.mirselclipz"})
    EXPECT_FALSE(hasPreviewPicture(path)) << '"' << path << '"';
}

TEST(FileKinds, TheClipartLibraryTakesImportsButProjects) {
  // Its items are what Import opens less projects and packs; a pack may be added, which unpacks it.
  for (const ExtensionKind& c : kEveryExtension)
    EXPECT_EQ(isClipItemKind(c.kind), isImportKind(c.kind) && c.kind != FileKind::project &&
                                          c.kind != FileKind::clipPack)
        << c.extension;
  EXPECT_FALSE(isClipItemKind(FileKind::unknown));
  std::vector<std::string> expected = importExtensions();
  // Only the project is removed and the rest keeps Import's order. The pack stays in the chooser
  // although its kind is not a clip item.
  std::erase(expected, ".mirsel");
  EXPECT_EQ(clipartExtensions(), expected);
}

TEST(FileKinds, ControllerSettingsAreReadFromTextAndGcode) {
  // The exported form comes first; each one offered is a file the table reads as a program or text.
  const std::vector<std::string> offered = controllerSettingsExtensions();
  // Not every G-code extension is offered: ".ngc", ".tap" and ".cnc" are absent, so this list
  // cannot be replaced by a lookup of the two kinds.
  EXPECT_EQ(offered, (std::vector<std::string>{".txt", ".nc", ".gcode"}));
  for (const std::string& ext : offered) {
    const FileKind kind = extensionKind(ext);
    EXPECT_TRUE(kind == FileKind::text || kind == FileKind::gcode) << ext;
  }
}

}  // namespace
}  // namespace mirsel
