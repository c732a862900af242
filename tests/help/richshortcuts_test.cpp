// Markdown shortcuts while typing as edit scripts (see editscript.h).
#include <gtest/gtest.h>

#include "editscript.h"
#include "help/richshortcuts.h"

namespace mirsel {
namespace {

TEST(RichShortcuts, BlockMarkerScripts) {
  edtest::runEditScripts(R"(
=== two number signs make a level-2 heading
{|}Title
$ keys ## 
## {|}Title
undo 1 redo 0

=== six number signs make a level-6 heading, seven stay text
{|}

b
$ keys ###### 
$ caret 1 0
$ keys ####### 
######

\####### {|}b
undo 2 redo 0

=== a minus and a space make a bullet item, a ticked box a task
{|}
$ keys - 
$ keys [x] 
- [x] {|}
undo 1 redo 0

=== an empty box in a plain paragraph stays text
{|}
$ keys [ ] 
\[ \] {|}
undo 1 redo 0

=== numbered markers
{|}a
$ keys 12. 
12. {|}a
undo 1 redo 0

=== zero starts at one, a closing parenthesis works
{|}a
$ keys 0) 
1. {|}a
undo 1 redo 0

=== ten digits and a full stop stay text
{|}a
$ keys 1234567890. 
1234567890. {|}a
undo 1 redo 0

=== a bullet typed in an item nests it
- a
- {|}b
$ keys - 
- a
  - {|}b
undo 1 redo 0

=== a quote marker quotes deeper, not in a heading
> {|}a
$ keys > 
> > {|}a
undo 1 redo 0

=== the quote marker stays text in a heading
# h{|}
$ keys > 
# h\> {|}
undo 1 redo 0
)");
}

TEST(RichShortcuts, InlineScripts) {
  edtest::runEditScripts(R"(
=== a word between pairs of stars becomes bold on the second closing star
x {|}
$ keys **word*
$ keys *
$ keys !
x **word**!{|}
undo 1 redo 0

=== pairs of underscores make bold
x {|}
$ keys __w__
x **w**{|}
undo 1 redo 0

=== tildes strike
x {|}
$ keys ~~w~~
x ~~w~~{|}
undo 1 redo 0

=== backticks make code
x {|}
$ keys `w`
x `w`{|}
undo 1 redo 0

=== single stars and underscores make italic
x {|}
$ keys *a* _b_
x *a* *b*{|}
undo 1 redo 0

=== snake_case is left alone
{|}
$ keys a_b_c
a\_b\_c{|}
undo 1 redo 0

=== content with an edge space stays text
x {|}
$ keys * a*
x \* a\*{|}
undo 1 redo 0

=== a pair across a hard break stays text
x \*a{|}
$ linebreak
$ keys b*
x \*a\
b\*{|}
undo 1 redo 0

=== a closer carrying the code style stays text
\*a `b`{|}
$ keys *
\*a `b*`{|}
undo 1 redo 0

=== a closer typed mid-paragraph works on the text before the caret
x \*a{|} rest
$ keys *
x *a*{|} rest
undo 1 redo 0
)");
}

}  // namespace
}  // namespace mirsel
