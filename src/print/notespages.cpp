#include "print/notespages.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/fileio.h"
#include "base/utf8.h"
#include "codecs/bitmap.h"
#include "codecs/imageload.h"
#include "document/document.h"
#include "help/richmarkdown.h"
#include "pdf/pdfimage.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

constexpr double kNotesBodyPt = 9.5;
constexpr double kNotesLineSpacing = 1.35;
constexpr double kNotesBlockGap = 1.6;
constexpr double kListIndent = 5;
constexpr double kQuoteIndent = 4;
constexpr double kPictureMmPerPixel = 25.4 / 96;
constexpr double kPictureMaxHeight = 100;
constexpr int32_t kObjectReplacement = 0xFFFC;

// One piece of a paragraph to place: a word fragment in one face, or a picture.
struct NotesToken {
  std::string text;
  PdfFace face = pfRegular;
  bool spaceBefore = false;
  bool lineBreak = false;
  bool link = false;
  const RichLink* picture = nullptr;
};

PdfFace faceOfStyle(uint8_t style) {
  if (style & tsCode) return pfMono;
  bool bold = style & tsBold, italic = style & tsItalic;
  if (bold && italic) return pfBoldItalic;
  if (bold) return pfBold;
  return italic ? pfItalic : pfRegular;
}

std::vector<NotesToken> tokensOf(const RichDoc& doc, const RichText& text, bool forceBold) {
  std::vector<NotesToken> tokens;
  bool pendingSpace = false;
  bool inWord = false;
  for (const RichChar& c : text) {
    if (c.rune == '\n') {
      tokens.push_back({});
      tokens.back().lineBreak = true;
      inWord = false;
      pendingSpace = false;
      continue;
    }
    if (c.rune == ' ' || c.rune == '\t') {
      pendingSpace = true;
      inWord = false;
      continue;
    }
    const RichLink* link = c.link > 0 && size_t(c.link) <= doc.links.size() ? &doc.links[size_t(c.link - 1)] : nullptr;
    if (c.rune == kObjectReplacement && link && link->isImage) {
      NotesToken t;
      t.picture = link;
      tokens.push_back(t);
      inWord = false;
      pendingSpace = false;
      continue;
    }
    PdfFace face = faceOfStyle(forceBold ? uint8_t(c.style | tsBold) : c.style);
    bool linked = link && !link->isImage;
    if (!inWord || tokens.back().face != face || tokens.back().link != linked) {
      NotesToken t;
      t.face = face;
      t.link = linked;
      t.spaceBefore = pendingSpace;
      tokens.push_back(t);
      inWord = true;
      pendingSpace = false;
    }
    appendValidUtf8(tokens.back().text, c.rune);
  }
  return tokens;
}

struct NotesBuilder {
  const PdfDoc& doc;
  const NotesPicture& picture;
  double width = 0;
  std::vector<NotesLine> lines;

  double lineHeight(double size) const { return ptToMm(size) * kNotesLineSpacing; }
  double baseline(double size) const { return ptToMm(size) * 1.05; }

  void textItem(NotesLine& line, double x, double size, PdfFace face, const std::string& text, PdfColor color) {
    PdfItem item;
    item.kind = pikText;
    item.x = x;
    item.y = baseline(size);
    item.text = text;
    item.size = size;
    item.face = face;
    item.color = color;
    line.items.push_back(std::move(item));
  }

  void rectItem(NotesLine& line, double x, double y, double w, double h, PdfColor color, bool fill, double lw) {
    PdfItem item;
    item.kind = pikRect;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.color = color;
    item.fill = fill;
    item.lineWidth = lw;
    line.items.push_back(std::move(item));
  }

  void gap(double height) { lines.push_back({height, {}}); }

  void pictureLine(const RichLink& link, double left) {
    PdfImagePtr image = picture ? picture(link.url) : nullptr;
    double room = std::max(width - left, 1.0);
    NotesLine line;
    if (image && image->width > 0 && image->height > 0) {
      double w = image->width * kPictureMmPerPixel, h = image->height * kPictureMmPerPixel;
      double fit = std::min({1.0, room / w, kPictureMaxHeight / h});
      PdfItem item;
      item.kind = pikImage;
      item.x = left;
      item.y = 0.5;
      item.w = w * fit;
      item.h = h * fit;
      item.image = image;
      line.height = item.h + 1;
      line.items.push_back(std::move(item));
    } else {
      double h = 12;
      rectItem(line, left, 0.5, room, h, ruleColor, false, 0.25);
      std::string caption = fitText(doc, link.alt.empty() ? link.url : link.alt, room - 4, 8, pfRegular);
      PdfItem text;
      text.kind = pikText;
      text.x = left + 2;
      text.y = 0.5 + h / 2 + 1.2;
      text.text = caption;
      text.size = 8;
      text.color = mutedColor;
      line.items.push_back(std::move(text));
      line.height = h + 1;
    }
    lines.push_back(std::move(line));
  }

  // Places the tokens in lines from x = left; the first line carries the marker when there is one.
  void flowParagraph(const std::vector<NotesToken>& tokens, double left, double size, PdfColor color,
                     const std::string& marker) {
    NotesLine line;
    line.height = lineHeight(size);
    if (!marker.empty()) textItem(line, left - pdfTextWidth(doc, marker, size, pfRegular) - 1.2, size, pfRegular, marker, color);
    double x = left;
    bool lineEmpty = true;
    auto finish = [&] {
      lines.push_back(std::move(line));
      line = NotesLine{};
      line.height = lineHeight(size);
      x = left;
      lineEmpty = true;
    };
    for (const NotesToken& t : tokens) {
      if (t.lineBreak) {
        finish();
        continue;
      }
      if (t.picture) {
        if (!lineEmpty || !line.items.empty()) finish();
        pictureLine(*t.picture, left);
        continue;
      }
      double space = t.spaceBefore && !lineEmpty ? pdfTextWidth(doc, " ", size, pfRegular) : 0;
      double w = pdfTextWidth(doc, t.text, size, t.face);
      if (!lineEmpty && t.spaceBefore && x + space + w > width) {
        finish();
        space = 0;
      }
      std::string text = t.text;
      if (w > width - left) text = fitText(doc, text, width - x, size, t.face);
      textItem(line, x + space, size, t.face, text, t.link ? accentColor : color);
      x += space + pdfTextWidth(doc, text, size, t.face);
      lineEmpty = false;
    }
    if (!lineEmpty || !line.items.empty()) lines.push_back(std::move(line));
  }

  std::string listMarkerText(const RichBlock& block, int32_t number) const {
    const ListLevel& level = block.items.back();
    if (level.continued) return {};
    if (level.kind == lkOrdered) return std::to_string(number) + ".";
    if (level.kind == lkTask) return level.checked ? "[x]" : "[ ]";
    return "\u2022";
  }

  void codeBlock(const RichBlock& block, double left) {
    std::string text = richCharsToText(block.text);
    size_t start = 0;
    double size = 8.5;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      NotesLine line;
      line.height = lineHeight(size);
      rectItem(line, left, 0, width - left, line.height, bandColor, true, 0);
      textItem(line, left + 1.5, size, pfMono, fitText(doc, text.substr(start, end - start), width - left - 3, size, pfMono),
               inkColor);
      lines.push_back(std::move(line));
      if (end == text.size()) break;
      start = end + 1;
    }
  }

  void tableBlock(const RichDoc& rich, const RichBlock& block, double left) {
    size_t columns = 0;
    for (const auto& row : block.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    double cell = (width - left) / double(columns);
    for (size_t r = 0; r < block.rows.size(); ++r) {
      NotesLine line;
      line.height = lineHeight(kNotesBodyPt) + 0.6;
      if (r == 0) rectItem(line, left, 0, width - left, line.height, bandColor, true, 0);
      for (size_t c = 0; c < block.rows[r].size(); ++c) {
        PdfFace face = r == 0 ? pfBold : pfRegular;
        std::string text = richCharsToText(block.rows[r][c]);
        textItem(line, left + double(c) * cell + 1, kNotesBodyPt, face, fitText(doc, text, cell - 2, kNotesBodyPt, face),
                 inkColor);
      }
      rectItem(line, left, line.height, width - left, 0.1, ruleColor, true, 0);
      lines.push_back(std::move(line));
    }
    (void)rich;
  }

  void block(const RichDoc& rich, const RichBlock& b, int32_t number, bool first) {
    double left = double(b.quoteDepth) * kQuoteIndent + double(b.items.size()) * kListIndent;
    size_t before = lines.size();
    switch (b.kind) {
      case bkHeading: {
        static constexpr double kHeadingSizes[6] = {16, 13.5, 12, 11, 10, 9.5};
        if (!first) gap(2.5);
        flowParagraph(tokensOf(rich, b.text, true), left, kHeadingSizes[std::clamp(b.level, 1, 6) - 1], inkColor, {});
        break;
      }
      case bkCode:
        codeBlock(b, left);
        break;
      case bkRule: {
        NotesLine line;
        line.height = 4;
        rectItem(line, left, 2, width - left, 0.2, ruleColor, true, 0);
        lines.push_back(std::move(line));
        break;
      }
      case bkTable:
        tableBlock(rich, b, left);
        break;
      case bkParagraph:
      case bkHtml:
        flowParagraph(tokensOf(rich, b.text, false), left, kNotesBodyPt, b.quoteDepth > 0 ? mutedColor : inkColor,
                      b.items.empty() ? std::string() : listMarkerText(b, number));
        break;
    }
    if (b.quoteDepth > 0)
      for (size_t i = before; i < lines.size(); ++i)
        rectItem(lines[i], double(b.quoteDepth - 1) * kQuoteIndent, 0, 0.8, lines[i].height, accentColor, true, 0);
    bool tightList = !b.items.empty();
    gap(tightList ? 0.6 : kNotesBlockGap);
  }
};

std::string projectFolder(const AppContext& app) {
  if (!app.document || app.document->path.empty()) {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
  }
  return std::filesystem::path(app.document->path).parent_path().string();
}

const NoteFile* embeddedNote(const AppContext& app, const std::string& reference) {
  static const std::string kPrefix = "embedded:";
  if (!app.document || reference.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
  std::string name = reference.substr(kPrefix.size());
  for (const NoteFile& file : app.document->noteFiles)
    if (file.name == name) return &file;
  return nullptr;
}

std::string localNotePath(const AppContext& app, std::string reference) {
  if (reference.compare(0, 7, "file://") == 0) reference.erase(0, 7);
  if (reference.empty() || reference.find("://") != std::string::npos || reference.compare(0, 9, "embedded:") == 0)
    return {};
  std::string path = reference[0] == '/' ? reference : (std::filesystem::path(projectFolder(app)) / reference).string();
  return isRegularFile(path) ? path : std::string();
}

std::map<std::string, PdfImagePtr>& notesImageCache() {
  static std::map<std::string, PdfImagePtr> cache;
  return cache;
}

}  // namespace

std::vector<NotesLine> layoutNotesLines(const PdfDoc& doc, const RichDoc& rich, double width,
                                        const NotesPicture& picture) {
  NotesBuilder builder{doc, picture, width, {}};
  std::vector<int32_t> numbers = listNumbers(rich);
  for (size_t i = 0; i < rich.blocks.size(); ++i)
    if (rich.blocks[i]) builder.block(rich, *rich.blocks[i], i < numbers.size() ? numbers[i] : 0, i == 0);
  return std::move(builder.lines);
}

void drawNotesPages(AppContext& app, PageFlow& flow, const std::string& notes) {
  RichDocRef rich = markdownToRichDoc(notes);
  NotesPicture picture = [&app](const std::string& reference) { return notesImage(app, reference); };
  std::vector<NotesLine> lines = layoutNotesLines(*flow.doc, *rich, flow.pageWidth - 2 * kPageMargin, picture);
  for (const NotesLine& line : lines) {
    if (flow.y + line.height > flow.pageHeight - kPageBottomRoom) startPage(app, flow);
    for (PdfItem item : line.items) {
      item.x += kPageMargin;
      item.y += flow.y;
      flow.doc->pages.at(size_t(flow.page)).items.push_back(std::move(item));
    }
    flow.y += line.height;
  }
}

std::string noteImageKey(const AppContext& app, const std::string& reference) {
  if (const NoteFile* file = embeddedNote(app, reference))
    return reference + "#" + std::to_string(std::hash<std::string>{}(file->bytes));
  return localNotePath(app, reference);
}

NotePixels loadNoteImage(const AppContext& app, const std::string& reference) {
  try {
    Image image;
    if (const NoteFile* file = embeddedNote(app, reference)) {
      image = decodeImage(file->bytes);
    } else {
      std::string path = localNotePath(app, reference);
      if (path.empty()) return {};
      image = loadImage(path);
    }
    if (!image || image->width <= 0 || image->height <= 0) return {};
    std::vector<uint8_t> rgba = toRgba(image);
    return {image->width, image->height, std::string(rgba.begin(), rgba.end())};
  } catch (const std::exception&) {
    return {};  // a picture that cannot be read prints as its frame
  }
}

PdfImagePtr notesImage(AppContext& app, const std::string& reference) {
  std::string key = noteImageKey(app, reference);
  if (key.empty()) return nullptr;
  auto& cache = notesImageCache();
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  NotePixels pixels = loadNoteImage(app, reference);
  PdfImagePtr image;
  if (pixels.width > 0 && pixels.height > 0) image = newPdfImage(pixels.width, pixels.height, pixels.rgba);
  cache[key] = image;
  return image;
}

}  // namespace mirsel
