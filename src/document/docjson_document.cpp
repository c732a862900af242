// JSON of the whole project document: the top-level keys, their defaults and the repairs made on
// reading.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "quotes/quote.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"

namespace mirsel {

namespace {

// In the order of the Origin values, because stockFromJson casts the index straight to Origin; the
// texts must also match what originText writes.
constexpr std::string_view kOriginTexts[] = {"Bottom Left", "Bottom Right", "Top Right", "Top Left",
                                             "Center"};

// Written as !(x > 0) so that negative sizes and NaN count as not set, like zero.
bool stockIsEmpty(const SheetStock& s) {
  return s.material.empty() && s.skin.empty() && !(s.thickness > 0) && !(s.width > 0) && !(s.height > 0) &&
         !s.hasOrigin && !s.hasZZero;
}

Json stockToJson(const SheetStock& s) {
  Json o = Json::object();
  o["material"] = s.material;
  o["skin"] = s.skin;
  o["thickness"] = s.thickness;
  if (s.width > 0 || s.height > 0) {
    o["width"] = s.width;
    o["height"] = s.height;
  }
  // Origin and Z zero are written only when the sheet has its own; without the key, stockFromJson
  // leaves the flag unset.
  if (s.hasOrigin) o["origin"] = originText(s.origin);
  if (s.hasZZero) o["zZero"] = zZeroText(s.zZero);
  return o;
}

// An entry that is not an object still gives an empty stock, so the entries after it stay with
// their own sheets.
SheetStock stockFromJson(const Json& node) {
  SheetStock s;
  if (!node.is_object()) return s;
  s.material = jsonString(node, "material");
  s.skin = jsonString(node, "skin");
  // With 0.0 as the first argument, std::max turns NaN into 0 as well as negative values, because
  // a comparison with NaN is false.
  s.thickness = std::max(0.0, jsonNumber(node, "thickness"));
  s.width = std::max(0.0, jsonNumber(node, "width"));
  s.height = std::max(0.0, jsonNumber(node, "height"));
  std::string origin = jsonString(node, "origin");
  // A text that matches no name leaves hasOrigin unset, so the sheet has no origin of its own.
  for (size_t i = 0; i < std::size(kOriginTexts); ++i)
    if (kOriginTexts[i] == origin) {
      s.hasOrigin = true;
      s.origin = static_cast<Origin>(i);
    }
  std::string zZero = jsonString(node, "zZero");
  if (zZero == "Material Surface") {
    s.hasZZero = true;
    s.zZero = ZZero::materialSurface;
  } else if (zZero == "Machine Bed") {
    s.hasZZero = true;
    s.zZero = ZZero::machineBed;
  }
  return s;
}

Json modelTabsToJson(const ModelTabs& tabs) {
  Json o = Json::object();
  o["width"] = tabs.width;
  o["inward"] = tabs.inward;
  o["length"] = tabs.length;
  o["thickness"] = tabs.thickness;
  Json items = Json::array();
  for (const ModelTab& t : tabs.items) {
    Json e = Json::object();
    e["x"] = t.x;
    e["y"] = t.y;
    e["dx"] = t.dx;
    e["dy"] = t.dy;
    e["sheet"] = t.sheet;
    e["width"] = t.width;
    e["inward"] = t.inward;
    e["length"] = t.length;
    e["angle"] = t.angle;
    e["thickness"] = t.thickness;
    e["part"] = t.part;
    if (t.top) e["top"] = *t.top;
    items.push_back(std::move(e));
  }
  o["items"] = std::move(items);
  return o;
}

// The list's own width and inward are read first, because they stand in for those an item leaves
// out. Items are appended to what tabs already holds.
void modelTabsFromJson(const Json& node, ModelTabs& tabs) {
  tabs.width = jsonNumber(node, "width", 8);
  tabs.inward = jsonNumber(node, "inward", 2);
  tabs.length = std::max(0.0, jsonNumber(node, "length"));
  tabs.thickness = jsonNumber(node, "thickness", 3);
  const Json* items = jsonArray(node, "items");
  if (!items) return;
  for (const Json& e : *items) {
    ModelTab t;
    t.dx = jsonNumber(e, "dx");
    t.dy = jsonNumber(e, "dy");
    double d = std::hypot(t.dx, t.dy);
    if (!(d >= 1e-9)) continue;  // no direction (NaN included)
    // The direction is brought to length 1: (3, 4) becomes (0.6, 0.8). One that is already a unit
    // within 1e-9 is kept untouched, so that saving and opening again does not shift it.
    if (std::abs(d - 1) >= 1e-9) {
      t.dx /= d;
      t.dy /= d;
    }
    t.part = jsonInt(e, "part");
    t.x = jsonNumber(e, "x");
    t.y = jsonNumber(e, "y");
    t.sheet = jsonInt(e, "sheet");
    t.width = jsonNumber(e, "width", tabs.width);
    t.inward = jsonNumber(e, "inward", tabs.inward);
    t.length = std::max(0.0, jsonNumber(e, "length"));
    t.thickness = std::max(0.0, jsonNumber(e, "thickness"));
    t.angle = jsonNumber(e, "angle");
    // Set only when the key is there, so that a missing top stays apart from a top of 0.
    if (jsonHas(e, "top")) t.top = jsonNumber(e, "top");
    tabs.items.push_back(t);
  }
}

// The design objects of a list and of the groups within it, counted up to just past limit.
size_t countObjects(const Json& list, size_t limit, int depth) {
  size_t n = list.size();
  if (depth > kMaxGroupDepth) return n;  // the reader refuses such nesting itself
  for (const Json& e : list) {
    // Also keeps limit - n below from wrapping round, as both are unsigned. With a limit of 10 and
    // 4 entries in the outer list, the first group may count up to 6.
    if (n > limit) break;
    if (const Json* children = jsonArray(e, "children")) n += countObjects(*children, limit - n, depth + 1);
  }
  return n;
}

// Refuses a project whose lists hold more records than any real project, before any is built.
void checkRecordCounts(const Json& node) {
  // A missing list is within its limit, and so is one that holds exactly the limit.
  auto over = [&](std::string_view key, size_t limit) {
    const Json* list = jsonArray(node, key);
    return list && list->size() > limit;
  };
  const Json* objects = jsonArray(node, "objects");
  if (over("layers", kMaxProjectLayers) || over("toolpaths", kMaxProjectToolpaths) ||
      over("sheets", kMaxProjectSheets) || over("quotes", kMaxProjectQuotes) ||
      (objects && countObjects(*objects, kMaxProjectObjects, 0) > kMaxProjectObjects))
    throw FileFormatError("the file is damaged");
}

void raiseNextId(int64_t& next, const DocObjectData& obj) {
  // Reckoned in 64 bits, so that adding 1 to the highest 32-bit id does not overflow.
  next = std::max(next, int64_t{obj.id} + 1);
  for (const DocObject& c : obj.children)
    if (c) raiseNextId(next, *c);
}

}  // namespace

JsonBudget projectJsonBudget() {
  JsonBudget b;
  // These bound the length of each root list. Objects inside groups are not seen at this level;
  // checkRecordCounts counts those after the parse.
  b.rootLists = {{"layers", kMaxProjectLayers},
                 {"objects", kMaxProjectObjects},
                 {"toolpaths", kMaxProjectToolpaths},
                 {"sheets", kMaxProjectSheets},
                 {"quotes", kMaxProjectQuotes}};
  return b;
}

// doc.job can carry the active sheet's stock, so the project's default stock is put back for
// saving. Otherwise the default would change with whichever sheet was active.
Job baseJob(const DocumentData& doc) {
  Job j = doc.job;
  j.thickness = doc.defaultStock.thickness;
  j.width = doc.defaultStock.width;
  j.height = doc.defaultStock.height;
  j.origin = doc.defaultStock.origin;
  j.zZero = doc.defaultStock.zZero;
  return j;
}

// The stock list may be shorter than the list of sheets; a sheet beyond its end, or a negative
// number, has an empty stock.
SheetStock sheetStockAt(const DocumentData& doc, int32_t sheet) {
  if (sheet < 0 || static_cast<size_t>(sheet) >= doc.sheetStock.size()) return {};
  return doc.sheetStock[static_cast<size_t>(sheet)];
}

Json documentToJson(const DocumentData& doc) {
  Json objects = Json::array();
  for (const DocObject& o : doc.objects)
    if (o) objects.push_back(objectToJson(*o));
  Json layers = Json::array();
  for (const Layer& l : doc.layers)
    if (l) layers.push_back(layerToJson(*l));
  Json toolpaths = Json::array();
  for (const Toolpath& tp : doc.toolpaths)
    if (tp) toolpaths.push_back(toolpathToJson(*tp));
  Json guides = Json::array();
  for (const Guide& g : doc.guides) {
    Json e = Json::object();
    e["v"] = g.vertical;
    e["pos"] = g.pos;
    guides.push_back(std::move(e));
  }
  int32_t sheetCount = static_cast<int32_t>(doc.sheets.size());
  std::vector<std::string> notes;
  // Gathered once for all sheets, because the notes decide both which note files are kept and
  // whether "sheetNotes" is written.
  for (int32_t i = 0; i < sheetCount; ++i) notes.push_back(sheetNotesAt(doc, i));
  // A note file that no notes refer to any more is left behind.
  Json noteFiles = Json::object();
  for (const NoteFile& f : doc.noteFiles) {
    std::string ref = "embedded:" + f.name;
    bool used = doc.notes.find(ref) != std::string::npos ||
                std::any_of(notes.begin(), notes.end(),
                            [&](const std::string& n) { return n.find(ref) != std::string::npos; });
    if (used) noteFiles[f.name] = base64Encode(f.bytes);
  }

  Json o = Json::object();
  o["format"] = "mirsel";
  o["version"] = 1;
  o["job"] = jobToJson(baseJob(doc));
  o["layers"] = std::move(layers);
  o["activeLayer"] = doc.activeLayer;
  o["nextId"] = doc.nextId;
  o["nextPart"] = doc.nextPart;
  o["objects"] = std::move(objects);
  o["toolpaths"] = std::move(toolpaths);
  o["activeSide"] = doc.activeSide;
  Json sheets = Json::array();
  for (const std::string& s : doc.sheets) sheets.push_back(s);
  o["sheets"] = std::move(sheets);
  o["activeSheet"] = doc.activeSheet;
  o["guides"] = std::move(guides);
  o["notes"] = doc.notes;
  if (!noteFiles.empty()) o["noteFiles"] = std::move(noteFiles);
  if (!doc.modelTabs.items.empty()) o["modelTabs"] = modelTabsToJson(doc.modelTabs);

  std::vector<SheetStock> stock;
  bool anyStock = false;
  for (int32_t i = 0; i < sheetCount; ++i) {
    stock.push_back(sheetStockAt(doc, i));
    anyStock = anyStock || !stockIsEmpty(stock.back());
  }
  // Written for all sheets or for none, since an entry belongs to a sheet by its position. If only
  // the third of three sheets has its own stock, two empty entries come before it.
  if (anyStock) {
    Json arr = Json::array();
    for (const SheetStock& s : stock) arr.push_back(stockToJson(s));
    o["sheetStock"] = std::move(arr);
  }
  if (std::any_of(notes.begin(), notes.end(), [](const std::string& n) { return !n.empty(); })) {
    Json arr = Json::array();
    for (const std::string& n : notes) arr.push_back(n);
    o["sheetNotes"] = std::move(arr);
  }
  if (!doc.quotes.empty()) {
    Json arr = Json::array();
    for (const Quote& q : doc.quotes) arr.push_back(quoteToJson(q));
    o["quotes"] = std::move(arr);
  }
  return o;
}

namespace {

// The order matters: sheets come before the per-sheet lists, which are cut to their number, and
// the repairs of sheet numbers and ids come last, when all objects and toolpaths are there.
Document buildDocument(const Json& node) {

  auto doc = std::make_shared<DocumentData>();
  DocumentData& d = *doc;
  d.undoLimit = 100;
  d.modelTabs.width = 8;
  d.modelTabs.inward = 2;
  d.modelTabs.length = 20;
  d.modelTabs.thickness = 3;
  d.demo = jsonBool(node, "demo");
  d.mirselVersion = jsonString(node, "mirselVersion");
  d.job = jobFromJson(jsonGet(node, "job") ? *jsonGet(node, "job") : Json());

  if (const Json* layers = jsonArray(node, "layers"))
    for (const Json& e : *layers) d.layers.push_back(layerFromJson(e));
  // A document has at least one layer; the default of activeLayer below reads layers[0] without a
  // test.
  if (d.layers.empty()) {
    auto l = std::make_shared<LayerData>();
    l->id = 1;
    l->name = "Layer 1";
    l->color = {0.1f, 0.1f, 0.1f};
    d.layers.push_back(l);
  }
  d.activeLayer = jsonInt(node, "activeLayer", d.layers[0]->id);
  d.nextId = jsonInt(node, "nextId", 1);
  d.nextPart = jsonInt(node, "nextPart", 1);
  d.activeSide = jsonInt(node, "activeSide");

  if (const Json* sheets = jsonArray(node, "sheets"))
    for (const Json& e : *sheets) d.sheets.push_back(jsonAsString(e));
  if (d.sheets.empty()) d.sheets.push_back("Sheet 1");
  int32_t sheetCount =
      static_cast<int32_t>(std::min<size_t>(d.sheets.size(), std::numeric_limits<int32_t>::max()));
  // There is at least one sheet by now, so the upper bound is not below 0. With three sheets, a
  // saved 7 becomes 2.
  d.activeSheet = std::clamp(jsonInt(node, "activeSheet"), 0, sheetCount - 1);

  if (const Json* stock = jsonArray(node, "sheetStock"))
    for (const Json& e : *stock) {
      // Entries beyond the number of sheets are dropped.
      if (d.sheetStock.size() >= d.sheets.size()) break;
      d.sheetStock.push_back(stockFromJson(e));
    }
  // Taken from the job as read, before applyActiveSheet can put the active sheet's values into it.
  // baseJob writes these back on saving.
  d.defaultStock = {d.job.thickness, d.job.width, d.job.height, d.job.origin, d.job.zZero};
  applyActiveSheet(d);

  if (const Json* objects = jsonArray(node, "objects"))
    for (const Json& e : *objects) d.objects.push_back(objectFromJson(e));

  if (const Json* guides = jsonArray(node, "guides"))
    for (const Json& e : *guides) d.guides.push_back({jsonBool(e, "v"), jsonNumber(e, "pos")});

  if (const Json* tabs = jsonObject(node, "modelTabs")) modelTabsFromJson(*tabs, d.modelTabs);

  d.notes = jsonString(node, "notes");
  if (const Json* notes = jsonArray(node, "sheetNotes"))
    for (const Json& e : *notes) {
      if (d.sheetNotes.size() >= d.sheets.size()) break;
      d.sheetNotes.push_back(jsonAsString(e));
    }

  if (const Json* files = jsonObject(node, "noteFiles"))
    for (auto it = files->begin(); it != files->end(); ++it) {
      try {
        d.noteFiles.push_back({it.key(), base64Decode(jsonAsString(it.value()))});
      } catch (const ValueError&) {
        // One unreadable attachment is no reason to lose the project.
      }
    }

  if (const Json* quotes = jsonArray(node, "quotes"))
    for (const Json& e : *quotes)
      if (e.is_object()) d.quotes.push_back(quoteFromJson(e));

  if (const Json* toolpaths = jsonArray(node, "toolpaths"))
    d.toolpaths = toolpathsFromJson(*toolpaths);

  // Objects and toolpaths on a sheet that does not exist move to the first one, where they can be
  // seen. The handles are used without a null test, so the readers must not return null.
  for (const DocObject& o : d.objects)
    if (o->sheet < 0 || o->sheet >= sheetCount) setObjectSheet(*o, 0);
  for (const Toolpath& tp : d.toolpaths)
    if (tp->sheet < 0 || tp->sheet >= sheetCount) tp->sheet = 0;
  // The saved nextId is only a lower bound: it is raised past every object id, those in groups
  // included, and every layer id. A saved 5 with an object 12 inside a group becomes 13.
  int64_t next = d.nextId;
  for (const DocObject& o : d.objects) raiseNextId(next, *o);
  for (const Layer& l : d.layers) next = std::max(next, int64_t{l->id} + 1);
  // An id at the top of the range leaves nothing to give; newId then refuses rather than wrapping.
  d.nextId = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
  return doc;
}

}  // namespace

// The checks run from cheap to costly: the format mark, the version, the record counts, and only
// then the building. A file without a version counts as version 1.
Document documentFromJson(const Json& node) {
  if (!node.is_object() || jsonString(node, "format") != "mirsel")
    throw FileFormatError("it is not a Mirsel project file");
  int32_t version = jsonInt(node, "version", 1);
  if (version >= 2)
    throw FileFormatError("it was saved by a newer version of Mirsel (project format " +
                          std::to_string(version) + "; this version reads up to 1)");
  checkRecordCounts(node);
  try {
    return buildDocument(node);
  } catch (const std::bad_alloc&) {
    // The half-built document is gone by now, and with it the memory it took.
    throw FileFormatError("the file is too large to open");
  }
}

}  // namespace mirsel
