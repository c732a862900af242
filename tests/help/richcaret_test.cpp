// Caret movement, selection, clipboard text and undo as edit scripts (see editscript.h).
#include <gtest/gtest.h>

#include "editscript.h"
#include "help/richcaret.h"
#include "help/richmarkdown.h"
#include "help/richtyping.h"

namespace mirsel {
namespace {

// Many cases type a character after moving, so the text itself shows where the caret landed. In
// the walk through the table, one step right from the end of a reaches the start of b, two more
// pass b and reach c in the next row, and four more pass c and d and leave the table before x. The
// three typed digits, with moves between them, make three undo steps.
TEST(RichCaret, MovementScripts) {
  edtest::runEditScripts(R"(
=== left at the start of a paragraph after a table goes to its last cell
| a | b |
| --- | --- |
| c | d |

{|}x
$ left
$ type !
| a | b |
| --- | --- |
| c | d!{|} |

x
undo 1 redo 0

=== right at the end of the paragraph before a table goes to its first cell
x{|}

| a | b |
| --- | --- |
$ right
$ type !
x

| !{|}a | b |
| --- | --- |
undo 1 redo 0

=== right through the cells of a table and out of it
| a{|} | b |
| --- | --- |
| c | d |

x
$ right
$ type 1
$ right
$ right
$ type 2
$ right
$ right
$ right
$ right
$ type 3
| a | 1b |
| --- | --- |
| 2c | d |

3{|}x
undo 3 redo 0

=== left at the start of the first block and right at the end of the last stay
{|}ab
$ left
$ type (
$ caret 0 9
$ right
$ type )
(ab){|}
undo 2 redo 0

=== word steps
one two{|}  three
$ wordleft
$ type [
$ wordright
$ type ]
one \[two  \]{|}three
undo 2 redo 0

=== word left from after spaces goes to the word before them
one two  {|}three
$ wordleft
$ type !
one !{|}two  three
undo 1 redo 0

=== word right at the end of a text moves to the next block
ab{|}

cd
$ wordright
$ type !
ab

!{|}cd
undo 1 redo 0

=== shift extends the selection
ab{|}cd
$ right shift
$ right shift
ab{^}cd{|}
undo 0 redo 0

=== double click on a word with an underscore
x snake\_ca{|}se y
$ doubleclick 0 5
x {^}snake\_case{|} y
undo 0 redo 0

=== double click on a lone punctuation mark
{|}a ; b
$ doubleclick 0 2
a {^};{|} b
undo 0 redo 0

=== double click just after a word selects it
{|}word, more
$ doubleclick 0 4
{^}word{|}, more
undo 0 redo 0

=== double click on Greek letters
{|}x αβγ y
$ doubleclick 0 3
x {^}αβγ{|} y
undo 0 redo 0

=== select all
# {|}a

- b
$ selectall
# {^}a

- b{|}
undo 0 redo 0
)");
}

// The plaintext and markdown commands compare their result with the rest of the line, where \n
// stands for a line break and nothing stands for an empty result. Copying must leave the selection
// and the history alone, hence undo 0. A heading cut in the middle keeps its marker, while text
// from inside one quoted paragraph comes without the quote mark.
TEST(RichCaret, ClipboardScripts) {
  edtest::runEditScripts(R"(
=== plain text over three cells is three lines
| {^}a | b |
| --- | --- |
| c{|} | d |
$ plaintext a\nb\nc
| {^}a | b |
| --- | --- |
| c{|} | d |
undo 0 redo 0

=== Markdown of a bold word inside one paragraph
> x {^}a **bold** b{|}
$ markdown a **bold** b
> x {^}a **bold** b{|}
undo 0 redo 0

=== Markdown inside code is the plain characters
```
a {^}*b*{|}
```
$ markdown *b*
```
a {^}*b*{|}
```
undo 0 redo 0

=== Markdown of a heading's tail into a list
# Ti{^}tle

- one
- tw{|}o
$ markdown # tle\n\n- one\n- tw
# Ti{^}tle

- one
- tw{|}o
undo 0 redo 0

=== no selection gives nothing
a{|}b
$ markdown
$ plaintext
a{|}b
undo 0 redo 0
)");
}

// The two characters of keys cd go back with one undo, so they form one step. The last undo of the
// first case moves that step to the redo side, which gives undo 0 and redo 1.
TEST(RichCaret, UndoScripts) {
  edtest::runEditScripts(R"(
=== undo, redo, undo comes back to the same state
ab{|}
$ keys cd
$ undo
$ redo
$ undo
ab{|}
undo 0 redo 1

=== a new edit after undo clears redo
ab{|}
$ keys c
$ undo
$ keys d
abd{|}
undo 1 redo 0

=== undo on an empty history does nothing
ab{|}
$ undo
ab{|}
undo 0 redo 0
)");
}

TEST(RichCaret, ExtractSelectionKeepsLinksAndCopiesWholeTables) {
  RichEditorRef e = edtest::markedEditor("[a{^}b](u)\n\n| x | y |\n| --- | --- |\n\nc{|}d\n");
  const RichDocRef part = extractSelection(*e, selectionStart(*e), selectionEnd(*e));
  // The part is written from its own document, so the destination u must have come along with the
  // letter b. The table lies wholly between the two ends and keeps all its cells.
  EXPECT_EQ(richDocToMarkdown(*part), "[b](u)\n\n| x | y |\n| --- | --- |\n\nc\n");
  // An end before the start gives one empty paragraph.
  const RichDocRef none = extractSelection(*e, selectionEnd(*e), selectionStart(*e));
  // Stops the test if the list is empty, since the next line reads the first block.
  ASSERT_EQ(none->blocks.size(), 1u);
  EXPECT_TRUE(none->blocks[0]->text.empty());
  // Letters outside ASCII count as part of a word, here the Greek alpha, but the middle dot and
  // the em dash do not.
  EXPECT_TRUE(isWordRune('_') && isWordRune('7') && isWordRune(0x3B1) && !isWordRune('-') && !isWordRune(0xB7) && !isWordRune(0x2014));
}

}  // namespace
}  // namespace mirsel
