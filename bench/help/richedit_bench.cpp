// Editing commands on a 1 MB document (about a million characters in some twenty thousand blocks):
// bold over everything, one character typed, a list over everything, a table row added, and the
// deep copy every recorded undo step makes, which is the floor under each command that records one.
#include <benchmark/benchmark.h>

#include <string>

#include "help/richblocks.h"
#include "help/richeditor.h"
#include "help/richinline.h"
#include "help/richtables.h"

namespace {

using namespace mirsel;

std::string megabyteOfNotes() {
  const std::string pieces[] = {
      "Plain words of a note, with **bold**, *italic* and `code` and a [link](http://a.example/).\n\n",
      "- a list item of some length\n- another one\n  - nested\n\n",
      "| cut | depth |\n| --- | --: |\n| 1 | 2.5 |\n\n",
      "> a quoted line ~~struck~~\n\n",
      "```\nG1 X10 Y10\nG1 Z-1\n```\n\n",
  };
  std::string text;
  for (size_t i = 0; text.size() < (1u << 20); ++i) text += pieces[i % std::size(pieces)];
  return text;
}

RichEditorRef bigEditor() {
  static const std::string text = megabyteOfNotes();
  return newRichEditor(text);
}

RichPos docEnd(const RichDoc& doc) {
  const int32_t last = static_cast<int32_t>(doc.blocks.size()) - 1;
  return clampPos(doc, richPos(last, 1 << 30, 1 << 30, 1 << 30));
}

// The history is emptied between rounds, untimed: two hundred copies of a megabyte document would
// measure the allocator instead.
void dropHistory(benchmark::State& state, RichEditor& e) {
  state.PauseTiming();
  e.undoStack.clear();
  e.redoStack.clear();
  state.ResumeTiming();
}

void BM_UndoCopy(benchmark::State& state) {
  RichEditorRef e = bigEditor();
  for (auto _ : state) {
    RichDocRef copy = cloneRichDoc(*e->doc);
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_UndoCopy)->Unit(benchmark::kMillisecond);

void BM_BoldEverything(benchmark::State& state) {
  RichEditorRef e = bigEditor();
  e->anchor = richPos(0, 0);
  e->caret = docEnd(*e->doc);
  for (auto _ : state) {
    toggleStyle(*e, 0);
    dropHistory(state, *e);
  }
}
BENCHMARK(BM_BoldEverything)->Unit(benchmark::kMillisecond);

// One burst of typing records its step once: the later characters cost no copy.
void BM_TypeOneCharacter(benchmark::State& state) {
  RichEditorRef e = bigEditor();
  e->caret = e->anchor = richPos(static_cast<int32_t>(e->doc->blocks.size()) / 2, 0);
  recordUndo(*e, RichEditKind::ekTyping);
  for (auto _ : state) {
    recordUndo(*e, RichEditKind::ekTyping);
    insertText(*e, "x", 0, 0);
    commitEdit(*e);
  }
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond);

void BM_ListOverEverything(benchmark::State& state) {
  RichEditorRef e = bigEditor();
  e->anchor = richPos(0, 0);
  e->caret = docEnd(*e->doc);
  for (auto _ : state) {
    setListKind(*e, ListKind::bullet);
    dropHistory(state, *e);
  }
}
BENCHMARK(BM_ListOverEverything)->Unit(benchmark::kMillisecond);

void BM_TableRow(benchmark::State& state) {
  RichEditorRef e = bigEditor();
  int32_t table = 0;
  while (e->doc->blocks[static_cast<size_t>(table)]->kind != BlockKind::table) ++table;
  e->caret = e->anchor = richPos(table, 0, 1, 0);
  for (auto _ : state) {
    insertTableRow(*e, true);
    deleteTableRow(*e);
    dropHistory(state, *e);
  }
}
BENCHMARK(BM_TableRow)->Unit(benchmark::kMillisecond);

}  // namespace
