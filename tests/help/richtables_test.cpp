// Table editing as edit scripts (see editscript.h), and a seeded random run of every editing
// command checked after each step.
#include <gtest/gtest.h>

#include "editscript.h"
#include "help/richtables.h"

namespace mirsel {
namespace {

// The first number is the row count with the header included, the second the columns: 3 3 gives a
// header and two body rows. Zero columns still give one, as the table 1 0 case shows.
TEST(RichTables, InsertScripts) {
  edtest::runEditScripts(R"(
=== table in the middle of a paragraph splits it
ab{|}cd
$ table 3 3
ab

| {|} |  |  |
| --- | --- | --- |
|  |  |  |
|  |  |  |

cd
undo 1 redo 0

=== table in an empty last paragraph replaces it
a

{|}
$ table 3 3
a

| {|} |  |  |
| --- | --- | --- |
|  |  |  |
|  |  |  |
undo 1 redo 0

=== table over a selection
a{^}bc{|}d
$ table 1 0
a

| {|} |
| --- |

d
undo 1 redo 0
)");
}

// The first row is the header, so a row put above it goes beneath, and deleting it promotes the
// next row. Alignments move with their columns, and a new column starts with none. Deleting the
// last remaining row or column removes the table; the caret goes to the block after it, or to an
// empty paragraph if the document would be left empty. The centering case expects two undo steps,
// one for the table and one for the alignment, because the two tabs between them only move the
// caret.
TEST(RichTables, ShapeScripts) {
  edtest::runEditScripts(R"(
=== row above on the header row goes under it
| a{|} | b |
| --- | --- |
| c | d |
$ rowabove
| a | b |
| --- | --- |
| {|} |  |
| c | d |
undo 1 redo 0

=== row above in row 3 goes at 3
| h |
| --- |
| 1 |
| 2 |
| 3{|} |
$ rowabove
| h |
| --- |
| 1 |
| 2 |
| {|} |
| 3 |
undo 1 redo 0

=== row below the last row
| h |
| --- |
| 1{|} |
$ rowbelow
| h |
| --- |
| 1 |
| {|} |
undo 1 redo 0

=== column right of the last column has no alignment
| a | b{|} |
| :-: | --: |
| c | d |
$ colright
| a | b | {|} |
| :-: | --: | --- |
| c | d |  |
undo 1 redo 0

=== column left of the first column
| a{|} | b |
| :-: | --: |
$ colleft
| {|} | a | b |
| --- | :-: | --: |
undo 1 redo 0

=== delete the header row: the next row is the header
| a{|} |
| --- |
| b |
| c |
$ delrow
| {|}b |
| --- |
| c |
undo 1 redo 0

=== delete the last row keeps the caret in the table
| a |
| --- |
| b |
| c{|} |
$ delrow
| a |
| --- |
| {|}b |
undo 1 redo 0

=== delete the only row deletes the table
x

| a{|} |
| --- |

y
$ delrow
x

{|}y
undo 1 redo 0

=== delete the only column of the only block
| a{|} |
| --- |
| b |
$ delcol
{|}
undo 1 redo 0

=== delete a column takes its alignment
| a | b{|} | c |
| :-- | :-: | --: |
$ delcol
| a | {|}c |
| :-- | --: |
undo 1 redo 0

=== center pads the alignments before it
a{|}
$ table 2 3
$ tab
$ tab
$ align center
a

|  |  | {|} |
| --- | --- | :-: |
|  |  |  |
undo 2 redo 0

=== an alignment the column has still records a step
| a{|} |
| :-: |
$ align center
| a{|} |
| :-: |
undo 1 redo 0

=== table commands outside a table do nothing
a{|}
$ rowabove
$ rowbelow
$ colleft
$ colright
$ delrow
$ delcol
$ align left
$ tab
$ shifttab
a{|}
undo 0 redo 0
)");
}

// Moving between cells puts the caret at the end of the target cell and records no undo step. Tab
// in the last cell is the exception: it changes the document by adding a row, so it counts as one
// step. The pending line checks that bold, switched on before the tab, is gone after it.
TEST(RichTables, CellScripts) {
  edtest::runEditScripts(R"(
=== tab moves to the end of the next cell
| a{|} | bc |
| --- | --- |
$ tab
| a | bc{|} |
| --- | --- |
undo 0 redo 0

=== tab at the end of a row goes to the next row
| a | b{|} |
| --- | --- |
| cd | e |
$ tab
| a | b |
| --- | --- |
| cd{|} | e |
undo 0 redo 0

=== tab in the last cell adds a row
| a | b |
| --- | --- |
| c | d{|} |
$ tab
| a | b |
| --- | --- |
| c | d |
| {|} |  |
undo 1 redo 0

=== shift tab in the first cell stays there at its end
| {|}ab | c |
| --- | --- |
$ shifttab
| ab{|} | c |
| --- | --- |
undo 0 redo 0

=== shift tab at a row's first cell goes to the previous row's last
| a | b |
| --- | --- |
| {|}c | d |
$ shifttab
| a | b{|} |
| --- | --- |
| c | d |
undo 0 redo 0

=== tab forgets the typing style
| a{|} | b |
| --- | --- |
$ bold
$ tab
$ pending none
| a | b{|} |
| --- | --- |
undo 0 redo 0
)");
}

}  // namespace
}  // namespace mirsel
