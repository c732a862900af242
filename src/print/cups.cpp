/*
 * Printing goes through a table of function pointers that loadCups fills from libcups, so loadCups
 * must have succeeded before a CupsDestList is made, whose constructor calls through that table
 * unchecked. listPrinters turns the destinations into names of the form "dest/instance", and
 * printFile takes such a name apart again, adds the instance's saved options and sends the file as
 * one job. parsePageRanges stands apart from the library and only checks and rewrites text.
 */
#include "print/cups.h"

#include <charconv>
#include <string_view>

#include "base/syslib.h"
#include "base/text.h"

namespace mirsel {

namespace {

// The destinations of one cupsGetDests call, released when it goes.
struct CupsDestList {
  CupsDest* dests = nullptr;
  int count = 0;
  CupsDestList() {
    CupsLib& lib = cupsLib();
    count = lib.cupsGetDests(&dests);
    // A negative count is treated as an empty list, so the loops over it do not run.
    if (count < 0) count = 0;
  }
  ~CupsDestList() {
    if (dests) cupsLib().cupsFreeDests(count, dests);
  }
  // A copy would hand the same array to cupsFreeDests twice.
  CupsDestList(const CupsDestList&) = delete;
  CupsDestList& operator=(const CupsDestList&) = delete;
};

// Turns a null C string into an empty view, since building a string_view from a null pointer is
// undefined.
std::string_view cupsText(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

// A whole decimal number, nothing before or after it.
bool readPageNumber(std::string_view text, int& value) {
  // from_chars stops at the first character that is no digit, so "12a" reads 12 but is refused
  // because the end was not reached; a number too large for int is refused through ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool hasOption(const PrintOptions& options, std::string_view name) {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

// CUPS takes a job for "dest/instance" only under the destination's own name; the instance
// stands for its saved options, which are added where the job does not set them (as lp does).
void splitInstance(std::string& printer, PrintOptions& options) {
  // Only the first slash splits: "office/draft/a" gives the destination "office" and the instance
  // "draft/a".
  const size_t slash = printer.find('/');
  if (slash == std::string::npos) return;
  const std::string dest = printer.substr(0, slash), instance = printer.substr(slash + 1);
  // The name is cut even when no destination below matches; then no options are added.
  printer = dest;
  const CupsDestList list;
  for (int i = 0; i < list.count && list.dests; ++i) {
    const CupsDest& d = list.dests[i];
    if (cupsText(d.name) != dest || cupsText(d.instance) != instance) continue;
    // Saved options are compared with the job's options as they were on entry, not with the list
    // that grows in the loop.
    const PrintOptions own = options;
    for (int k = 0; k < d.numOptions && d.options; ++k) {
      const CupsOption& o = d.options[k];
      if (o.name && o.value && !hasOption(own, o.name)) options.emplace_back(o.name, o.value);
    }
    return;
  }
}

}  // namespace

CupsLib& cupsLib() {
  static CupsLib lib;
  return lib;
}

bool loadCups() {
  CupsLib& lib = cupsLib();
  // A failed attempt is remembered too, so later calls answer false without looking for the
  // library again.
  if (lib.tried) return lib.handle != nullptr;
  lib.tried = true;
  // The last entry point is marked as not required, which is why printFile tests its pointer
  // before calling it.
  lib.handle = openOptionalLibrary(SystemLibraryId::cups,
                                   {entryPoint("cupsGetDests", lib.cupsGetDests),
                                    entryPoint("cupsFreeDests", lib.cupsFreeDests),
                                    entryPoint("cupsPrintFile", lib.cupsPrintFile),
                                    entryPoint("cupsLastErrorString", lib.cupsLastErrorString, false)},
                                   libraryLoader());
  return lib.handle != nullptr;
}

std::vector<PrinterInfo> listPrinters() {
  std::vector<PrinterInfo> printers;
  if (!loadCups()) return printers;
  const CupsDestList list;
  if (list.count <= 0 || !list.dests) return printers;
  for (int i = 0; i < list.count; ++i) {
    const CupsDest& d = list.dests[i];
    PrinterInfo p;
    p.name = std::string(cupsText(d.name));
    if (!cupsText(d.instance).empty()) p.name += "/" + std::string(cupsText(d.instance));
    for (int k = 0; k < d.numOptions && d.options; ++k) {
      const CupsOption& o = d.options[k];
      if (!o.name || !o.value) continue;
      const std::string_view name(o.name);
      if (name == "printer-location") p.location = o.value;
      else if (name == "printer-info") p.info = o.value;
    }
    p.isDefault = d.isDefault != 0;
    // Inserting at the front keeps the order of the others: A, B (default), C becomes B, A, C.
    if (p.isDefault) printers.insert(printers.begin(), std::move(p));
    else printers.push_back(std::move(p));
  }
  return printers;
}

std::string printerLabel(const PrinterInfo& printer) {
  return !printer.info.empty() && printer.info != printer.name ? printer.info : printer.name;
}

PageRangeResult parsePageRanges(const std::string& text, int pageCount) {
  const std::string_view whole = trimSpace(text);
  // Blank text means all pages, which is a good result with an empty list.
  if (whole.empty()) return {true, ""};
  std::string ranges;
  bool any = false;
  size_t start = 0;
  // With a separator at the end, the last round sees an empty piece and skips it: "1-3, 5;"
  // becomes "1-3,5".
  while (start <= whole.size()) {
    size_t end = whole.find_first_of(",;", start);
    if (end == std::string_view::npos) end = whole.size();
    const std::string_view piece = trimSpace(whole.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    int first = 0, last = 0;
    const size_t dash = piece.find('-');
    if (dash == std::string_view::npos) {
      if (!readPageNumber(piece, first)) return {};
      last = first;
    } else {
      const std::string_view a = trimSpace(piece.substr(0, dash)), b = trimSpace(piece.substr(dash + 1));
      // A missing end of a range takes the document's own: with 8 pages, "-3" is 1-3, "4-" is 4-8
      // and "-" is 1-8.
      first = 1;
      last = pageCount;
      if (!a.empty() && !readPageNumber(a, first)) return {};
      if (!b.empty() && !readPageNumber(b, last)) return {};
    }
    // A range outside the document refuses the whole text instead of being clipped. Accepted
    // ranges keep the typed order and are not merged.
    if (first < 1 || first > last || last > pageCount) return {};
    if (any) ranges += ',';
    ranges += std::to_string(first);
    if (last != first) ranges += "-" + std::to_string(last);
    any = true;
  }
  // Text made only of separators names no page and is refused, unlike blank text.
  if (!any) return {};
  return {true, ranges};
}

PrintResult printFile(const std::string& printer, const std::string& path, const std::string& title,
                      const PrintOptions& options) {
  if (!loadCups()) return {false, "No printing system (CUPS) found"};
  std::string dest = printer;
  PrintOptions all = options;
  splitInstance(dest, all);
  // libcups reads the texts and does not keep them; the pairs outlive the call.
  std::vector<CupsOption> array;
  array.reserve(all.size());
  // The records point into the strings of `all`, so that list must not change between here and the
  // call.
  for (auto& option : all) array.push_back({option.first.data(), option.second.data()});
  CupsLib& lib = cupsLib();
  const int job = lib.cupsPrintFile(dest.c_str(), path.c_str(), title.c_str(), int(array.size()),
                                    array.empty() ? nullptr : array.data());
  // cupsPrintFile returns the job's number, or 0 when it failed.
  if (job > 0) return {true, ""};
  std::string message;
  if (lib.cupsLastErrorString) message = std::string(trimSpace(cupsText(lib.cupsLastErrorString())));
  if (message.empty()) message = "the printer did not take the job";
  return {false, message};
}

}  // namespace mirsel
