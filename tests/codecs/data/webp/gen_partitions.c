/* Writes lossy_partitions.webp: a lossy picture with 8 token partitions, which the cwebp
 * command line cannot ask for. Build and run in this folder:
 *   cc gen_partitions.c -lwebp -lm -o /tmp/gen_partitions && /tmp/gen_partitions
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <webp/encode.h>

int main(void) {
  enum { W = 64, H = 64 };
  static uint8_t rgb[W * H * 3];
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = rgb + 3 * (y * W + x);
      p[0] = (uint8_t)(128 + 100 * sin(x / 5.0) * cos(y / 9.0));
      p[1] = (uint8_t)(x * 4);
      p[2] = (uint8_t)(((x / 4 + y / 4) & 1) * 255);
    }
  WebPConfig config;
  WebPPicture pic;
  WebPMemoryWriter writer;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) return 1;
  config.quality = 75;
  config.partitions = 3; /* 2^3 token partitions */
  config.method = 2;     /* the slower methods here write one partition whatever is asked */
  pic.width = W;
  pic.height = H;
  if (!WebPPictureImportRGB(&pic, rgb, W * 3)) return 1;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  if (!WebPEncode(&config, &pic)) return 1;
  FILE* f = fopen("lossy_partitions.webp", "wb");
  if (!f) return 1;
  fwrite(writer.mem, 1, writer.size, f);
  fclose(f);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&pic);
  return 0;
}
