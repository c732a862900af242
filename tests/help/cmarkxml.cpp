/*
 * Turns the parser's tree into text that can be compared with what the cmark and cmark-gfm tools
 * print for the same Markdown, and reads the GFM specification's examples. cmarkXml writes the
 * tree as cmark's XML; canonicalCmarkXml then reduces both that and the tool's output to one line
 * per element, so that layout and the splitting of text do not count. The two compare functions
 * write the Markdown to a file for the tool, run these steps on both sides and return the texts
 * when they differ. compactTree is a separate, bracketed form of the same tree.
 */
#include "cmarkxml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "support/gfmexamples.h"
#include "support/testsupport.h"

namespace mirsel::mdtest {
namespace {

void appendEscaped(std::string& out, std::string_view s) {
  for (char ch : s) {
    // Unsigned, so that the bytes of a UTF-8 sequence, 0x80 and above, do not compare as below
    // 0x20 and pass through unchanged.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 allows no control characters below 0x20 but tab, line feed and carriage return.
        // The others become EF BF BD, which is U+FFFD in UTF-8.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') out += "\xEF\xBF\xBD";
        else out += ch;
    }
  }
}

// The leading space lets results be joined to each other and put straight after the element name.
std::string attr(std::string_view name, std::string_view value) {
  std::string s = " ";
  s += name;
  s += "=\"";
  appendEscaped(s, value);
  s += '"';
  return s;
}

// Gives null for a column without alignment; test for it before passing the result to attr, which
// cannot take null.
const char* alignName(CellAlign a) {
  switch (a) {
    case caLeft: return "left";
    case caCenter: return "center";
    case caRight: return "right";
    default: return nullptr;
  }
}

// The element name and attributes of a node; literal is set for the kinds that carry text.
struct XmlHead {
  std::string name;
  std::string attrs;
  // Null for elements without text of their own. A pointer to an empty string is not the same:
  // cmarkXml then still writes an opening and a closing tag.
  const std::string* literal = nullptr;
  std::string ownLiteral;
};

XmlHead headOf(const MdNode& n, bool gfm) {
  XmlHead h;
  switch (n.kind) {
    case MdNodeKind::document: h.name = "document"; h.attrs = " xmlns=\"http://commonmark.org/xml/1.0\""; break;
    case MdNodeKind::blockQuote: h.name = "block_quote"; break;
    case MdNodeKind::list:
      h.name = "list";
      // The order of the attributes matters, because canonicalCmarkXml keeps them as they come:
      // type, start, delim, tight must match the tool's order.
      if (n.listType == ltOrdered) {
        h.attrs = attr("type", "ordered") + attr("start", std::to_string(n.listStart)) +
                  attr("delim", n.delimiter == ')' ? "paren" : "period");
      } else {
        h.attrs = attr("type", "bullet");
      }
      h.attrs += attr("tight", n.tight ? "true" : "false");
      break;
    case MdNodeKind::item:
      // A negative taskState marks an item without a checkbox, 0 an open one and 1 a ticked one.
      // Without the extensions each of them is a plain item.
      if (gfm && n.taskState >= 0) {
        h.name = "tasklist";
        h.attrs = attr("completed", n.taskState == 1 ? "true" : "false");
      } else {
        h.name = "item";
      }
      break;
    case MdNodeKind::paragraph: h.name = "paragraph"; break;
    case MdNodeKind::heading: h.name = "heading"; h.attrs = attr("level", std::to_string(n.headingLevel)); break;
    case MdNodeKind::thematicBreak: h.name = "thematic_break"; break;
    case MdNodeKind::codeBlock:
      h.name = "code_block";
      if (!n.info.empty()) h.attrs = attr("info", n.info);
      h.literal = &n.literal;
      break;
    case MdNodeKind::htmlBlock:
      // cmark keeps the block's last line end.
      h.name = "html_block";
      h.ownLiteral = n.literal + "\n";
      h.literal = &h.ownLiteral;
      break;
    case MdNodeKind::table: h.name = "table"; break;
    case MdNodeKind::tableRow: h.name = n.isHeader ? "table_header" : "table_row"; break;
    case MdNodeKind::tableCell: {
      h.name = "table_cell";
      const MdNode* row = n.parent;
      const MdNode* table = row ? row->parent : nullptr;
      // cmark-gfm writes the alignment on the header row's cells only.
      if (table && row->isHeader) {
        // The cell does not know its column, so it is found by address among the row's children. A
        // cell beyond the listed alignments gets no attribute.
        size_t index = 0;
        while (index < row->children.size() && row->children[index].get() != &n) ++index;
        if (index < table->aligns.size() && alignName(table->aligns[index]))
          h.attrs = attr("align", alignName(table->aligns[index]));
      }
      break;
    }
    case MdNodeKind::text: h.name = "text"; h.literal = &n.literal; break;
    case MdNodeKind::softBreak: h.name = "softbreak"; break;
    case MdNodeKind::hardBreak: h.name = "linebreak"; break;
    case MdNodeKind::code: h.name = "code"; h.literal = &n.literal; break;
    case MdNodeKind::emph: h.name = "emph"; break;
    case MdNodeKind::strong: h.name = "strong"; break;
    case MdNodeKind::strike: h.name = "strikethrough"; break;
    case MdNodeKind::link:
    case MdNodeKind::image:
      h.name = n.kind == MdNodeKind::link ? "link" : "image";
      h.attrs = attr("destination", n.destination);
      // An empty title is left out here, and canonicalCmarkXml drops title="" from the tool's
      // output, so both spellings compare equal.
      if (!n.linkTitle.empty()) h.attrs += attr("title", n.linkTitle);
      break;
    case MdNodeKind::htmlInline: h.name = "html_inline"; h.literal = &n.literal; break;
  }
  return h;
}

}  // namespace

std::string cmarkXml(const MdNode& root, bool gfm) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n";
  // The walk uses its own stack, so deeply nested Markdown cannot exhaust the call stack. A node
  // with children is visited twice, the second time with closing set to write its end tag.
  struct Frame {
    const MdNode* node;
    size_t depth;
    bool closing;
  };
  std::vector<Frame> stack{{&root, 0, false}};
  while (!stack.empty()) {
    // A copy, as pop_back destroys the element.
    const Frame f = stack.back();
    stack.pop_back();
    const XmlHead h = headOf(*f.node, gfm);
    const std::string indent(f.depth * 2, ' ');
    if (f.closing) {
      out += indent + "</" + h.name + ">\n";
      continue;
    }
    out += indent + "<" + h.name + h.attrs;
    if (h.literal) {
      out += " xml:space=\"preserve\">";
      appendEscaped(out, *h.literal);
      out += "</" + h.name + ">\n";
    } else if (f.node->children.empty()) {
      out += " />\n";
    } else {
      out += ">\n";
      // Last in is first out: the closing frame goes in first and the children in reverse. For
      // children a and b the stack gets close, b, a, and the output is a, b, close.
      stack.push_back({f.node, f.depth, true});
      for (auto it = f.node->children.rbegin(); it != f.node->children.rend(); ++it)
        stack.push_back({it->get(), f.depth + 1, false});
    }
  }
  return out;
}

// Scans the tags from left to right and indents by two spaces per open element. A document with
// one paragraph holding the text a gives the lines "document", "  paragraph" and "    text|a". It
// is no general XML reader: it relies on "<" and ">" being escaped in text and values.
std::string canonicalCmarkXml(std::string_view xml) {
  std::string out;
  size_t depth = 0;
  // Joins neighbouring text elements, since parsers may split the same text at different places:
  // "a" followed by "b" gives the single line "text|ab". Any other element or an end tag writes
  // out what has gathered, and empty text leaves no line.
  std::optional<std::string> pendingText;
  auto flush = [&] {
    if (pendingText && !pendingText->empty()) out += std::string(depth * 2, ' ') + "text|" + *pendingText + "\n";
    pendingText.reset();
  };
  size_t p = 0;
  while (p < xml.size()) {
    if (xml[p] != '<') {
      ++p;  // white space between elements
      continue;
    }
    if (xml.substr(p).starts_with("<?") || xml.substr(p).starts_with("<!")) {
      p = xml.find('>', p);
      p = p == std::string_view::npos ? xml.size() : p + 1;
      continue;
    }
    if (xml.substr(p).starts_with("</")) {
      // Must come before depth drops, so that the text is indented as a child of the element being
      // closed.
      flush();
      if (depth > 0) --depth;
      p = xml.find('>', p);
      p = p == std::string_view::npos ? xml.size() : p + 1;
      continue;
    }
    // An opening tag: its name and attributes (values hold no ">" as cmark escapes it).
    const size_t end = xml.find('>', p);
    // A tag that is never closed ends the scan; what was read up to there is still returned.
    if (end == std::string_view::npos) break;
    std::string_view tag = xml.substr(p + 1, end - p - 1);
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) tag.remove_suffix(1);
    while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    const size_t nameEnd = tag.find(' ');
    const std::string name(tag.substr(0, nameEnd));
    std::string attrs;
    bool preserve = false;
    if (nameEnd != std::string_view::npos) {
      std::string_view rest = tag.substr(nameEnd + 1);
      while (!rest.empty()) {
        const size_t eq = rest.find("=\"");
        if (eq == std::string_view::npos) break;
        const size_t close = rest.find('"', eq + 2);
        const std::string_view key = rest.substr(0, eq);
        // With no closing quote the length wraps to a huge number, which substr cuts to what is
        // left; the loop then ends.
        const std::string_view value = rest.substr(eq + 2, close - eq - 2);
        // The xml:space attribute is not written out; it only marks an element whose body is text.
        // The namespace is dropped as well, so it plays no part in the comparison.
        if (key == "xml:space") preserve = true;
        else if (key != "xmlns" && !(key == "title" && value.empty())) attrs += " " + std::string(key) + "=" + std::string(value);
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      }
    }
    p = end + 1;
    if (preserve && !selfClosing) {
      const std::string closeTag = "</" + name + ">";
      const size_t close = xml.find(closeTag, p);
      // The body stays escaped, so the comparison also depends on appendEscaped choosing the same
      // entities as the tools.
      const std::string_view body = xml.substr(p, close - p);
      p = close == std::string_view::npos ? xml.size() : close + closeTag.size();
      if (name == "text") {
        if (!pendingText) pendingText = std::string();
        *pendingText += body;
      } else {
        flush();
        out += std::string(depth * 2, ' ') + name + attrs + "|" + std::string(body) + "\n";
      }
      continue;
    }
    // Skipped without a flush, so that the texts on either side of it still join.
    if (name == "text") continue;  // an empty text element
    flush();
    out += std::string(depth * 2, ' ') + name + attrs + "\n";
    // A self-closing element has no end tag to lower the depth again.
    if (!selfClosing) ++depth;
  }
  flush();
  return out;
}

// For a paragraph of two lines, a and b, the result is (doc (p "a" ~ "b")). Literals are put in as
// they are, without escaping.
std::string compactTree(const MdNode& root) {
  std::string out;
  struct Frame {
    const MdNode* node;
    bool closing;
  };
  std::vector<Frame> stack{{&root, false}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    const MdNode& n = *f.node;
    if (f.closing) {
      out += ")";
      continue;
    }
    if (!out.empty() && out.back() != '(') out += ' ';
    std::string head;
    switch (n.kind) {
      // The continue belongs to the outer loop: leaves are written whole here and get neither a
      // closing frame nor a visit to children. Kinds that break out go on to the bracket form
      // below.
      case MdNodeKind::text: out += "\"" + n.literal + "\""; continue;
      case MdNodeKind::code: out += "`" + n.literal + "`"; continue;
      case MdNodeKind::softBreak: out += "~"; continue;
      case MdNodeKind::hardBreak: out += "\\"; continue;
      case MdNodeKind::htmlInline: out += "(raw \"" + n.literal + "\")"; continue;
      case MdNodeKind::document: head = "doc"; break;
      case MdNodeKind::blockQuote: head = "quote"; break;
      case MdNodeKind::list:
        head = n.listType == ltOrdered ? "ol " + std::to_string(n.listStart) + n.delimiter : std::string("ul ") + n.bulletChar;
        if (!n.tight) head += " loose";
        break;
      case MdNodeKind::item: head = n.taskState == 0 ? "item [ ]" : n.taskState == 1 ? "item [x]" : "item"; break;
      case MdNodeKind::paragraph: head = "p"; break;
      case MdNodeKind::heading: head = "h" + std::to_string(n.headingLevel); break;
      case MdNodeKind::thematicBreak: head = "hr"; break;
      case MdNodeKind::codeBlock: head = "code" + (n.info.empty() ? std::string() : " " + n.info) + " \"" + n.literal + "\""; break;
      case MdNodeKind::htmlBlock: head = "html " + std::to_string(n.htmlBlockType) + " \"" + n.literal + "\""; break;
      case MdNodeKind::table: {
        head = "table";
        // One mark per column, with a dash for no alignment: a left column followed by an unset
        // one gives "table l -".
        for (CellAlign a : n.aligns) head += a == caLeft ? " l" : a == caCenter ? " c" : a == caRight ? " r" : " -";
        break;
      }
      case MdNodeKind::tableRow: head = n.isHeader ? "hrow" : "row"; break;
      case MdNodeKind::tableCell: head = "cell"; break;
      case MdNodeKind::emph: head = "em"; break;
      case MdNodeKind::strong: head = "strong"; break;
      case MdNodeKind::strike: head = "del"; break;
      case MdNodeKind::link:
      case MdNodeKind::image:
        head = (n.kind == MdNodeKind::link ? "link " : "img ") + n.destination;
        if (!n.linkTitle.empty()) head += " \"" + n.linkTitle + "\"";
        break;
    }
    out += "(" + head;
    stack.push_back({f.node, true});
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({it->get(), false});
  }
  return out;
}

namespace {

std::string oracleXml(const std::string& file, bool gfm) {
  std::string out;
  std::vector<std::string> args = gfm ? std::vector<std::string>{"cmark-gfm", "--unsafe", "-e", "table", "-e",
                                                                  "strikethrough", "-e", "autolink", "-e", "tasklist"}
                                      : std::vector<std::string>{"cmark", "--unsafe"};
  args.insert(args.end(), {"-t", "xml", file});
  // The marker cannot equal a canonical form, which starts with an element name, so a tool that
  // fails makes the comparison fail and shows up in its message.
  if (testsupport::runTool(args, &out) != 0) return "(" + args[0] + " failed)";
  return canonicalCmarkXml(out);
}

}  // namespace

// Passes if either reading agrees: first without extensions against cmark, then, only if that
// differs, with extensions against cmark-gfm. A fault that appears only with the extensions on
// therefore goes unnoticed here when the first reading matches; compareWithCmarkGfm checks that
// one alone.
CmarkComparison compareWithCmark(const std::string& markdown, const std::string& file) {
  testsupport::writeFile(file, markdown);
  const std::string ours = canonicalCmarkXml(cmarkXml(*parseMarkdown(markdown, false), false));
  const std::string core = oracleXml(file, false);
  if (ours == core) return {true, ""};
  const std::string oursGfm = canonicalCmarkXml(cmarkXml(*parseMarkdown(markdown, true), true));
  const std::string gfm = oracleXml(file, true);
  if (oursGfm == gfm) return {true, ""};
  return {false, "ours:\n" + ours + "cmark:\n" + core + "ours (extensions):\n" + oursGfm + "cmark-gfm:\n" + gfm};
}

CmarkComparison compareWithCmarkGfm(const std::string& markdown, const std::string& file) {
  testsupport::writeFile(file, markdown);
  const std::string ours = canonicalCmarkXml(cmarkXml(*parseMarkdown(markdown, true), true));
  const std::string gfm = oracleXml(file, true);
  if (ours == gfm) return {true, ""};
  return {false, "ours:\n" + ours + "cmark-gfm:\n" + gfm};
}


std::vector<GfmExample> readGfmExamples() {
  std::vector<GfmExample> examples;
  // Records a test failure and gives an empty list, so callers must not take an empty list to mean
  // that all examples passed.
  if (!std::filesystem::exists(testsupport::gfmExamplesPath())) {
    ADD_FAILURE() << testsupport::gfmExamplesPath() << " is missing: install cmark-gfm (scripts/test-packages.txt)";
    return examples;
  }
  std::string text;
  EXPECT_EQ(testsupport::runTool({"gzip", "-dc", testsupport::gfmExamplesPath()}, &text), 0);
  const std::string fence = "````````````````````````````````";
  std::string section;
  size_t pos = 0;
  // Each example goes from Outside through Markdown to Html and back. The expected HTML is passed
  // over, as only the source text is kept.
  enum { Outside, Markdown, Html } state = Outside;
  GfmExample current;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a line end is still handled; pos then lies past the end and stops the
    // loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (state == Outside) {
      // Looked at only outside examples, so a heading within an example's Markdown does not change
      // the section.
      if (line.starts_with("#")) section = line;
      if (line.starts_with(fence + " example")) {
        state = Markdown;
        // Numbers start at 1 and follow the order in the file, since an example is stored before
        // the next one opens.
        current = {static_cast<int>(examples.size()) + 1, section, ""};
      }
    } else if (state == Markdown) {
      if (line == ".") {
        state = Html;
      } else {
        std::string l = line;
        // The examples show a tab as the arrow U+2192, three bytes in UTF-8, so each arrow is
        // turned back into one tab before parsing.
        for (size_t at; (at = l.find("\xE2\x86\x92")) != std::string::npos;) l.replace(at, 3, "\t");
        current.markdown += l + "\n";
      }
    } else if (line == fence) {
      // Stored only at the closing fence, so an example cut off by the end of the file is left
      // out.
      examples.push_back(current);
      state = Outside;
    }
  }
  return examples;
}

}  // namespace mirsel::mdtest
