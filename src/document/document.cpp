/*
 * Builds new documents and answers small questions about a job: ids, layers, units, where the
 * stock lies and how many cells a resolution means. makeDocument starts from initJob and gives the
 * first layer its id directly; later ids come from newId, a single counter shared by layers and
 * objects. stockRect and flipTransform both build on originOffset, so they agree on where the
 * job's zero point lies. Nothing here sets the modified flag or touches the undo stacks.
 */
#include "document/document.h"

#include <charconv>
#include <limits>

#include "base/errors.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// addLayer wraps its index with % 8, so that number must change together with the number of
// entries here.
const std::array<float, 3> kLayerPalette[8] = {
    {0.1f, 0.1f, 0.1f}, {0.85f, 0.1f, 0.1f}, {0.1f, 0.5f, 0.9f}, {0.1f, 0.6f, 0.2f},
    {0.9f, 0.5f, 0.1f}, {0.6f, 0.2f, 0.8f},  {0.0f, 0.6f, 0.6f}, {0.8f, 0.1f, 0.5f},
};

}  // namespace

Job initJob() {
  Job j;
  j.name = "Untitled";
  j.units = Units::mm;
  j.width = 300;
  j.height = 200;
  j.thickness = 18;
  j.origin = Origin::bottomLeft;
  j.zZero = ZZero::materialSurface;
  j.resolution = Resolution::standard;
  return j;
}

Document makeDocument() {
  auto doc = std::make_shared<DocumentData>();
  DocumentData& d = *doc;
  d.job = initJob();
  d.sheets = {"Sheet 1"};
  // The order follows DefaultStock's fields; the first three are all doubles, so a swap would
  // compile unnoticed.
  d.defaultStock = {d.job.thickness, d.job.width, d.job.height, d.job.origin, d.job.zZero};
  d.modelTabs.width = 8;
  d.modelTabs.inward = 2;
  d.modelTabs.length = 20;
  d.modelTabs.thickness = 3;
  auto layer = std::make_shared<LayerData>();
  layer->id = 1;
  layer->name = "Layer 1";
  layer->color = kLayerPalette[0];
  d.layers.push_back(layer);
  d.activeLayer = 1;
  // Id 1 belongs to the layer above; starting lower would give two things the same id.
  d.nextId = 2;
  d.nextPart = 1;
  d.undoLimit = 100;
  return doc;
}

int32_t newId(DocumentData& doc) {
  // Tested before the increment because signed overflow is undefined; the largest int32_t is
  // therefore never handed out.
  if (doc.nextId == std::numeric_limits<int32_t>::max())
    throw OverflowError("the document has run out of ids");
  return doc.nextId++;
}

// Ids already given are kept, so only the gaps are filled. With nextId at 5, a group with id 0
// holding children 3 and 0 becomes 5, its children 3 and 6, and nextId ends at 7.
void assignIds(DocumentData& doc, DocObjectData& obj) {
  if (obj.id == 0) obj.id = newId(doc);
  for (const DocObject& c : obj.children)
    if (c) assignIds(doc, *c);
}

// nextId is not wound back, so a following assignIds gives the subtree new numbers instead of its
// old ones.
void clearIds(DocObjectData& obj) {
  obj.id = 0;
  for (const DocObject& c : obj.children)
    if (c) clearIds(*c);
}

Layer addLayer(DocumentData& doc, std::string name) {
  auto layer = std::make_shared<LayerData>();
  layer->id = newId(doc);
  layer->name = std::move(name);
  // The count is read before the push: the second layer takes entry 1, the ninth wraps to entry 0.
  layer->color = kLayerPalette[doc.layers.size() % 8];
  doc.layers.push_back(layer);
  return layer;
}

Layer layerById(const DocumentData& doc, int32_t id) {
  for (const Layer& l : doc.layers)
    if (l && l->id == id) return l;
  return doc.layers.empty() ? nullptr : doc.layers.front();
}

// The copy keeps the id as well, so it must not join the same list as the original.
Layer cloneLayer(const LayerData& layer) {
  return std::make_shared<LayerData>(layer);
}

Guide newGuide(bool vertical, double pos) {
  return {vertical, pos};
}

double toJobUnits(const Job& job, double mm) {
  return job.units == Units::inches ? mm / 25.4 : mm;
}

double fromJobUnits(const Job& job, double value) {
  return job.units == Units::inches ? value * 25.4 : value;
}

std::string unitName(const Job& job) {
  return job.units == Units::inches ? "in" : "mm";
}

std::string formatJobLength(const Job& job, double mm, int32_t decimals) {
  if (decimals < -1 || decimals > 32) throw ValueError("number of decimals out of range");
  double v = toJobUnits(job, mm);
  // Room for the largest double in fixed notation with 32 decimals.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals < 0 ? 6 : decimals);
  std::string text(buf, r.ec == std::errc() ? r.ptr : buf);
  // Zeros go only when there is a decimal point; otherwise 300 with 0 decimals would shrink to 3.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A value such as -0.0000001 rounds to "-0.000000" at six decimals, which the stripping above
  // leaves as "-0".
  if (text == "-0") text = "0";
  return text + " " + unitName(job);
}

// The zero point measured from the stock's bottom-left corner; bottomLeft itself takes the default
// case.
Vec2 originOffset(const Job& job) {
  double w = job.width, h = job.height;
  switch (job.origin) {
    case Origin::bottomRight:
      return {w, 0};
    case Origin::topRight:
      return {w, h};
    case Origin::topLeft:
      return {0, h};
    case Origin::center:
      return {w / 2, h / 2};
    default:
      return {0, 0};
  }
}

// A 300 by 200 job with a centre origin gives -150, -100, 150, 100.
Bounds stockRect(const Job& job) {
  Vec2 o = originOffset(job);
  return {-o.x, -o.y, job.width - o.x, job.height - o.y};
}

// Must branch the same way as jobStockBottomZ so that top minus bottom stays the thickness: 18 and
// 0 from the bed, 0 and -18 from the surface.
double jobStockTopZ(const Job& job) {
  return job.zZero == ZZero::machineBed ? job.thickness : 0;
}

double jobStockBottomZ(const Job& job) {
  return job.zZero == ZZero::machineBed ? 0 : -job.thickness;
}

Affine2 flipTransform(const DocumentData& doc) {
  const Job& j = doc.job;
  Vec2 o = originOffset(j);
  // The stock's centre in job coordinates; mirroring about it keeps the stock on its own
  // rectangle. Width 300 with a topRight origin gives cx = 150 - 300 = -150.
  double cx = j.width / 2 - o.x, cy = j.height / 2 - o.y;
  return j.flipHorizontal ? scalingAbout(-1, 1, cx, cy) : scalingAbout(1, -1, cx, cy);
}

int32_t resolutionCells(Resolution res) {
  switch (res) {
    case Resolution::high:
      return 1600;
    case Resolution::veryHigh:
      return 2400;
    case Resolution::low:
      return 600;
    default:
      return 1000;
  }
}

int32_t jobResolutionCells(const Job& job) {
  return resolutionCells(job.resolution);
}

// Listed by rising cell count, not by enum value: index 0 is low, whose value is 3, so an index
// must not be cast to Resolution.
std::vector<std::string> resolutionChoices() {
  std::vector<std::string> out;
  for (auto [label, res] : {std::pair{"Low", Resolution::low}, std::pair{"Standard", Resolution::standard},
                            std::pair{"High", Resolution::high}, std::pair{"Very high", Resolution::veryHigh}})
    out.push_back(std::string(label) + " (" + std::to_string(resolutionCells(res)) + ")");
  return out;
}

}  // namespace mirsel
