// Long seeded runs of every editing command on random documents, with the editor's invariants
// checked after each step and cmark-gfm reading what the edited document writes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cmarkxml.h"
#include "editscript.h"
#include "help/richblocks.h"
#include "help/richcaret.h"
#include "help/richinline.h"
#include "help/richmarkdown.h"
#include "help/richpaste.h"
#include "help/richtables.h"
#include "help/richtyping.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The pieces are joined with an extra newline, so a blank line parts one from the next. The empty
// piece adds nothing but blank space, and a document may consist of that alone.
const char* const kRndPieces[] = {
    "plain words here\n",      "**bold** and *it* and ~~gone~~\n", "`code` [link](http://a.example/ \"t\")\n",
    "# Heading\n",             "## Second *one*\n",                "- a\n- b\n  - c\n",
    "1. one\n2. two\n\n   more\n", "- [ ] task\n- [x] done\n",     "> quoted\n> > deeper\n",
    "```c\nint x;\n\nx++;\n```\n", "***\n",                          "| h | i |\n| :-- | --: |\n| 1 | 2 |\n",
    "![pic](p.png) after\n",   "a  \nbreak\n",                     "<div>\nraw\n</div>\n",
    "x <span>y</span> z\n",    "7. seven\n8. eight\n",             "",
};

// Markdown markers, line breaks, blanks and a letter of two bytes, used both for typing and for
// pasting.
const char* const kRndTexts[] = {"a", "bc ", "\n", "*", "[", "# ", "- ", "1. ", "|", "`", "\xC3\xA9", "x\r\ny", "  ", "> "};

// One generator drives the start document and all later choices, so a seed replays a whole run.
// The standard leaves the algorithm of uniform_int_distribution open, so a seed may give another
// run with another standard library.
struct RndRun {
  std::mt19937 rng;
  explicit RndRun(unsigned seed) : rng(seed) {}
  // Gives 0 to n - 1. n must be at least 1, as the distribution has no valid range otherwise.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  std::string document() {
    std::string md;
    for (int i = 1 + pick(6); i > 0; --i) md += std::string(kRndPieces[pick(static_cast<int>(std::size(kRndPieces)))]) + "\n";
    return md;
  }

  // Finds a valid position by drawing slightly too far and clamping, so the ends of texts and
  // tables come up often. The document must hold at least one block.
  RichPos anyPos(const RichDoc& doc) {
    const int32_t b = pick(static_cast<int>(doc.blocks.size()));
    const RichBlock& block = *doc.blocks[static_cast<size_t>(b)];
    // The row may be one past the last and the column may exceed the table's width; both are drawn
    // that way on purpose and clamped next.
    RichPos p = richPos(b, 0, block.kind == BlockKind::table ? pick(static_cast<int>(block.rows.size()) + 1) : 0, block.kind == BlockKind::table ? pick(4) : 0);
    p = clampPos(doc, p);
    // The first clamp has to come before this, because the length is that of the cell the position
    // really names. The offset may then be one past the end, which the second clamp takes back.
    p.offset = pick(textLenAt(doc, p) + 2);
    return clampPos(doc, p);
  }

  // One command of the editor, chosen at random; returns its name for the failure report.
  std::string step(RichEditor& e) {
    // Adding a case or another draw shifts every later choice, so the known seeds then stand for
    // different runs.
    switch (pick(32)) {
      case 0: edtest::scriptPlaceCaret(e, anyPos(*e.doc), false); return "place";
      case 1: edtest::scriptPlaceCaret(e, anyPos(*e.doc), true); return "extend";
      case 2: toggleStyle(e, pick(4)); return "toggleStyle";
      case 3: typeText(e, kRndTexts[pick(static_cast<int>(std::size(kRndTexts)))]); return "typeText";
      // One draw in three passes an empty destination.
      case 4: applyLink(e, pick(3) ? "notes/b.md" : "", pick(2) ? "" : "T"); return "applyLink";
      case 5: resetPendingStyle(e); return "resetPendingStyle";
      case 6: setListKind(e, static_cast<ListKind>(pick(3))); return "setListKind";
      case 7: indentBlocks(e); return "indentBlocks";
      case 8: outdentBlocks(e); return "outdentBlocks";
      case 9: toggleQuote(e); return "toggleQuote";
      // The index may be one past the last block.
      case 10: toggleTaskChecked(e, pick(static_cast<int>(e.doc->blocks.size()) + 1)); return "toggleTaskChecked";
      case 11: insertHorizontalLine(e); return "insertHorizontalLine";
      // Runs from -1 to the number of blocks, so both ends are overstepped by one.
      case 12: insertParagraphAt(e, pick(static_cast<int>(e.doc->blocks.size()) + 2) - 1); return "insertParagraphAt";
      // Zero rows or columns are asked for as well; the result must still pass the table checks in
      // rndBreach.
      case 13: insertTable(e, pick(4), pick(4)); return "insertTable";
      case 14: insertTableRow(e, pick(2) == 0); return "insertTableRow";
      case 15: insertTableColumn(e, pick(2) == 0); return "insertTableColumn";
      case 16: deleteTableRow(e); return "deleteTableRow";
      case 17: deleteTableColumn(e); return "deleteTableColumn";
      case 18: setColumnAlign(e, static_cast<CellAlign>(1 + pick(3))); return "setColumnAlign";
      case 19: nextTableCell(e, pick(2) == 0); return "nextTableCell";
      case 20: setBlockStyle(e, static_cast<BlockStyle>(pick(8))); return "setBlockStyle";
      case 21: insertImage(e, "q.png", pick(2) ? "alt" : ""); return "insertImage";
      case 22: {
        // Has to come before the deletion, because the entry must hold the state before the step,
        // which the test compares.
        recordUndo(e, RichEditKind::ekDeleting);
        deleteRange(e, selectionStart(e), selectionEnd(e));
        commitEdit(e);
        return "deleteRange";
      }
      case 23: edtest::scriptUndo(e); return "undo";
      case 24: edtest::scriptRedo(e); return "redo";
      case 25: {
        const RichPos a = anyPos(*e.doc);
        // Caret and anchor are set directly and drawn independently, so the anchor may lie after
        // the caret or in another table cell.
        e.anchor = a;
        e.caret = anyPos(*e.doc);
        return "select";
      }
      case 26: splitBlock(e); return "splitBlock";
      case 27: pick(2) ? deleteBackward(e) : deleteForward(e); return "deleteBackward/Forward";
      case 28: {
        // Static, so the examples are read once and shared by all seeds.
        static const std::vector<mdtest::GfmExample> examples = mdtest::readGfmExamples();
        // With no examples the short texts are used, which also keeps pick from being called with
        // 0 below.
        if (examples.empty() || pick(3) == 0) {
          pasteMarkdown(e, kRndTexts[pick(static_cast<int>(std::size(kRndTexts)))]);
          return "paste";
        }
        const size_t k = static_cast<size_t>(pick(static_cast<int>(examples.size())));
        pasteMarkdown(e, examples[k].markdown);
        // The example's number goes into the trail, so a failing paste can be found again.
        return "paste example " + std::to_string(examples[k].number);
      }
      case 29: {
        // One move in three extends the selection instead of dropping it.
        const bool shift = pick(3) == 0;
        switch (pick(6)) {
          case 0: placeCaret(e, positionBefore(*e.doc, e.caret), shift); return "left";
          case 1: placeCaret(e, positionAfter(*e.doc, e.caret), shift); return "right";
          case 2: placeCaret(e, previousWordStart(*e.doc, e.caret), shift); return "wordleft";
          case 3: placeCaret(e, nextWordStart(*e.doc, e.caret), shift); return "wordright";
          case 4: selectAll(e); return "selectAll";
          default: {
            const RichPos p = anyPos(*e.doc);
            const auto [a, z] = wordRangeAt(e, p);
            // The range is a pair of offsets within the one text that p names, so block, row and
            // column stay the same for both ends. The first call sets the anchor, the second
            // extends to the end of the word.
            placeCaret(e, richPos(p.block, a, p.row, p.col), false);
            placeCaret(e, richPos(p.block, z, p.row, p.col), true);
            return "doubleclick";
          }
        }
      }
      case 30: {
        // The clipboard forms never fail, and the Markdown of a selection reads back.
        const std::string md = selectionMarkdown(e);
        // Without a selection the plain text must be empty. With one, both sides are true whatever
        // the text is, since a selection over empty blocks may give no characters.
        EXPECT_EQ(hasSelection(e) || !selectionPlainText(e).empty(), hasSelection(e));
        markdownToRichDoc(md);
        if (pick(2)) deleteSelectedText(e);
        else insertLineBreak(e);
        return "copy and cut or break";
      }
      default: {
        // Tables and the caret in them come up more often this way.
        if (tableAtCaret(e) && pick(2)) {
          nextTableCell(e, false);
          return "nextTableCell";
        }
        toggleStyle(e, pick(4));
        return "toggleStyle";
      }
    }
  }
};

// What must hold after every step; the first breach is returned.
std::string rndBreach(const RichEditor& e) {
  const RichDoc& doc = *e.doc;
  if (doc.blocks.empty()) return "no blocks";
  // Normalising works in place, so it runs on a clone and the document under test stays as the
  // step left it.
  const RichDocRef normal = cloneRichDoc(doc);
  normalizeDoc(*normal);
  // A document that is already normal must come through unchanged, so any difference in the fields
  // means that a command skipped the normalising.
  if (edtest::docFields(*normal) != edtest::docFields(doc)) return "not normalised";
  // Clamping leaves a valid position alone, so a changed result shows that the caret pointed
  // outside the document.
  if (clampPos(doc, e.caret) != e.caret) return "caret out of place";
  if (clampPos(doc, e.anchor) != e.anchor) return "anchor out of place";
  auto checkText = [&](const RichText& t, bool code) -> std::string {
    for (const RichChar& c : t) {
      // Link n stands for entry n - 1 and 0 for no link, so a number equal to the count is still
      // valid.
      if (c.link < 0 || static_cast<size_t>(c.link) > doc.links.size()) return "a link indexes nothing";
      // Characters in a code block must carry neither style nor link.
      if (code && (c.link != 0 || c.style != 0)) return "styled code";
    }
    return "";
  };
  for (const RichBlockRef& b : doc.blocks) {
    if (std::string s = checkText(b->text, isCodeBlock(*b)); !s.empty()) return s;
    if (b->kind != BlockKind::table) continue;
    if (b->rows.empty() || b->aligns.empty()) return "empty table";
    for (const auto& row : b->rows) {
      // The alignments set the number of columns, and every row must have just as many cells.
      if (row.size() != b->aligns.size()) return "table not rectangular";
      for (const RichText& cell : row)
        if (std::string s = checkText(cell, false); !s.empty()) return s;
    }
  }
  return "";
}

std::string rndReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, or the loop would not end.
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// The oracle's own rules, taken off both trees: cmark-gfm reads no task marker inside a block
// quote, it counts a blank line after a thematic break in an item towards a loose list, and it
// holds no paragraph in an empty task item.
std::string rndOracleRules(std::string xml) {
  // The first pass rewrites or drops single lines of the tree, where the indent shows the depth.
  // The second removes paragraphs left without children, which can be seen only after their text
  // lines are gone.
  std::istringstream in(xml);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const size_t indent = line.find_first_not_of(' ');
    std::string body = indent == std::string::npos ? line : line.substr(indent);
    // The rest of the line is dropped with the name, so whether a task is ticked does not take
    // part in this comparison.
    if (body.starts_with("tasklist ")) body = "item";
    // Nine is the length of the prefix: "text|[x] done" becomes "text|done".
    if (body.starts_with("text|[x] ") || body.starts_with("text|[ ] ")) body = "text|" + body.substr(9);
    // Must follow the cut above, which can itself leave a bare "text|".
    if (body == "text|" || body == "text|[ ]" || body == "text|[x]") continue;
    out += line.substr(0, indent == std::string::npos ? 0 : indent) + body + "\n";
  }
  // An empty task item: our tree holds an empty paragraph in it, cmark-gfm's nothing.
  std::vector<std::string> lines;
  std::istringstream again(out);
  for (std::string line; std::getline(again, line);) lines.push_back(line);
  std::string kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t indent = lines[i].find_first_not_of(' ');
    const size_t next = i + 1 < lines.size() ? lines[i + 1].find_first_not_of(' ') : 0;
    // Children are indented deeper than their parent. A paragraph at indent 4 followed by a line
    // at indent 2 or 4, or by nothing, is therefore empty and is dropped; followed by a text at
    // indent 6 it stays.
    if (indent != std::string::npos && lines[i].substr(indent) == "paragraph" && (i + 1 == lines.size() || next <= indent)) continue;
    kept += lines[i] + "\n";
  }
  // Both values of the attribute go, so tight and loose lists count as equal here.
  return rndReplaceAll(rndReplaceAll(kept, " tight=true", ""), " tight=false", "");
}

// The trees are first compared as they are, and the looser rules apply only if that fails. The
// report is filled in on any first mismatch, even if the rules then bring the trees together, so
// it means something only when the result is false.
bool rndOracleAgrees(const std::string& markdown, const std::string& file, std::string& report) {
  const mdtest::CmarkComparison c = mdtest::compareWithCmarkGfm(markdown, file);
  if (c.agrees) return true;
  const size_t a = c.report.find("ours:\n"), b = c.report.find("cmark-gfm:\n");
  report = c.report;
  // Without both headings the report cannot be split into trees, and the mismatch stands.
  if (a == std::string::npos || b == std::string::npos) return false;
  // 6 and 11 are the lengths of the two headings with their line breaks. Our tree has to come
  // first in the report, since it is cut out as the text between them.
  return rndOracleRules(c.report.substr(a + 6, b - a - 6)) == rndOracleRules(c.report.substr(b + 11));
}

// An address typed or pasted as plain text, or left when its link is removed: cmark-gfm's autolinks extend
// over what follows (an image's "![](q.png)") where our reader ends the address; left out of the
// comparison.
bool rndHasBareAddress(const RichDoc& doc) {
  auto bare = [](const RichText& t) {
    // Written as i + 2 < size, so that texts shorter than three characters are skipped without an
    // unsigned subtraction going below zero.
    for (size_t i = 0; i + 2 < t.size(); ++i) {
      // Characters that already belong to a link are written as one and do not count as a bare
      // address.
      if (t[i].rune == ':' && t[i + 1].rune == '/' && t[i + 2].rune == '/' && t[i].link == 0) return true;
      // Pasted examples bring mail addresses and "www." that cmark-gfm links on its own.
      if ((t[i].rune == '@' || (t[i].rune == 'w' && t[i + 1].rune == 'w' && t[i + 2].rune == 'w')) && t[i].link == 0) return true;
    }
    return false;
  };
  for (const RichBlockRef& b : doc.blocks) {
    if (bare(b->text)) return true;
    for (const auto& row : b->rows)
      for (const RichText& cell : row)
        if (bare(cell)) return true;
  }
  return false;
}

// Runs 80 random commands on each of 150 seeded documents. After each command the invariants and
// any new undo entry are checked, and twice in a run the written Markdown is read by cmark-gfm and
// by our reader. The first failure ends the test with the seed, the start text and the commands so
// far, which is enough to replay it.
TEST(RichEditRandom, EveryCommandKeepsTheDocumentSound) {
  testsupport::ScratchDir dir("richedit-random");
  int compared = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    RndRun run(seed);
    const std::string start = run.document();
    RichEditorRef e = newRichEditor(start);
    std::string trail;
    for (int k = 0; k < 80; ++k) {
      // A step that records an undo entry records the state it started from.
      const std::string before = edtest::docFields(*e->doc);
      const RichPos caretBefore = e->caret, anchorBefore = e->anchor;
      // The document pointer of the top entry tells whether the step pushed a new one.
      const RichDoc* lastEntry = e->undoStack.empty() ? nullptr : e->undoStack.back().doc.get();
      const std::string name = run.step(*e);
      trail += name + " ";
      std::string breach = rndBreach(*e);
      // Undo is left out because it takes an entry off the stack, and the older one that then lies
      // on top does not describe the state before this step. Redo is checked like any other
      // command.
      if (breach.empty() && name != "undo" && !e->undoStack.empty() && e->undoStack.back().doc.get() != lastEntry) {
        const UndoEntry& entry = e->undoStack.back();
        if (edtest::docFields(*entry.doc) != before || entry.caret != caretBefore || entry.anchor != anchorBefore) breach = "the undo entry is not the state before the step";
      }
      if (!breach.empty()) {
        ADD_FAILURE() << "seed " << seed << " step " << k << ": " << breach << "\nstart:\n" << start << "\ncommands: " << trail << "\n" << edtest::docFields(*e->doc);
        // Later steps would run on a broken document and only report the same breach again.
        return;
      }
      // True for steps 39 and 79, which makes at most two comparisons for each seed and 300 in
      // all.
      if (k % 40 == 39 && !rndHasBareAddress(*e->doc)) {
        const std::string written = richDocToMarkdown(*e->doc);
        std::string report;
        // Counted before the comparison, so that the check at the end sees how many documents
        // really reached cmark-gfm.
        ++compared;
        if (!rndOracleAgrees(written, dir.str("edited.md"), report)) {
          ADD_FAILURE() << "seed " << seed << " step " << k << ": cmark-gfm reads otherwise\nstart:\n" << start << "\ncommands: " << trail << "\nwritten:\n" << written << "\n" << report;
          return;
        }
      }
    }
  }
  // The documents left out of the comparison stay a minority.
  EXPECT_GT(compared, 150) << compared << " of 300 compared";
}

}  // namespace
}  // namespace mirsel
