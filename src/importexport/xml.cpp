#include "importexport/xml.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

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

// What each byte may be, as bits: the reader's inner loops ask one table instead of a chain of
// comparisons.
enum : uint8_t { xcNameStart = 1, xcNameChar = 2, xcSpace = 4 };

constexpr std::array<uint8_t, 256> kXmlByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    t[static_cast<size_t>(c)] = static_cast<uint8_t>((start ? xcNameStart : 0) | (name ? xcNameChar : 0) |
                                                     (isAsciiSpace(static_cast<char>(c)) ? xcSpace : 0));
  }
  return t;
}();

bool byteIs(char c, uint8_t cls) { return (kXmlByteClass[static_cast<unsigned char>(c)] & cls) != 0; }

// A huge page, and the size from which a block is mapped from the system rather than taken from
// the heap. A block this large would come fresh from the system either way (the heap maps large
// requests and unmaps them when freed), and faulting it in one 4 KiB page at a time costs more
// than reading the text; huge pages take five hundred times fewer faults. Smaller blocks stay on
// the heap, which hands a small document's memory on from one read to the next.
constexpr size_t kHugePage = size_t{2} << 20;

#if defined(__linux__)
// Large blocks of documents that are gone, kept for the next read. A fresh block costs the system
// a cleared page for every page the reader touches, a quarter of the read of a large drawing; a
// kept one costs nothing. The blocks of a drawing of some tens of megabytes are kept as they are,
// as the heap keeps what it was given back up to a threshold. Past that they are marked free to
// take (MADV_FREE), so that a program that once read a very large text does not hold its memory
// for good: under memory pressure the system takes their pages back without writing them
// anywhere, and a read that finds them gone gets cleared pages as from a fresh block. Marking is
// not free either: the system unmaps each huge page and maps it again on the next write, which on
// a virtual machine under load costs a quarter of the read. One read of a large text takes three
// blocks (the copy, the nodes, the attributes) and may move its nodes once.
class SpareBlocks {
 public:
  // Never destroyed: a document held in a static may go after every static of this file.
  static SpareBlocks& instance() {
    static SpareBlocks* spares = new SpareBlocks;
    return *spares;
  }

  // The smallest kept block of at least `size` bytes, or none.
  XmlBlock take(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t best = count_;
    for (size_t k = 0; k < count_; ++k)
      if (kept_[k].size >= size && (best == count_ || kept_[k].size < kept_[best].size)) best = k;
    if (best == count_) return {};
    Kept found = kept_[best];
    kept_[best] = kept_[--count_];
    bytes_ -= found.size;
    if (!found.marked) unmarkedBytes_ -= found.size;
    return XmlBlock(found.block, XmlBlockRelease{found.size});
  }

  // Keeps a block, or gives it back to the system when there is no room.
  void give(char* block, size_t size) noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count_ < kMaxBlocks && bytes_ + size <= kMaxBytes) {
        const bool marked = unmarkedBytes_ + size > kMaxUnmarkedBytes;
        if (!marked || madvise(block, size, MADV_FREE) == 0) {
          kept_[count_++] = {block, size, marked};
          bytes_ += size;
          if (!marked) unmarkedBytes_ += size;
          return;
        }
      }
    }
    munmap(block, size);
  }

 private:
  struct Kept {
    char* block;
    size_t size;
    bool marked;
  };
  static constexpr size_t kMaxBlocks = 4;
  // Address space, not memory: most of a node block is reserved and never touched. The blocks of
  // a 20 MB drawing span about 110 MB, of which the reader touches half.
  static constexpr size_t kMaxBytes = size_t{1} << 30;
  static constexpr size_t kMaxUnmarkedBytes = size_t{128} << 20;

  std::mutex mutex_;
  std::array<Kept, kMaxBlocks> kept_{};
  size_t count_ = 0;
  size_t bytes_ = 0;
  size_t unmarkedBytes_ = 0;
};
#endif

// A block of `bytes` bytes, left as it comes: the reader writes every byte before reading it.
XmlBlock newXmlBlock(size_t bytes) {
#if defined(__linux__)
  if (bytes >= kHugePage) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (XmlBlock kept = SpareBlocks::instance().take(size)) return kept;
    // One huge page more than needed, so that a start on a huge-page boundary lies inside; the
    // ends outside it go back at once.
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t raw = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (raw + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (start > raw) munmap(mapped, start - raw);
    if (raw + kHugePage > start) munmap(reinterpret_cast<void*>(start + size), raw + kHugePage - start);
    // Only advice: where huge pages are turned off the block works with small ones.
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return XmlBlock(reinterpret_cast<char*>(start), XmlBlockRelease{size});
  }
#endif
  return XmlBlock(new char[bytes], XmlBlockRelease{});
}

// Whether a run holds any of the bytes a, b, c or d. Runs without them are the usual case and are
// kept as written, so the check goes sixteen bytes at a time.
bool holdsAnyOf(std::string_view run, char a, char b, char c, char d) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
  for (; i + 16 <= run.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data() + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
    if (_mm_movemask_epi8(hit) != 0) return true;
  }
#endif
  for (; i < run.size(); ++i) {
    char x = run[i];
    if (x == a || x == b || x == c || x == d) return true;
  }
  return false;
}

// The end of a quoted attribute value: the position of the closing quote q at or after `from`
// (npos when there is none), and whether the value holds a byte that decoding changes (a
// reference, a line break or a tab). One pass finds both.
struct ValueEnd {
  size_t end;
  bool needsDecoding;
};

ValueEnd findValueEnd(std::string_view text, size_t from, char q) {
  bool special = false;
  size_t i = from;
#if defined(__SSE2__)
  // Tab, line feed and carriage return are found as bytes up to 13: the other control bytes
  // among them are rare enough that sending their values through the decoder (which keeps
  // them as they are) costs nothing, and one comparison does the work of three.
  const __m128i vq = _mm_set1_epi8(q), amp = _mm_set1_epi8('&'), controls = _mm_set1_epi8('\r');
  for (; i + 16 <= text.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vq)));
    unsigned specials = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v))));
    if (quotes != 0) {
      unsigned before = (1u << __builtin_ctz(quotes)) - 1;
      return {i + static_cast<size_t>(__builtin_ctz(quotes)), special || (specials & before) != 0};
    }
    special = special || specials != 0;
  }
#endif
  for (; i < text.size(); ++i) {
    char x = text[i];
    if (x == q) return {i, special};
    special = special || x == '&' || x == '\t' || x == '\n' || x == '\r';
  }
  return {std::string_view::npos, special};
}

// A text is decoded when it holds a reference or a carriage return.
bool textNeedsDecoding(std::string_view raw) { return holdsAnyOf(raw, '&', '\r', '&', '\r'); }

// Names are short: a loop of their own beats a call to compare them.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

class XmlReader {
 public:
  XmlReader(std::string_view text, std::string_view docName, const XmlBudget& budget, XmlDocument& doc)
      : text_(text),
        boundedBefore_(runsBoundedBefore(text)),
        docName_(docName),
        doc_(doc),
        nodesLeft_(budget.nodes),
        expansionLeft_(budget.entityBytes) {}

  void run() {
    keepSource();
    while (pos_ < text_.size() && !stopped_) readNext();
    finish();
  }

 private:
  // What a drawing holds per byte of its text, at the most dense that is still usual: the first
  // node array and attribute block are sized by it. A denser text moves its nodes to a block
  // twice as large as often as it needs, and puts further attributes in further blocks; a large
  // block that is reserved but not written costs no memory.
  static constexpr size_t kBytesPerNode = 32;
  static constexpr size_t kBytesPerAttr = 16;
  // The least number of attributes in a block after the first.
  static constexpr size_t kAttrBlock = 2000;

  // The document's own copy of the text, which its views point into. The reader goes on scanning
  // the caller's text, so that decoding a value in the copy never changes what it reads or how it
  // counts lines.
  void keepSource() {
    source_ = doc_.blocks.emplace_back(newXmlBlock(text_.size())).get();
    if (!text_.empty()) std::memcpy(source_, text_.data(), text_.size());
    const size_t budget = static_cast<size_t>(std::max<int64_t>(nodesLeft_, 0));
    reserveNodes(std::min(text_.size() / kBytesPerNode + 16, budget));
    newAttrBlock(std::min(text_.size() / kBytesPerAttr + 16, budget));
  }

  // Moves the nodes to a block of `room` nodes; the block they leave goes back at once.
  void reserveNodes(size_t room) {
    XmlBlock fresh = newXmlBlock(room * sizeof(XmlNode));
    XmlNode* moved = reinterpret_cast<XmlNode*>(fresh.get());
    if (nodeCount_ > 0) std::memcpy(static_cast<void*>(moved), nodes_, nodeCount_ * sizeof(XmlNode));
    if (nodeBlock_ == kNoBlock) {
      nodeBlock_ = doc_.blocks.size();
      doc_.blocks.push_back(std::move(fresh));
    } else {
      doc_.blocks[nodeBlock_] = std::move(fresh);
    }
    nodes_ = moved;
    nodeRoom_ = room;
    doc_.nodes = {nodes_, nodeCount_};
  }

  XmlNode& node(int32_t id) { return nodes_[static_cast<size_t>(id)]; }

  // A new attribute block of `size` entries, which the attributes of the tag being read move to.
  void newAttrBlock(size_t size) {
    char* block = doc_.blocks.emplace_back(newXmlBlock(size * sizeof(XmlAttr))).get();
    // Raw memory: filling it with empty attributes first would cost as much as the attributes.
    // A new block is aligned for any object.
    XmlAttr* fresh = reinterpret_cast<XmlAttr*>(block);
    if (tagAttrCount_ > 0) std::uninitialized_copy(tagAttrs(), tagAttrs() + tagAttrCount_, fresh);
    attrBlock_ = fresh;
    attrRoom_ = size;
    attrUsed_ = tagAttrCount_;
  }

  // Room for one more attribute of the tag being read, which goes straight into the current
  // block. A tag that outgrows the block moves its attributes so far into a new one, as large as
  // the last at least and twice as large as the tag's when a single tag needs it, so that its
  // attributes stay one run.
  XmlAttr* attrSlot() {
    if (attrUsed_ == attrRoom_) newAttrBlock(std::max({kAttrBlock, 2 * tagAttrCount_, attrRoom_}));
    ++tagAttrCount_;
    return attrBlock_ + attrUsed_++;
  }

  const XmlAttr* tagAttrs() const { return attrBlock_ + (attrUsed_ - tagAttrCount_); }

  // Points the element at the attributes of the tag just read.
  void keepAttributes(int32_t id) {
    if (tagAttrCount_ > 0) node(id).attrs = std::span<const XmlAttr>(tagAttrs(), tagAttrCount_);
    tagAttrCount_ = 0;
  }

  // The copy's view of raw, a view of the text being read.
  std::string_view kept(std::string_view raw) const {
    if (raw.empty()) return {};
    return {source_ + (raw.data() - text_.data()), raw.size()};
  }

  // The text's view of a name kept in the copy. Names are compared in the text being scanned,
  // which is in the cache, where the copy was written long before and is not.
  std::string_view scanned(std::string_view keptName) const {
    return {text_.data() + (keptName.data() - source_), keptName.size()};
  }

  // Where a decoded text is kept: over its raw form in the copy when it is no longer, which is
  // every case but an expanded entity; in a store of its own when it grew.
  std::string_view keepDecoded(std::string_view raw, const std::string& decoded) {
    if (decoded.empty()) return {};
    if (decoded.size() <= raw.size()) {
      char* at = source_ + (raw.data() - text_.data());
      std::memcpy(at, decoded.data(), decoded.size());
      return {at, decoded.size()};
    }
    auto& grown = doc_.blocks.emplace_back(newXmlBlock(decoded.size()));
    std::memcpy(grown.get(), decoded.data(), decoded.size());
    return {grown.get(), decoded.size()};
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

  // These loops run on a local position: the member would be stored on every byte, as the
  // compiler cannot tell that the node stores leave it alone.
  void skipSpace() { pos_ = spaceEnd(pos_); }

  size_t spaceEnd(size_t p) const { return runEnd(p, xcSpace); }

  // The end of the run of bytes of class cls (names or white space) starting at p. Before the
  // last byte that is neither, the run must end by it, so the loop there need not watch the end
  // of the text: it is the inner loop of every name and every gap between tags and attributes.
  size_t runEnd(size_t p, uint8_t cls) const {
    const char* t = text_.data();
    if (p < boundedBefore_) {
      while (byteIs(t[p], cls)) ++p;
      return p;
    }
    size_t n = text_.size();
    while (p < n && byteIs(t[p], cls)) ++p;
    return p;
  }

  // One past the last byte that ends every run of names and white space, 0 when there is none.
  static size_t runsBoundedBefore(std::string_view text) {
    for (size_t i = text.size(); i > 0; --i)
      if (!byteIs(text[i - 1], xcNameChar | xcSpace)) return i;
    return 0;
  }

  std::string_view readName() {
    const char* t = text_.data();
    size_t n = text_.size(), start = pos_, p = pos_;
    if (p < n && byteIs(t[p], xcNameStart)) p = runEnd(p + 1, xcNameChar);
    pos_ = p;
    return {t + start, p - start};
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
    if (nodeCount_ == nodeRoom_) reserveNodes(std::max<size_t>(2 * nodeRoom_, 64));
    int32_t id = static_cast<int32_t>(nodeCount_);
    XmlNode& n = *::new (static_cast<void*>(nodes_ + nodeCount_)) XmlNode{};
    doc_.nodes = {nodes_, ++nodeCount_};
    n.kind = kind;
    n.parent = parent;
    if (parent >= 0) {
      XmlNode& p = node(parent);
      if (p.lastChild >= 0)
        node(p.lastChild).nextSibling = id;
      else
        p.firstChild = id;
      p.lastChild = id;
    }
    return id;
  }

  // A text, character-data or comment node under the open element, when there is a kept one.
  void addTextNode(XmlKind kind, std::string_view text) {
    if (open_.empty() || open_.back().node < 0) return;
    int32_t id = addNode(kind, open_.back().node);
    if (id >= 0) node(id).text = text;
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
    char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    if (next == '/') return readEndTag();
    if (next == '?') return readInstruction();
    if (next != '!') return readStartTag();
    if (startsWith("<!--")) return readComment();
    if (startsWith("<![CDATA[")) return readCData();
    if (startsWith("<!DOCTYPE")) return readDoctype();
    error(pos_, "unknown declaration is skipped");
    size_t end = find(">", pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }

  void readText() {
    size_t start = pos_;
    // Most text between tags is the indentation of the next one: white space up to a "<".
    pos_ = spaceEnd(pos_);
    if (pos_ >= text_.size() || text_[pos_] == '<') return;
    const void* lt = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
    pos_ = lt ? static_cast<size_t>(static_cast<const char*>(lt) - text_.data()) : text_.size();
    std::string_view raw = text_.substr(start, pos_ - start);
    if (open_.empty()) {
      error(start, doc_.root < 0 ? "text before the root element" : "text after the root element");
      return;
    }
    if (insideDropped()) return;
    if (!textNeedsDecoding(raw)) return addTextNode(xkText, kept(raw));
    size_t here = pos_;
    pos_ = start;
    scratch_.clear();
    decode(raw, scratch_, false, 0);
    pos_ = here;
    // References that stand for nothing leave nothing behind.
    if (!scratch_.empty()) addTextNode(xkText, keepDecoded(raw, scratch_));
  }

  void readComment() {
    size_t end = find("-->", pos_ + 4);
    if (end == std::string_view::npos) {
      error(pos_, "unclosed comment");
      stopped_ = true;
      return;
    }
    if (!insideDropped()) addTextNode(xkComment, kept(text_.substr(pos_ + 4, end - pos_ - 4)));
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
      addTextNode(xkCData, kept(text_.substr(start, end - start)));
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
      node(id).name = kept(name);
      if (parent < 0) doc_.root = id;
    }
    bool empty = false;
    bool closed = readAttributes(id, empty);
    if (id >= 0) keepAttributes(id);
    if (closed && !empty) open_.push_back({name, id});
  }

  // The attributes of a start tag up to its ">" or "/>"; false when the tag never ends.
  bool readAttributes(int32_t id, bool& empty) {
    if (!seenNames_.empty()) seenNames_.clear();
    uint64_t namesSeen = 0;
    // The scan runs on a local position, put back in pos_ before anything that reads it.
    const char* t = text_.data();
    const size_t n = text_.size();
    while (true) {
      size_t p = spaceEnd(pos_);
      if (p >= n) {
        pos_ = p;
        error(pos_, "unclosed tag at the end of the text");
        stopped_ = true;
        return false;
      }
      char c = t[p];
      if (c == '>') {
        pos_ = p + 1;
        return true;
      }
      if (c == '/' && p + 1 < n && t[p + 1] == '>') {
        pos_ = p + 2;
        empty = true;
        return true;
      }
      size_t at = p;
      if (!byteIs(c, xcNameStart)) {
        error(at, "a character that does not belong in a tag is skipped");
        pos_ = p + 1;
        continue;
      }
      p = runEnd(p + 1, xcNameChar);
      std::string_view name(t + at, p - at);
      // Most files write name="value" with no space around the "=".
      if (p < n && t[p] != '=') p = spaceEnd(p);
      std::string_view raw;
      bool rawNeedsDecoding = false;
      if (p < n && t[p] == '=') {
        ++p;
        if (p < n && t[p] != '"' && t[p] != '\'') p = spaceEnd(p);
        if (p < n && (t[p] == '"' || t[p] == '\'')) {
          ValueEnd v = findValueEnd(text_, p + 1, t[p]);
          if (v.end == std::string_view::npos) {
            pos_ = n;
            error(at, "unclosed attribute value");
            stopped_ = true;
            return false;
          }
          raw = std::string_view(t + p + 1, v.end - p - 1);
          rawNeedsDecoding = v.needsDecoding;
          p = v.end + 1;
        } else {
          error(at, "the attribute '" + std::string(name) + "' has no quoted value");
        }
      } else {
        error(at, "the attribute '" + std::string(name) + "' has no value");
      }
      pos_ = p;
      if (id < 0) continue;
      // Duplicates are looked up in a set once a tag has many attributes, so that a tag of a
      // million of them costs no more than a million lookups. The names are views of the copy,
      // whose names decoding never writes over.
      // Below that, a mask of the names' lengths and first bytes passes most names without a
      // look at the others.
      bool duplicate = false;
      const XmlAttr* earlier = tagAttrs();
      if (tagAttrCount_ < 16) {
        const uint64_t bit = uint64_t{1} << ((name.size() + static_cast<unsigned char>(name[0])) & 63);
        if ((namesSeen & bit) != 0)
          for (size_t k = 0; k < tagAttrCount_; ++k) duplicate = duplicate || sameName(scanned(earlier[k].name), name);
        namesSeen |= bit;
      } else {
        if (seenNames_.empty())
          for (size_t k = 0; k < tagAttrCount_; ++k) seenNames_.insert(earlier[k].name);
        duplicate = !seenNames_.insert(kept(name)).second;
      }
      if (duplicate) {
        error(at, "the attribute '" + std::string(name) + "' is given twice; the first one holds");
        continue;
      }
      if (nodesLeft_ <= 0) {
        error(at, "the document holds more nodes than a file may hold");
        stopped_ = true;
        return false;
      }
      --nodesLeft_;
      std::string_view value = kept(raw);
      if (rawNeedsDecoding) {
        size_t here = pos_;
        pos_ = at;
        scratch_.clear();
        decode(raw, scratch_, true, 0);
        pos_ = here;
        value = keepDecoded(raw, scratch_);
      }
      ::new (static_cast<void*>(attrSlot())) XmlAttr{kept(name), value};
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
  size_t boundedBefore_;
  std::string_view docName_;
  XmlDocument& doc_;
  char* source_ = nullptr;   // the document's copy of text_
  static constexpr size_t kNoBlock = SIZE_MAX;
  size_t nodeBlock_ = kNoBlock;  // which of the document's blocks holds the nodes
  XmlNode* nodes_ = nullptr;  // the document's node array: its room and how much is used
  size_t nodeRoom_ = 0;
  size_t nodeCount_ = 0;
  int64_t nodesLeft_;
  int64_t expansionLeft_;
  bool expansionReported_ = false;
  size_t pos_ = 0;
  bool stopped_ = false;
  bool sawDoctype_ = false;
  std::vector<OpenElement> open_;
  std::unordered_set<std::string_view> seenNames_;  // those of a tag with many attributes
  XmlAttr* attrBlock_ = nullptr;              // the block being filled: its size, its use, and
  size_t attrRoom_ = 0;                       // how many at its end are the tag's being read
  size_t attrUsed_ = 0;
  size_t tagAttrCount_ = 0;
  std::string scratch_;                       // a text or value being decoded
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

void XmlBlockRelease::operator()(char* block) const noexcept {
#if defined(__linux__)
  if (mappedBytes > 0) {
    SpareBlocks::instance().give(block, mappedBytes);
    return;
  }
#endif
  delete[] block;
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : nodes(std::exchange(other.nodes, {})),
      root(std::exchange(other.root, -1)),
      errors(std::move(other.errors)),
      blocks(std::move(other.blocks)) {
  other.errors.clear();
  other.blocks.clear();
}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
  if (this != &other) {
    // The blocks go last: the nodes point into them.
    nodes = std::exchange(other.nodes, {});
    root = std::exchange(other.root, -1);
    errors = std::move(other.errors);
    blocks = std::move(other.blocks);
    other.errors.clear();
    other.blocks.clear();
  }
  return *this;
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
