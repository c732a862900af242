/*
 * Checks the text parsing that turns file URIs and lists of paths into local paths, and that
 * recognises SVG and DXF by how the text begins. Refusal is an empty path, an empty list or false,
 * so callers need no error handling of another kind.
 */
#include "platform/payload.h"

#include <gtest/gtest.h>

namespace mirsel {
namespace {

using Paths = std::vector<std::string>;

TEST(Payloads, FileUris) {
  // An empty path means the URI names no local file; the host may be missing or localhost in any
  // case. Broken escapes such as %zz stay as written, and the slash before a drive letter is
  // dropped.
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"file:///home/a%20b.svg", "/home/a b.svg"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://LocalHost/tmp/x", "/tmp/x"},
      {"FILE:/tmp/x", "/tmp/x"},
      {"file://server/share/x", ""},
      {"file://server", ""},
      {"file:///C:/Temp/x.dxf", "C:/Temp/x.dxf"},
      {"file:///tmp/%zz", "/tmp/%zz"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"file:///tmp/5%2", "/tmp/5%2"},
      {"file:///tmp/%C3%a9", "/tmp/\xC3\xA9"},
      {"  file:///tmp/x\r\n", "/tmp/x"},
      {"http://example.com/x", ""},
      {"/tmp/x", ""},
      {"file:", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fileUriToPath(c.uri), c.path) << c.uri;
}

TEST(Payloads, UriLists) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    Paths paths;
  } cases[] = {
      {"copy\nfile:///a\nfile:///b", {"/a", "/b"}},
      {"cut", {}},
      {"cut\r\nfile:///x%20y\r\n", {"/x y"}},
      {"file:///a\nrelative/b", {}},
      {"file:///a\nfile://host/b", {}},
      {"\"/home/x.svg\"", {"/home/x.svg"}},
      {"'/home/y.svg'\n"s + '\0', {"/home/y.svg"}},
      {"# comment\n\n/tmp/a\r/tmp/a\n", {"/tmp/a", "/tmp/a"}},
      {"C:\\Temp\\x.dxf\n\\\\server\\share\\y", {"C:\\Temp\\x.dxf", "\\\\server\\share\\y"}},
      {"\"\"", {}},
      {"/tmp/a\ncopy", {}},  // the operation word only leads
      {"copy\ncopy", {}},
      {"", {}},
      {"Copy\n/tmp/a", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseUriList(c.text), c.paths) << c.text;
}

TEST(Payloads, SmallHelpers) {
  // %41 and %4a become A and J, while %4Z and the lone % lack two hex digits and stay.
  EXPECT_EQ(percentDecode("a%41%4a%4Z%"), "aAJ%4Z%");
  EXPECT_EQ(unquote("  \"x\"  "), "x");
  EXPECT_EQ(unquote("\"x'"), "\"x'");
  // A single quote character cannot be both the opening and the closing one.
  EXPECT_EQ(unquote("'"), "'");
  EXPECT_TRUE(isAbsolutePath("/a"));
  EXPECT_TRUE(isAbsolutePath("c:/"));
  EXPECT_TRUE(isAbsolutePath("Z:\\"));
  EXPECT_TRUE(isAbsolutePath("\\\\s"));
  // A drive needs a letter and a slash after the colon.
  EXPECT_FALSE(isAbsolutePath("c:"));
  EXPECT_FALSE(isAbsolutePath("1:/x"));
  EXPECT_FALSE(isAbsolutePath("a/b"));
  EXPECT_FALSE(isAbsolutePath(""));
}

TEST(Payloads, SvgText) {
  EXPECT_TRUE(isSvgText("  \n<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  EXPECT_TRUE(isSvgText("<SVG></SVG>"));
  EXPECT_FALSE(isSvgText("<html><body></body></html>"));
  EXPECT_FALSE(isSvgText("text <svg>"));
  // The prolog and comment put <svg 21 + 4 + 4100 + 3 = 4128 bytes in, too far to be found.
  std::string late = "<?xml version=\"1.0\"?><!--" + std::string(4100, 'x') + "--><svg/>";
  EXPECT_FALSE(isSvgText(late));
  EXPECT_FALSE(isSvgText(""));
}

TEST(Payloads, DxfText) {
  EXPECT_TRUE(isDxfText("  0\nSECTION\n  2\nHEADER\n"));
  EXPECT_TRUE(isDxfText("\r\n\r\n0\r\nsection\r\n"));
  // Blank lines may come before the 0 but not between it and SECTION.
  EXPECT_FALSE(isDxfText("0\n\nSECTION\n"));
  EXPECT_FALSE(isDxfText("0\n"));
  EXPECT_FALSE(isDxfText("999\nSECTION\n"));
  EXPECT_FALSE(isDxfText(""));
}

}  // namespace
}  // namespace mirsel
