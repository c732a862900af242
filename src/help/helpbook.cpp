// The help manual: reading a help folder, building the HelpBook, and looking pages up by id.
#include "help/helpbook.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/fileio.h"
#include "base/text.h"
#include "help/helpchapter.h"
#include "help/richmarkdown.h"

namespace mirsel {

namespace {

// A picture stands in the text as one character with this rune, and the character's link number
// leads to the picture's source.
constexpr int32_t kPictureRune = 0xFFFC;

// Headings inside quotes or lists do not start a page; they stay part of the page around them.
bool isTopLevelHeading(const RichBlock& block) {
  return block.kind == BlockKind::heading && block.quoteDepth == 0 && block.items.empty();
}

// Any other character counts as text, even a space; an empty text gives false.
bool hasTextBesidePictures(const RichText& text) {
  return std::any_of(text.begin(), text.end(), [](const RichChar& c) { return c.rune != kPictureRune; });
}

// The first paragraph of a page as Markdown, with its links and pictures.
std::string paragraphSummary(const RichBlock& block, const RichDoc& chapter) {
  RichDoc one;
  one.blocks.push_back(copyRichBlock(block));
  // The whole link table is copied because the characters of the block refer to links by their
  // number in it.
  one.links = chapter.links;
  return std::string(trimSpace(richDocToMarkdown(one)));
}

// The pages of one chapter, appended to the book's page list.
struct ChapterPager {
  HelpBook& book;
  HelpChapter& chapter;
  // Read by the running count of page headings: entry 0 belongs to the chapter's first one. A
  // missing or empty entry means the page takes its id from its title.
  const std::vector<std::vector<std::string>>& idLists;
  int32_t chapterIndex;
  size_t headings = 0;
  // Points into book.pages, where a push_back may move the elements, so startPage sets it again
  // after adding a page.
  HelpPage* current = nullptr;

  void startPage(const RichBlock& block, int32_t blockIndex) {
    HelpPage page;
    page.title = blockPlainText(block);
    if (headings < idLists.size() && !idLists[headings].empty()) {
      page.ids = idLists[headings];
      // findLabelPage answers for pages with this flag alone; an id made from a title still works
      // through findAnchor.
      page.explicitIds = true;
    } else {
      page.ids = {headingSlug(page.title)};
    }
    ++headings;
    // Later level-1 headings leave the chapter's title as it is.
    if (chapter.title.empty() && block.level == 1) chapter.title = page.title;
    page.level = block.level;
    page.chapter = chapterIndex;
    page.block = blockIndex;
    book.pages.push_back(std::move(page));
    current = &book.pages.back();
    chapter.lastPage = static_cast<int32_t>(book.pages.size()) - 1;
  }

  // Also called with the heading that started the page, so the page's text begins with its title.
  // Needs `current` to be set.
  void addToPage(const RichBlock& block, const RichDoc& doc) {
    const std::string plain = blockPlainText(block);
    if (!plain.empty()) {
      if (!current->text.empty()) current->text += '\n';
      current->text += plain;
    }
    for (const RichChar& c : block.text) {
      if (!current->image.empty()) break;
      // Link numbers count from 1 and 0 means no link, so number 1 is links[0]. Numbers past the
      // table are passed over.
      if (c.rune != kPictureRune || c.link <= 0 || static_cast<size_t>(c.link) > doc.links.size()) continue;
      const RichLink& link = doc.links[static_cast<size_t>(c.link) - 1];
      if (link.isImage) current->image = link.url;
    }
    // A paragraph made of pictures alone is skipped, so the summary comes from the first one with
    // text outside quotes and lists.
    if (current->summary.empty() && block.kind == BlockKind::paragraph && block.quoteDepth == 0 && block.items.empty() &&
        hasTextBesidePictures(block.text)) {
      current->summary = paragraphSummary(block, doc);
    }
  }
};

void addChapter(HelpBook& book, const HelpFile& file, int32_t chapterIndex) {
  const HeadingIds headingIds = extractHeadingIds(file.content);
  ParsedChapter parsed = parseChapter(headingIds.text);
  // Has to happen before the pages are cut, since they copy these addresses into their image and
  // summary.
  for (RichLink& link : parsed.doc->links) link.url = resolveHelpLink(link.url);

  HelpChapter chapter;
  chapter.file = file.name;
  chapter.firstPage = static_cast<int32_t>(book.pages.size());
  // Starts as an empty range; startPage moves the end forward with each page.
  chapter.lastPage = chapter.firstPage - 1;
  ChapterPager pager{book, chapter, headingIds.ids, chapterIndex};
  const std::vector<RichBlockRef>& blocks = parsed.doc->blocks;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const RichBlock& block = *blocks[b];
    if (isTopLevelHeading(block)) pager.startPage(block, static_cast<int32_t>(b));
    // Blocks before the first heading belong to no page, though they remain in the chapter's
    // document.
    if (pager.current != nullptr) pager.addToPage(block, *parsed.doc);
  }
  if (chapter.title.empty()) {
    // Cuts at the last dot: "03-job-setup.md" becomes "03-job-setup".
    const size_t dot = file.name.rfind('.');
    chapter.title = dot == std::string::npos ? file.name : file.name.substr(0, dot);
  }
  chapter.doc = std::move(parsed.doc);
  chapter.boxes = std::move(parsed.boxes);
  book.chapters.push_back(std::move(chapter));
}

void fillAnchors(HelpBook& book) {
  for (size_t p = 0; p < book.pages.size(); ++p) {
    // emplace leaves an existing entry alone, so of pages sharing an id the first in the book owns
    // it: with "setup" on pages 3 and 9, the id leads to 3.
    for (const std::string& id : book.pages[p].ids) book.anchors.emplace(id, static_cast<int32_t>(p));
  }
}

// Entry n must describe page n, so the two lists have to keep the same order.
void fillSearchDocs(HelpBook& book) {
  book.searchDocs.reserve(book.pages.size());
  for (const HelpPage& page : book.pages) {
    book.searchDocs.push_back({lowerUnicodeText(page.title), lowerUnicodeText(page.text), page.text});
  }
}

std::string readHelpFile(const std::filesystem::path& path) { return helpFileReader()(path.string()); }

bool isChapterName(const std::string& name) {
  return endsWithIgnoringCase(name, ".md") && !equalsIgnoringCase(name, "readme.md");
}

void listChapters(const std::filesystem::path& root, HelpFolder& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> paths;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code lets an entry that cannot be examined be skipped without ending the
    // loop, which stops when `ec` is set.
    std::error_code statError;
    // A link to a file counts as the file.
    if (!fs::is_regular_file(it->path(), statError)) continue;
    if (isChapterName(it->path().filename().string())) paths.push_back(it->path());
  }
  // Directory order is unspecified, while chapter numbers and the owner of a shared id depend on
  // it. The comparison is by character, so "10-x.md" comes before "2-x.md" and numbers need
  // leading zeros.
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  for (const fs::path& path : paths) out.chapters.push_back({path.filename().string(), readHelpFile(path)});
}

// A README beside the pictures says how they are made: it is for the developers, not a picture.
bool isReadmeName(const std::string& fileName) {
  // Matches "readme" and "readme.txt" in any case, but not "readme-shot.png", whose seventh
  // character is no dot.
  return equalsIgnoringCase(fileName, "readme") ||
         (fileName.size() > 7 && equalsIgnoringCase(fileName.substr(0, 7), "readme."));
}

void listImages(const std::filesystem::path& root, HelpFolder& out) {
  namespace fs = std::filesystem;
  // Folders still to visit, as paths relative to the root; the empty string is the root itself. A
  // list in place of recursion keeps the depth of the tree off the call stack.
  std::vector<std::string> folders{std::string()};
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    const fs::path dir = folder.empty() ? root : root / folder;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statError;
      // Links are never followed here, so a link to a folder cannot lead the walk in circles.
      const fs::file_status status = it->symlink_status(statError);
      std::string relative = joinPath(folder, it->path().filename().string());
      if (fs::is_directory(status)) {
        folders.push_back(std::move(relative));
      } else if (fs::is_regular_file(status) && !endsWithIgnoringCase(relative, ".md") &&
                 !isReadmeName(it->path().filename().string())) {
        // Picture names use forward slashes on all platforms, so that they match the form
        // "images/tp-ramp.svg".
        std::replace(relative.begin(), relative.end(), '\\', '/');
        out.images.push_back({std::move(relative), readHelpFile(it->path())});
      }
    }
  }
}

// Copies the tables' views into owned strings, so the built-in manual goes through the same
// builder as a folder.
std::vector<HelpFile> builtinFiles(const std::vector<BuiltinHelpFile>& table) {
  std::vector<HelpFile> files;
  files.reserve(table.size());
  for (const BuiltinHelpFile& entry : table) files.push_back({std::string(entry.name), std::string(entry.content)});
  return files;
}

// The result is a view into the caller's characters: "#setup#" gives "setup", and a string of
// nothing but "#" gives an empty view.
std::string_view trimHashes(std::string_view id) {
  while (!id.empty() && id.front() == '#') id.remove_prefix(1);
  while (!id.empty() && id.back() == '#') id.remove_suffix(1);
  return id;
}

int32_t anchorPage(const HelpBook& book, const std::string& id) {
  const auto it = book.anchors.find(id);
  return it == book.anchors.end() ? -1 : it->second;
}

}  // namespace

// Returns a reference to the one reader of the process, so assigning to it changes how later
// folder loads read their files.
HelpFileReader& helpFileReader() {
  static HelpFileReader reader = readFileBytes;
  return reader;
}

HelpFolder loadHelpFolder(const std::string& folder) {
  HelpFolder out;
  listChapters(folder, out);
  listImages(folder, out);
  return out;
}

HelpBookRef buildHelpBook(const std::vector<HelpFile>& chapters, const std::vector<HelpFile>& images) {
  auto book = std::make_shared<HelpBook>();
  // Here the last picture of a name wins, unlike page ids, where the first does.
  for (const HelpFile& image : images) book->images.insert_or_assign(image.name, image.content);
  for (size_t c = 0; c < chapters.size(); ++c) addChapter(*book, chapters[c], static_cast<int32_t>(c));
  // Anchors and search texts are made from the finished page list, so both steps come after the
  // last chapter.
  fillAnchors(*book);
  fillSearchDocs(*book);
  return book;
}

HelpBookRef loadHelpBook() {
  const char* env = std::getenv("MIRSEL_HELP");
  const std::string folder = env == nullptr ? std::string() : std::string(env);
  std::error_code ec;
  // An unset or empty variable, or a path that is no folder, leads to the built-in manual. A
  // folder without chapters still counts and gives a book with no pages.
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
    // The folder is taken whole or not at all: one file that fails to read drops everything
    // gathered from it, so the two manuals do not mix.
    try {
      const HelpFolder files = loadHelpFolder(folder);
      return buildHelpBook(files.chapters, files.images);
    } catch (const std::exception&) {
      // A folder that does not read leaves the manual built into the program in use.
    }
  }
  return buildHelpBook(builtinFiles(builtinHelpChapters()), builtinFiles(builtinHelpImages()));
}

int32_t findAnchor(const HelpBook& book, std::string_view id) {
  return anchorPage(book, std::string(trimHashes(id)));
}

int32_t findLabelPage(const HelpBook* book, std::string_view prefix, std::string_view label) {
  if (book == nullptr) return -1;
  const std::string slug = headingSlug(label);
  if (slug.empty()) return -1;
  std::vector<std::string> candidates;
  // The id with the prefix is tried first, so a page written for one place beats the general one:
  // prefix "job" and slug "feed" give "job-feed", then "feed".
  if (!prefix.empty()) candidates.push_back(std::string(prefix) + "-" + slug);
  candidates.push_back(slug);
  for (const std::string& candidate : candidates) {
    const int32_t p = anchorPage(*book, candidate);
    if (p < 0 || static_cast<size_t>(p) >= book->pages.size()) continue;
    const HelpPage& page = book->pages[static_cast<size_t>(p)];
    // An id that came from a title is passed over and the loop goes on to the next candidate, so a
    // heading that happens to match a label does not become its help.
    if (page.explicitIds && std::find(page.ids.begin(), page.ids.end(), candidate) != page.ids.end()) return p;
  }
  return -1;
}

// `found` is needed because 0, the default chapter, is also the number of a real one.
ChapterOfPage chapterOfPage(const HelpBook& book, int32_t page) {
  if (page < 0 || static_cast<size_t>(page) >= book.pages.size()) return {};
  return {true, book.pages[static_cast<size_t>(page)].chapter};
}

// Gives up this reference alone; the book lives on while another holder still shares it.
void releaseHelpBook(HelpBookRef& book) { book.reset(); }

void setHelpBook(HelpBookRef& slot, const HelpBookRef& book) { slot = book; }

}  // namespace mirsel
