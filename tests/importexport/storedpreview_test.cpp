// Stored previews of container files, over containers made here byte by byte: header lines at the
// length limit, previews at their size limits, foreign and truncated blobs, and sheets with names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/png.h"
#include "document/mirselfile.h"
#include "importexport/storedpreview.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Bytes that pass as a PNG preview: as much of the PNG signature as fits, then filler.
std::string fakePng(size_t n, char fill = 'x') {
  std::string s(n, fill);
  const std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  s.replace(0, std::min(n, signature.size()), signature.substr(0, std::min(n, signature.size())));
  return s;
}

// A header line of exactly `lineBytes` bytes (line feed included), the kind padded to reach it.
std::string headerOfLength(size_t lineBytes, int64_t firstLen, int64_t jsonLen) {
  std::string plain = mirselHeader("p", firstLen, jsonLen);
  return mirselHeader(std::string(1 + lineBytes - plain.size(), 'p'), firstLen, jsonLen);
}

struct FileCase {
  const char* name;
  std::string bytes;
  std::string preview;  // expected
};

TEST(StoredPreview, MainPreviewFromBytesAndFiles) {
  const std::string png8 = fakePng(8), big = fakePng(2'000'000, 'b');
  std::vector<FileCase> cases = {
      {"eight", mirselHeader("project", 8, 3) + png8 + "zzz", png8},
      {"seven", mirselHeader("project", 7, 0) + fakePng(7), ""},
      {"largest", mirselHeader("project", 2'000'000, 0) + big, big},
      {"too large", mirselHeader("project", 2'000'001, 0) + fakePng(2'000'001), ""},
      {"header 128", headerOfLength(128, 8, 0) + png8, png8},
      {"header 129", headerOfLength(129, 8, 0) + png8, ""},
      {"jpeg", mirselHeader("clip", 8, 0) + "\xFF\xD8\xFF\xE0" "JFIF", ""},
      {"truncated", mirselHeader("project", 100, 0) + fakePng(50), ""},
      {"empty", "", ""},
      {"text", "just some words\nof text\n", ""},
  };
  ASSERT_EQ(headerOfLength(128, 8, 0).size(), 128u);
  testsupport::ScratchDir dir("storedpreview");
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(previewFromBytes(c.bytes), c.preview);
    std::string file = dir.str(std::string(c.name) + ".mirsel");
    ASSERT_TRUE(testsupport::writeFile(file, c.bytes));
    EXPECT_EQ(previewOfFile(file), c.preview);
    std::vector<SheetPreview> sheets = sheetPreviewsOfFile(file);
    EXPECT_EQ(sheets.size(), c.preview.empty() ? 0u : 1u);
  }
  EXPECT_EQ(previewOfFile(dir.str("missing.mirsel")), "");
  EXPECT_TRUE(sheetPreviewsOfFile(dir.str("missing.mirsel")).empty());
  EXPECT_EQ(previewOfFile(dir.str()), "");  // a folder
}

TEST(StoredPreview, SheetsWithNamesAndBottoms) {
  const std::string top0 = fakePng(20, '0'), top1 = fakePng(30, '1'), top2 = fakePng(40, '2'),
                    bottom0 = fakePng(25, 'b');
  std::string bytes = packMirsel("project", "{}", top0, {top1, top2}, {bottom0}, {"Front", "Back", "Lid"});
  testsupport::ScratchDir dir("sheetpreviews");
  std::string file = dir.str("three.mirsel");
  ASSERT_TRUE(testsupport::writeFile(file, bytes));
  std::vector<SheetPreview> got = sheetPreviewsOfFile(file);
  struct {
    int32_t sheet;
    bool bottom;
    const char* name;
    std::string png;
  } want[] = {{0, false, "Front", top0}, {0, true, "Front", bottom0}, {1, false, "Back", top1}, {2, false, "Lid", top2}};
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].sheet, want[i].sheet) << i;
    EXPECT_EQ(got[i].bottom, want[i].bottom) << i;
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].png, want[i].png) << i;
  }

  // A JSON length past the end of the file: no sections, the main preview alone.
  std::string cut = mirselHeader("project", 20, 2'000'000'000) + top0;
  ASSERT_TRUE(testsupport::writeFile(file, cut));
  got = sheetPreviewsOfFile(file);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].png, top0);
  // The file cut short inside its sections: whatever the sections give, nothing raises.
  ASSERT_TRUE(testsupport::writeFile(file, bytes.substr(0, bytes.size() - 30)));
  got = sheetPreviewsOfFile(file);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].png, top0);
}

TEST(StoredPreview, ImageToPng) {
  EXPECT_EQ(imageToPng(nullptr), "");
  Image one = newImage(1, 1, 4);
  one->data = {12, 200, 99, 77};
  Image back = decodePng(imageToPng(one));
  ASSERT_EQ(back->width, 1);
  ASSERT_EQ(back->height, 1);
  ASSERT_EQ(back->channels, 4);
  EXPECT_EQ(back->data, one->data);
}

}  // namespace
}  // namespace mirsel
