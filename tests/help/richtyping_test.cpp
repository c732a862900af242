// Typing, Enter, Backspace and Delete as edit scripts (see editscript.h).
#include <gtest/gtest.h>

#include "editscript.h"
#include "help/richtyping.h"

namespace mirsel {
namespace {

// Keys typed in a run share one undo step until the caret is moved, and replacing a selection
// belongs to the same step as the keys that follow. Style at an edge depends on its kind: text
// typed at the end of bold stays bold, but text typed at the end of a link falls outside it and
// extends the link only strictly inside. Code drops even a style switched on just before typing.
TEST(RichTyping, TypingScripts) {
  edtest::runEditScripts(R"(
=== five characters are one undo step
ab{|}
$ keys hello
abhello{|}
undo 1 redo 0

=== typing, moving the caret and typing again are two steps
ab{|}
$ keys x
$ caret 0 0
$ keys y
y{|}abx
undo 2 redo 0

=== typing over a selection replaces it in the same step as the keys after it
a{^}bc{|}d
$ keys xy
axy{|}d
undo 1 redo 0

=== typing strictly inside a link extends it
[ab{|}cd](u)
$ type X
[abX{|}cd](u)
undo 1 redo 0

=== typing at the end of a link stays outside it
[abcd](u){|}
$ type X
[abcd](u)X{|}
undo 1 redo 0

=== typing in code carries no style
```
x{|}
```
$ bold
$ type y
```
xy{|}
```
undo 1 redo 0

=== typing after bold text is bold
**ab**{|}
$ type c
**abc**{|}
undo 1 redo 0
)");
}

// An empty item or quoted paragraph gives up one level per Enter instead of splitting, so a nested
// item moves to the outer list first. A typed fence opens a code block only if the rest of the
// line has no backtick, since Markdown does not allow one there; otherwise Enter splits the
// paragraph. Enter at the start of a heading leaves an empty paragraph above, which is written as
// &nbsp; to survive in Markdown. On an empty last line of code, Enter also takes that line out of
// the block.
TEST(RichTyping, EnterScripts) {
  edtest::runEditScripts(R"(
=== Enter at the end of a bullet item starts a new one
- a{|}
$ enter
- a
- {|}
undo 1 redo 0

=== Enter in the new empty item removes its bullet
- a{|}
$ enter
$ enter
- a

{|}
undo 2 redo 0

=== Enter in an empty nested item makes an item of the outer list
- a
  - b
  - {|}
$ enter
- a
  - b
- {|}
undo 1 redo 0

=== Enter on an empty quoted paragraph lowers the quote
> a
>
> {|}
$ enter
> a

{|}
undo 1 redo 0

=== a typed fence with a language becomes a code block
{|}
$ type ```js 
$ enter
```js
{|}
```
undo 2 redo 0

=== a typed fence with a backtick in the rest splits
\`\`\`a\`b{|}
$ enter
\`\`\`a\`b

{|}
undo 1 redo 0

=== a typed rule with spaces becomes a line and a paragraph
\--- {|}
$ enter
***

{|}
undo 1 redo 0

=== Enter in the middle of a heading makes two headings
## ab{|}cd
$ enter
## ab

## {|}cd
undo 1 redo 0

=== Enter at the end of a heading opens a paragraph
## abcd{|}
$ enter
## abcd

{|}
undo 1 redo 0

=== Enter at the start of a heading opens a paragraph above it
## {|}abcd
$ enter
&nbsp;

## {|}abcd
undo 1 redo 0

=== Enter at the end of code on an empty last line leaves it
```
x
{|}
```
$ enter
```
x
```

{|}
undo 1 redo 0

=== Enter inside code inserts a line end
```
x{|}y
```
$ enter
```
x
{|}y
```
undo 1 redo 0

=== Enter in the last row of a table adds a row
| a | b |
| --- | --- |
| c | d{|} |
$ enter
| a | b |
| --- | --- |
| c | d |
|  | {|} |
undo 1 redo 0

=== Enter in a task item starts an unticked one
- [x] a{|}
$ enter
- [x] a
- [ ] {|}
undo 1 redo 0
)");
}

// Backspace at the start of a block first removes its list or heading form, and only a second one
// joins it to the block before. A Backspace that merely moves the caret into a table cell still
// records a step, while a Delete with nothing to do records none. Joining takes on the kind of the
// receiving block: code text becomes plain in a paragraph, and bold text loses its style in code.
TEST(RichTyping, DeleteScripts) {
  edtest::runEditScripts(R"(
=== Backspace at the start of a bullet item leaves a paragraph, a second joins
a

- {|}b
$ backspace
$ backspace
a{|}b
undo 2 redo 0

=== Backspace at the start of a nested item leaves a continuation paragraph
- a
  - {|}b
$ backspace
- a

  {|}b
undo 1 redo 0

=== Backspace after a table moves into its last cell
| a |
| --- |
| c |

{|}x
$ backspace
| a |
| --- |
| c{|} |

x
undo 1 redo 0

=== Backspace in an empty paragraph after a table removes it
| a |
| --- |
| c |

- {|}
$ backspace
$ backspace
| a |
| --- |
| c{|} |
undo 2 redo 0

=== Backspace after a line removes the line
a

***

{|}b
$ backspace
a

{|}b
undo 1 redo 0

=== Backspace at the start of code with text joins it to the paragraph before
a

```
{|}x
```
$ backspace
a{|}x
undo 1 redo 0

=== Backspace in an empty code block makes it a paragraph
```
{|}
```
$ backspace
{|}
undo 1 redo 0

=== Enter on a line opens a paragraph after it
***
{|} on block 0
$ enter
***

{|}
undo 1 redo 0

=== Delete at the end of the last block does nothing
ab{|}
$ delete
ab{|}
undo 0 redo 0

=== Backspace at the start of a heading makes it a paragraph
# {|}a
$ backspace
{|}a
undo 1 redo 0

=== Backspaces in a run are one step
abc{|}
$ backspace
$ backspace
a{|}
undo 1 redo 0

=== Backspace at the start of a cell goes to the end of the cell before
| ab | c |
| --- | --- |
| d | {|}e |
$ backspace
| ab | c |
| --- | --- |
| d{|} | e |
undo 1 redo 0

=== Delete at the end of a paragraph takes the code text in
a{|}

```
x
```
$ delete
a{|}x
undo 1 redo 0

=== Delete at the end of code takes the bold text in unstyled
```
x{|}
```

**b**
$ delete
```
x{|}b
```
undo 1 redo 0

=== Delete at the end of a table cell does nothing
| a{|} |
| --- |
| c |

x
$ delete
| a{|} |
| --- |
| c |

x
undo 0 redo 0

=== Delete before a table removes the empty paragraph
{|}

| a |
| --- |
| c |
$ delete
| {|}a |
| --- |
| c |
undo 1 redo 0

=== Delete before a line removes the line
a{|}

***

b
$ delete
a{|}

b
undo 1 redo 0

=== cut deletes the selection
a{^}bc{|}d
$ cut
a{|}d
undo 1 redo 0

=== Backspace over a selection deletes it
x{^}yz{|}w
$ backspace
x{|}w
undo 1 redo 0
)");
}

}  // namespace
}  // namespace mirsel
