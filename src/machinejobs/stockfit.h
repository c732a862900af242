// A stock block for a loaded G-code program, from the sizes its header comments state and the
// extent and height of its cuts: set at once in an empty project, only warned about otherwise.
#pragma once

#include <string>

#include "post/gcodetime.h"

namespace mirsel {

struct AppContext;
struct JobProgram;

// The highest end Z of the sideways feeds of the program's toolpaths; -infinity for none.
double topOfProgramCuts(const JobProgram& program);
StockGuess stockFromProgram(AppContext& app);
void applyStockFit(AppContext& app, const StockGuess& fit, bool undoable);
std::string describeStockFit(AppContext& app, const StockGuess& fit);
std::string stockSourceText(const StockGuess& fit);
// The job's stock setup as text: equal texts, equal setups.
std::string jobSetupKey(AppContext& app);
// The text the "Loaded ..." message ends with.
std::string fitStockAfterLoad(AppContext& app);
bool documentHasContent(AppContext& app);
// The note on where the stock came from while the setup is still the one it describes, else "".
std::string stockNote(AppContext& app);
// Sets the job's stock from the loaded program as one undoable step and says so on the status
// line; false, with nothing changed, when the program gives no stock.
bool fitStockToProgram(AppContext& app);

}  // namespace mirsel
