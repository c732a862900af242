/*
 * Checks the Mirsel container: a header line, a first blob, the JSON as a zlib stream, and then
 * optional named sections. Most tests pack bytes with packMirsel, cut or alter them, and see what
 * unpackMirsel or the section readers return. Damage to the header or the JSON raises
 * FileFormatError with a text for the user, while damage in the sections costs just the previews,
 * names or clips. The last tests go through real files, covering replacement on save, a write that
 * fails, and a check by outside tools.
 */
#include "document/mirselfile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "base/jsontree.h"
#include "codecs/deflate.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::scratchPath;
using testsupport::writeFile;

// The eight signature bytes are enough for the section reader to keep the blob, and the tag tells
// the blobs apart. The result is nine bytes long, hence the lengths of 9 in the section headers
// written by hand below.
std::string fakePng(char tag) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + tag;
}

// The second sheet is empty on purpose: it must keep its place, or the sheets after it would
// shift.
std::string smallProject() {
  return packMirsel("project", R"({"format":"mirsel","version":1})", fakePng('a'), {fakePng('b'), ""},
                    {fakePng('c')}, {"One", "Two"});
}

TEST(MirselFile, PackedLayoutIsHeaderBlobZlibAndSections) {
  std::string json = R"({"a":1})";
  std::string bytes = packMirsel("clip", json, "PREVIEW", {"S1", "S22"}, {"", "B"}, {"n1"});
  std::string z = zlibCompress(json, 6);
  // The two header numbers are the byte lengths of the preview and of the compressed JSON, so the
  // reader can find each part without searching. A section's numbers are its blob lengths in the
  // same way.
  std::string expected = "MIRSEL1 clip 7 " + std::to_string(z.size()) + "\nPREVIEW" + z +
                         "SHEETS 2 3\nS1S22" + "BOTTOMS 0 1\nB" + "NAMES 2\nn1";
  EXPECT_EQ(bytes, expected);
  // 78 9C is the zlib header that goes with compression level 6.
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(z[1]), 0x9C);
  // An empty preview and no sections.
  EXPECT_EQ(packMirsel("tools", json, "", {}, {"", ""}, {"", ""}),
            "MIRSEL1 tools 0 " + std::to_string(z.size()) + "\n" + z);
}

TEST(MirselFile, SectionLimitsWhenPacking) {
  // Sheets stop at 63 while bottoms and names stop at 64. The 64 names here are all empty, so
  // their section is not written at all.
  std::vector<std::string> sheets(70, fakePng('s'));
  std::vector<std::string> names(64, "");
  std::string bytes = packMirsel("project", "{}", "", sheets, {}, names);
  MirselFile f = unpackMirsel(bytes, "project");
  EXPECT_EQ(f.sheets.size(), 63u);
  EXPECT_EQ(bytes.find("NAMES"), std::string::npos);
  std::vector<std::string> many(70, "x");
  f = unpackMirsel(packMirsel("project", "{}", "", {}, many, many), "project");
  EXPECT_EQ(f.bottoms.size(), 64u);  // not PNG, so each reads back empty in its place
  EXPECT_EQ(f.names.size(), 64u);
}

TEST(MirselFile, RoundTripKeepsEveryPart) {
  MirselFile f = unpackMirsel(smallProject(), "project");
  EXPECT_EQ(f.kind, "project");
  EXPECT_EQ(f.firstBlob, fakePng('a'));
  EXPECT_EQ(f.json, R"({"format":"mirsel","version":1})");
  EXPECT_THAT(f.sheets, ::testing::ElementsAre(fakePng('b'), ""));
  EXPECT_THAT(f.bottoms, ::testing::ElementsAre(fakePng('c')));
  EXPECT_THAT(f.names, ::testing::ElementsAre("One", "Two"));
  EXPECT_TRUE(f.clips.empty());
  // Any kind is accepted when none is expected.
  EXPECT_EQ(unpackMirsel(smallProject(), "").kind, "project");
}

TEST(MirselFile, HeaderParsing) {
  struct Case {
    std::string bytes;
    bool ok;
    int32_t first, json, headerLen;
  };
  // Fields may be parted by several blanks or tabs, and a carriage return before the line feed is
  // allowed. Lengths are plain digits up to 2147483647, with no sign. headerLen counts the line
  // feed: "MIRSEL1 tools 0 5" has 17 characters, which makes 18. In the long lines the text before
  // the digits takes 18 characters, so 109 digits put the line feed at index 127.
  const Case cases[] = {
      {"MIRSEL1 tools 0 5\n", true, 0, 5, 18},
      {"MIRSEL1  project\t12   7\r\nrest", true, 12, 7, 25},
      {"MIRSEL1 project 12 7 9\n", false, 0, 0, 0},
      {"MIRSEL1 project -1 7\n", false, 0, 0, 0},
      {"MIRSEL1 project 12 x7\n", false, 0, 0, 0},
      {"MIRSEL1 project 12 +7\n", false, 0, 0, 0},
      {"MIRSEL1 project 12 2147483648\n", false, 0, 0, 0},
      {"MIRSEL1 project 12 2147483647\n", true, 12, 2147483647, 30},
      {"MIRSEL2 project 12 7\n", false, 0, 0, 0},
      {"MIRSEL1 project 12 7", false, 0, 0, 0},
      {"MIRSEL1 project 12\n", false, 0, 0, 0},
      {"mirsel1 project 1 1\n", false, 0, 0, 0},
      // Line feed at index 127 (the longest line) and at index 128.
      {"MIRSEL1 project 1 " + std::string(109 - 1, '0') + "1\n", true, 1, 1, 128},
      {"MIRSEL1 project 1 " + std::string(110 - 1, '0') + "1\n", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<MirselHeader> h = parseMirselHeader(c.bytes);
    EXPECT_EQ(h.has_value(), c.ok) << c.bytes;
    // The quick test for a Mirsel file must agree with the full header parse in every case.
    EXPECT_EQ(isMirselFile(c.bytes), c.ok);
    if (h && c.ok) {
      EXPECT_EQ(h->firstLen, c.first) << c.bytes;
      EXPECT_EQ(h->jsonLen, c.json) << c.bytes;
      EXPECT_EQ(h->headerLen, c.headerLen) << c.bytes;
    }
  }
}

TEST(MirselFile, UnpackReasons) {
  std::string good = smallProject();
  MirselHeader h = *parseMirselHeader(good);
  // The zlib stream starts right after the header and the first blob, so the edits below land
  // inside it.
  size_t jsonStart = static_cast<size_t>(h.headerLen + h.firstLen);
  std::string altered = good;
  // Offset 4 is past the two-byte zlib header, so the damage falls in the compressed data itself.
  altered[jsonStart + 4] = static_cast<char>(altered[jsonStart + 4] ^ 0x55);
  // A last checksum byte off by one: the stream inflates, the text is wrong.
  std::string badSum = good;
  // A zlib stream ends with its Adler-32 checksum, so this is the checksum's last byte.
  badSum[jsonStart + static_cast<size_t>(h.jsonLen) - 1] ^= 1;
  std::string zeroJson = "MIRSEL1 project 0 0\n";
  std::string clip = packMirsel("clip", "{}", "", {}, {}, {});
  std::string foo = packMirsel("foo", "{}", "", {}, {}, {});
  // Three bytes of zlib: too short to hold even the checksum.
  std::string tiny = "MIRSEL1 project 0 3\n\x78\x9c\x03";
  struct Case {
    std::string bytes;
    std::string kind;
    std::string message;
  };
  // The header comes first, then the kind, then the contents. That is why a sound clip opened as a
  // project is named for what it is, and why a kind without a name of its own is called just a
  // Mirsel file. A JSON length of 0 counts as cut short, like a stream that ends early, while a
  // stream of full length that does not inflate is damaged.
  const Case cases[] = {
      {"PK\x03\x04 not ours", "project", "it is not a Mirsel project"},
      {"MIRSEL1 project 1 2 3\n", "clip", "it is not a Mirsel clip"},
      {"MIRSEL1 tools " + std::string(200, '1') + "\n", "tools", "it is not a Mirsel tool file"},
      {"", "clips", "it is not a Mirsel clip pack"},
      {"garbage", "", "it is not a Mirsel file"},
      {clip, "project", "it is a Mirsel clip, not a Mirsel project"},
      {good, "clip", "it is a Mirsel project, not a Mirsel clip"},
      {foo, "project", "it is a Mirsel file, not a Mirsel project"},
      {good.substr(0, jsonStart + 3), "project", "the file is cut short (it may not have finished copying)"},
      {zeroJson, "project", "the file is cut short (it may not have finished copying)"},
      {altered, "project", "the file is damaged"},
      {badSum, "project", "the file is damaged"},
      {tiny, "project", "the file is damaged"},
  };
  for (const Case& c : cases) {
    try {
      unpackMirsel(c.bytes, c.kind);
      // Reached only when nothing was thrown; without it, a case that unpacks quietly would pass.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const FileFormatError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(MirselFile, InflatedJsonIsCapped) {
  // The text is 1 + 100000 + 1 = 100002 bytes. A limit of exactly that size is accepted and one
  // byte less is refused, so a small file cannot grow past the limit in memory.
  std::string json = "[" + std::string(100000, ' ') + "]";
  std::string bytes = packMirsel("project", json, "", {}, {}, {});
  EXPECT_EQ(unpackMirsel(bytes, "project", 100002).json, json);
  try {
    unpackMirsel(bytes, "project", 100001);
    ADD_FAILURE();
  } catch (const FileFormatError& e) {
    EXPECT_STREQ(e.what(), "the file is damaged");
  }
}

TEST(MirselFile, DamagedSectionsOnlyLosePreviews) {
  std::string good = smallProject();
  // Cut inside the NAMES blobs: the sections before it stay.
  MirselFile f = unpackMirsel(good.substr(0, good.size() - 2), "project");
  EXPECT_EQ(f.sheets.size(), 2u);
  EXPECT_EQ(f.bottoms.size(), 1u);
  EXPECT_TRUE(f.names.empty());
  // Cut inside SHEETS: nothing after it is read either.
  size_t sheetsAt = good.find("SHEETS");
  // The header line "SHEETS 9 0" with its line feed takes 11 bytes, so one byte of the nine-byte
  // blob remains.
  f = unpackMirsel(good.substr(0, sheetsAt + 12), "project");
  EXPECT_TRUE(f.sheets.empty() && f.bottoms.empty() && f.names.empty());
  EXPECT_EQ(f.json, R"({"format":"mirsel","version":1})");
  // A blob that is not a PNG keeps its place as an empty one.
  std::string rest = "SHEETS 3 9 8\nabc" + fakePng('x') + std::string("\x89PNGabcd", 8);
  EXPECT_THAT(readSheetPreviews(rest),
              ::testing::ElementsAre("", fakePng('x'), std::string("\x89PNGabcd", 8)));
  // Lower-case names, a length over the limit, and a header line past the window stop the reading.
  EXPECT_TRUE(readSections("Sheets 1\na").empty());
  EXPECT_TRUE(readSections("SHEETS 2000001\n" + std::string(2000001, 'a')).empty());
  // Two million bytes is the longest blob accepted; the line above is one byte over.
  EXPECT_EQ(readSections("SHEETS 2000000\n" + std::string(2000000, 'a')).size(), 1u);
  EXPECT_TRUE(readSections("SHEETS" + std::string(2100, ' ') + "1\na").empty());
  // The name and 128 lengths make 129 fields, the most a header line may have. The result counts
  // sections, not blobs, hence 1.
  std::string fields128 = "SHEETS";
  for (int i = 0; i < 128; ++i) fields128 += " 0";
  EXPECT_EQ(readSections(fields128 + "\n").size(), 1u);
  EXPECT_TRUE(readSections(fields128 + " 0\n").empty());  // 130 fields
}

TEST(MirselFile, WhichSectionsCount) {
  std::string p1 = fakePng('1'), p2 = fakePng('2'), p3 = fakePng('3');
  std::string tooMany = "BOTTOMS";  // 65 blobs: passed over
  for (int i = 0; i < 65; ++i) tooMany += " 0";
  tooMany += "\n";
  // Repeated sections are treated differently by kind: the first SHEETS wins, the blobs of each
  // BOTTOMS are added to those before, and a later NAMES replaces the earlier one. So p1 is
  // followed by p2 and p3, while "A" gives way to "B" and "C".
  std::string rest = "SHEETS 9\n" + p1 + "SHEETS 9\n" + p2 + "BOTTOMS 9\n" + p1 + "NAMES 1\nA" + tooMany +
                     "BOTTOMS 9 9\n" + p2 + p3 + "NAMES 1 1\nBC";
  EXPECT_THAT(readSheetPreviews(rest), ::testing::ElementsAre(p1));
  std::vector<std::string> bottoms, names;
  readBottomsAndNames(rest, bottoms, names);
  EXPECT_THAT(bottoms, ::testing::ElementsAre(p1, p2, p3));
  EXPECT_THAT(names, ::testing::ElementsAre("B", "C"));
  // A SHEETS section of 64 blobs is passed over for a later one.
  std::string big = "SHEETS";
  for (int i = 0; i < 64; ++i) big += " 0";
  EXPECT_THAT(readSheetPreviews(big + "\nSHEETS 9\n" + p3), ::testing::ElementsAre(p3));
}

TEST(MirselFile, ClipPacks) {
  // A clip is carried as plain bytes: "second" is no container, yet it comes back unchanged. The
  // first one is a complete container and can be unpacked in its turn.
  std::vector<std::string> clips = {packMirsel("clip", "{\"c\":1}", "", {}, {}, {}), "second"};
  std::string pack = packMirsel("clips", "{}", "", {}, {}, {}) + clipsSection(clips);
  MirselFile f = unpackMirsel(pack, "clips");
  EXPECT_EQ(f.clips, clips);
  EXPECT_EQ(unpackMirsel(f.clips[0], "clip").json, "{\"c\":1}");
  // Sixty-five clips, or clips running past the end: no clips.
  std::string head = "CLIPS";
  // The 65 lengths of 1 match the 65 bytes that follow, so the count alone is what gets the
  // section refused.
  for (int i = 0; i < 65; ++i) head += " 1";
  EXPECT_TRUE(
      unpackMirsel(packMirsel("clips", "{}", "", {}, {}, {}) + head + "\n" + std::string(65, 'c'), "clips")
          .clips.empty());
  EXPECT_TRUE(unpackMirsel(pack.substr(0, pack.size() - 1), "clips").clips.empty());
  // Clips are only for packs, and a pack has no previews.
  EXPECT_TRUE(unpackMirsel(packMirsel("project", "{}", "", {}, {}, {}) + clipsSection(clips), "project")
                  .clips.empty());
  // packMirsel does write the SHEETS section here; it is the reader that leaves it out for a pack.
  std::string packWithSheets = packMirsel("clips", "{}", "", {fakePng('s')}, {}, {});
  EXPECT_TRUE(unpackMirsel(packWithSheets, "clips").sheets.empty());
}

TEST(MirselFile, LoadErrorTexts) {
  struct Case {
    std::exception_ptr error;
    std::string text;
  };
  // The exception pointers keep each error's own type, which picks the wording. A FileFormatError
  // already carries text for the user and passes unchanged. A system_error is reported as a
  // reading problem, and the other kinds are named by type in the text about damage or a version
  // that can't be read.
  const Case cases[] = {
      {std::make_exception_ptr(JsonSyntaxError("invalid JSON text at byte 3")),
       "it is not a Mirsel file, or it is damaged (invalid JSON text at byte 3)"},
      {std::make_exception_ptr(FileFormatError("the file is damaged")), "the file is damaged"},
      {std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "cannot open x")),
       "it could not be read (cannot open x: No such file or directory)"},
      {std::make_exception_ptr(KeyError("key not found: \"tool\"")),
       "it is damaged, or was saved by a version of Mirsel this one can't read (KeyError: key not found: "
       "\"tool\")"},
      {std::make_exception_ptr(OverflowError("too big")),
       "it is damaged, or was saved by a version of Mirsel this one can't read (OverflowError: too big)"},
      {std::make_exception_ptr(ValueError("invalid Base64 text")),
       "it is damaged, or was saved by a version of Mirsel this one can't read (ValueError: invalid Base64 "
       "text)"},
  };
  for (const Case& c : cases) EXPECT_EQ(loadErrorText(c.error), c.text);
}

TEST(MirselFile, JsonTextErrors) {
  EXPECT_EQ(parseMirselJson("{\"a\":[1,2.5]}")["a"][1].get<double>(), 2.5);
  EXPECT_THROW(parseMirselJson("{\"a\":"), JsonSyntaxError);
  // Nesting this deep is refused as damage, not as a syntax error, although the brackets are
  // balanced. A parser that recursed without a limit could run out of stack on such text.
  std::string deep = std::string(600, '[') + std::string(600, ']');
  try {
    parseMirselJson(deep);
    ADD_FAILURE();
  } catch (const FileFormatError& e) {
    EXPECT_STREQ(e.what(), "the file is damaged");
  }
  // Brackets inside strings are not nesting.
  std::string quoted = "[\"" + std::string(600, '[') + "\\\"\"]";
  EXPECT_EQ(parseMirselJson(quoted)[0].get<std::string>().size(), 601u);
  EXPECT_TRUE(jsonHasObjectKey(parseMirselJson("{\"relief\":null}"), "relief"));
  EXPECT_FALSE(jsonHasObjectKey(parseMirselJson("[1]"), "relief"));
}

TEST(MirselFile, SaveReplacesWholeAndReads) {
  std::string path = scratchPath("save.mirsel");
  std::string folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder);
  Json j = Json::object();
  j["format"] = "mirsel";
  j["n"] = 2.5;
  writeFile(path, "old contents");
  // The mode is set to one that differs from the usual default, so a save that created a new file
  // without copying the mode would be noticed.
  chmod(path.c_str(), 0640);
  saveMirselFile(path, "project", j, fakePng('p'), {}, {}, {});
  EXPECT_EQ(readMirselJson(path, "project"), j);
  EXPECT_EQ(readMirselFile(path, "project").firstBlob, fakePng('p'));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the user's permissions stay
  // The new contents are written beside the target under a name with ".saving" in it, and nothing
  // of that may remain after a successful save.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().string().find(path + ".saving"), std::string::npos) << e.path();

  // Saving through a link replaces the file it names and keeps the link.
  std::string link = path + ".link";
  // A link left by an earlier run that stopped half way would make create_symlink throw.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(path, link);
  j["n"] = 3;
  saveMirselFile(link, "project", j, "", {}, {}, {});
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // Reading through the plain path, not the link, shows that the file behind the link was the one
  // replaced.
  EXPECT_EQ(readMirselJson(path, "project")["n"], 3);
  std::filesystem::remove(link);

  try {
    readMirselFile(path + ".missing", "project");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_THAT(loadErrorText(e), ::testing::StartsWith("it could not be read (cannot open "));
  }
  EXPECT_THROW(saveMirselFile(folder + "/no/such/folder/x.mirsel", "project", j, "", {}, {}, {}),
               std::system_error);
  std::filesystem::remove(path);
}

TEST(MirselFile, FailedSaveLeavesThePreviousFile) {
  std::string path = scratchPath("full.mirsel");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string old = smallProject();
  writeFile(path, old);
  // A disk that fills up while writing: the file size limit makes write() fail part way.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
  // ignored, write() fails with EFBIG instead, and the code under test sees an ordinary error.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Just the soft limit is lowered, because a process without privileges may raise that again up
  // to the hard limit. The 100000 bytes below go well past 4096, so the write stops part way.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  bool raised = false;
  try {
    writeFileReplacing(path, big);
  } catch (const std::system_error&) {
    raised = true;
  }
  // The limit and the handler go back before any check can fail or return; otherwise later tests
  // and log files would run under the 4096-byte limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  // The target must hold its old bytes in full, so the failed write cannot have touched it
  // directly.
  EXPECT_EQ(readFile(path), old);
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_EQ(e.path().string().find(path + ".saving"), std::string::npos) << e.path();
  std::filesystem::remove(path);
}

TEST(MirselFile, PythonReadsOurContainer) {
  // Python's zlib checks the stream and its checksum independently of our inflate.
  Image img = newImage(3, 2, 4);
  for (size_t i = 0; i < img->data.size(); ++i) img->data[i] = static_cast<uint8_t>(i * 13);
  // A real PNG is needed here instead of fakePng, because pngcheck examines the preview read back
  // from the file.
  std::string preview = encodePng(img, true);
  std::string path = scratchPath("py.mirsel");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Json j = Json::object();
  j["format"] = "mirsel";
  j["x"] = Json::array({1, 1.5, 1e-7, 1e17});
  saveMirselFile(path, "project", j, preview, {preview}, {}, {"A", "B"});
  std::string out;
  ASSERT_EQ(
      runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/dump_project.py", "container", path}, &out, &out),
      0)
      << out;
  // The bottoms were empty, so no BOTTOMS section may be listed. The number after each section
  // name is its count of blobs: one sheet and two names.
  EXPECT_EQ(out, "header project " + std::to_string(preview.size()) +
                     "\nzlib 789c adler ok\njson {\"format\":\"mirsel\",\"x\":[1,1.5,0.0000001,1e+17]}\n"
                     "section SHEETS 1\nsection NAMES 2\n");
  std::string blob = scratchPath("preview.png");
  writeFile(blob, readMirselFile(path, "project").firstBlob);
  ASSERT_EQ(runTool({"/usr/bin/pngcheck", blob}, &out, &out), 0) << out;
  EXPECT_THAT(out, ::testing::StartsWith("OK:"));
  std::filesystem::remove(path);
  std::filesystem::remove(blob);
}

}  // namespace
}  // namespace mirsel
