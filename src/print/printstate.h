// What printing keeps in the application context: the choices of what the sheets contain and the
// company logo of the page headers, decoded once per path.
#pragma once

#include <memory>
#include <string>

#include "print/sheetsides.h"
#include "state/appcontext.h"

namespace mirsel {

struct PdfImage;

struct LogoCache {
  std::string path;  // empty while nothing was loaded
  std::shared_ptr<PdfImage> image;
};

struct PrintState {
  SheetOptions sheetOptions;
  LogoCache logoCache;
};

// The context's printing record, made on first use.
PrintState& printOf(AppContext& app);

}  // namespace mirsel
