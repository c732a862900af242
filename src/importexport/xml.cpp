#include "importexport/xml.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "base/utf8.h"

namespace mirsel {
namespace {

// A declared entity: its replacement text, or none when it names an outside file.
struct Entity {
  std::string value;
  bool external = false;
};

// An element that is open while the reader is inside it; node is -1 for one that is dropped.
struct OpenElement {
  std::string_view name;
  int32_t node = -1;
};

bool isNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool allSpace(std::string_view s) {
  for (char c : s)
    if (!isAsciiSpace(c)) return false;
  return true;
}

class XmlReader {
 public:
  XmlReader(std::string_view text, std::string_view docName, const XmlBudget& budget, XmlDocument& doc)
      : text_(text), docName_(docName), doc_(doc), nodesLeft_(budget.nodes), expansionLeft_(budget.entityBytes) {}

  void run() {
    reserveNodes();
    while (pos_ < text_.size() && !stopped_) readNext();
    finish();
  }

 private:
  // Every node but text starts with "<": counting them first spares the node array its moves as
  // it grows, which cost more than the count.
  void reserveNodes() {
    size_t tags = 0;
    for (const char* p = text_.data(); (p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(text_.data() + text_.size() - p)))); ++p)
      ++tags;
    doc_.nodes.reserve(std::min(tags, static_cast<size_t>(std::max<int64_t>(nodesLeft_, 0))));
  }

  // ---- messages ----

  void error(size_t at, std::string_view message) {
    ++errorCount_;
    if (errorCount_ > kXmlMaxErrors) return;
    if (errorCount_ == kXmlMaxErrors) message = "too many errors; later ones are not listed";
    if (at < lineCountedTo_) lineCountedTo_ = 0, line_ = 1, lineStart_ = 0;
    for (size_t i = lineCountedTo_; i < at && i < text_.size(); ++i) {
      const void* nl = std::memchr(text_.data() + i, '\n', std::min(at, text_.size()) - i);
      if (!nl) break;
      i = static_cast<size_t>(static_cast<const char*>(nl) - text_.data());
      ++line_;
      lineStart_ = i + 1;
    }
    lineCountedTo_ = at;
    doc_.errors.push_back(std::string(docName_) + "(" + std::to_string(line_) + ", " +
                          std::to_string(at - lineStart_ + 1) + ") " + std::string(message));
  }

  // ---- small scanning helpers ----

  bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  void skipSpace() {
    while (pos_ < text_.size() && isAsciiSpace(text_[pos_])) ++pos_;
  }

  std::string_view readName() {
    size_t start = pos_;
    if (pos_ < text_.size() && isNameStart(static_cast<unsigned char>(text_[pos_]))) {
      ++pos_;
      while (pos_ < text_.size() && isNameChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

  // The position of `what` at or after `from`, or npos.
  size_t find(std::string_view what, size_t from) const { return text_.find(what, from); }

  // ---- the tree ----

  bool insideDropped() const { return !open_.empty() && open_.back().node < 0; }

  // A new node under the open element; -1 when the budget is spent (the read stops).
  int32_t addNode(XmlKind kind, int32_t parent) {
    if (nodesLeft_ <= 0) {
      error(pos_, "the document holds more nodes than a file may hold");
      stopped_ = true;
      return -1;
    }
    --nodesLeft_;
    int32_t id = static_cast<int32_t>(doc_.nodes.size());
    XmlNode& n = doc_.nodes.emplace_back();
    n.kind = kind;
    n.parent = parent;
    if (parent >= 0) {
      XmlNode& p = doc_.nodes[static_cast<size_t>(parent)];
      if (p.lastChild >= 0)
        doc_.nodes[static_cast<size_t>(p.lastChild)].nextSibling = id;
      else
        p.firstChild = id;
      p.lastChild = id;
    }
    return id;
  }

  // A text, character-data or comment node under the open element, when there is a kept one.
  void addTextNode(XmlKind kind, std::string text) {
    if (open_.empty() || open_.back().node < 0) return;
    int32_t id = addNode(kind, open_.back().node);
    if (id >= 0) doc_.nodes[static_cast<size_t>(id)].text = std::move(text);
  }

  // ---- references ----

  // Appends raw text with its references decoded. In attribute values the line breaks and tabs
  // written in the file become blanks; in text a carriage return and line feed become one line feed.
  // depth is 0 for the file's own text and counts the entities being expanded.
  void decode(std::string_view raw, std::string& out, bool attribute, int depth) {
    size_t i = 0;
    while (i < raw.size()) {
      size_t amp = raw.find('&', i);
      size_t end = amp == std::string_view::npos ? raw.size() : amp;
      if (!appendPlain(raw.substr(i, end - i), out, attribute, depth)) return;
      if (amp == std::string_view::npos) return;
      i = decodeReference(raw, amp, out, attribute, depth);
    }
  }

  // Plain characters; false when the expansion budget ran out.
  bool appendPlain(std::string_view run, std::string& out, bool attribute, int depth) {
    if (depth > 0) {
      if (static_cast<int64_t>(run.size()) > expansionLeft_) {
        expansionSpent();
        return false;
      }
      expansionLeft_ -= static_cast<int64_t>(run.size());
    }
    if (attribute) {
      size_t start = out.size();
      out.append(run);
      for (size_t k = start; k < out.size(); ++k)
        if (out[k] == '\t' || out[k] == '\n' || out[k] == '\r') out[k] = ' ';
      return true;
    }
    // A return followed by a line feed is dropped; a lone one stands for a line feed.
    size_t i = 0;
    while (i < run.size()) {
      size_t cr = run.find('\r', i);
      if (cr == std::string_view::npos) {
        out.append(run.substr(i));
        break;
      }
      out.append(run.substr(i, cr - i));
      if (cr + 1 >= run.size() || run[cr + 1] != '\n') out.push_back('\n');
      i = cr + 1;
    }
    return true;
  }

  void expansionSpent() {
    if (!expansionReported_) error(pos_, "entities expand to more text than a file may hold; the rest is left out");
    expansionReported_ = true;
    expansionLeft_ = 0;
  }

  // Decodes the reference starting with the "&" at raw[amp]; returns where reading goes on.
  size_t decodeReference(std::string_view raw, size_t amp, std::string& out, bool attribute, int depth) {
    size_t j = amp + 1;
    bool numeric = j < raw.size() && raw[j] == '#';
    if (numeric) ++j;
    size_t nameStart = j;
    while (j < raw.size() && j - nameStart < 64 && raw[j] != ';' && raw[j] != '&' && raw[j] != '<' &&
           !isAsciiSpace(raw[j]))
      ++j;
    if (j >= raw.size() || raw[j] != ';' || j == nameStart) {
      error(pos_, "an '&' that starts no reference is read as it stands");
      appendPlain("&", out, attribute, depth);
      return amp + 1;
    }
    std::string_view name = raw.substr(nameStart, j - nameStart);
    if (numeric)
      appendCharacter(name, out);
    else
      expandEntity(name, out, attribute, depth);
    return j + 1;
  }

  void appendCharacter(std::string_view digits, std::string& out) {
    bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) digits.remove_prefix(1);
    uint32_t code = 0;
    bool ok = !digits.empty();
    for (char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) {
        ok = false;
        break;
      }
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      if (code > 0x10FFFF) {
        ok = false;
        break;
      }
    }
    if (!ok || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
      error(pos_, "a character reference names no character");
      code = 0xFFFD;
    }
    appendUtf8(out, code);
  }

  void expandEntity(std::string_view name, std::string& out, bool attribute, int depth) {
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& [n, c] : kPredefined)
      if (name == n) {
        appendPlain(std::string_view(&c, 1), out, false, depth);
        return;
      }
    if (expansionReported_) return;
    // Every expansion costs the budget at least its reference, so that entities which expand to
    // little or nothing (or are cut by the nesting cap) cannot make the reader work without end.
    int64_t cost = static_cast<int64_t>(name.size()) + 2;
    if (cost > expansionLeft_) return expansionSpent();
    expansionLeft_ -= cost;
    auto it = entities_.find(std::string(name));
    if (it == entities_.end()) {
      error(pos_, "unknown entity '" + std::string(name) + "' is read as it stands");
      std::string literal(1, '&');
      literal.append(name).push_back(';');
      appendPlain(literal, out, attribute, depth);
      return;
    }
    if (it->second.external) {
      error(pos_, "the entity '" + std::string(name) + "' names an outside file, which is not read");
      return;
    }
    if (depth >= kXmlMaxEntityNesting) {
      error(pos_, "entities nested too deep; '" + std::string(name) + "' is left out");
      return;
    }
    // The value is copied: a map that grows cannot move it, but a copy keeps that obvious.
    decode(it->second.value, out, attribute, depth + 1);
  }

  // ---- the parts of a document ----

  void readNext() {
    if (text_[pos_] != '<') return readText();
    if (startsWith("<!--")) return readComment();
    if (startsWith("<![CDATA[")) return readCData();
    if (startsWith("<!DOCTYPE")) return readDoctype();
    if (startsWith("<?")) return readInstruction();
    if (startsWith("</")) return readEndTag();
    if (startsWith("<!")) {
      error(pos_, "unknown declaration is skipped");
      size_t end = find(">", pos_);
      pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      return;
    }
    readStartTag();
  }

  void readText() {
    size_t start = pos_;
    const void* lt = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
    pos_ = lt ? static_cast<size_t>(static_cast<const char*>(lt) - text_.data()) : text_.size();
    std::string_view raw = text_.substr(start, pos_ - start);
    if (allSpace(raw)) return;
    if (open_.empty()) {
      error(start, doc_.root < 0 ? "text before the root element" : "text after the root element");
      return;
    }
    if (insideDropped()) return;
    size_t here = pos_;
    pos_ = start;
    std::string decoded;
    decode(raw, decoded, false, 0);
    pos_ = here;
    // References that stand for nothing leave nothing behind.
    if (!decoded.empty()) addTextNode(xkText, std::move(decoded));
  }

  void readComment() {
    size_t end = find("-->", pos_ + 4);
    if (end == std::string_view::npos) {
      error(pos_, "unclosed comment");
      stopped_ = true;
      return;
    }
    if (!insideDropped()) addTextNode(xkComment, std::string(text_.substr(pos_ + 4, end - pos_ - 4)));
    pos_ = end + 3;
  }

  void readCData() {
    size_t start = pos_ + 9;
    size_t end = find("]]>", start);
    if (end == std::string_view::npos) {
      error(pos_, "unclosed character data");
      stopped_ = true;
      return;
    }
    if (open_.empty())
      error(pos_, "character data outside the root element");
    else if (!insideDropped())
      addTextNode(xkCData, std::string(text_.substr(start, end - start)));
    pos_ = end + 3;
  }

  void readInstruction() {
    size_t end = find("?>", pos_ + 2);
    if (end == std::string_view::npos) {
      error(pos_, "unclosed processing instruction");
      stopped_ = true;
      return;
    }
    pos_ = end + 2;
  }

  // A quoted literal at pos_; false (with the position at the end) when it is not closed.
  bool readQuoted(std::string_view& value) {
    char q = text_[pos_];
    size_t end = text_.find(q, pos_ + 1);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return false;
    }
    value = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return true;
  }

  // SYSTEM "id" or PUBLIC "id" "id" at pos_, if there; true when one was read.
  bool readExternalId() {
    bool isPublic = startsWith("PUBLIC");
    if (!isPublic && !startsWith("SYSTEM")) return false;
    pos_ += 6;
    for (int k = 0; k < (isPublic ? 2 : 1); ++k) {
      skipSpace();
      if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) break;
      std::string_view ignored;
      if (!readQuoted(ignored)) break;
    }
    return true;
  }

  // Skips a markup declaration of the internal subset up to its ">", past quoted text.
  void skipDeclaration() {
    while (pos_ < text_.size() && text_[pos_] != '>') {
      if (text_[pos_] == '"' || text_[pos_] == '\'') {
        std::string_view ignored;
        if (!readQuoted(ignored)) return;
      } else {
        ++pos_;
      }
    }
    if (pos_ < text_.size()) ++pos_;
  }

  void readDoctype() {
    size_t at = pos_;
    if (doc_.root >= 0 || sawDoctype_) error(at, "a document type declaration out of place is skipped");
    bool declare = doc_.root < 0 && !sawDoctype_;
    sawDoctype_ = true;
    pos_ += 9;
    skipSpace();
    readName();
    skipSpace();
    if (readExternalId()) error(at, "the outside document type definition is not read");
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '[') {
      ++pos_;
      readInternalSubset(declare);
    }
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '>')
      ++pos_;
    else
      error(pos_, "unclosed document type declaration"), skipDeclaration();
  }

  void readInternalSubset(bool declare) {
    while (pos_ < text_.size()) {
      skipSpace();
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == ']') {
        ++pos_;
        return;
      }
      if (startsWith("<!--")) {
        size_t end = find("-->", pos_ + 4);
        pos_ = end == std::string_view::npos ? text_.size() : end + 3;
      } else if (startsWith("<?")) {
        size_t end = find("?>", pos_ + 2);
        pos_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else if (startsWith("<!ENTITY")) {
        readEntityDeclaration(declare);
      } else if (startsWith("<!")) {
        skipDeclaration();
      } else if (text_[pos_] == '%') {
        error(pos_, "parameter entities are not read");
        size_t end = find(";", pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else {
        error(pos_, "unexpected text in the document type declaration");
        ++pos_;
      }
    }
    error(pos_, "unclosed document type declaration");
  }

  void readEntityDeclaration(bool declare) {
    size_t at = pos_;
    pos_ += 8;
    skipSpace();
    bool parameter = pos_ < text_.size() && text_[pos_] == '%';
    if (parameter) {
      ++pos_;
      skipSpace();
    }
    std::string name(readName());
    skipSpace();
    Entity entity;
    bool ok = false;
    if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
      std::string_view value;
      ok = readQuoted(value);
      entity.value = std::string(value);
    } else if (readExternalId()) {
      entity.external = true;
      ok = true;
    }
    skipDeclaration();
    if (!ok || name.empty()) {
      error(at, "an entity declaration that cannot be read is skipped");
      return;
    }
    if (parameter) {
      error(at, "parameter entities are not read");
      return;
    }
    if (entity.external) error(at, "the entity '" + name + "' names an outside file, which is not read");
    // The first declaration of a name is the one that holds.
    if (declare) entities_.emplace(std::move(name), std::move(entity));
  }

  void readStartTag() {
    size_t at = pos_;
    ++pos_;
    std::string_view name = readName();
    if (name.empty()) {
      error(at, "a '<' that starts no tag is skipped");
      return;
    }
    int32_t parent = -1;
    bool keep = true;
    if (open_.empty()) {
      if (doc_.root >= 0) {
        error(at, "content after the root element is not read");
        stopped_ = true;
        return;
      }
    } else {
      parent = open_.back().node;
      keep = parent >= 0;
      if (keep && open_.size() + 1 > static_cast<size_t>(kXmlMaxDepth)) {
        keep = false;
        error(at, "elements nested deeper than " + std::to_string(kXmlMaxDepth) + " are left out");
      }
    }
    int32_t id = -1;
    if (keep) {
      id = addNode(xkElement, parent);
      if (id < 0) return;
      doc_.nodes[static_cast<size_t>(id)].name = std::string(name);
      if (parent < 0) doc_.root = id;
    }
    bool empty = false;
    if (!readAttributes(id, empty)) return;
    if (!empty) open_.push_back({name, id});
  }

  // The attributes of a start tag up to its ">" or "/>"; false when the tag never ends.
  bool readAttributes(int32_t id, bool& empty) {
    std::vector<std::string_view>& names = attrNames_;
    names.clear();
    std::unordered_set<std::string_view> seen;
    while (true) {
      skipSpace();
      if (pos_ >= text_.size()) {
        error(pos_, "unclosed tag at the end of the text");
        stopped_ = true;
        return false;
      }
      char c = text_[pos_];
      if (c == '>') {
        ++pos_;
        return true;
      }
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '>') {
        pos_ += 2;
        empty = true;
        return true;
      }
      size_t at = pos_;
      std::string_view name = readName();
      if (name.empty()) {
        error(at, "a character that does not belong in a tag is skipped");
        ++pos_;
        continue;
      }
      skipSpace();
      std::string_view raw;
      if (pos_ < text_.size() && text_[pos_] == '=') {
        ++pos_;
        skipSpace();
        if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
          if (!readQuoted(raw)) {
            error(at, "unclosed attribute value");
            stopped_ = true;
            return false;
          }
        } else {
          error(at, "the attribute '" + std::string(name) + "' has no quoted value");
        }
      } else {
        error(at, "the attribute '" + std::string(name) + "' has no value");
      }
      if (id < 0) continue;
      // Duplicates are looked up in a set once a tag has many attributes, so that a tag of a
      // million of them costs no more than a million lookups. The names are views of the text.
      bool duplicate = false;
      if (names.size() < 16) {
        for (std::string_view n : names) duplicate = duplicate || n == name;
      } else {
        if (seen.empty()) seen.insert(names.begin(), names.end());
        duplicate = !seen.insert(name).second;
      }
      if (duplicate) {
        error(at, "the attribute '" + std::string(name) + "' is given twice; the first one holds");
        continue;
      }
      names.push_back(name);
      if (nodesLeft_ <= 0) {
        error(at, "the document holds more nodes than a file may hold");
        stopped_ = true;
        return false;
      }
      --nodesLeft_;
      XmlAttr attr;
      attr.name = std::string(name);
      size_t here = pos_;
      pos_ = at;
      decode(raw, attr.value, true, 0);
      pos_ = here;
      doc_.nodes[static_cast<size_t>(id)].attrs.push_back(std::move(attr));
    }
  }

  void readEndTag() {
    size_t at = pos_;
    pos_ += 2;
    std::string_view name = readName();
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '>')
      ++pos_;
    else
      error(at, "an end tag without its '>'"), skipDeclaration();
    if (open_.empty()) {
      error(at, "the end tag '" + std::string(name) + "' closes nothing");
      return;
    }
    if (open_.back().name == name) {
      open_.pop_back();
      return;
    }
    // A missing end tag inside: close up to the element this one names, when it is near.
    size_t limit = std::min(open_.size(), static_cast<size_t>(kXmlMaxDepth));
    for (size_t k = 1; k <= limit; ++k) {
      if (open_[open_.size() - k].name == name) {
        error(at, "the element '" + std::string(open_.back().name) + "' is not closed");
        open_.resize(open_.size() - k);
        return;
      }
    }
    error(at, "the end tag '" + std::string(name) + "' does not match '" + std::string(open_.back().name) + "'");
  }

  void finish() {
    if (!open_.empty() && !stopped_)
      error(text_.size(), "the element '" + std::string(open_.back().name) + "' is not closed at the end");
    if (doc_.root < 0) error(text_.size(), "no root element");
  }

  std::string_view text_;
  std::string_view docName_;
  XmlDocument& doc_;
  int64_t nodesLeft_;
  int64_t expansionLeft_;
  bool expansionReported_ = false;
  size_t pos_ = 0;
  bool stopped_ = false;
  bool sawDoctype_ = false;
  std::vector<OpenElement> open_;
  std::vector<std::string_view> attrNames_;  // the names of the tag being read, views of the text
  std::unordered_map<std::string, Entity> entities_;
  int errorCount_ = 0;
  size_t lineCountedTo_ = 0;
  size_t line_ = 1;
  size_t lineStart_ = 0;
};

}  // namespace

namespace {

std::atomic<int64_t>& textsReadCounter() {
  static std::atomic<int64_t> count{0};
  return count;
}

}  // namespace

XmlDocument parseXml(std::string_view text, std::string_view docName, const XmlBudget& budget) {
  textsReadCounter().fetch_add(1, std::memory_order_relaxed);
  XmlDocument doc;
  try {
    XmlReader reader(text, docName, budget, doc);
    reader.run();
  } catch (const std::bad_alloc&) {
    // What was built stays; the caller reads it like any other damaged document.
    try {
      doc.errors.push_back(std::string(docName) + ": out of memory");
    } catch (...) {
    }
  }
  return doc;
}

int64_t xmlTextsRead() { return textsReadCounter().load(std::memory_order_relaxed); }

std::string_view xmlAttr(const XmlNode& element, std::string_view name) {
  for (const XmlAttr& a : element.attrs)
    if (a.name == name) return a.value;
  return {};
}

bool xmlHasAttr(const XmlNode& element, std::string_view name) {
  for (const XmlAttr& a : element.attrs)
    if (a.name == name) return true;
  return false;
}

std::string xmlInnerText(const XmlDocument& doc, int32_t node) {
  std::string out;
  if (node < 0 || static_cast<size_t>(node) >= doc.nodes.size()) return out;
  // Depth-first through the sibling links, climbing back by parent links: no recursion, no stack.
  int32_t cur = doc.nodes[static_cast<size_t>(node)].firstChild;
  while (cur >= 0) {
    const XmlNode& n = doc.nodes[static_cast<size_t>(cur)];
    if (n.kind == xkText || n.kind == xkCData) out += n.text;
    if (n.kind == xkElement && n.firstChild >= 0) {
      cur = n.firstChild;
      continue;
    }
    while (cur >= 0 && cur != node && doc.nodes[static_cast<size_t>(cur)].nextSibling < 0)
      cur = doc.nodes[static_cast<size_t>(cur)].parent;
    if (cur < 0 || cur == node) break;
    cur = doc.nodes[static_cast<size_t>(cur)].nextSibling;
  }
  return out;
}

}  // namespace mirsel
