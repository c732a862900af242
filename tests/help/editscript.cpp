// The reader and runner of edit scripts.
#include "editscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "help/richblocks.h"
#include "help/richcaret.h"
#include "help/richinline.h"
#include "help/richmarkdown.h"
#include "help/richpaste.h"
#include "help/richtables.h"
#include "help/richtyping.h"

namespace mirsel::edtest {
namespace {

// The marks stand in the text as punctuation (U+2038 CARET, U+2041 CARET INSERTION POINT), so that
// beside an emphasis delimiter they read and are written the way the edge of a phrase is.
constexpr int32_t kScrCaretRune = 0x2038, kScrAnchorRune = 0x2041;
// Both marks are three characters long, and markedEditor counts on that when it looks for " on
// block " at index 3 of a trailing line.
const std::string kScrCaretMark = "{|}", kScrAnchorMark = "{^}";
// These are the UTF-8 bytes of the two runes above. The text side (replacing) and the rune side
// (scrTakeMarks, scrMarkChar) have to name the same characters, so change them together.
const std::string kScrCaretUtf8 = "\xE2\x80\xB8", kScrAnchorUtf8 = "\xE2\x81\x81";

// The search resumes after the inserted text, so a replacement that contains the searched string
// is not replaced again. The searched string must not be empty, or the loop would not end.
std::string scrReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Drops newlines and spaces but not tabs. Both sides of the Markdown comparisons in runEditScript
// pass through it, so the blank line that separates two scripts does not count.
std::string scrTrimEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Finds the mark runes in one text, notes where they stood (in the text without them) and takes
// them out.
void scrTakeMarks(RichText& text, RichPos at, RichPos& caret, RichPos& anchor, bool& sawCaret, bool& sawAnchor) {
  // Characters that are not marks are copied here in order, so its size is at each moment the
  // offset in the text without marks.
  RichText kept;
  for (const RichChar& c : text) {
    if (c.rune == kScrCaretRune || c.rune == kScrAnchorRune) {
      // With marks in "a‸b⁁c" the caret gets offset 1 and the anchor 2, since the caret mark is
      // not counted. Block, row and column stay as the caller set them, and a second mark of the
      // same kind replaces the first.
      at.offset = static_cast<int32_t>(kept.size());
      (c.rune == kScrCaretRune ? caret : anchor) = at;
      (c.rune == kScrCaretRune ? sawCaret : sawAnchor) = true;
      continue;
    }
    kept.push_back(c);
  }
  text = std::move(kept);
}

// A mark put into text carries what both its neighbours share, so that it sits inside a styled or
// linked phrase without cutting it.
RichChar scrMarkChar(const RichDoc& doc, const RichText& text, int32_t offset, int32_t rune) {
  // At the very start or end of the text there are not two neighbours, so the mark stays unstyled
  // and unlinked and falls outside a phrase that begins or ends there.
  RichChar m{rune, 0, 0};
  if (offset > 0 && static_cast<size_t>(offset) < text.size()) {
    const RichChar& a = text[static_cast<size_t>(offset - 1)];
    const RichChar& b = text[static_cast<size_t>(offset)];
    // The bitwise AND keeps only the styles both sides have: between styles 3 and 1 the mark gets
    // 1.
    m.style = static_cast<uint8_t>(a.style & b.style);
    // A character's link is a 1-based index into doc.links, with 0 for none, hence the range check
    // and the minus one. A shared image entry is not taken over by the mark.
    if (a.link == b.link && a.link >= 1 && static_cast<size_t>(a.link) <= doc.links.size() && !doc.links[static_cast<size_t>(a.link - 1)].isImage) m.link = a.link;
  }
  return m;
}

// The order here is block, row, column, offset, whereas richPos takes the offset second, before
// row and column. Keep this in mind when copying numbers from a failure into a script.
std::string scrPosText(const RichPos& p) {
  return "{" + std::to_string(p.block) + ", " + std::to_string(p.row) + ", " + std::to_string(p.col) + ", " + std::to_string(p.offset) + "}";
}

// Writes rune and style, then the link index with what it refers to. An "a" of style 1 in link 2
// with address u and no title or alt text gives "97/1/#2:link:u||". An index outside doc.links is
// written as dangling instead of being looked up.
std::string scrCharFields(const RichDoc& doc, const RichChar& c) {
  std::ostringstream o;
  o << c.rune << '/' << int(c.style);
  if (c.link != 0) {
    o << "/#" << c.link;
    if (c.link >= 1 && static_cast<size_t>(c.link) <= doc.links.size()) {
      const RichLink& l = doc.links[static_cast<size_t>(c.link - 1)];
      o << (l.isImage ? ":img:" : ":link:") << l.url << '|' << l.title << '|' << l.alt;
    } else {
      o << ":dangling";
    }
  }
  return o.str();
}

// Gives the readable text first and then the fields of each character, so that two texts that read
// alike but differ in style or link still compare as different.
std::string scrTextFields(const RichDoc& doc, const RichText& t) {
  std::string s = "\"" + richCharsToText(t) + "\" [";
  for (const RichChar& c : t) s += scrCharFields(doc, c) + " ";
  return s + "]";
}

// The document is held as the text docFields makes of it, so later edits to the editor cannot
// change a recorded state.
struct ScrState {
  std::string doc;
  RichPos caret, anchor;
};

ScrState scrStateOf(const RichEditor& e) { return {docFields(*e.doc), e.caret, e.anchor}; }

// Positions are compared as text so that a failure prints their numbers. The three checks are
// independent, and a wrong document does not hide a wrong caret.
void scrExpectState(const ScrState& got, const ScrState& want, const std::string& what) {
  EXPECT_EQ(got.doc, want.doc) << what;
  EXPECT_EQ(scrPosText(got.caret), scrPosText(want.caret)) << what << ": caret";
  EXPECT_EQ(scrPosText(got.anchor), scrPosText(want.anchor)) << what << ": anchor";
}

// Splits at runs of whitespace and knows no quoting, so an argument handled this way, such as a
// link title, is a single word.
std::vector<std::string> scrWords(const std::string& args) {
  std::istringstream in(args);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Reads the leading digits, with an optional minus: "12x" gives 12. A word that does not start
// with a number, or one too large for 32 bits, gives 0 without a failure.
int32_t scrNumber(const std::string& word) {
  int32_t v = 0;
  std::from_chars(word.data(), word.data() + word.size(), v);
  return v;
}

// Wraps a function that wants its arguments as words. The string it returns is the failure text,
// and an empty one means success.
ScriptCommand scrCheck(std::function<std::string(RichEditor&, const std::vector<std::string>&)> fn) {
  return [fn](RichEditor& e, const std::string& args) { return fn(e, scrWords(args)); };
}

// For commands without arguments: whatever follows the name is ignored and success is returned, so
// their effect is judged by the later checks and the expected text.
ScriptCommand scrPlain(std::function<void(RichEditor&)> fn) {
  return [fn](RichEditor& e, const std::string&) {
    fn(e);
    return std::string();
  };
}

}  // namespace

// Reads line by line in three phases. After "=== name", lines belong to the start until the first
// "$ " line; then come commands; the first other line, apart from a counts line, opens the
// expected text.
std::vector<EditScript> readEditScripts(std::string_view text) {
  std::vector<EditScript> scripts;
  std::istringstream in{std::string(text)};
  enum { kStart, kCommands, kExpected } phase = kStart;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("=== ")) {
      // Both counts begin at 0, so a script without a counts line expects no undo and no redo
      // steps.
      scripts.push_back({line.substr(4), "", {}, "", 0, 0});
      phase = kStart;
      continue;
    }
    if (scripts.empty()) {
      if (!line.empty()) ADD_FAILURE() << "text before the first script: " << line;
      continue;
    }
    EditScript& s = scripts.back();
    // Once expected text has begun, a line starting with "$ " is part of it. In the start it is
    // taken as a command, so start text cannot contain such a line.
    if (line.starts_with("$ ") && phase != kExpected) {
      s.commands.push_back(line.substr(2));
      phase = kCommands;
    } else if (line.starts_with("undo ") && phase != kStart) {
      // Reads a line such as "undo 2 redo 0". If the first number is unreadable, the stream fails,
      // redoWord stays empty and the line is reported. In the start phase a line beginning with
      // "undo " is ordinary text.
      std::istringstream counts(line);
      std::string undoWord, redoWord;
      counts >> undoWord >> s.undo >> redoWord >> s.redo;
      if (redoWord != "redo") ADD_FAILURE() << s.name << ": bad counts line " << line;
    } else if (phase == kStart) {
      s.start += line + "\n";
    } else {
      // An empty line after the commands also lands here. Only the end of the expected text is
      // trimmed later, so a blank line before it would take part in the comparison.
      s.expected += line + "\n";
      phase = kExpected;
    }
  }
  for (const EditScript& s : scripts)
    if (s.commands.empty()) ADD_FAILURE() << s.name << ": no commands";
  return scripts;
}

// Turns the marks into punctuation runes, has the result read as Markdown, and then takes the
// runes out of the block texts and table cells, noting their positions. Without a caret mark or
// trailing line the caret stays at the default position.
RichEditorRef markedEditor(std::string_view marked) {
  // Trailing lines "{|} on block N" place a mark on a block that holds no text.
  std::string text = scrTrimEnd(std::string(marked));
  RichPos caret{}, anchor{};
  bool sawCaret = false, sawAnchor = false;
  for (;;) {
    // Trailing lines are taken from the end, one per pass. Each pass shortens the text, so the
    // loop ends at the first last line that is not of this form.
    const size_t lineStart = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    const std::string line = text.substr(lineStart);
    const std::string onBlock = " on block ";
    // The line needs three characters of mark, the ten of " on block " and at least one more for
    // the number. The size test comes first, so that the comparison at index 3 is within the line.
    if (line.size() <= 3 + onBlock.size() || line.compare(3, onBlock.size(), onBlock) != 0) break;
    const bool isCaret = line.starts_with(kScrCaretMark);
    if (!isCaret && !line.starts_with(kScrAnchorMark)) break;
    (isCaret ? caret : anchor) = richPos(scrNumber(line.substr(3 + onBlock.size())), 0);
    (isCaret ? sawCaret : sawAnchor) = true;
    text.resize(lineStart);
    // Removes the newline before the line just cut off, so that the next pass sees the line above
    // it and a second mark can be read.
    text = scrTrimEnd(text);
  }
  // This has to happen before parsing, so that the marks go through the Markdown reader as
  // ordinary characters. As a result a script cannot use U+2038 or U+2041 as text of its own.
  const std::string source = scrReplaceAll(scrReplaceAll(text, kScrCaretMark, kScrCaretUtf8), kScrAnchorMark, kScrAnchorUtf8);
  RichEditorRef editor = newRichEditor(source);
  RichDoc& doc = *editor->doc;
  for (size_t b = 0; b < doc.blocks.size(); ++b) {
    RichBlock& block = *doc.blocks[b];
    const int32_t bi = static_cast<int32_t>(b);
    // The position passed in names the block, and for cells below also row and column;
    // scrTakeMarks fills in the offset. A mark found here overrides one from a trailing line.
    scrTakeMarks(block.text, richPos(bi, 0), caret, anchor, sawCaret, sawAnchor);
    for (size_t r = 0; r < block.rows.size(); ++r)
      for (size_t c = 0; c < block.rows[r].size(); ++c)
        scrTakeMarks(block.rows[r][c], richPos(bi, 0, static_cast<int32_t>(r), static_cast<int32_t>(c)), caret, anchor, sawCaret, sawAnchor);
  }
  editor->caret = caret;
  // Without an anchor mark nothing is selected, which is the same as the anchor standing at the
  // caret.
  editor->anchor = sawAnchor ? anchor : caret;
  return editor;
}

// The inverse of markedEditor: puts the mark runes into a clone of the document, writes that as
// Markdown and turns the runes back into marks. The editor's own document is left without marks.
std::string markedMarkdown(const RichEditor& editor) {
  const RichDocRef doc = cloneRichDoc(*editor.doc);
  std::string trailer;
  // The later position first, so that the earlier one's offset stays right.
  struct Mark {
    RichPos pos;
    int32_t rune;
  };
  std::vector<Mark> marks = {{editor.caret, kScrCaretRune}};
  // An anchor equal to the caret is left out, matching how markedEditor reads a text with only a
  // caret mark.
  if (editor.anchor != editor.caret) marks.push_back({editor.anchor, kScrAnchorRune});
  // With the anchor at 2 and the caret at 5 of one text, inserting at 2 first would shift the
  // caret's place to 6.
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return posLess(b.pos, a.pos); });
  for (const Mark& m : marks) {
    // A block without text has no place for a rune, so the mark becomes a trailing line. These
    // lines follow the sorted order: with the caret on block 3 and the anchor on block 1, the
    // caret's line comes first, and a script has to list them so.
    if (!hasTextAt(*doc, m.pos)) {
      trailer += (m.rune == kScrCaretRune ? kScrCaretMark : kScrAnchorMark) + " on block " + std::to_string(m.pos.block) + "\n";
      continue;
    }
    RichText& text = textAt(*doc, m.pos);
    // Inserting past the end of the text would be undefined, so an offset outside it is brought to
    // the nearest end.
    const int32_t at = std::clamp<int32_t>(m.pos.offset, 0, static_cast<int32_t>(text.size()));
    text.insert(text.begin() + at, scrMarkChar(*doc, text, at, m.rune));
  }
  std::string md = richDocToMarkdown(*doc);
  md = scrReplaceAll(scrReplaceAll(md, kScrCaretUtf8, kScrCaretMark), kScrAnchorUtf8, kScrAnchorMark);
  return scrTrimEnd(md) + (trailer.empty() ? "" : "\n" + scrTrimEnd(trailer));
}

// Writes the document's fields out as text for exact comparison. It shows differences that
// Markdown output may hide, such as link entries that no character refers to any more.
std::string docFields(const RichDoc& doc) {
  std::ostringstream o;
  for (size_t i = 0; i < doc.blocks.size(); ++i) {
    const RichBlock& b = *doc.blocks[i];
    o << "block " << i << " kind " << int(b.kind) << " level " << b.level << " lang \"" << b.lang << "\" quote " << b.quoteDepth << " items";
    // A checked level of kind 2 that starts at 1 is written " {2 x start 1}", with " cont" added
    // when it is continued.
    for (const ListLevel& l : b.items) o << " {" << int(l.kind) << (l.checked ? " x" : "") << " start " << l.start << (l.continued ? " cont" : "") << "}";
    o << "\n  " << scrTextFields(doc, b.text) << "\n";
    for (const auto& row : b.rows) {
      o << "  row";
      for (const RichText& cell : row) o << " | " << scrTextFields(doc, cell);
      o << "\n";
    }
    o << "  aligns";
    for (CellAlign a : b.aligns) o << ' ' << int(a);
    o << "\n";
  }
  o << "links " << doc.links.size() << "\n";
  for (const RichLink& l : doc.links) o << "  " << (l.isImage ? "img " : "link ") << l.url << '|' << l.title << '|' << l.alt << "\n";
  return o.str();
}

void scriptUndo(RichEditor& editor) { undoEdit(editor); }
void scriptRedo(RichEditor& editor) { redoEdit(editor); }
void scriptPlaceCaret(RichEditor& editor, const RichPos& p, bool extend) { placeCaret(editor, p, extend); }

namespace {

// "\n", "\r", "\t" and "\\" in a script argument stand for those characters.
std::string scrUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    // Advancing here consumes the escaped character too, so a doubled backslash followed by n
    // gives a backslash and an n, not a newline. Besides the escapes listed above, "\0" gives a
    // zero byte, and any other character stands for itself.
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == '0' ? '\0' : c;
  }
  return out;
}

// Undoes scrUnescape for newline, carriage return, tab and backslash, so that a value with these
// in a failure message can be copied into a script as an argument.
std::string scrEscape(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : c == '\t' ? std::string("\\t") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A move command: "shift" keeps the anchor.
ScriptCommand scrMove(RichPos (*step)(const RichDoc&, const RichPos&)) {
  // The step starts from the caret, not from the anchor, also when a selection exists.
  return [step](RichEditor& e, const std::string& args) {
    placeCaret(e, step(*e.doc, e.caret), args.find("shift") != std::string::npos);
    return std::string();
  };
}

// The whole rest of the line is compared, not its words, so spaces count. Without an argument the
// query is expected to give an empty string.
ScriptCommand scrExpectText(std::string (*query)(const RichEditor&), const char* name) {
  return [query, name](RichEditor& e, const std::string& args) {
    const std::string got = query(e), want = scrUnescape(args);
    return got == want ? std::string() : std::string(name) + " is \"" + scrEscape(got) + "\"";
  };
}

}  // namespace

// Maps the first word of a command line to its function. Each function returns an empty string on
// success or a description of what went wrong, which runEditScript reports.
std::map<std::string, ScriptCommand> editScriptCommands() {
  std::map<std::string, ScriptCommand> c;
  c["bold"] = scrPlain([](RichEditor& e) { toggleStyle(e, 0); });
  c["italic"] = scrPlain([](RichEditor& e) { toggleStyle(e, 1); });
  c["strike"] = scrPlain([](RichEditor& e) { toggleStyle(e, 2); });
  c["code"] = scrPlain([](RichEditor& e) { toggleStyle(e, 3); });
  // link URL [TITLE]; "link" alone removes.
  c["link"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    applyLink(e, w.size() > 0 ? w[0] : "", w.size() > 1 ? w[1] : "");
    return std::string();
  });
  // Typing as the text area does it: one step per burst, the typing style, a link continued only
  // strictly inside it.
  c["type"] = [](RichEditor& e, const std::string& text) {
    typeText(e, scrUnescape(text));
    return std::string();
  };
  // keys TEXT: each character typed on its own, as the keyboard does, so that shortcuts apply.
  c["keys"] = [](RichEditor& e, const std::string& text) {
    const std::string keys = scrUnescape(text);
    for (size_t i = 0; i < keys.size();) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with the byte before:
      // "é" is two bytes and is typed in one call. A combining mark is a character of its own and
      // is typed separately.
      size_t len = 1;
      while (i + len < keys.size() && (static_cast<unsigned char>(keys[i + len]) & 0xC0) == 0x80) ++len;
      typeText(e, std::string_view(keys).substr(i, len));
      i += len;
    }
    return std::string();
  };
  c["enter"] = scrPlain(splitBlock);
  c["linebreak"] = scrPlain(insertLineBreak);
  c["backspace"] = scrPlain(deleteBackward);
  c["delete"] = scrPlain(deleteForward);
  c["cut"] = scrPlain([](RichEditor& e) { deleteSelectedText(e); });
  c["paste"] = [](RichEditor& e, const std::string& text) {
    // The pasted Markdown comes from the script line itself, with "\n" for its line breaks.
    pasteMarkdown(e, scrUnescape(text));
    return std::string();
  };
  c["left"] = scrMove(positionBefore);
  c["right"] = scrMove(positionAfter);
  c["wordleft"] = scrMove(previousWordStart);
  c["wordright"] = scrMove(nextWordStart);
  c["selectall"] = scrPlain(selectAll);
  // doubleclick BLOCK OFFSET [ROW COL]: the word there is selected.
  c["doubleclick"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    if (w.size() < 2) return std::string("doubleclick needs a block and an offset");
    // Row and column are 0 when not given. The position is clamped to the document before the word
    // is looked up.
    const RichPos p = clampPos(*e.doc, richPos(scrNumber(w[0]), scrNumber(w[1]), w.size() > 2 ? scrNumber(w[2]) : 0, w.size() > 3 ? scrNumber(w[3]) : 0));
    const auto [start, end] = wordRangeAt(e, p);
    // The first call sets caret and anchor to the start of the word, and the second moves only the
    // caret, so the selection runs forward from start to end.
    placeCaret(e, richPos(p.block, start, p.row, p.col), false);
    placeCaret(e, richPos(p.block, end, p.row, p.col), true);
    return std::string();
  });
  // Checks of the clipboard forms: the rest of the line, escaped.
  c["plaintext"] = scrExpectText(selectionPlainText, "selectionPlainText");
  c["markdown"] = scrExpectText(selectionMarkdown, "selectionMarkdown");
  // caret BLOCK OFFSET [ROW COL], and "select" the same keeping the anchor.
  c["caret"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    if (w.size() < 2) return std::string("caret needs a block and an offset");
    // The numbers go to placeCaret as written, without the clampPos that doubleclick applies.
    scriptPlaceCaret(e, richPos(scrNumber(w[0]), scrNumber(w[1]), w.size() > 2 ? scrNumber(w[2]) : 0, w.size() > 3 ? scrNumber(w[3]) : 0), false);
    return std::string();
  });
  c["select"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    if (w.size() < 2) return std::string("select needs a block and an offset");
    scriptPlaceCaret(e, richPos(scrNumber(w[0]), scrNumber(w[1]), w.size() > 2 ? scrNumber(w[2]) : 0, w.size() > 3 ? scrNumber(w[3]) : 0), true);
    return std::string();
  });
  c["image"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    insertImage(e, w.size() > 0 ? w[0] : "", w.size() > 1 ? w[1] : "");
    return std::string();
  });
  c["blockstyle"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    // The number is cast to BlockStyle without a range check, so it has to be the value of an
    // enumerator. No argument means 0.
    setBlockStyle(e, static_cast<BlockStyle>(w.empty() ? 0 : scrNumber(w[0])));
    return std::string();
  });
  c["bullets"] = scrPlain([](RichEditor& e) { setListKind(e, ListKind::bullet); });
  c["numbers"] = scrPlain([](RichEditor& e) { setListKind(e, ListKind::ordered); });
  c["tasks"] = scrPlain([](RichEditor& e) { setListKind(e, ListKind::task); });
  c["indent"] = scrPlain(indentBlocks);
  c["outdent"] = scrPlain(outdentBlocks);
  c["quote"] = scrPlain(toggleQuote);
  c["tick"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    // Without a block number the caret's block is used.
    toggleTaskChecked(e, w.empty() ? e.caret.block : scrNumber(w[0]));
    return std::string();
  });
  c["rule"] = scrPlain(insertHorizontalLine);
  c["paragraph"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    insertParagraphAt(e, w.empty() ? 0 : scrNumber(w[0]));
    return std::string();
  });
  c["table"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    insertTable(e, w.size() > 0 ? scrNumber(w[0]) : 3, w.size() > 1 ? scrNumber(w[1]) : 3);
    return std::string();
  });
  c["rowabove"] = scrPlain([](RichEditor& e) { insertTableRow(e, false); });
  c["rowbelow"] = scrPlain([](RichEditor& e) { insertTableRow(e, true); });
  c["colleft"] = scrPlain([](RichEditor& e) { insertTableColumn(e, false); });
  c["colright"] = scrPlain([](RichEditor& e) { insertTableColumn(e, true); });
  c["delrow"] = scrPlain(deleteTableRow);
  c["delcol"] = scrPlain(deleteTableColumn);
  c["align"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    const std::string a = w.empty() ? "" : w[0];
    // Any other word, or none, sets caNone.
    setColumnAlign(e, a == "left" ? caLeft : a == "center" ? caCenter : a == "right" ? caRight : caNone);
    return std::string();
  });
  c["tab"] = scrPlain([](RichEditor& e) { nextTableCell(e, false); });
  c["shifttab"] = scrPlain([](RichEditor& e) { nextTableCell(e, true); });
  c["undo"] = scrPlain(scriptUndo);
  c["redo"] = scrPlain(scriptRedo);
  // Checks. active BIT 0|1: isStyleActive. linkrange START END: linkRangeAt. linkurl [URL]:
  // linkAtCaret's address. pending STYLE|none: the typing style. canindent 0|1.
  c["active"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    if (w.size() < 2) return std::string("active needs a bit and 0 or 1");
    const bool got = isStyleActive(e, scrNumber(w[0]));
    // Only "1" expects true; any other second word expects false.
    return got == (w[1] == "1") ? std::string() : "isStyleActive(" + w[0] + ") is " + (got ? "true" : "false");
  });
  c["linkrange"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    if (w.size() < 2) return std::string("linkrange needs a start and an end");
    const LinkRange r = linkRangeAt(e);
    // The position in the range has to equal the caret as well. The failure text shows only start
    // and end, so if those look right, it is the position that differs.
    const bool ok = r.start == scrNumber(w[0]) && r.end == scrNumber(w[1]) && r.pos == e.caret;
    return ok ? std::string() : "linkRangeAt is " + std::to_string(r.start) + ", " + std::to_string(r.end);
  });
  c["linkurl"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    const std::string got = linkAtCaret(e).url, want = w.empty() ? "" : w[0];
    return got == want ? std::string() : "linkAtCaret is \"" + got + "\"";
  });
  c["pending"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    // The style is compared as a decimal number. "pending 0" expects a typing style that is set
    // and plain, which is different from "none", where no typing style is set.
    const std::string got = e.hasPendingStyle ? std::to_string(e.pendingStyle) : "none";
    const std::string want = w.empty() ? "none" : w[0];
    return got == want ? std::string() : "typing style is " + got;
  });
  c["canindent"] = scrCheck([](RichEditor& e, const std::vector<std::string>& w) {
    const bool got = canIndent(e);
    // Without an argument the command expects false.
    return got == (!w.empty() && w[0] == "1") ? std::string() : std::string("canIndent is ") + (got ? "true" : "false");
  });
  return c;
}

// Splits at the first space only, so further spaces belong to the arguments: "type", two spaces
// and "a" types a space and an "a". A line without a space is all name.
std::string runScriptCommand(RichEditor& editor, const std::map<std::string, ScriptCommand>& commands, const std::string& line) {
  const size_t space = line.find(' ');
  const std::string name = line.substr(0, space), args = space == std::string::npos ? "" : line.substr(space + 1);
  const auto it = commands.find(name);
  if (it == commands.end()) return "unknown command \"" + name + "\"";
  return it->second(editor, args);
}

// Builds the editor from the start, runs the commands, compares text and step counts, then walks
// the undo history back and forth. The checks are non-fatal, so a failing command does not stop
// the ones after it.
void runEditScript(const EditScript& script, const std::map<std::string, ScriptCommand>& commands) {
  SCOPED_TRACE("script \"" + script.name + "\"");
  RichEditorRef editor = markedEditor(script.start);
  // The start is read the way it is meant: its marks come back where they were put.
  EXPECT_EQ(markedMarkdown(*editor), scrTrimEnd(script.start)) << "the start does not read back as written";
  ScrState beforeFirstStep;
  bool recorded = false;
  for (const std::string& line : script.commands) {
    // The state is taken before each command because only afterwards is it known whether the
    // command added an undo step.
    const ScrState before = scrStateOf(*editor);
    const size_t steps = editor->undoStack.size();
    const std::string failure = runScriptCommand(*editor, commands, line);
    if (!failure.empty()) ADD_FAILURE() << "$ " << line << ": " << failure;
    // Only the first command that makes the undo stack grow is recorded. Caret moves before it are
    // not steps: after "right" and "type x", undoing everything should lead back to the state
    // after "right", not to the script's start.
    if (!recorded && editor->undoStack.size() > steps) {
      beforeFirstStep = before;
      recorded = true;
    }
  }
  EXPECT_EQ(markedMarkdown(*editor), scrTrimEnd(script.expected));
  EXPECT_EQ(static_cast<int>(editor->undoStack.size()), script.undo) << "undo steps";
  EXPECT_EQ(static_cast<int>(editor->redoStack.size()), script.redo) << "redo steps";
  // Undo to the start and redo to the end, field by field.
  const ScrState end = scrStateOf(*editor);
  // The sizes are saved first because the undo and redo calls below change both stacks.
  const size_t undoSteps = editor->undoStack.size(), redoSteps = editor->redoStack.size();
  for (size_t i = 0; i < undoSteps; ++i) scriptUndo(*editor);
  // Compared only if some step was recorded, there is something to undo, and the script left
  // nothing to redo.
  if (recorded && undoSteps > 0 && redoSteps == 0) scrExpectState(scrStateOf(*editor), beforeFirstStep, "undone to the start");
  // This redoes everything, including steps the script itself had undone. With 2 undo and 1 redo
  // steps, two undos leave 3 to redo, and redoing all of them goes one step past the script's end,
  // which is why the last comparison requires that no redo steps were left.
  for (size_t i = 0; i < undoSteps + redoSteps; ++i) scriptRedo(*editor);
  if (redoSteps == 0) scrExpectState(scrStateOf(*editor), end, "redone to the end");
}

// The command table is built once and shared, while each script gets its own editor, so scripts do
// not affect one another.
void runEditScripts(std::string_view text) {
  const std::map<std::string, ScriptCommand> commands = editScriptCommands();
  for (const EditScript& s : readEditScripts(text)) runEditScript(s, commands);
}

}  // namespace mirsel::edtest
