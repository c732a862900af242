// The 2D renderer of one window. A frame records quads (four corners each) and triangles into one
// vertex array; each vertex carries the shape it belongs to (rounded rect, segment, ring, shadow),
// and one fragment program draws every shape with a signed distance and a one-pixel anti-aliased
// edge. Vertices are grouped into batches by texture and clip, batches into layers. The flush lays
// the layers out in drawing order, cuts each clipped quad to its clip (a scissor only for the rare
// clipped triangle), leaves out what a later opaque rectangle hides and what a shape leaves
// untouched, uploads the array once with an index list in drawing order, and draws it in as few
// draws as the programs and textures allow.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "base/uninitallocator.h"
#include "geometry/types.h"
#include "gpu/color.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "ui/icons.h"

namespace mirsel {

// The vertex handed to the GPU: 48 bytes, no padding.
#pragma pack(push, 1)
struct CanvasVertex {
  float x, y;      // aPos: canvas pixels, y down
  float u, v;      // aUV
  uint8_t r, g, b, a;  // aColor
  float p[4];      // aP: shape parameters
  float q[3];      // aQ: q.x, q.y shape parameters, q.z the DrawMode (the program reads w as 1)
};
#pragma pack(pop)
static_assert(sizeof(CanvasVertex) == 48);

// Grown without writing zeros first: whoever grows the record fills every vertex it adds.
using CanvasVertexList = std::vector<CanvasVertex, UninitAllocator<CanvasVertex>>;

enum class DrawMode : uint8_t {
  solid = 0,
  glyph = 1,
  roundRect = 2,
  roundRectStroke = 3,
  image = 4,
  segment = 5,
  shadow = 6,
  ring = 7,
  premultipliedImage = 8,
};

struct DrawBatch {
  int32_t first = 0;
  int32_t count = 0;
  GpuTexture texture;
  Rect clip;
  bool hasClip = false;
  // Only pushQuad wrote here: every four vertices are the corners of one quad, with no need to
  // look, and the canvas's quads from firstQuad on hold them in the same order. A batch that also
  // holds triangles keeps each quad as its two triangles.
  bool onlyQuads = true;
  int32_t firstQuad = 0;
  bool mayHide = false;  // holds an opaque fill large enough to hide what lies below it
  // Of the quads pushQuad wrote: one bit for each flush program they need (opaque, plain, shapes,
  // textured), and whether one is a rounded shape large enough to be drawn in parts, so that the
  // flush knows a batch that goes to one draw whole without reading its quads first.
  uint8_t quadPrograms = 0;
  bool mayShape = false;
  float largest = 0;  // the area of its largest quad
  float largestUnsampled = 0;  // of its largest quad that samples no texture
  // Around its quads (empty before the first): a batch wholly outside its clip is passed over, and
  // one wholly inside needs no cutting.
  float left = std::numeric_limits<float>::infinity(), top = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity(), bottom = -std::numeric_limits<float>::infinity();
};

// A quad as pushQuad recorded it, beside its vertices, so that the flush reads 24 bytes of it
// instead of the vertices: the places of its first and third corner, its mode and its alpha byte.
struct CanvasQuad {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float mode = 0;
  uint8_t alpha = 0;
};

// The flush's working lists, kept between frames so that a frame allocates nothing new.
struct CanvasFlushWork;
// The icons drawn once into a texture (ui/icons_atlas.cpp); made on the first icon of a canvas
// that has a GPU pipeline.
struct CanvasIconAtlas;

// An icon as drawIcon recorded it: the vertices [first, end) of recordedTriangles (one textured
// quad of its picture in iconTexture, or its strokes one by one where there is no picture), with
// what was asked for, so that a reader of the record can tell which icon stands where.
struct CanvasIconMark {
  int32_t first = 0, end = 0;
  Icon icon = Icon::none;
  Rect rect;
  Color color;
  double weight = 1;
};

struct Canvas {
  GpuShader shader;       // every mode
  GpuShader plainShader;  // DrawMode::solid only
  GpuShader shapeShader;  // every mode but the textured ones
  GpuMesh mesh;
  // The record: a batch of quads alone holds four corners for each (see recordedTriangles).
  CanvasVertexList vertices;
  int32_t triangleVertexCount = 0;  // the record's vertices as recordedTriangles gives them
  std::vector<CanvasQuad> quads;  // one for each quad pushQuad recorded, in recording order
  std::vector<std::vector<DrawBatch>> layers;
  std::vector<std::vector<DrawBatch>> spareLayers;  // emptied lists of earlier frames, kept for their memory
  std::vector<std::vector<Rect>> clips;
  int32_t layer = 0;
  int32_t width = 0, height = 0;
  double panY = 0;
  GlyphAtlasPtr font, boldFont;
  GpuTexture white;
  int32_t lastVertexCount = 0, lastDrawCount = 0;
  std::shared_ptr<CanvasFlushWork> flushWork;
  std::shared_ptr<CanvasIconAtlas> icons;
  GpuTexture iconTexture;
  std::vector<CanvasIconMark> iconMarks;  // in recording order
  uint64_t frame = 0;                     // counts beginCanvas calls
};

using CanvasPtr = std::shared_ptr<Canvas>;

using QuadShapeParams = std::array<double, 4>;

// Construction and frame.
CanvasPtr newCanvasPipeline();
void releaseCanvasGpu(Canvas& canvas);
void beginCanvas(Canvas& canvas, int32_t width, int32_t height);
void flushCanvas(Canvas& canvas);
// The vertices the last flush drew, in drawing order, three for each triangle (empty before any
// flush); read before the next frame begins.
std::vector<CanvasVertex> flushedVertices(const Canvas& canvas);
// The recorded vertices in recording order as triangles, three for each: a quad of four corners as
// its two triangles (the first, second and third corner, then the first, third and fourth). layers,
// where given, takes the layer of each.
std::vector<CanvasVertex> recordedTriangles(const Canvas& canvas, std::vector<int32_t>* layers = nullptr);
// The two program sources of the batch program (GLSL 330 core).
const char* canvasVertexSource();
const char* canvasFragmentSource();

// Layers and clips.
void setCanvasLayer(Canvas& canvas, int32_t n);
int32_t canvasLayer(const Canvas& canvas);
Rect currentClip(const Canvas& canvas);
void pushClip(Canvas& canvas, const Rect& r);
void popClip(Canvas& canvas);

// Recording.
void useTexture(Canvas& canvas, const GpuTexture& texture);
void pushVertex(Canvas& canvas, double x, double y, double u, double v, const Color& color,
                const QuadShapeParams& p, double qx, double qy, float mode);
void pushQuad(Canvas& canvas, double x0, double y0, double x1, double y1, const Color& color,
              const QuadShapeParams& p, double qx, double qy, float mode, const GpuTexture& texture,
              double uMin, double vMin, double uMax, double vMax);

// Primitives (canvas pixels).
void fillRect(Canvas& canvas, const Rect& r, const Color& color);
void fillRectGradient(Canvas& canvas, const Rect& r, const Color& topLeft, const Color& topRight,
                      const Color& bottomRight, const Color& bottomLeft);
void fillRoundRect(Canvas& canvas, const Rect& r, double radius, const Color& color);
void strokeRoundRect(Canvas& canvas, const Rect& r, double radius, double lineWidth, const Color& color);
void strokeRect(Canvas& canvas, const Rect& r, double lineWidth, const Color& color);
void drawShadow(Canvas& canvas, const Rect& r, double radius, double spread, const Color& color);
void drawImage(Canvas& canvas, const GpuTexture& texture, const Rect& r, const Color& tint, double uMin,
               double vMin, double uMax, double vMax);
// The same for a texture whose colours are already multiplied by their alpha, as a target drawn
// with blending or resolved from several samples holds them.
void drawPremultipliedImage(Canvas& canvas, const GpuTexture& texture, const Rect& r, const Color& tint,
                            double uMin, double vMin, double uMax, double vMax);
void drawLine(Canvas& canvas, Vec2 a, Vec2 b, double width, const Color& color);
void drawSegment(Canvas& canvas, double x0, double y0, double x1, double y1, double width, const Color& color);
void drawPolyline(Canvas& canvas, const std::vector<Vec2>& points, double width, const Color& color, bool closed);
void drawDashedLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width,
                    const Color& color, double dash, double gap);
void fillTriangle(Canvas& canvas, Vec2 a, Vec2 b, Vec2 c, const Color& color);
void fillTriangles(Canvas& canvas, const std::vector<Vec2>& points, const Color& color);
void fillConvexPolygon(Canvas& canvas, const std::vector<Vec2>& points, const Color& color);
void fillPolygon(Canvas& canvas, const std::vector<Vec2>& points, const Color& color);
void fillCircle(Canvas& canvas, Vec2 centre, double radius, const Color& color);
void strokeCircle(Canvas& canvas, Vec2 centre, double radius, double lineWidth, const Color& color);
// The glyphs of a laid-out text from the pen at x on the baseline y, each on a whole pixel.
void drawRun(Canvas& canvas, const GlyphAtlas& atlas, const TextRun& run, double x, double y, const Color& color);
// A quad (x0 <= x1, y0 <= y1) that takes the colour at the coverage of a mask in the texture (the
// glyph mode), as pushQuad would record it: a glyph's, or an icon's picture.
void pushMaskQuad(Canvas& canvas, const GpuTexture& texture, float x0, float y0, float x1, float y1,
                  const Color& color, float u0, float v0, float u1, float v1);
// UTF-8 text from the pen at x on the baseline y; returns its advance width.
double drawText(Canvas& canvas, GlyphAtlas& atlas, std::string_view text, double x, double y, double size,
                const Color& color);
// Text in a rect, vertically centred; align 0 left, 0.5 centre, 1 right.
void drawTextAligned(Canvas& canvas, GlyphAtlas& atlas, std::string_view text, const Rect& r, double size,
                     const Color& color, double align);

// Colour operations (component arithmetic in float32).
Color hexColor(int32_t rgb, double alpha);
Color makeColor(float r, float g, float b, float a);
Color withAlpha(const Color& c, double a);
Color mixColor(const Color& a, const Color& b, double t);
Color darken(const Color& c, double t);
Color lighten(const Color& c, double t);
bool colorEquals(const Color& a, const Color& b);

}  // namespace mirsel
