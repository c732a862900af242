/*
 * Checks how RGBA pixels become PDF image objects. newPdfImage splits the pixels into colour and
 * alpha, writeImageObject writes one image with its mask where it needs one, and writeDocImages
 * does so for a document, numbering the images by object and not by content. The page content then
 * refers to them by the names in the returned table, so the images have to be written before the
 * content.
 */
#include "pdf/pdfimage.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "pdf/pdfcontent.h"
#include "pdf/pdfobjects.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::a4Doc;

// w × h RGBA pixels whose colour bytes count up; every alpha 255.
std::string countingPixels(int w, int h) {
  std::string rgba;
  // The values wrap past 255 from pixel 85 on; the 2 × 2 images here stop at 11.
  for (int i = 0; i < w * h; ++i) {
    rgba += static_cast<char>(i * 3);
    rgba += static_cast<char>(i * 3 + 1);
    rgba += static_cast<char>(i * 3 + 2);
    rgba += '\xFF';
  }
  return rgba;
}

TEST(PdfImageObjects, OpaqueImageHasNoMask) {
  PdfImagePtr image = newPdfImage(2, 2, countingPixels(2, 2));
  // The length is needed because the data begins with a zero byte. The escapes are octal, so \13
  // is 11.
  EXPECT_EQ(image->rgb, std::string("\0\1\2\3\4\5\6\7\10\11\12\13", 12));
  EXPECT_TRUE(image->alpha.empty());
  PdfDocPtr doc = a4Doc();
  PdfObjectList objects;
  objects.doc = doc.get();
  EXPECT_EQ(writeImageObject(objects, *image), 1);
  ASSERT_EQ(objects.objects.size(), 1u);
  EXPECT_EQ(objects.objects[0],
            "<</Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Length 12 >>\nstream\n" + image->rgb + "\nendstream");
}

TEST(PdfImageObjects, OnePartlyTransparentPixelGivesTheMaskFirst) {
  std::string rgba = countingPixels(2, 2);
  // Byte 7 is the alpha of the second pixel (4 × 1 + 3). One value of 254 is enough to keep the
  // alpha of the whole image.
  rgba[7] = '\xFE';
  PdfImagePtr image = newPdfImage(2, 2, rgba);
  EXPECT_EQ(image->alpha, std::string("\xFF\xFE\xFF\xFF", 4));
  PdfDocPtr doc = a4Doc();
  PdfObjectList objects;
  objects.doc = doc.get();
  appendObject(objects, "<< >>");
  // The placeholder is 1, the mask 2 and the image 3. The mask goes first because the image's
  // dictionary names its number.
  EXPECT_EQ(writeImageObject(objects, *image), 3);
  ASSERT_EQ(objects.objects.size(), 3u);
  EXPECT_EQ(objects.objects[1],
            "<</Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
            "/Length 4 >>\nstream\n" + image->alpha + "\nendstream");
  EXPECT_TRUE(objects.objects[2].starts_with(
      "<</Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/SMask 2 0 R /Length 12 >>"));
}

TEST(PdfImageObjects, SixteenOpaquePixelsStayPlain) {
  PdfImagePtr image = newPdfImage(4, 4, std::string(64, '\xFF'));  // 48 samples deflate well, but are few
  PdfDocPtr doc = a4Doc();
  PdfObjectList objects;
  objects.doc = doc.get();
  writeImageObject(objects, *image);
  EXPECT_EQ(objects.objects[0].find("/Filter"), std::string::npos);
  EXPECT_NE(objects.objects[0].find("/Length 48 >>"), std::string::npos);
}

TEST(PdfImageObjects, ImagesAreNumberedByIdentity) {
  PdfDocPtr doc = a4Doc();
  // a4Doc already has one page, so these two make the three that the loop fills.
  addPage(*doc, 210, 297);
  addPage(*doc, 210, 297);
  PdfImagePtr shared = newPdfImage(2, 2, countingPixels(2, 2));
  for (int page = 0; page < 3; ++page) addImage(*doc, page, shared, 10, 10, 20, 20);
  PdfObjectList objects;
  objects.doc = doc.get();
  PdfImageTable table = writeDocImages(objects, *doc);
  EXPECT_EQ(shared->number, 1);
  ASSERT_EQ(table.objects.size(), 1u);
  EXPECT_EQ(objects.objects.size(), 1u);
  EXPECT_EQ(table.names.at(1), "Im1");
  // All three pages must draw the one object under the same name.
  for (const PdfPage& page : doc->pages) {
    PdfGlyphSets used;
    EXPECT_NE(pageContent(*doc, page, pdfFontNames(), used, table.names).find(" cm /Im1 Do Q\n"), std::string::npos);
  }

  // Equal pixels in two images are still two images.
  PdfDocPtr twins = a4Doc();
  PdfImagePtr first = newPdfImage(2, 2, countingPixels(2, 2)), second = newPdfImage(2, 2, countingPixels(2, 2));
  addImage(*twins, 0, first, 0, 0, 5, 5);
  addImage(*twins, 0, second, 10, 0, 5, 5);
  addImage(*twins, 0, first, 20, 0, 5, 5);
  PdfObjectList twinObjects;
  twinObjects.doc = twins.get();
  table = writeDocImages(twinObjects, *twins);
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(second->number, 2);
  // Pairs of image number and object number. The first image is placed twice but listed once.
  EXPECT_EQ(table.objects, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 2}}));
}

TEST(PdfImageObjects, BadSizesAndShortBuffersAreRefused) {
  // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits and would then match the empty buffer.
  EXPECT_THROW(newPdfImage(65536, 65536, ""), OverflowError);
  EXPECT_THROW(newPdfImage(30000, 30000, ""), OverflowError);  // 9e8 pixels fit, their 2.7e9 samples do not
  EXPECT_THROW(newPdfImage(-1, 4, ""), OverflowError);
  // 2 × 2 pixels need 16 bytes; 15 is one short.
  EXPECT_THROW(newPdfImage(2, 2, std::string(15, '\0')), IndexError);
  EXPECT_NO_THROW(newPdfImage(2, 2, std::string(16, '\0')));
}

}  // namespace
}  // namespace mirsel
