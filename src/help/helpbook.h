// The user manual as the program reads it: Markdown chapters and picture files made into a HelpBook
// of chapters, pages (one per top-level heading), page ids, pictures by name and the search texts.
// The manual is carried inside the program; MIRSEL_HELP can name a folder read in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "help/helpsearch.h"
#include "help/richdoc.h"
#include "help/richlayout.h"

namespace mirsel {

// One file of the manual: a chapter by its file name ("03-job-setup.md"), a picture by its path
// from the manual's root ("images/tp-ramp.svg").
struct HelpFile {
  std::string name;
  std::string content;
};

struct HelpChapter {
  std::string title;  // its first level-1 page heading, else the file name without extension
  std::string file;
  RichDocRef doc;
  std::vector<BoxRange> boxes;
  int32_t firstPage = 0;
  int32_t lastPage = -1;  // firstPage - 1 for a chapter without a page
};

struct HelpPage {
  std::vector<std::string> ids;
  std::string title;
  int32_t level = 1;
  int32_t chapter = 0;
  int32_t block = 0;     // the heading's block in the chapter's doc
  std::string text;      // the plain text of the heading and the blocks up to the next page
  std::string summary;   // the first paragraph as Markdown
  std::string image;     // the source of the first picture on the page
  bool explicitIds = false;
};

// Built once and then only read, so threads may share it.
struct HelpBook {
  std::vector<HelpChapter> chapters;
  std::vector<SearchDoc> searchDocs;  // one per page, in page order
  std::vector<HelpPage> pages;
  std::unordered_map<std::string, int32_t> anchors;     // page id to page
  std::unordered_map<std::string, std::string> images;  // picture name to its bytes
};

using HelpBookRef = std::shared_ptr<const HelpBook>;

// The manual of this process: the MIRSEL_HELP folder when it names one that reads and builds,
// else the one built into the program.
HelpBookRef loadHelpBook();

struct HelpFolder {
  std::vector<HelpFile> chapters;
  std::vector<HelpFile> images;
};

// The ".md" files of the folder itself but "README.md" (links to files followed), sorted by name,
// and every other file of the folder tree (links not followed). A folder that cannot be listed
// gives nothing; a file that cannot be read raises std::system_error.
HelpFolder loadHelpFolder(const std::string& folder);

HelpBookRef buildHelpBook(const std::vector<HelpFile>& chapters, const std::vector<HelpFile>& images);

// The page that owns an id ("#" signs at its ends ignored); -1 for none.
int32_t findAnchor(const HelpBook& book, std::string_view id);

// The page for context help on a control: the id "prefix-slug", then "slug", where slug is the
// label's headingSlug; only ids written into the chapters answer. -1 for none.
int32_t findLabelPage(const HelpBook* book, std::string_view prefix, std::string_view label);

struct ChapterOfPage {
  bool found = false;
  int32_t chapter = 0;
};
ChapterOfPage chapterOfPage(const HelpBook& book, int32_t page);

void releaseHelpBook(HelpBookRef& book);
void setHelpBook(HelpBookRef& slot, const HelpBookRef& book);

// The manual built into the program, in file-name order, as the two tables made at build time from
// the project's help folder.
struct BuiltinHelpFile {
  std::string_view name;
  std::string_view content;
};
const std::vector<BuiltinHelpFile>& builtinHelpChapters();
const std::vector<BuiltinHelpFile>& builtinHelpImages();

// How files of a MIRSEL_HELP folder are read (readFileBytes); tests put in a reader that fails,
// since a file's permissions do not stop a test run as root.
using HelpFileReader = std::string (*)(const std::string& path);
HelpFileReader& helpFileReader();

}  // namespace mirsel
