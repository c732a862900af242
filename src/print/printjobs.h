// Print jobs: the temporary file that holds the pages on their way to the printer, the title a
// job is sent under, and the sending with its status message.
#pragma once

#include <cstdint>
#include <string>

namespace mirsel {

struct AppContext;
enum class PrintKind : uint8_t;

// "mirsel-print-PID.pdf" in this process's private temporary folder, so that no other user can
// read the pages or plant a file under the name. Raises std::system_error when the folder cannot
// be made.
std::string tempPrintPath();
// The job title for a print kind (PrintKind::sheets, PrintKind::manual, PrintKind::quote).
std::string printJobTitle(AppContext& app, PrintKind kind);
// Prints the file on the printer and with the options chosen in the print dialog, deletes the
// file, and says on the status line how it went.
void sendPdfToPrinter(AppContext& app, const std::string& pdfPath);

}  // namespace mirsel
