// Block formatting commands as edit scripts (see editscript.h).
#include <gtest/gtest.h>

#include "editscript.h"
#include "help/richblocks.h"

namespace mirsel {
namespace {

// A case starts with its === name and gives a document, the commands marked with $, the document
// expected afterwards and the undo and redo entries left over. {|} marks the caret and {^} the
// other end of the selection. The counts tell refusals from empty steps: indent on a first item
// leaves undo 0, while outdent at depth 0 leaves the text as it was and still records one step.
TEST(RichBlocks, ListScripts) {
  edtest::runEditScripts(R"(
=== three paragraphs bulleted
{^}a

b

c{|}
$ bullets
- {^}a
- b
- c{|}
undo 1 redo 0

=== bulleted and back
{^}a

b

c{|}
$ bullets
$ bullets
{^}a

b

c{|}
undo 2 redo 0

=== numbered over bullets adds no level
- {^}a
- b{|}
$ numbers
1. {^}a
2. b{|}
undo 1 redo 0

=== a bullet item and a paragraph both become bullet items
- {^}a

b{|}
$ bullets
- {^}a
- b{|}
undo 1 redo 0

=== the second paragraph of a numbered item becomes an item of its own
1. a

   {|}b
$ bullets
1. a

- {|}b
undo 1 redo 0

=== check list over a nested item changes the inner level only
- a
  - {|}b
$ tasks
- a
  - [ ] {|}b
undo 1 redo 0

=== a list over a horizontal line leaves the line alone
{^}a

***

b{|}
$ bullets
- {^}a

***

- b{|}
undo 1 redo 0

=== indent on the first item is refused without a step
- {|}a
- b
$ canindent 0
$ indent
- {|}a
- b
undo 0 redo 0

=== indent after a shallower block is refused
a

- {|}b
$ indent
a

- {|}b
undo 0 redo 0

=== indent at another quote depth is refused
- a

> - {|}b
$ indent
- a

> - {|}b
undo 0 redo 0

=== indent then outdent of a task item keeps its kind and tick
- [ ] a
- [x] {|}b
$ canindent 1
$ indent
- [ ] a
  - [x] {|}b
undo 1 redo 0

=== and back
- [ ] a
- [x] {|}b
$ indent
$ outdent
- [ ] a
- [x] {|}b
undo 2 redo 0

=== outdent of a single level leaves the list
- a
- {|}b
$ outdent
- a

{|}b
undo 1 redo 0

=== outdent at quote depth 2
> > {|}a
$ outdent
> {|}a
undo 1 redo 0

=== outdent at depth 0 records a step and changes nothing
{|}a
$ outdent
{|}a
undo 1 redo 0

=== tick a task item
- [ ] {|}a
$ tick 0
- [x] {|}a
undo 1 redo 0

=== tick a bullet item does nothing
- {|}a
$ tick 0
$ tick 7
- {|}a
undo 0 redo 0
)");
}

// Quoting looks at the selection as a whole. Depths 1 and 0 become 2 and 1, but two blocks that
// are both quoted lose a level instead. A line inside a block cuts it in two and the tail keeps
// its kind, so a heading split there gives two headings.
TEST(RichBlocks, QuoteAndLineScripts) {
  edtest::runEditScripts(R"(
=== quote over mixed depths quotes them all deeper
> {^}a

b{|}
$ quote
> > {^}a
>
> b{|}
undo 1 redo 0

=== quote over quoted blocks unquotes them
> {^}a
>
> b{|}
$ quote
{^}a

b{|}
undo 1 redo 0

=== a line in the middle of a heading splits it
## ab{|}cd
$ rule
## ab

***

## {|}cd
undo 1 redo 0

=== a line in an empty last paragraph replaces it
a

{|}
$ rule
a

***

{|}
undo 1 redo 0

=== a line at the start of a paragraph goes before it
{|}ab
$ rule
***

{|}ab
undo 1 redo 0

=== a line inside a list item belongs to the item
- a{|}b
- c
$ rule
- a

  ***

  {|}b
- c
undo 1 redo 0

=== a line over a selection replaces it
a{^}bc{|}d
$ rule
a

***

{|}d
undo 1 redo 0

=== a line after a code block gets a paragraph after it
```
a{|}
```
$ rule
```
a
```

***

{|}
undo 1 redo 0

=== an empty paragraph between two code blocks
```
a{|}
```

```
b
```
$ paragraph 1
```
a
```

{|}

```
b
```
undo 1 redo 0

=== an empty paragraph far past the end goes at the end
a{|}
$ paragraph 99
a

{|}
undo 1 redo 0
)");
}

TEST(RichBlocks, FramedBlocks) {
  const struct {
    BlockKind kind;
    bool framed;
  } cases[] = {{BlockKind::paragraph, false}, {BlockKind::heading, false}, {BlockKind::code, true}, {BlockKind::rule, true}, {BlockKind::table, true}, {BlockKind::html, true}};
  for (const auto& c : cases) {
    RichBlock b;
    b.kind = c.kind;
    // The kind is printed as a number to tell which row failed, since the comparison itself shows
    // just two bools.
    EXPECT_EQ(isFramedBlock(b), c.framed) << int(c.kind);
  }
}

// Takes the same input as the script case about a line inside a list item, but looks at the list
// levels behind the text.
TEST(RichBlocks, LineInAListItemContinuesIt) {
  RichEditorRef e = edtest::markedEditor("- a{|}b\n- c");
  insertHorizontalLine(*e);
  // Two items become four blocks: a, the line, b and c. A wrong count has to stop the test here,
  // because indexes 1 to 3 are read below.
  ASSERT_EQ(e->doc->blocks.size(), 4u);
  const RichBlock& line = *e->doc->blocks[1];
  const RichBlock& after = *e->doc->blocks[2];
  EXPECT_EQ(line.kind, BlockKind::rule);
  ASSERT_EQ(line.items.size(), 1u);
  // A continued level means the block belongs to the item begun above it, so it is written
  // indented and without a marker of its own.
  EXPECT_TRUE(line.items[0].continued);
  ASSERT_EQ(after.items.size(), 1u);
  EXPECT_TRUE(after.items[0].continued);
  // The item c was there before the edit and must still begin an item of its own.
  EXPECT_FALSE(e->doc->blocks[3]->items[0].continued);
}

}  // namespace
}  // namespace mirsel
