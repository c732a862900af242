// What printing keeps in the application context: the choices of what the sheets contain, the
// company logo of the page headers, decoded once per path, the sheets document with its window's
// state, the quote's pages, and the print dialog's choices with the job being sent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "pdf/pdfdoc.h"
#include "print/cups.h"
#include "print/sheetsides.h"
#include "state/appcontext.h"

namespace mirsel {

struct PdfImage;
struct DialogState;
struct PictureJob;

enum class PrintKind : uint8_t { sheets = 0, manual = 1, quote = 2 };
enum class PageMode : uint8_t { all = 0, pages = 1 };

// The print dialog's choices and the job being sent. The manual's own hand-over (its file, the
// request to build it, and the builder's answer) is kept in the help's record.
struct PrintRequest {
  std::shared_ptr<DialogState> printDialogWindow;
  PrintKind kind = PrintKind::sheets;
  int32_t pageCount = 0;
  std::vector<PrinterInfo> printers;
  int32_t selectedPrinter = 0;
  std::string printerName;  // the printer chosen last, kept for the life of the process
  int32_t copies = 1;
  PageMode pageMode = PageMode::all;
  std::string pagesText;
  bool bothSides = false;
  std::string jobPrinter;
  PrintOptions jobOptions;
  bool busy = false;  // from the start of printing until CUPS has the file or it failed
};

struct LogoCache {
  std::string path;  // empty while nothing was loaded
  std::shared_ptr<PdfImage> image;
};

// A part whose 3D picture the quote pages need, with the key the picture is cached under.
struct WantedPicture {
  int32_t sheet = 0;
  int32_t side = 0;
  std::string key;
};

// A component's picture for printed pages and the content key it was made for.
struct ComponentPicture {
  std::string key;
  std::shared_ptr<PdfImage> image;
};

// The Quote window: its dialog (the open flag the quote upkeep reads), the quote it shows, the
// quote or invoice pages it shows with the document they were built from, and the choices of its
// form. Never saved.
struct QuoteWindowState {
  std::shared_ptr<DialogState> quoteDialog;
  int32_t selectedQuote = 0;  // clamped to the document's quotes wherever it is used
  PdfDocPtr quoteDoc;
  std::weak_ptr<DocumentData> quoteDocFor;
  // Preview scale in pixels per millimetre, UI scale included; 0 or less fits the first page's width.
  double quoteZoom = 0;
  bool showQuotePages = false;  // a narrow window shows the pages instead of the form
  std::vector<std::string> closedSections;  // titles of the form sections the user closed
  bool confirmDelete = false;  // Delete was clicked once
  bool showInvoice = false;  // the pages show the selected quote's invoice
  bool confirmInvoiceDelete = false;
  bool quotePagesStale = false;  // the upkeep builds the pages again
};

struct PrintState {
  SheetOptions sheetOptions;
  LogoCache logoCache;
  // Component pictures by component id; never emptied, an entry is replaced when its key changes.
  // Made on the main thread, which owns the GPU that renders them.
  std::map<int32_t, ComponentPicture> componentImageCache;
  // The setup and tool sheets last built; the window shows it and Save PDF writes it.
  PdfDocPtr sheetsDoc;
  std::shared_ptr<DialogState> sheetsDialog;
  bool showSheetPages = false;  // a narrow window shows the pages instead of the choices
  // Preview scale in pixels per millimetre, UI scale included; 0 or less fits the page width.
  double sheetsZoom = 0;
  // The pictures' textures of the page previews, keyed by the image object itself so that its
  // address cannot be reused by another picture while the texture is cached.
  std::map<PdfImagePtr, GpuTexture> pageTextures;
  // The Quote window's state, kept for the life of the program.
  QuoteWindowState quoteWindow;
  // The 3D part pictures: the ones the quote pages need, in their order, the finished ones by key
  // (null for a picture that could not be made), and the one being made. Main thread only: they
  // are made on the GPU.
  std::vector<WantedPicture> wantedPictures;
  std::map<std::string, PdfImagePtr> pictureCache;
  std::shared_ptr<PictureJob> currentPictureJob;
  // The fingerprint of the project and preferences taken after the quote pages were last built.
  uint32_t lastQuoteFingerprint = 0;
  PrintRequest request;
};

// The context's printing record, made on first use.
PrintState& printOf(AppContext& app);

}  // namespace mirsel
