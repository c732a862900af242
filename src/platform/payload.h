// What other programs hand over by the clipboard or by dropping: file lists ("text/uri-list" and
// the file managers' "x-special/gnome-copied-files") and whole SVG or DXF drawings pasted as text.
// Pure text functions: no state, any thread. Malformed input gives an empty answer, never an error.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// The local paths of a file list, in order. One unusable entry (a remote host, a relative path, an
// empty quoted entry) gives no files at all.
std::vector<std::string> parseUriList(std::string_view text);
// The local path of a "file:" URI; empty for anything else, and for another host than localhost.
std::string fileUriToPath(std::string_view uri);
// Every "%" with two hexadecimal digits becomes that byte; any other "%" stays.
std::string percentDecode(std::string_view text);
// Trimmed of blanks and line breaks, then one pair of equal quotes (" or ') removed.
std::string unquote(std::string_view text);
// "/...", a drive path ("C:/", "C:\") or a network path ("\\...").
bool isAbsolutePath(std::string_view text);
bool isSvgText(std::string_view text);
bool isDxfText(std::string_view text);

// The clipboard types of file lists, pictures and SVG drawings, each in the order they are read.
inline constexpr std::array<const char*, 2> kClipboardFileTypes = {"text/uri-list", "x-special/gnome-copied-files"};
inline constexpr std::array<const char*, 4> kClipboardImageTypes = {"image/png", "image/bmp", "image/x-bmp",
                                                                    "image/x-MS-bmp"};
inline constexpr std::array<const char*, 2> kClipboardSvgTypes = {"image/svg+xml", "image/x-inkscape-svg"};

// Whether the types another program offers hold type, or any of types.
bool offersType(const std::vector<std::string>& offered, std::string_view type);
bool offersAnyType(const std::vector<std::string>& offered, std::span<const char* const> types);

}  // namespace mirsel
