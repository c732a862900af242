/*
 * Turns RGBA pixels into the separate colour and alpha planes a PDF image needs, and writes those
 * planes as image objects. newPdfImage builds the shared image, and writeDocImages later walks the
 * pages, numbers each distinct image and has writeImageObject append it. The resulting table links
 * the resource names used in page contents to the object numbers.
 */
#include "pdf/pdfimage.h"

#include <limits>
#include <unordered_map>

#include "base/errors.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfobjects.h"

namespace mirsel {

PdfImagePtr newPdfImage(int32_t width, int32_t height, std::string_view rgba) {
  if (width < 0 || height < 0)
    throw OverflowError("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels has a negative size");
  const int64_t pixels = int64_t{width} * height;
  if (pixels * 3 > std::numeric_limits<int32_t>::max())
    throw OverflowError("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is too large");
  const auto n = static_cast<size_t>(pixels);
  // Surplus bytes are accepted and ignored; only the first width × height × 4 are read.
  if (rgba.size() < n * 4)
    throw IndexError("an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels needs " +
                     std::to_string(n * 4) + " bytes, not " + std::to_string(rgba.size()));
  auto image = std::make_shared<PdfImage>();
  image->width = width;
  image->height = height;
  image->rgb.resize(n * 3);
  std::string alpha(n, '\0');
  bool opaque = true;
  for (size_t i = 0; i < n; ++i) {
    image->rgb[i * 3] = rgba[i * 4];
    image->rgb[i * 3 + 1] = rgba[i * 4 + 1];
    image->rgb[i * 3 + 2] = rgba[i * 4 + 2];
    alpha[i] = rgba[i * 4 + 3];
    opaque = opaque && static_cast<uint8_t>(alpha[i]) == 255;
  }
  // A single pixel with alpha below 255 keeps the whole plane. With no pixels the flag stays true
  // and alpha stays empty.
  if (!opaque) image->alpha = std::move(alpha);
  return image;
}

int32_t writeImageObject(PdfObjectList& objects, const PdfImage& image) {
  const std::string size = " /Width " + std::to_string(image.width) + " /Height " + std::to_string(image.height);
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  std::string entries = "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
  // An image without pixels has matching sizes of 0 and 0, so the second test keeps it from
  // getting an empty mask.
  if (image.alpha.size() == pixels && pixels > 0) {
    // The mask goes first because the image dictionary has to name its object number.
    const int32_t mask = appendObject(
        objects, streamObject(*objects.doc,
                              "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                              image.alpha));
    entries += " /SMask " + std::to_string(mask) + " 0 R";
  }
  return appendObject(objects, streamObject(*objects.doc, entries, image.rgb));
}

PdfImageTable writeDocImages(PdfObjectList& objects, const PdfDoc& doc) {
  PdfImageTable table;
  std::unordered_map<const PdfImage*, int32_t> numbers;
  for (const PdfPage& page : doc.pages) {
    for (const PdfItem& item : page.items) {
      if (item.kind != PdfItemKind::image || !item.image) continue;
      // The size is read before the insertion, so the first image gets 1. These numbers count
      // images and are unrelated to object numbers.
      const auto [at, added] = numbers.try_emplace(item.image.get(), static_cast<int32_t>(numbers.size()) + 1);
      // The image is shared and mutable even though the document is const, so another rendering
      // overwrites this number.
      item.image->number = at->second;
      if (!added) continue;
      table.names[at->second] = "Im" + std::to_string(at->second);
      table.objects.emplace_back(at->second, writeImageObject(objects, *item.image));
    }
  }
  return table;
}

}  // namespace mirsel
