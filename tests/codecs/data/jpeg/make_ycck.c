/* Writes a small YCCK JPEG (Adobe transform 2) from a CMYK test pattern: make_ycck OUT WIDTH HEIGHT */
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>

/* Returns 2 for a wrong argument count and 1 when the output cannot be opened. Width and height
   must be at least 2, because the ramps divide by w - 1 and h - 1. */
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int w = atoi(argv[2]), h = atoi(argv[3]);
  FILE* f = fopen(argv[1], "wb");
  if (!f) return 1;
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  /* Needs in_color_space to be set already, and resets colour space and quality, so the two calls
     below must follow it. */
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, 92, TRUE);
  jpeg_start_compress(&c, TRUE);
  unsigned char* row = malloc((size_t)w * 4);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      row[4 * x + 0] = (unsigned char)(x * 255 / (w - 1));
      row[4 * x + 1] = (unsigned char)(y * 255 / (h - 1));
      row[4 * x + 2] = (unsigned char)((x * 7 + y * 13) % 256);
      /* Black alternates between 40 and 200 in 4x4 squares. */
      row[4 * x + 3] = (unsigned char)(((x / 4 + y / 4) % 2) ? 40 : 200);
    }
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  free(row);
  return 0;
}
