// Inline styles, links and text insertion, as edit scripts (see editscript.h) and direct checks.
#include <gtest/gtest.h>

#include <string>

#include "editscript.h"
#include "help/richinline.h"

namespace mirsel {
namespace {

// In the scripts {|} is the caret, {^} the other end of the selection, $ starts a command, and the
// last line gives the sizes of the undo and redo stacks. A toggle over a selection is a step even
// if nothing in it can take the style, as in a code block. At a bare caret it sets the typing
// style and leaves the history alone.
TEST(RichInline, StyleScripts) {
  // Where the caret is placed between two typings, the move drops the pending bold, so e goes in
  // plain, and it ends the typing step: cd and e undo separately.
  edtest::runEditScripts(R"(
=== bold over a mixed selection makes it all bold, then all plain
x{^}a<strong>b</strong>c{|}y
$ active 0 0
$ bold
$ active 0 1
x{^}**abc**{|}y
undo 1 redo 0

=== a second bold clears it
x{^}a<strong>b</strong>c{|}y
$ bold
$ bold
x{^}abc{|}y
undo 2 redo 0

=== bold over code only records a step, changes nothing, is not shown active
```
{^}abc{|}
```
$ bold
$ active 0 0
```
{^}abc{|}
```
undo 1 redo 0

=== bold across a code block skips it
{^}a

```
b
```

c{|}
$ bold
{^}**a**

```
b
```

**c**{|}
undo 1 redo 0

=== bold over table cells styles each cell
| {^}a | b |
| --- | --- |
| c{|} | d |
$ bold
| {^}**a** | **b** |
| --- | --- |
| **c**{|} | d |
undo 1 redo 0

=== italic over an image and text takes the image too
{^}a![p](p.png){|}
$ italic
{^}<em>a![p](p.png)</em>{|}
undo 1 redo 0

=== bold at a caret sets the typing style only
ab{|}
$ bold
$ active 0 1
$ pending 1
ab{|}
undo 0 redo 0

=== typed text takes the toggled style until the caret is placed
ab{|}
$ bold
$ type cd
$ caret 0 1
$ type e
$ pending none
ae{|}b<strong>cd</strong>
undo 2 redo 0

=== typing inside a bold phrase stays bold
**a{|}b**
$ type x
**ax{|}b**
undo 1 redo 0

=== strikethrough toggled off at the caret inside struck text
~~ab~~{|}
$ strike
$ pending 0
$ type c
<del>ab</del>c{|}
undo 1 redo 0

=== inline code at the caret, then typing
a{|}
$ code
$ type b
a`b`{|}
undo 1 redo 0
)");
}

// A link range counts characters and leaves its end out: in x [ab](u) the linked characters are 2
// and 3, the range is 2 4, and -1 -1 means no link. Without an address the link command removes
// links; without a title it keeps the old one. An image is skipped because its character's one
// link number already refers to the image's own entry.
TEST(RichInline, LinkScripts) {
  edtest::runEditScripts(R"(
=== between two adjacent links the one after the caret wins
[ab](u){|}[cd](v)
$ linkrange 2 4
$ linkurl v
[ab](u){|}[cd](v)
undo 0 redo 0

=== at the end of a link the caret finds it
x [ab](u){|} y
$ linkrange 2 4
$ linkurl u
x [ab](u){|} y
undo 0 redo 0

=== away from any link
a{|}b [c](u)
$ linkrange -1 -1
$ linkurl
a{|}b [c](u)
undo 0 redo 0

=== apply at a caret outside a link inserts the address as linked text
see {|}here
$ link http://a.example/
see [http://a.example/](http://a.example/){|}here
undo 1 redo 0

=== apply in bold text keeps the bold but not inline code
**a{|}b**
$ link u
**a[u](u){|}b**
undo 1 redo 0

=== apply in a code block records a step and changes nothing
```
a{|}b
```
$ link u
```
a{|}b
```
undo 1 redo 0

=== apply with an empty address outside a link changes nothing
a{|}b
$ link
a{|}b
undo 1 redo 0

=== apply on a link changes its address and keeps its text and title
[a{|}bc](u "t")
$ link v
[a{|}bc](v "t")
undo 1 redo 0

=== a new title replaces the old one
[a{|}bc](u "t")
$ link v s
[a{|}bc](v "s")
undo 1 redo 0

=== remove inside a link unlinks the whole run
x [ab{|}cd](u) y
$ link
x ab{|}cd y
undo 1 redo 0

=== linking a selection leaves the image's own entry
{^}a![p](p.png)b{|}
$ link u
{^}[a](u)![p](p.png)[b](u){|}
undo 1 redo 0

=== linking across a code block and a table cell
{^}a

```
b
```

| c{|} | d |
| --- | --- |
$ link u
{^}[a](u)

```
b
```

| [c](u){|} | d |
| --- | --- |
undo 1 redo 0

=== removing links over a selection
{^}[a](u) b [c](v){|}
$ link
{^}a b c{|}
undo 1 redo 0

=== typing at the end of a link is unlinked, in its middle linked
[ab](u){|}
$ type x
$ caret 0 1
$ type y
[ay{|}b](u)x
undo 2 redo 0
)");
}

TEST(RichInline, InsertText) {
  // The note "on block 1" puts the caret on a thematic break, which has no text to hold the mark.
  // The break is read as --- and written back as ***.
  const struct {
    const char* start;
    const char* text;
    uint8_t style;
    const char* expected;
  } cases[] = {
      {"a{|}b", "x\r\ny", tsBold, "a<strong>x\\\ny</strong>{|}b"},  // CR dropped, LF a hard break
      {"| a{|} |\n| --- |", "x\ny", 0, "| ax y{|} |\n| --- |"},  // LF in a cell is a space
      {"```\na{|}\n```", "b", tsBold, "```\nab{|}\n```"},  // code text is never styled
      {"a\n\n---\n{|} on block 1", "b", 0, "a\n\n***\n\nb{|}"},  // a line gets a paragraph after it
      {"- a\n\n  ---\n{|} on block 1", "b", 0, "- a\n\n  ***\n\n  b{|}"},  // inside the line's item
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    RichEditorRef e = edtest::markedEditor(c.start);
    insertText(*e, c.text, c.style, 0);
    commitEdit(*e);
    EXPECT_EQ(edtest::markedMarkdown(*e), c.expected);
    // insertText and commitEdit record no undo step themselves, unlike applyLink, so recording one
    // is up to their caller.
    EXPECT_TRUE(e->undoStack.empty());
  }
}

TEST(RichInline, ResetPendingStyleAndContinuingLinks) {
  RichEditorRef e = edtest::markedEditor("**a**{|}b [cd](u) ![i](p.png)![j](q.png)");
  // The caret stands behind a bold letter. After the reset no style is pending, and pendingStyle
  // holds that letter's bold rather than 0.
  toggleStyle(*e, 1);
  // Set by hand, so that the check for ekNone fails if the reset leaves lastEdit alone.
  e->lastEdit = RichEditKind::ekTyping;
  resetPendingStyle(*e);
  EXPECT_FALSE(e->hasPendingStyle);
  EXPECT_EQ(e->pendingStyle, tsBold);
  EXPECT_EQ(e->lastEdit, RichEditKind::ekNone);
  // a b space c(3) d(4) space images at 6 and 7: only between c and d does typing extend a link.
  const struct {
    int32_t offset;
    int32_t link;
  } cases[] = {{3, 0}, {4, 1}, {5, 0}, {7, 0}, {8, 0}, {0, 0}, {99, 0}};
  // Offsets 3 and 5 are the two ends of the link, where typed text stays unlinked. 99 is past the
  // end of the text and gives 0 as well.
  for (const auto& c : cases) EXPECT_EQ(continuingLinkAt(*e, richPos(0, c.offset)), c.link) << c.offset;
}

// The link table only grows: one new entry serves a whole selection across blocks and cells,
// images keep theirs, and entries left without characters stay.
TEST(RichInline, LinkEntries) {
  RichEditorRef e = edtest::markedEditor("{^}a![p](p.png)\n\n| b{|} |\n| --- |");
  applyLink(*e, "u", "t");
  ASSERT_EQ(e->doc->links.size(), 2u);
  EXPECT_TRUE(e->doc->links[0].isImage);
  EXPECT_EQ(e->doc->links[0].url, "p.png");
  EXPECT_EQ(e->doc->links[1].url, "u");
  EXPECT_EQ(e->doc->links[1].title, "t");
  // This reference is read again after the second applyLink, so that call has to change the block
  // in place.
  const RichText& para = e->doc->blocks[0]->text;
  // Link numbers start at 1, with 0 for no link, so 2 is the entry links[1].
  EXPECT_EQ(para[0].link, 2);
  EXPECT_EQ(para[1].link, 1);
  EXPECT_EQ(e->doc->blocks[1]->rows[0][0][0].link, 2);
  applyLink(*e, "", "");
  EXPECT_EQ(e->doc->links.size(), 2u);
  EXPECT_EQ(para[0].link, 0);
  EXPECT_EQ(para[1].link, 1);
  EXPECT_EQ(e->undoStack.size(), 2u);
}

}  // namespace
}  // namespace mirsel
