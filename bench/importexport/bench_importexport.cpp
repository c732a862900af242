// XML parsing and SVG import of a 20 MB drawing, side by side with libexpat and pugixml reading the
// same bytes into a tree.
//
// Each read builds about 60 MB of tree on every side, and every side decodes references and line
// ends and copies the text (pugixml's load_buffer copies it as ours does). Ours takes its memory
// in a few large blocks backed by huge pages and keeps those of a drawing this size for the next
// read, as the heap keeps its pages with the settings below. The peers take theirs from the heap:
// whether the allocator hands the same pages to the next read or returns them to the system and
// faults them in again, 4 KiB at a time, depends on what ran before in the process (a large block
// freed earlier lifts the allocator's thresholds for the rest of the run), and on a virtual
// machine those faults can cost ten times the read. Run each benchmark
// alone with --benchmark_filter to see it as a program would. To compare the readers rather than
// the allocator, run with the heap's pages kept, and the two in turn:
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4294967296:glibc.malloc.trim_threshold=4294967296
//   --benchmark_filter='^BM_Xml(Ours|Pugixml)$' --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <expat.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "importexport/svgimport.h"
#include "importexport/xml.h"

namespace {

// A drawing as a design program saves one: layers of groups with transforms and styles, paths of
// lines, curves and arcs, and basic shapes, about 20 MB in all.
const std::string& drawing() {
  static const std::string s = [] {
    std::string out;
    out.reserve(20'200'000);
    uint32_t x = 2026;
    auto rnd = [&] { return x = x * 1103515245u + 12345u, (x >> 8) & 0xFFFF; };
    auto num = [&](int range) { return std::to_string(rnd() % (range * 100) / 100.0).substr(0, 6); };
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"1000mm\" height=\"800mm\" "
           "viewBox=\"0 0 1000 800\">\n";
    int layer = 0;
    while (out.size() < 20'000'000) {
      out += "<g inkscape:label=\"Layer " + std::to_string(++layer) + "\" inkscape:groupmode=\"layer\" "
             "transform=\"translate(" + num(50) + "," + num(50) + ")\">\n";
      for (int i = 0; i < 200; ++i) {
        switch (rnd() % 4) {
          case 0:
            out += "  <path style=\"fill:none;stroke:#" + std::to_string(100000 + rnd() % 800000) +
                   ";stroke-width:0.26458\" d=\"M " + num(900) + "," + num(700) + " C " + num(900) + "," +
                   num(700) + " " + num(900) + "," + num(700) + " " + num(900) + "," + num(700) + " L " +
                   num(900) + "," + num(700) + " A 20,20 0 0 1 " + num(900) + "," + num(700) + " l 10,-5 Z\"/>\n";
            break;
          case 1:
            out += "  <rect x=\"" + num(900) + "\" y=\"" + num(700) + "\" width=\"" + num(90) + "\" height=\"" +
                   num(70) + "\" rx=\"3\" fill=\"#ff0000\"/>\n";
            break;
          case 2:
            out += "  <g transform=\"rotate(" + num(90) + " 50 50)\"><circle cx=\"" + num(900) + "\" cy=\"" +
                   num(700) + "\" r=\"" + num(40) + "\" stroke=\"blue\" fill=\"none\"/></g>\n";
            break;
          default:
            out += "  <polygon points=\"" + num(900) + "," + num(700) + " " + num(900) + "," + num(700) + " " +
                   num(900) + "," + num(700) + " " + num(900) + "," + num(700) + "\" fill=\"green\"/>\n";
        }
      }
      out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
  }();
  return s;
}

void setRate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * drawing().size()));
}

void BM_XmlOurs(benchmark::State& state) {
  drawing();  // made before the clock starts
  size_t nodes = 0, attrs = 0, errors = 0;
  for (auto _ : state) {
    mirsel::XmlDocument doc = mirsel::parseXml(drawing(), "svg");
    benchmark::DoNotOptimize(doc.nodes.data());
    nodes = doc.nodes.size();
    errors = doc.errors.size();
  }
  for (const mirsel::XmlNode& n : mirsel::parseXml(drawing(), "svg").nodes) attrs += n.attrs.size();
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["attrs"] = static_cast<double>(attrs);
  state.counters["errors"] = static_cast<double>(errors);
  setRate(state);
}
BENCHMARK(BM_XmlOurs)->Unit(benchmark::kMillisecond);

// libexpat's events turned into a tree of the same kind as ours (names, attributes, child links),
// so that both sides do the same work. Expat's strings live only during its callbacks, so its
// tree copies them.
struct ExpatNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  int32_t parent = -1;
  int32_t firstChild = -1;
  int32_t lastChild = -1;
  int32_t nextSibling = -1;
};

struct ExpatTree {
  std::vector<ExpatNode> nodes;
  std::vector<int32_t> open;
};

void expatStart(void* user, const XML_Char* name, const XML_Char** attrs) {
  auto* t = static_cast<ExpatTree*>(user);
  int32_t id = static_cast<int32_t>(t->nodes.size());
  ExpatNode& n = t->nodes.emplace_back();
  n.name = name;
  for (int i = 0; attrs[i]; i += 2) n.attrs.emplace_back(attrs[i], attrs[i + 1]);
  n.parent = t->open.empty() ? -1 : t->open.back();
  if (n.parent >= 0) {
    ExpatNode& p = t->nodes[static_cast<size_t>(n.parent)];
    if (p.lastChild >= 0) t->nodes[static_cast<size_t>(p.lastChild)].nextSibling = id;
    else p.firstChild = id;
    p.lastChild = id;
  }
  t->open.push_back(id);
}

void expatEnd(void* user, const XML_Char*) { static_cast<ExpatTree*>(user)->open.pop_back(); }

void BM_XmlExpat(benchmark::State& state) {
  for (auto _ : state) {
    ExpatTree tree;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &tree);
    XML_SetElementHandler(p, expatStart, expatEnd);
    const std::string& s = drawing();
    if (XML_Parse(p, s.data(), static_cast<int>(s.size()), 1) != XML_STATUS_OK) state.SkipWithError("expat failed");
    XML_ParserFree(p);
    benchmark::DoNotOptimize(tree.nodes.data());
  }
  setRate(state);
}
BENCHMARK(BM_XmlExpat)->Unit(benchmark::kMillisecond);

void BM_XmlPugixml(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    const std::string& s = drawing();
    if (!doc.load_buffer(s.data(), s.size())) state.SkipWithError("pugixml failed");
    benchmark::DoNotOptimize(doc.first_child());
  }
  setRate(state);
}
BENCHMARK(BM_XmlPugixml)->Unit(benchmark::kMillisecond);

void BM_ImportSvg(benchmark::State& state) {
  size_t items = 0;
  for (auto _ : state) {
    mirsel::SvgImport im = mirsel::importSvg(drawing());
    items = im.items.size();
    benchmark::DoNotOptimize(im.items.data());
  }
  state.counters["items"] = static_cast<double>(items);
  setRate(state);
}
BENCHMARK(BM_ImportSvg)->Unit(benchmark::kMillisecond);

}  // namespace
