/*
 * Builds the help book or the printed manual on one background thread, so that the main thread
 * only submits requests, polls the progress and collects results. A request waits in the queue
 * until the worker takes it and passes it to the job runner; the outcome, good or failed, goes to
 * the results list. A manual job loads the book, parses the fonts, lays out the pages and then
 * either returns them or writes a PDF file. The rest of the program reaches these functions
 * through the hooks set by installManualBuilder.
 */
#include "print/manualbuild.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/fileio.h"
#include "base/text.h"
#include "codecs/imageload.h"
#include "dialogs/filechooser.h"
#include "importexport/svgpicture.h"
#include "pdf/pdfwriter.h"
#include "print/manuallayout.h"
#include "print/pagepreview.h"

namespace mirsel {

namespace {

// Help pictures drawn from SVG are rendered at twice their size, for print.
constexpr double kManualSvgScale = 2.0;

// The queue, the results and the worker. The mutex guards the two lists only; the counters are
// read by the main thread without it, each field consistent on its own.
struct ManualBuilder {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<ManualRequest> queue;
  std::vector<ManualResult> results;
  std::thread worker;
  bool started = false;  // main thread only
  bool stopping = false;  // under the mutex
  std::atomic<bool> busy{false};
  std::atomic<ManualKind> lastKind{ManualKind::mkHelpBook};
  std::atomic<int32_t> done{0};
  std::atomic<int32_t> total{0};

  // Ends the worker after the job it runs (main thread).
  void stop() {
    if (!started) return;
    {
      // The flag is set under the mutex so that the worker cannot check it, miss the change and
      // then sleep through the notification.
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    // Blocks until the running job is finished. Requests still waiting stay in the queue and are
    // run if a later submit starts the worker again.
    if (worker.joinable()) worker.join();
    started = false;
  }

  // The worker ends with the process's static objects, after the job it runs.
  ~ManualBuilder() { stop(); }
};

ManualBuilder& manualBuilder() {
  static ManualBuilder builder;
  return builder;
}

void manualWorker() {
  ManualBuilder& b = manualBuilder();
  for (;;) {
    ManualRequest request;
    {
      std::unique_lock<std::mutex> lock(b.mutex);
      // The condition is tested again after each wake-up, since a wait may end without a
      // notification.
      b.wake.wait(lock, [&b] { return b.stopping || !b.queue.empty(); });
      // Tested before the queue is touched, so a stop does not first work off the waiting
      // requests.
      if (b.stopping) return;
      // The request is moved out and the lock released before the job runs; otherwise submitting
      // or collecting would block for the whole job.
      request = std::move(b.queue.front());
      b.queue.pop_front();
    }
    b.lastKind.exchange(request.kind);
    // Cleared before the job starts, so the progress of the job before is not shown for this one.
    b.done.exchange(0);
    b.total.exchange(0);
    ManualResult result;
    // An exception leaving a thread's function ends the process. runJob already turns standard
    // exceptions into an error result; this catches whatever else a runner throws.
    try {
      result = manualJobRunner()(request);
    } catch (const std::exception& e) {
      // The assignment from the runner did not happen, so the fields that tie the result to its
      // request are filled in here.
      result.kind = request.kind;
      result.path = request.outputPath;
      result.number = request.number;
      result.error = e.what();
    } catch (...) {
      result.kind = request.kind;
      result.path = request.outputPath;
      result.number = request.number;
      result.error = "the manual could not be made";
    }
    bool empty;
    {
      std::lock_guard<std::mutex> lock(b.mutex);
      b.results.push_back(std::move(result));
      empty = b.queue.empty();
    }
    if (empty) b.busy.exchange(false);
  }
}

FontPtr parseManualFace(const std::string& bytes) {
  // Empty bytes mean that the face was not supplied; parseManualFonts then chooses a substitute.
  if (bytes.empty()) return nullptr;
  return parseTrueType(std::make_shared<const std::string>(bytes), 0);
}

PdfImagePtr pdfImageOf(const Image& image) {
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  return newPdfImage(image->width, image->height, imageRgbaBytes(*image));
}

// The title page's picture; the page goes without one when it cannot be read.
PdfImagePtr manualLogo(const std::string& path) {
  if (path.empty() || !isRegularFile(path)) return nullptr;
  try {
    return pdfImageOf(loadImage(path));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Lays the book out (and writes it, for a file) into the result.
void runManualJob(const ManualRequest& request, const std::shared_ptr<ManualJobContext>& context,
                  ManualResult& result) {
  ManualBuilder& b = manualBuilder();
  const ManualFonts fonts = parseManualFonts(request.fonts);
  // The picture callback draws the text of SVG pictures with these faces, so they must be in the
  // context before the layout starts.
  context->regular = fonts.regular;
  context->bold = fonts.bold;
  context->italic = fonts.italic;
  context->boldItalic = fonts.boldItalic;
  const bool writesFile = !request.outputPath.empty();
  const int32_t total = manualProgressTotal(int32_t(context->book->chapters.size()), writesFile);
  b.total.exchange(total);
  ManualLayoutInput input;
  input.book = context->book;
  input.regular = fonts.regular;
  input.bold = fonts.bold;
  input.italic = fonts.italic;
  input.boldItalic = fonts.boldItalic;
  input.mono = fonts.mono;
  input.paperWidth = request.paper[0];
  input.paperHeight = request.paper[1];
  input.logo = manualLogo(request.logo);
  // The callback holds its own share of the context, which keeps the book and the picture cache
  // alive as long as the callback exists.
  input.pictures = [context](const std::string& src) { return manualHelpImage(*context, src); };
  input.version = request.version;
  input.progress = [](int32_t done) { manualBuilder().done.exchange(done); };
  PdfDocPtr doc = layoutManual(input);
  // Thrown to runJob, which turns it into the result's error text.
  if (!doc) throw ValueError("the manual has no pages");
  // Counted before the document is moved into the result.
  result.pageCount = int32_t(doc->pages.size());
  if (!writesFile) {
    result.pages = std::move(doc);
    return;
  }
  writeFileReplacing(request.outputPath, renderPdf(*doc));
  // The last steps are counted only after the file is written, so the progress does not reach its
  // total while writing is still going on.
  b.done.exchange(total);
}

}  // namespace

std::function<ManualResult(const ManualRequest&)>& manualJobRunner() {
  // Returned by reference so that another runner can be put in its place; the worker asks for it
  // anew for each job.
  static std::function<ManualResult(const ManualRequest&)> runner = runJob;
  return runner;
}

void submitManualRequest(const ManualRequest& request) {
  ManualBuilder& b = manualBuilder();
  // The thread starts with the first request, so a session that makes none has no worker.
  if (!b.started) {
    {
      std::lock_guard<std::mutex> lock(b.mutex);
      // After an earlier stop the flag is still set, and a new worker would end at once.
      b.stopping = false;
    }
    b.worker = std::thread(manualWorker);
    b.started = true;
  }
  {
    std::lock_guard<std::mutex> lock(b.mutex);
    // A newer request without a file replaces waiting ones of the same kind, as only the latest
    // pages matter. Three such requests made during a running job leave one in the queue. Requests
    // that write a file are all kept, and the running job is not affected.
    if (request.outputPath.empty()) {
      std::erase_if(b.queue, [&request](const ManualRequest& waiting) {
        return waiting.kind == request.kind && waiting.outputPath.empty();
      });
    }
    b.queue.push_back(request);
    b.busy.exchange(true);
  }
  b.wake.notify_one();
}

std::vector<ManualResult> takeManualResults() {
  ManualBuilder& b = manualBuilder();
  std::lock_guard<std::mutex> lock(b.mutex);
  std::vector<ManualResult> taken = std::move(b.results);
  // A moved-from vector has no promised content, so it is emptied before the worker adds to it
  // again.
  b.results.clear();
  return taken;
}

ManualStatus manualStatus() {
  ManualBuilder& b = manualBuilder();
  ManualStatus status;
  status.buildingManual = b.lastKind.load() == ManualKind::mkManual;
  status.done = b.done.load();
  // Stays 0 until a manual job knows its chapters, and throughout for a help book made by runJob,
  // so it must not be divided by unchecked.
  status.total = b.total.load();
  return status;
}

bool manualBusy() {
  return manualBuilder().busy.load();
}

void stopManualBuilder() {
  manualBuilder().stop();
}

void installManualBuilder(std::function<void(AppContext&)> openPrintDialog) {
  ManualBuilderHooks& hooks = manualBuilderHooks();
  hooks.submit = submitManualRequest;
  hooks.takeResults = takeManualResults;
  hooks.progress = [] {
    const ManualStatus status = manualStatus();
    ManualProgress progress;
    progress.kind = status.buildingManual ? ManualKind::mkManual : ManualKind::mkHelpBook;
    progress.done = status.done;
    progress.total = status.total;
    return progress;
  };
  hooks.busy = manualBusy;
  hooks.drawPage = [](AppContext& app, const PdfDoc& doc, int32_t page, const Rect& rect, double scale) {
    drawPagePreview(app, doc, page, rect, scale);
  };
  hooks.chooseManualPdfPath = [](AppContext& app) {
    chooseFile(app, FilePurpose::saveManualPdf, {".pdf"}, "Mirsel User Manual.pdf", "");
  };
  hooks.openPrintDialog = std::move(openPrintDialog);
}

ManualResult runJob(const ManualRequest& request) {
  ManualResult result;
  // Set before anything can fail, so that an error result can still be matched to its request.
  result.kind = request.kind;
  result.path = request.outputPath;
  result.number = request.number;
  try {
    // One context for each job: its picture cache is not shared with other jobs.
    auto context = std::make_shared<ManualJobContext>();
    context->book = loadHelpBook();
    if (!context->book) throw ValueError("the help could not be loaded");
    // A help book request ends here and needs no fonts or paper size.
    if (request.kind == ManualKind::mkHelpBook) {
      result.book = context->book;
      return result;
    }
    runManualJob(request, context, result);
  } catch (const std::exception& e) {
    result.error = e.what();
    // A failed result carries no pages or book, only the error.
    result.pages.reset();
    result.book.reset();
  }
  return result;
}

ManualFonts parseManualFonts(const std::array<std::string, 5>& fonts) {
  ManualFonts parsed;
  parsed.regular = parseManualFace(fonts[0]);
  if (!parsed.regular) throw ValueError("no font for the manual");
  parsed.bold = parseManualFace(fonts[1]);
  parsed.italic = parseManualFace(fonts[2]);
  parsed.boldItalic = parseManualFace(fonts[3]);
  parsed.mono = parseManualFace(fonts[4]);
  // The order matters: bold is settled before bold italic borrows it, so with only a regular face
  // all five end up regular. Only a missing regular face is an error.
  if (!parsed.bold) parsed.bold = parsed.regular;
  if (!parsed.italic) parsed.italic = parsed.regular;
  if (!parsed.boldItalic) parsed.boldItalic = parsed.bold;
  if (!parsed.mono) parsed.mono = parsed.regular;
  return parsed;
}

int32_t manualProgressTotal(int32_t chapters, bool writesFile) {
  if (!writesFile) return chapters;
  // Writing the file counts as half as many steps again as the chapters, and as 2 for short books:
  // 5 chapters give 7, 12 give 18.
  return chapters + (chapters < 6 ? 2 : chapters / 2);
}

PdfImagePtr manualHelpImage(ManualJobContext& context, const std::string& path) {
  const auto cached = context.pictures.find(path);
  if (cached != context.pictures.end()) return cached->second;
  PdfImagePtr picture;
  constexpr std::string_view prefix = "help:";
  // Only sources starting with "help:" are looked up, under the rest of the text; others give no
  // picture.
  if (context.book && path.starts_with(prefix)) {
    const auto found = context.book->images.find(path.substr(prefix.size()));
    if (found != context.book->images.end()) {
      try {
        if (endsWithIgnoringCase(path, ".svg")) {
          SvgFonts fonts{context.regular, context.bold, context.italic, context.boldItalic};
          picture = pdfImageOf(svgToImage(found->second, fonts, kManualSvgScale));
        } else {
          picture = pdfImageOf(decodeImage(found->second));
        }
      } catch (const std::exception&) {
        picture = nullptr;
      }
    }
  }
  // Failures are stored as well, so a picture that cannot be read is tried once for each job.
  context.pictures[path] = picture;
  return picture;
}

std::string imageRgbaBytes(const ImageData& image) {
  // Widened before multiplying, so a large picture does not overflow 32 bits.
  const size_t pixels = size_t(image.width) * size_t(image.height);
  const size_t channels = size_t(image.channels);
  std::string rgba(pixels * 4, '\0');
  // An unsupported channel count or too little data gives a fully transparent picture of the right
  // size instead of reading past the end.
  if (channels < 1 || channels > 4 || image.data.size() < pixels * channels) return rgba;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* in = image.data.data() + i * channels;
    char* out = rgba.data() + i * 4;
    switch (channels) {
      // Grey is repeated into red, green and blue with full opacity: the pixels 10 and 200 become
      // 10, 10, 10, 255 and 200, 200, 200, 255.
      case 1: out[0] = out[1] = out[2] = char(in[0]); out[3] = char(255); break;
      case 2: out[0] = out[1] = out[2] = char(in[0]); out[3] = char(in[1]); break;
      case 3: out[0] = char(in[0]); out[1] = char(in[1]); out[2] = char(in[2]); out[3] = char(255); break;
      default: for (int c = 0; c < 4; ++c) out[c] = char(in[c]); break;
    }
  }
  return rgba;
}

}  // namespace mirsel
