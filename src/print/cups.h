// The program's one contact with the printing system: libcups, opened at run time. It lists the
// print destinations, checks the page list the user types, and hands a finished PDF file to a
// printer. Without libcups every operation answers that there is no printing system and nothing
// else is affected. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mirsel {

// libcups's own records, declared here as the library lays them out.
struct CupsOption {
  char* name;
  char* value;
};
struct CupsDest {
  char* name;
  char* instance;
  int isDefault;
  int numOptions;
  CupsOption* options;
};

// The opened library: tried once per process (tests clear `tried` to try again).
struct CupsLib {
  bool tried = false;
  void* handle = nullptr;
  int (*cupsGetDests)(CupsDest** dests) = nullptr;
  void (*cupsFreeDests)(int count, CupsDest* dests) = nullptr;
  int (*cupsPrintFile)(const char* name, const char* path, const char* title, int numOptions,
                       CupsOption* options) = nullptr;
  const char* (*cupsLastErrorString)() = nullptr;  // may be missing
};
CupsLib& cupsLib();

// One destination as the user sees it. The name is "dest" or "dest/instance", the text handed
// back to printFile.
struct PrinterInfo {
  std::string name;
  std::string info;
  std::string location;
  bool isDefault = false;
};

struct PageRangeResult {
  bool ok = false;
  std::string ranges;  // the normalised list ("1-3,5"); empty for all pages
};

struct PrintResult {
  bool ok = false;
  std::string message;  // for the user, when not ok
};

using PrintOptions = std::vector<std::pair<std::string, std::string>>;

// True when libcups is open with the entry points printing needs. Only the first call looks.
bool loadCups();
// The destinations, the default first, the others in the order CUPS gives them.
std::vector<PrinterInfo> listPrinters();
// The destination's description when it says more than its name, else its name.
std::string printerLabel(const PrinterInfo& printer);
// The typed page list checked against pageCount and written back without blanks.
PageRangeResult parsePageRanges(const std::string& text, int pageCount);
// Sends the file as one job; the job is taken when the result is ok.
PrintResult printFile(const std::string& printer, const std::string& path, const std::string& title,
                      const PrintOptions& options);

}  // namespace mirsel
