// Hostile XML and SVG texts, made at test time: entities that expand a billionfold, an entity that
// names a file of the system, elements nested 100,000 deep and a 20 MB attribute. Each is read in
// a child process of its own (this executable again), which reports the outcome; the parent checks
// it together with the child's peak memory and processor time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "importexport/svgimport.h"
#include "importexport/xml.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Processor time for each text: a reader that follows the entities or the nesting runs for hours;
// a linear one takes a fraction of this. The sanitizers make the same code a few times slower.
constexpr double kSecondsAllowed = kSanitized ? 15.0 : 5.0;

// Everything the reader took from the text: names, attributes and text, for the outcome's checks.
std::string allText(const XmlDocument& doc) {
  std::string out;
  for (const XmlNode& n : doc.nodes) {
    out.append(n.name).append(n.text);
    for (const XmlAttr& a : n.attrs) out.append(a.name).append(a.value);
  }
  return out;
}

std::string runCase(const std::string& kind, const std::string& path) {
  if (kind == "baseline") return "ok";
  std::string text = readFileBytes(path);
  if (kind == "xml") {
    XmlDocument doc = parseXml(text, "svg");
    std::string taken = allText(doc);
    std::string passwd = testsupport::readFile("/etc/passwd");
    std::string firstLine = passwd.substr(0, passwd.find('\n'));
    bool leaked = !firstLine.empty() && taken.find(firstLine) != std::string::npos;
    return "nodes " + std::to_string(doc.nodes.size()) + ", text " + std::to_string(taken.size() >> 20) + " MiB" +
           (leaked ? ", LEAKED /etc/passwd" : "") + ", " + (doc.errors.empty() ? "no errors" : doc.errors[0]);
  }
  if (kind == "svg") {
    SvgImport im = importSvg(text);
    size_t longest = 0;
    for (const SvgItem& it : im.items) longest = std::max(longest, it.name.size());
    return "items " + std::to_string(im.items.size()) + ", longest name " + std::to_string(longest);
  }
  return "unknown case";
}

TEST(SvgHostileChild, RunsOneCase) {
  const char* kind = std::getenv("MIRSEL_HOSTILE_KIND");
  const char* path = std::getenv("MIRSEL_HOSTILE_FILE");
  if (!kind || !path) GTEST_FAIL() << "runs only as the child of the hostile-text tests";
  testsupport::guardChildAddressSpace();
  testsupport::reportChildOutcome(runCase(kind, path));
}

testsupport::ChildRun runChild(const std::string& kind, const std::string& path) {
  return testsupport::runSelfAsChild("SvgHostileChild.RunsOneCase",
                                     {"MIRSEL_HOSTILE_KIND=" + kind, "MIRSEL_HOSTILE_FILE=" + path});
}

// The texts, made here so that nothing large is committed.
// levels entities, each naming the one below fanOut times: fanOut^levels times "lol".
std::string billionLaughs(bool inAttribute, int levels = 9, int fanOut = 10) {
  std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= levels; ++i) {
    s += "<!ENTITY lol" + std::to_string(i) + " \"";
    std::string prev = i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
    for (int k = 0; k < fanOut; ++k) s += prev;
    s += "\">\n";
  }
  s += "]>\n";
  std::string top = "&lol" + std::to_string(levels) + ";";
  if (inAttribute)
    s += "<svg><g id=\"" + top + "\"><rect width=\"1\" height=\"1\"/></g></svg>\n";
  else
    s += "<svg><desc>" + top + top + top + "</desc><rect width=\"1\" height=\"1\"/></svg>\n";
  return s;
}

std::string outsideEntity() {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n"
         "<!ENTITY xxe2 SYSTEM \"/etc/passwd\">\n]>\n"
         "<svg><g id=\"&xxe;&xxe2;\"><title>&xxe;&xxe2;</title><rect width=\"1\" height=\"1\"/></g></svg>\n";
}

std::string nested(int depth) {
  std::string s = "<svg>";
  s.reserve(static_cast<size_t>(depth) * 8 + 64);
  for (int i = 0; i < depth; ++i) s += "<g>";
  s += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < depth; ++i) s += "</g>";
  return s + "<circle r=\"1\"/></svg>";
}

std::string bigAttribute(const std::string& name, const std::string& unit) {
  std::string s = "<svg><g " + name + "=\"";
  size_t n = (size_t{20} << 20) / unit.size();
  s.reserve(n * unit.size() + 64);
  for (size_t i = 0; i < n; ++i) s += unit;
  return s + "\"><rect width=\"1\" height=\"1\"/></g></svg>";
}

std::string bigPathData() {
  std::string s = "<svg><path d=\"";
  size_t n = (size_t{20} << 20) / 5;
  s.reserve(n * 5 + 64);
  for (size_t i = 0; i < n; ++i) s += "M1 1 ";
  return s + "L2 2\"/></svg>";
}

TEST(SvgHostile, EachGivesAClearResultInBoundedMemoryAndTime) {
  testsupport::ScratchDir dir("svghostile");
  // Each text is made just before its child runs and dropped before the child starts, so that
  // the parent's memory, which a starting child shares for a moment, stays small.
  struct Case {
    const char* kind;
    const char* name;
    std::function<std::string()> make;
    const char* outcome;
  } cases[] = {
      // A billion laughs, ten entities deep: past the nesting cap, so nothing is expanded.
      {"xml", "laughs-text.svg", [] { return billionLaughs(false); },
       "nodes 3, text 0 MiB, svg(14, 12) entities nested too deep; 'lol1' is left out"},
      {"svg", "laughs-text.svg", [] { return billionLaughs(false); }, "items 1, longest name 0"},
      {"svg", "laughs-attr.svg", [] { return billionLaughs(true); }, "items 1, longest name 0"},
      // Two and a half trillion laughs, five levels deep: within the nesting cap, past the size cap.
      {"xml", "wide-text.svg", [] { return billionLaughs(false, 5, 300); },
       "nodes 4, text 2 MiB, svg(10, 12) entities expand to more text than a file may hold; the rest is left out"},
      {"svg", "wide-attr.svg", [] { return billionLaughs(true, 5, 300); }, "items 1, longest name 3137847"},
      {"xml", "outside.svg", outsideEntity,
       "nodes 4, text 0 MiB, svg(3, 1) the entity 'xxe' names an outside file, which is not read"},
      {"svg", "outside.svg", outsideEntity, "items 1, longest name 0"},
      // The root and 255 levels of g are kept, and the circle after them.
      {"xml", "nested.svg", [] { return nested(100000); },
       "nodes 257, text 0 MiB, svg(1, 771) elements nested deeper than 256 are left out"},
      {"svg", "nested.svg", [] { return nested(100000); }, "items 1, longest name 0"},
      {"xml", "attribute.svg", [] { return bigAttribute("id", "a"); }, "nodes 3, text 20 MiB, no errors"},
      {"svg", "attribute.svg", [] { return bigAttribute("id", "a"); }, "items 1, longest name 20971520"},
      {"svg", "references.svg", [] { return bigAttribute("id", "&amp;&#x41;"); }, "items 1, longest name 3813002"},
      {"svg", "pathdata.svg", bigPathData, "items 1, longest name 0"},
  };
  long baseline = runChild("baseline", "").peakMiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.name);
    std::string file = dir.str(c.name);
    ASSERT_TRUE(testsupport::writeFile(file, c.make()));
    testsupport::ChildRun run = runChild(c.kind, file);
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_LT(run.peakMiB - baseline, 1024) << "peak " << run.peakMiB << " MiB, baseline " << baseline << " MiB";
    EXPECT_LT(run.seconds, kSecondsAllowed);
    std::cout << c.kind << " " << c.name << ": " << run.outcome.substr(0, 100) << ", peak " << run.peakMiB
              << " MiB (baseline " << baseline << "), " << run.seconds << " s\n";
  }
}

}  // namespace
}  // namespace mirsel
