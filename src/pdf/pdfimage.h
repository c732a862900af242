// Images placed on PDF pages: 8-bit RGB samples with a separate grey soft mask only when some
// pixel is not fully opaque. One image is shared by every item that shows it and written once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct PdfDoc;
struct PdfObjectList;

struct PdfImage {
  int32_t width = 0;
  int32_t height = 0;
  std::string rgb;    // width × height × 3, rows from the top
  std::string alpha;  // width × height, or empty when every pixel is opaque
  int32_t number = 0;  // its number in the last rendering
};

using PdfImagePtr = std::shared_ptr<PdfImage>;

// From RGBA pixels, rows from the top. Negative sizes, or pixel counts past 32 bits, raise
// OverflowError; fewer than width × height × 4 bytes raise IndexError.
PdfImagePtr newPdfImage(int32_t width, int32_t height, std::string_view rgba);

// Appends the image's soft mask (when it has one) and its XObject; returns the XObject's number.
int32_t writeImageObject(PdfObjectList& objects, const PdfImage& image);

// The images of a rendering: resource names by image number, object numbers in numbering order.
struct PdfImageTable {
  std::map<int32_t, std::string> names;
  std::vector<std::pair<int32_t, int32_t>> objects;  // (image number, XObject number)
};

// Numbers every image the pages show by identity, in order of first use (storing each number in the
// image), and writes each one once.
PdfImageTable writeDocImages(PdfObjectList& objects, const PdfDoc& doc);

}  // namespace mirsel
