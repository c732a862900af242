// The inline pass: text, breaks, code spans, emphasis, strikethrough, links, images, autolinks and
// raw HTML in the text of paragraphs, headings and table cells; task items and table rows.
#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <tuple>

#include "base/utf8.h"
#include "help/markdown_internal.h"

namespace mirsel {
namespace {

using InlineList = std::list<MdNodePtr>;
using InlineIt = InlineList::iterator;

struct DelimRun {
  char delimChar = 0;
  int32_t numDelims = 0;
  int32_t origDelims = 0;
  InlineIt node;
  DelimRun* previous = nullptr;
  DelimRun* next = nullptr;
  bool canOpen = false;
  bool canClose = false;
};

struct BracketEntry {
  InlineIt node;
  BracketEntry* previous = nullptr;
  DelimRun* previousDelim = nullptr;
  int32_t position = 0;
  bool image = false;
  bool active = true;
  bool bracketAfter = false;
};

bool isSpecialInline(char c) {
  switch (c) {
    case '\n': case '\\': case '!': case '&': case '*': case '_': case '~': case '<': case '[': case ']': case '`':
      return true;
    default: return false;
  }
}

MdNodePtr makeText(std::string text) {
  MdNodePtr n = newMdNode(MdNodeKind::text);
  n->literal = std::move(text);
  n->open = false;
  return n;
}

MdNodePtr makeInline(MdNodeKind kind) {
  MdNodePtr n = newMdNode(kind);
  n->open = false;
  return n;
}

// Moves a range of the inline list into a node's children.
void adoptRange(MdNode& node, InlineList& list, InlineIt first, InlineIt last) {
  for (InlineIt it = first; it != last;) {
    (*it)->parent = &node;
    node.children.push_back(std::move(*it));
    it = list.erase(it);
  }
}

class InlineParser {
 public:
  InlineParser(std::string_view text, const RefMap& refMap) : text_(text), refMap_(refMap) {}

  InlineList run() {
    while (pos_ < text_.size()) dispatch();
    processEmphasis(nullptr);
    return std::move(out_);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  const RefMap& refMap_;
  InlineList out_;
  bool lastIsPlainText_ = false;
  DelimRun* lastDelim_ = nullptr;
  BracketEntry* lastBracket_ = nullptr;
  std::vector<std::unique_ptr<DelimRun>> delimPool_;
  std::vector<std::unique_ptr<BracketEntry>> bracketPool_;
  // Backtick runs by length: start positions in order, made on the first code span that needs them.
  std::map<size_t, std::vector<size_t>> backtickRuns_;
  bool backticksScanned_ = false;
  // Ends of raw HTML forms searched for and not found after a position: a later search from
  // further on cannot find them either.
  size_t noCommentEndAfter_ = std::string_view::npos;
  size_t noCdataEndAfter_ = std::string_view::npos;
  size_t noDeclarationEndAfter_ = std::string_view::npos;
  size_t noProcessingEndAfter_ = std::string_view::npos;

  InlineIt append(MdNodePtr node) {
    out_.push_back(std::move(node));
    lastIsPlainText_ = false;
    return std::prev(out_.end());
  }

  // Plain text joins the plain text before it at once (delimiter runs and brackets keep nodes of
  // their own), so a long text of failed constructs makes few nodes.
  void appendText(std::string_view s) {
    if (lastIsPlainText_) {
      out_.back()->literal += s;
      return;
    }
    append(makeText(std::string(s)));
    lastIsPlainText_ = true;
  }

  void dispatch() {
    switch (text_[pos_]) {
      case '\n': handleNewline(); break;
      case '!': handleBang(); break;
      case '&': handleEntity(); break;
      case '*':
      case '_':
      case '~': handleDelimiters(text_[pos_]); break;
      case '<':
        if (!handleAutolink() && !handleInlineHtml()) {
          appendText("<");
          ++pos_;
        }
        break;
      case '[': handleOpenBracket(); break;
      case '\\': handleBackslash(); break;
      case ']': handleCloseBracket(); break;
      case '`': handleCodeSpan(); break;
      default: handleText(); break;
    }
  }

  void handleText() {
    size_t end = pos_ + 1;
    while (end < text_.size() && !isSpecialInline(text_[end])) ++end;
    appendText(text_.substr(pos_, end - pos_));
    pos_ = end;
  }

  void handleNewline() {
    ++pos_;
    bool hard = false;
    if (!out_.empty() && out_.back()->kind == MdNodeKind::text) {
      std::string& lit = out_.back()->literal;
      if (!lit.empty() && lit.back() == ' ') {
        hard = lit.size() >= 2 && lit[lit.size() - 2] == ' ';
        while (!lit.empty() && lit.back() == ' ') lit.pop_back();
      }
    }
    append(makeInline(hard ? MdNodeKind::hardBreak : MdNodeKind::softBreak));
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  void handleBackslash() {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') {
      append(makeInline(MdNodeKind::hardBreak));
      ++pos_;
    } else if (pos_ < text_.size() && isAsciiPunct(static_cast<unsigned char>(text_[pos_]))) {
      appendText(text_.substr(pos_, 1));
      ++pos_;
    } else {
      appendText("\\");
    }
  }

  void scanBacktickRuns() {
    backticksScanned_ = true;
    for (size_t i = 0; i < text_.size();) {
      if (text_[i] != '`') {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < text_.size() && text_[j] == '`') ++j;
      backtickRuns_[j - i].push_back(i);
      i = j;
    }
  }

  void handleCodeSpan() {
    size_t openEnd = pos_;
    while (openEnd < text_.size() && text_[openEnd] == '`') ++openEnd;
    const size_t n = openEnd - pos_;
    if (!backticksScanned_) scanBacktickRuns();
    size_t close = std::string_view::npos;
    auto runs = backtickRuns_.find(n);
    if (runs != backtickRuns_.end()) {
      auto it = std::lower_bound(runs->second.begin(), runs->second.end(), openEnd);
      if (it != runs->second.end()) close = *it;
    }
    if (close == std::string_view::npos) {
      appendText(text_.substr(pos_, n));
      pos_ = openEnd;
      return;
    }
    std::string lit(text_.substr(openEnd, close - openEnd));
    std::replace(lit.begin(), lit.end(), '\n', ' ');
    if (lit.size() > 1 && lit.front() == ' ' && lit.back() == ' ' && lit.find_first_not_of(' ') != std::string::npos)
      lit = lit.substr(1, lit.size() - 2);
    MdNodePtr code = makeInline(MdNodeKind::code);
    code->literal = std::move(lit);
    append(std::move(code));
    pos_ = close + n;
  }

  void handleEntity() {
    EntityMatch m = parseEntity(text_, pos_);
    if (m.length > 0) {
      append(makeText(std::move(m.replacement)));
      pos_ += static_cast<size_t>(m.length);
    } else {
      appendText("&");
      ++pos_;
    }
  }

  int32_t codePointBefore(size_t at) const {
    if (at == 0) return '\n';
    size_t start = at - 1;
    while (start > 0 && at - start < 6 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
    return decodeUtf8At(text_, start).codePoint;
  }

  void handleDelimiters(char c) {
    size_t end = pos_;
    while (end < text_.size() && text_[end] == c) ++end;
    const int32_t n = static_cast<int32_t>(end - pos_);
    const int32_t before = codePointBefore(pos_);
    const int32_t after = end < text_.size() ? decodeUtf8At(text_, end).codePoint : '\n';
    const bool beforeSpace = isUnicodeSpace(before), afterSpace = isUnicodeSpace(after);
    const bool beforePunct = isPunctuation(before), afterPunct = isPunctuation(after);
    const bool leftFlanking = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
    const bool rightFlanking = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
    bool canOpen, canClose;
    if (c == '_') {
      canOpen = leftFlanking && (!rightFlanking || beforePunct);
      canClose = rightFlanking && (!leftFlanking || afterPunct);
    } else {
      canOpen = leftFlanking;
      canClose = rightFlanking;
    }
    InlineIt node = append(makeText(std::string(text_.substr(pos_, static_cast<size_t>(n)))));
    pos_ = end;
    if (c == '~' && n > 2) return;
    if (!canOpen && !canClose) return;
    auto run = std::make_unique<DelimRun>();
    run->delimChar = c;
    run->numDelims = n;
    run->origDelims = n;
    run->node = node;
    run->canOpen = canOpen;
    run->canClose = canClose;
    run->previous = lastDelim_;
    if (lastDelim_) lastDelim_->next = run.get();
    lastDelim_ = run.get();
    delimPool_.push_back(std::move(run));
  }

  void removeDelim(DelimRun* d) {
    if (d->next) d->next->previous = d->previous;
    else lastDelim_ = d->previous;
    if (d->previous) d->previous->next = d->next;
    d->previous = d->next = nullptr;
  }

  // Pairs an opener and a closer; returns the next candidate closer.
  DelimRun* insertEmphasis(DelimRun* opener, DelimRun* closer) {
    int32_t use;
    MdNodeKind kind;
    if (closer->delimChar == '~') {
      use = closer->numDelims;
      kind = MdNodeKind::strike;
    } else {
      use = closer->numDelims >= 2 && opener->numDelims >= 2 ? 2 : 1;
      kind = use == 2 ? MdNodeKind::strong : MdNodeKind::emph;
    }
    opener->numDelims -= use;
    closer->numDelims -= use;
    (*opener->node)->literal.resize((*opener->node)->literal.size() - static_cast<size_t>(use));
    (*closer->node)->literal.resize((*closer->node)->literal.size() - static_cast<size_t>(use));
    MdNodePtr emphasis = makeInline(kind);
    MdNode* made = emphasis.get();
    adoptRange(*made, out_, std::next(opener->node), closer->node);
    out_.insert(std::next(opener->node), std::move(emphasis));
    for (DelimRun* d = closer->previous; d && d != opener;) {
      DelimRun* below = d->previous;
      removeDelim(d);
      d = below;
    }
    if (opener->numDelims == 0) {
      out_.erase(opener->node);
      removeDelim(opener);
    }
    if (closer->numDelims == 0) {
      DelimRun* next = closer->next;
      out_.erase(closer->node);
      removeDelim(closer);
      return next;
    }
    return closer;
  }

  void processEmphasis(DelimRun* stackBottom) {
    std::map<std::tuple<char, bool, int32_t>, DelimRun*> lowerBounds;
    DelimRun* closer = lastDelim_;
    while (closer && closer->previous != stackBottom) closer = closer->previous;
    if (closer == stackBottom) closer = nullptr;
    while (closer) {
      if (!closer->canClose) {
        closer = closer->next;
        continue;
      }
      const auto key = std::make_tuple(closer->delimChar, closer->canOpen, closer->origDelims % 3);
      auto bound = lowerBounds.find(key);
      DelimRun* limit = bound == lowerBounds.end() ? stackBottom : bound->second;
      DelimRun* opener = closer->previous;
      bool found = false;
      while (opener && opener != stackBottom && opener != limit) {
        if (opener->canOpen && opener->delimChar == closer->delimChar) {
          const bool ruleOfThree = (closer->canOpen || opener->canClose) && closer->origDelims % 3 != 0 &&
                                   (opener->origDelims + closer->origDelims) % 3 == 0;
          const bool tildeMismatch = closer->delimChar == '~' && opener->numDelims != closer->numDelims;
          if (!ruleOfThree && !tildeMismatch) {
            found = true;
            break;
          }
        }
        opener = opener->previous;
      }
      if (found) {
        closer = insertEmphasis(opener, closer);
      } else {
        lowerBounds[key] = closer->previous;
        DelimRun* next = closer->next;
        if (!closer->canOpen) removeDelim(closer);
        closer = next;
      }
    }
    while (lastDelim_ && lastDelim_ != stackBottom) removeDelim(lastDelim_);
  }

  void pushBracket(InlineIt node, int32_t position, bool image) {
    auto entry = std::make_unique<BracketEntry>();
    entry->node = node;
    entry->previous = lastBracket_;
    entry->previousDelim = lastDelim_;
    entry->position = position;
    entry->image = image;
    if (lastBracket_) lastBracket_->bracketAfter = true;
    lastBracket_ = entry.get();
    bracketPool_.push_back(std::move(entry));
  }

  void handleOpenBracket() {
    InlineIt node = append(makeText("["));
    pushBracket(node, static_cast<int32_t>(pos_), false);
    ++pos_;
  }

  void handleBang() {
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '[') {
      InlineIt node = append(makeText("!["));
      pushBracket(node, static_cast<int32_t>(pos_), true);
      pos_ += 2;
    } else {
      appendText("!");
      ++pos_;
    }
  }

  // The inline form "(destination title)" after "]"; on success pos_ moves past ")".
  bool inlineLinkTail(std::string& destination, std::string& title) {
    if (pos_ >= text_.size() || text_[pos_] != '(') return false;
    size_t p = skipSpaceNewline(text_, pos_ + 1);
    LinkPart dest = parseLinkDestination(text_, p);
    if (dest.length < 0) return false;
    const size_t afterDest = p + static_cast<size_t>(dest.length);
    p = skipSpaceNewline(text_, afterDest);
    LinkPart linkTitle;
    if (p != afterDest) {
      linkTitle = parseLinkTitle(text_, p);
      if (linkTitle.length > 0) p += static_cast<size_t>(linkTitle.length);
    }
    p = skipSpaceNewline(text_, p);
    if (p >= text_.size() || text_[p] != ')') return false;
    destination = std::move(dest.value);
    title = linkTitle.length > 0 ? std::move(linkTitle.value) : std::string();
    pos_ = p + 1;
    return true;
  }

  bool referenceTail(const BracketEntry& entry, size_t closeBracket, std::string& destination, std::string& title) {
    const size_t textStart = static_cast<size_t>(entry.position) + (entry.image ? 2 : 1);
    const size_t afterClose = pos_;
    std::string_view label;
    bool haveLabel = false;
    if (text_.substr(pos_).starts_with("[]")) {
      pos_ += 2;
    } else {
      const int32_t n = scanLinkLabel(text_, pos_);
      if (n > 2) {
        label = text_.substr(pos_ + 1, static_cast<size_t>(n) - 2);
        haveLabel = true;
        pos_ += static_cast<size_t>(n);
      }
    }
    if (!haveLabel && !entry.bracketAfter) {
      label = text_.substr(textStart, closeBracket - textStart);
      haveLabel = true;
    }
    // Labels past the longest a definition may have find nothing, so a huge bracketed text is
    // never normalised.
    if (haveLabel && !label.empty() && label.size() <= 999) {
      auto it = refMap_.find(normalizeLabel(label));
      if (it != refMap_.end()) {
        destination = it->second.destination;
        title = it->second.title;
        return true;
      }
    }
    pos_ = afterClose;
    return false;
  }

  void handleCloseBracket() {
    const size_t closeBracket = pos_;
    ++pos_;
    if (!lastBracket_) {
      appendText("]");
      return;
    }
    BracketEntry* entry = lastBracket_;
    if (!entry->active) {
      lastBracket_ = entry->previous;
      appendText("]");
      return;
    }
    std::string destination, title;
    if (!inlineLinkTail(destination, title) && !referenceTail(*entry, closeBracket, destination, title)) {
      lastBracket_ = entry->previous;
      appendText("]");
      return;
    }
    // Emphasis inside the link text is settled before the text moves into the link.
    processEmphasis(entry->previousDelim);
    MdNodePtr link = makeInline(entry->image ? MdNodeKind::image : MdNodeKind::link);
    link->destination = std::move(destination);
    link->linkTitle = std::move(title);
    adoptRange(*link, out_, std::next(entry->node), out_.end());
    out_.erase(entry->node);
    append(std::move(link));
    lastBracket_ = entry->previous;
    // Links may not hold links: earlier link brackets go inactive. Below an inactive one all are
    // inactive already, so the walk stops there and many links cost no more than one each.
    if (!entry->image) {
      for (BracketEntry* b = lastBracket_; b; b = b->previous) {
        if (b->image) continue;
        if (!b->active) break;
        b->active = false;
      }
    }
  }

  bool handleAutolink() {
    // URI form.
    size_t p = pos_ + 1;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (p < text_.size() && isLetter(text_[p])) {
      size_t q = p + 1;
      while (q < text_.size() && (isLetter(text_[q]) || isDigit(text_[q]) || text_[q] == '+' || text_[q] == '.' || text_[q] == '-'))
        ++q;
      const size_t schemeLength = q - p;
      if (schemeLength >= 2 && schemeLength <= 32 && q < text_.size() && text_[q] == ':') {
        size_t r = q + 1;
        while (r < text_.size()) {
          const unsigned char c = static_cast<unsigned char>(text_[r]);
          if (c < 32 || c == 127 || c == ' ' || c == '<' || c == '>') break;
          ++r;
        }
        if (r < text_.size() && text_[r] == '>') {
          const std::string uri(text_.substr(p, r - p));
          MdNodePtr link = makeInline(MdNodeKind::link);
          link->destination = uri;
          appendChild(*link, makeText(uri));
          append(std::move(link));
          pos_ = r + 1;
          return true;
        }
      }
    }
    // E-mail form.
    static constexpr std::string_view kLocal = "!#$%&'*+-./=?^_`{|}~";
    size_t q = p;
    while (q < text_.size() && (isLetter(text_[q]) || isDigit(text_[q]) || kLocal.find(text_[q]) != std::string_view::npos)) ++q;
    if (q == p || q >= text_.size() || text_[q] != '@') return false;
    size_t r = q + 1;
    for (;;) {
      const size_t labelStart = r;
      while (r < text_.size() && (isLetter(text_[r]) || isDigit(text_[r]) || text_[r] == '-') && r - labelStart < 64) ++r;
      const size_t labelLength = r - labelStart;
      if (labelLength == 0 || labelLength > 63 || text_[labelStart] == '-' || text_[r - 1] == '-') return false;
      if (r < text_.size() && text_[r] == '.') {
        ++r;
        continue;
      }
      break;
    }
    if (r >= text_.size() || text_[r] != '>') return false;
    const std::string address(text_.substr(p, r - p));
    MdNodePtr link = makeInline(MdNodeKind::link);
    link->destination = "mailto:" + address;
    appendChild(*link, makeText(address));
    append(std::move(link));
    pos_ = r + 1;
    return true;
  }

  // The end (one past) of `marker` searched from `from`, remembering a search that failed.
  size_t findEnd(std::string_view marker, size_t from, size_t& noneAfter) {
    if (noneAfter != std::string_view::npos && from >= noneAfter) return std::string_view::npos;
    const size_t at = text_.find(marker, from);
    if (at == std::string_view::npos) {
      noneAfter = std::min(noneAfter, from);
      return at;
    }
    return at + marker.size();
  }

  size_t scanInlineHtml() {
    const std::string_view rest = text_.substr(pos_);
    if (rest.size() >= 2 && ((rest[1] >= 'a' && rest[1] <= 'z') || (rest[1] >= 'A' && rest[1] <= 'Z')))
      return static_cast<size_t>(scanOpenTag(text_, pos_));
    if (rest.starts_with("<!--")) {
      if (rest.starts_with("<!-->")) return 5;
      if (rest.starts_with("<!--->")) return 6;
      const size_t end = findEnd("-->", pos_ + 4, noCommentEndAfter_);
      return end == std::string_view::npos ? 0 : end - pos_;
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = findEnd("]]>", pos_ + 9, noCdataEndAfter_);
      return end == std::string_view::npos ? 0 : end - pos_;
    }
    if (rest.size() >= 3 && rest[1] == '!' && ((rest[2] >= 'a' && rest[2] <= 'z') || (rest[2] >= 'A' && rest[2] <= 'Z'))) {
      const size_t end = findEnd(">", pos_ + 2, noDeclarationEndAfter_);
      return end == std::string_view::npos ? 0 : end - pos_;
    }
    if (rest.starts_with("<?")) {
      const size_t end = findEnd("?>", pos_ + 2, noProcessingEndAfter_);
      return end == std::string_view::npos ? 0 : end - pos_;
    }
    if (rest.starts_with("</")) return static_cast<size_t>(scanClosingTag(text_, pos_));
    return 0;
  }

  bool handleInlineHtml() {
    const size_t n = scanInlineHtml();
    if (n == 0) return false;
    MdNodePtr html = makeInline(MdNodeKind::htmlInline);
    html->literal = std::string(text_.substr(pos_, n));
    append(std::move(html));
    pos_ += n;
    return true;
  }
};

// Joins adjacent text nodes and drops empty ones, over a whole subtree, compacting each list of
// children in place.
void mergeTextNodes(MdNode& root) {
  std::vector<MdNode*> stack{&root};
  while (!stack.empty()) {
    MdNode* node = stack.back();
    stack.pop_back();
    std::vector<MdNodePtr>& children = node->children;
    size_t kept = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      MdNodePtr& child = children[i];
      if (child->kind == MdNodeKind::text) {
        if (child->literal.empty()) continue;
        if (kept > 0 && children[kept - 1]->kind == MdNodeKind::text) {
          children[kept - 1]->literal += child->literal;
          continue;
        }
      } else if (!child->children.empty()) {
        stack.push_back(child.get());
      }
      if (kept != i) children[kept] = std::move(child);
      ++kept;
    }
    children.resize(kept);
  }
}

bool isAutolinkCut(char c) {
  switch (c) {
    case '!': case '\'': case '*': case ',': case '.': case ':': case '?': case '_': case '~': case '"':
      return true;
    default: return false;
  }
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Autolink candidates of one text node, reading counts of parentheses from prefix sums so that a
// text of many candidates is scanned in linear time.
class AutolinkScanner {
 public:
  explicit AutolinkScanner(std::string_view text) : text_(text) {
    open_.resize(text.size() + 1, 0);
    close_.resize(text.size() + 1, 0);
    for (size_t i = 0; i < text.size(); ++i) {
      open_[i + 1] = open_[i] + (text[i] == '(' ? 1 : 0);
      close_[i + 1] = close_[i] + (text[i] == ')' ? 1 : 0);
    }
  }

  // The end of the candidate's run from a (first tab, LF, CR, space or "<").
  size_t runEnd(size_t a) {
    if (a < cachedRunStart_ || a >= cachedRunEnd_) {
      size_t e = a;
      while (e < text_.size() && !(text_[e] == '\t' || text_[e] == '\n' || text_[e] == '\r' || text_[e] == ' ' || text_[e] == '<')) ++e;
      cachedRunStart_ = a;
      cachedRunEnd_ = e;
    }
    return cachedRunEnd_;
  }

  // The candidate's end after trimming.
  size_t trim(size_t a, size_t e) const {
    while (e > a) {
      const char c = text_[e - 1];
      if (isAutolinkCut(c)) {
        --e;
      } else if (c == ';') {
        size_t k = e - 1;
        while (k > a && isAsciiAlnum(text_[k - 1])) --k;
        if (k > a && k < e - 1 && text_[k - 1] == '&') e = k - 1;
        else break;
      } else if (c == ')') {
        if (close_[e] - close_[a] > open_[e] - open_[a]) --e;
        else break;
      } else {
        break;
      }
    }
    return e;
  }

  bool validHost(size_t a, size_t e) const {
    const std::string_view candidate = text_.substr(a, e - a);
    size_t hostStart;
    if (candidate.starts_with("www.")) {
      hostStart = 0;
    } else {
      const size_t scheme = candidate.find("://");
      if (scheme == std::string_view::npos) return false;
      hostStart = scheme + 3;
    }
    size_t hostEnd = candidate.find_first_of("/?#", hostStart);
    if (hostEnd == std::string_view::npos) hostEnd = candidate.size();
    if (hostStart >= candidate.size()) return false;
    const std::string_view host = candidate.substr(hostStart, hostEnd - hostStart);
    const size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    return last.find('_') == std::string_view::npos;
  }

 private:
  std::string_view text_;
  std::vector<int32_t> open_, close_;
  size_t cachedRunStart_ = 1, cachedRunEnd_ = 0;
};

bool autolinkStartsAt(std::string_view text, size_t a) {
  if (a > 0) {
    const char b = text[a - 1];
    if (!(b == '\t' || b == '\n' || b == ' ' || b == '(' || b == '*' || b == '_' || b == '~')) return false;
  }
  const std::string_view rest = text.substr(a);
  return rest.starts_with("www.") || rest.starts_with("http://") || rest.starts_with("https://");
}

// Splits one text node's literal into text and links; the pieces in order.
std::vector<MdNodePtr> autolinkText(std::string literal) {
  std::vector<MdNodePtr> pieces;
  AutolinkScanner scanner(literal);
  size_t textStart = 0;
  for (size_t a = 0; a < literal.size(); ++a) {
    if (!autolinkStartsAt(literal, a)) continue;
    const size_t end = scanner.trim(a, scanner.runEnd(a));
    if (end <= a || !scanner.validHost(a, end)) continue;
    const std::string candidate = literal.substr(a, end - a);
    if (a > textStart) pieces.push_back(makeText(literal.substr(textStart, a - textStart)));
    MdNodePtr link = makeInline(MdNodeKind::link);
    link->destination = candidate.starts_with("www.") ? "http://" + candidate : candidate;
    appendChild(*link, makeText(candidate));
    pieces.push_back(std::move(link));
    textStart = end;
    a = end - 1;
  }
  if (pieces.empty()) {
    pieces.push_back(makeText(std::move(literal)));
    return pieces;
  }
  if (textStart < literal.size()) pieces.push_back(makeText(literal.substr(textStart)));
  return pieces;
}

bool mayHoldAutolink(const std::string& literal) {
  return literal.find("www.") != std::string::npos || literal.find("://") != std::string::npos;
}

void extendedAutolinks(MdNode& root) {
  std::vector<MdNode*> stack{&root};
  while (!stack.empty()) {
    MdNode* node = stack.back();
    stack.pop_back();
    bool splits = false;
    for (const MdNodePtr& child : node->children) {
      if (child->kind == MdNodeKind::text) {
        splits = splits || mayHoldAutolink(child->literal);
      } else if (child->kind != MdNodeKind::code && child->kind != MdNodeKind::link && child->kind != MdNodeKind::image && child->kind != MdNodeKind::htmlInline) {
        stack.push_back(child.get());
      }
    }
    if (!splits) continue;
    std::vector<MdNodePtr> children;
    children.reserve(node->children.size());
    for (MdNodePtr& child : node->children) {
      if (child->kind == MdNodeKind::text && mayHoldAutolink(child->literal)) {
        for (MdNodePtr& piece : autolinkText(std::move(child->literal))) {
          piece->parent = node;
          children.push_back(std::move(piece));
        }
      } else {
        children.push_back(std::move(child));
      }
    }
    node->children = std::move(children);
  }
}

std::string_view trimInline(std::string_view s) {
  auto strip = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t a = 0, b = s.size();
  while (a < b && strip(s[a])) ++a;
  while (b > a && strip(s[b - 1])) --b;
  return s.substr(a, b - a);
}

void takeTaskMarker(MdNode& paragraph) {
  MdNode* item = paragraph.parent;
  if (!item || item->kind != MdNodeKind::item || item->children.empty() || item->children.front().get() != &paragraph) return;
  const std::string& c = paragraph.content;
  if (c.size() < 3 || c[0] != '[' || c[2] != ']' || !(c[1] == ' ' || c[1] == 'x' || c[1] == 'X')) return;
  if (c.size() > 3 && !(c[3] == '\t' || c[3] == '\n' || c[3] == ' ')) return;
  item->taskState = c[1] == ' ' ? 0 : 1;
  paragraph.content.erase(0, c.size() == 3 ? 3 : 4);
}

void parseTable(MdNode& table, const RefMap& refMap, bool autolinks) {
  std::string_view content = table.content;
  while (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  size_t start = 0;
  bool header = true;
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    const std::vector<std::string> cells = splitTableRow(content.substr(start, end - start));
    MdNodePtr row = makeInline(MdNodeKind::tableRow);
    row->isHeader = header;
    header = false;
    for (size_t c = 0; c < table.aligns.size(); ++c) {
      MdNode* cell = appendChild(*row, makeInline(MdNodeKind::tableCell));
      if (c < cells.size()) parseInlines(*cell, cells[c], refMap, autolinks);
    }
    appendChild(table, std::move(row));
    start = end + 1;
  }
}

}  // namespace

bool isUnicodeSpace(int32_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isPunctuation(int32_t c) {
  static constexpr int32_t kRanges[][2] = {
      {0x21, 0x2F},     {0x3A, 0x40},     {0x5B, 0x60},     {0x7B, 0x7E},     {0xA1, 0xA9},     {0xAB, 0xB1},
      {0xB4, 0xB4},     {0xB6, 0xB8},     {0xBB, 0xBB},     {0xBF, 0xBF},     {0xD7, 0xD7},     {0xF7, 0xF7},
      {0x589, 0x58A},   {0x5BE, 0x5C6},   {0x60C, 0x61F},   {0x66A, 0x66D},   {0x6D4, 0x6D4},   {0x964, 0x965},
      {0x970, 0x970},   {0xE4F, 0xE5B},   {0x2010, 0x2027}, {0x2030, 0x205E}, {0x20A0, 0x20C0}, {0x2100, 0x2101},
      {0x2103, 0x2106}, {0x2108, 0x2109}, {0x210B, 0x2114}, {0x2116, 0x2123}, {0x2125, 0x2125}, {0x2127, 0x2127},
      {0x2129, 0x212C}, {0x212E, 0x214F}, {0x2190, 0x2BFF}, {0x2E00, 0x2E5D}, {0x3001, 0x303F}, {0xFE30, 0xFE4F},
      {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}};
  for (const auto& r : kRanges)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

void parseInlines(MdNode& node, std::string_view text, const RefMap& refMap, bool autolinks) {
  InlineList made = InlineParser(text, refMap).run();
  for (MdNodePtr& n : made) {
    n->parent = &node;
    node.children.push_back(std::move(n));
  }
  // Nodes built inside the parser point at their own parents already; links and emphasis took
  // their children through adoptRange.
  mergeTextNodes(node);
  if (autolinks) extendedAutolinks(node);
}

void inlinePass(MdNode& document, const RefMap& refMap, bool autolinks) {
  std::vector<MdNode*> stack{&document};
  while (!stack.empty()) {
    MdNode* node = stack.back();
    stack.pop_back();
    node->open = false;
    switch (node->kind) {
      case MdNodeKind::table: parseTable(*node, refMap, autolinks); break;
      case MdNodeKind::heading: parseInlines(*node, trimInline(node->content), refMap, autolinks); break;
      case MdNodeKind::paragraph:
        takeTaskMarker(*node);
        parseInlines(*node, trimInline(node->content), refMap, autolinks);
        break;
      default:
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
        break;
    }
    node->content.clear();
    node->content.shrink_to_fit();
  }
}

}  // namespace mirsel
