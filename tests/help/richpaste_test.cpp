// Paste as edit scripts (see editscript.h), and pasted text as hostile input.
#include <gtest/gtest.h>

#include <string>

#include "editscript.h"
#include "help/richcaret.h"
#include "help/richmarkdown.h"
#include "help/richpaste.h"

namespace mirsel {
namespace {

// Each script is a start document, commands after $, the expected document and the expected undo
// and redo counts; {|} is the caret and {^} the other end of a selection. Edge spaces of the
// pasted text count: " \n  \n" holds one and two spaces, so three land between a and b. In code,
// CR LF becomes one line end while a lone CR is dropped, which is why b and c end up joined.
TEST(RichPaste, PasteScripts) {
  edtest::runEditScripts(R"(
=== one bold line mid-paragraph keeps its edge spaces
ab{|}cd
$ paste  x **y** \n
ab x **y** {|}cd
undo 1 redo 0

=== two paragraphs into the middle of a heading
## ab{|}cd
$ paste x\n\ny
## abx

y{|}cd
undo 1 redo 0

=== a fenced block into a paragraph cuts it
ab{|}cd
$ paste ```\ncode\n```
ab

```
code{|}
```

cd
undo 1 redo 0

=== lines into a cell become one line
| a{|} |
| --- |
$ paste x\ny\r\nz
| ax y z{|} |
| --- |
undo 1 redo 0

=== CR LF and a lone CR into code
```
{|}
```
$ paste a\r\nb\rc
```
a
bc{|}
```
undo 1 redo 0

=== links are renumbered after the editor's own
[a](u) {|}
$ paste [b](v)\n\n[c](w)
[a](u) [b](v)

[c](w){|}
undo 1 redo 0

=== pasted into a list item keeps it an item
- a{|}
$ paste b\n\nc
- ab

c{|}
undo 1 redo 0

=== only spaces and line ends insert the spaces once
a{|}b
$ paste  \n  \n
a   {|}b
undo 1 redo 0

=== blocks pasted on a line go after it
***
{|} on block 0
$ paste a\n\n- b
***

a

- b{|}
undo 1 redo 0

=== one line pasted on a line goes into a new paragraph
***
{|} on block 0
$ paste *a*
***

*a*{|}
undo 1 redo 0

=== a paste replaces the selection
a{^}bc{|}d
$ paste *x*
a<em>x</em>{|}d
undo 1 redo 0
)");
}

TEST(RichPaste, HostileTextPastesAsValidUtf8) {
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "line " + std::to_string(i) + "\n";
  // The explicit lengths 6 and 3 keep the embedded NUL and the cut-off last sequence in the
  // strings. The table text holds an encoded surrogate and a code point above U+10FFFF, both
  // invalid in UTF-8.
  const std::string texts[] = {std::string("a\xff\xfe b\xc3", 6), std::string("a\0b", 3), "a\rb\r", many, "\xed\xa0\x80 | x |\n| - |\n| \xf4\x90\x80\x80 |"};
  for (const char* start : {"x{|}y\n", "```\nx{|}\n```\n", "| a{|} |\n| - |\n", "# h{|}\n"}) {
    for (const std::string& text : texts) {
      RichEditorRef e = edtest::markedEditor(start);
      EXPECT_NO_THROW(pasteMarkdown(*e, text));
      const std::string md = editorMarkdown(*e);
      const RichDocRef back = markdownToRichDoc(md);
      EXPECT_EQ(editorMarkdown(*e), md);
      for (const RichBlockRef& b : e->doc->blocks)
        for (const RichChar& c : b->text) EXPECT_TRUE(c.rune != 13) << start;
      // A whole paste is one step, so one undo must give back the start document, even after
      // 100,000 lines.
      undoEdit(*e);
      EXPECT_EQ(editorMarkdown(*e), editorMarkdown(*edtest::markedEditor(start))) << start;
    }
  }
}

}  // namespace
}  // namespace mirsel
