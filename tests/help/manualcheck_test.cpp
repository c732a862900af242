// The manual check: the chapters every copy of the manual holds, links and pictures that stay
// inside it and lead somewhere, ids written once, every chapter laid out as the help window lays it
// out, and every picture file readable. The same check runs on the built-in manual (or on the
// folder MIRSEL_HELP names, to check a working copy) and on a fixture folder full of faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/lines.h"
#include "base/text.h"
#include "codecs/imageload.h"
#include "document/document.h"
#include "help/helpbook.h"
#include "help/helpchapter.h"
#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/richlayout.h"
#include "importexport/svgpicture.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// The chapters of the manual, in their order, with the title and ids of each level-1 heading.
struct ManualChapterRow {
  std::string file;
  std::string title;
  std::vector<std::string> ids;
};

const std::vector<ManualChapterRow>& manualChapterTable() {
  static const std::vector<ManualChapterRow> rows = {
      {"01-getting-started.md", "Getting Started", {"getting-started"}},
      {"02-interface.md", "The Mirsel Window", {"interface"}},
      {"03-job-setup.md", "Job Setup and Files", {"job-setup"}},
      {"04-drawing.md", "Drawing Vectors", {"drawing"}},
      {"05-editing-vectors.md", "Editing Vectors", {"editing-vectors"}},
      {"06-importing.md", "Importing and Exporting", {"importing"}},
      {"07-modeling.md", "3D Modeling", {"modeling", "model"}},
      {"08-tools-and-materials.md", "Tools and Materials", {"tools-and-materials"}},
      {"09-toolpaths.md", "Toolpaths", {"toolpaths"}},
      {"10-2d-toolpaths.md", "2D Toolpaths", {"2d-toolpaths"}},
      {"11-more-toolpaths.md", "Special Toolpaths", {"special-toolpaths"}},
      {"12-3d-toolpaths.md", "3D Toolpaths", {"3d-toolpaths"}},
      {"13-laser.md", "Lasers", {"lasers"}},
      {"14-preview.md", "Previewing Toolpaths", {"preview-toolpaths"}},
      {"15-saving-gcode.md", "Saving G-code", {"saving-gcode"}},
      {"16-machine-control.md", "Machine Control", {"machine-control", "machine", "machine-panel"}},
      {"17-sheets-and-notes.md", "Setup Sheets and Project Notes", {"sheets-and-notes"}},
      {"17a-quotes.md", "Quotes", {"quotes"}},
      {"18-preferences.md", "Preferences", {"preferences", "prefs-page"}},
      {"18a-settings-files.md",
       "Import and export settings",
       {"import-and-export-settings", "settings-file", "settings-file-page"}},
      {"19-keyboard-shortcuts.md", "Keyboard and Mouse Shortcuts", {"keyboard-shortcuts"}},
      {"21-updates.md", "Updates", {"updates"}},
      {"22-crash-reports.md", "Crash reports", {"crash-reports"}},
  };
  return rows;
}

// Ids the program opens by name, besides those found in its code: the welcome page and the Help
// menu open the first two, the Import and Export Settings dialog's context help the third.
const char* const kManualNamedIds[] = {"first-project", "keyboard-shortcuts", "settings-file"};

// The labels of the Import and Export Settings dialog; context help over one of them opens the page
// that owns "settings-file-" and the label's slug.
const char* const kManualSettingsLabels[] = {"Export",
                                             "Import",
                                             "Choose file...",
                                             "Include",
                                             "Preferences",
                                             "Toolbar and panel layout",
                                             "Setup sheet details",
                                             "Machines",
                                             "Post processors",
                                             "Tool Database",
                                             "Materials",
                                             "My clipart",
                                             "Items on both devices",
                                             "Add and update: keep the newer of each",
                                             "Replace: make this device match the file",
                                             "Undo import",
                                             "Export...",
                                             "Close"};

bool manualStarts(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}
bool manualEnds(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::vector<std::string> manualLines(std::string_view text) {
  const std::vector<std::string_view> pieces = splitLines(text);
  return {pieces.begin(), pieces.end()};
}

// 1-based number of the first line at or after `from` that holds the needle; 0 when none does.
size_t manualLineOf(const std::vector<std::string>& lines, std::string_view needle, size_t from = 1) {
  for (size_t i = from; i <= lines.size(); ++i)
    if (lines[i - 1].find(needle) != std::string::npos) return i;
  return 0;
}

// Every id the program's code opens by name ("openHelpTopic(app, \"id\")"), with the file and line
// that opens it, so that a new call naming a page the manual lacks fails here.
std::vector<std::pair<std::string, std::string>> manualIdsOpenedInSource() {
  std::vector<std::pair<std::string, std::string>> out;
  const fs::path src = fs::path(MIRSEL_SOURCE_DIR) / "src";
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
    const std::vector<std::string> lines = manualLines(testsupport::readFile(e.path().string()));
    for (size_t i = 0; i < lines.size(); ++i) {
      for (const char* call : {"openHelpTopic(", "openHelpAt("}) {
        const size_t at = lines[i].find(call);
        if (at == std::string::npos) continue;
        // The id is the second argument, written as a literal.
        const std::string& line = lines[i];
        size_t open = line.find(',', at);
        if (open == std::string::npos) continue;
        open = line.find_first_not_of(' ', open + 1);
        if (open == std::string::npos || line[open] != '"') continue;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) continue;
        out.emplace_back(
            line.substr(open + 1, close - open - 1),
            fs::relative(e.path(), MIRSEL_SOURCE_DIR).generic_string() + ":" + std::to_string(i + 1));
      }
    }
  }
  return out;
}

struct ManualHeadingLine {
  size_t line = 0;  // 1-based
  int level = 0;
  std::vector<std::string> ids;
};

// The ATX heading lines outside code fences, read as the chapter reader reads them.
std::vector<ManualHeadingLine> manualHeadingLines(const std::vector<std::string>& lines) {
  std::vector<ManualHeadingLine> out;
  bool inCode = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (isFenceLine(line)) inCode = !inCode;
    if (inCode) continue;
    size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
    if (lead >= 4) continue;
    size_t hashes = 0;
    while (lead + hashes < line.size() && line[lead + hashes] == '#') ++hashes;
    if (hashes < 1 || hashes > 6) continue;
    const size_t after = lead + hashes;
    if (after < line.size() && line[after] != ' ' && line[after] != '\t') continue;
    out.push_back({i + 1, int(hashes), parseHeadingAttributes(line).ids});
  }
  return out;
}

struct ManualChecker {
  AppContext& app;
  const std::vector<HelpFile>& chapters;
  const std::vector<HelpFile>& images;
  HelpBookRef book;
  std::vector<std::vector<std::string>> lines;  // per chapter
  std::vector<std::string> problems;

  void fail(const std::string& file, size_t line, const std::string& what) {
    problems.push_back(file + ":" + std::to_string(std::max<size_t>(line, 1)) + ": " + what);
  }

  // Each chapter opens with its level-1 heading, and no id is written twice in the manual.
  void checkHeadings() {
    std::map<std::string, std::string> firstAt;
    for (size_t c = 0; c < chapters.size(); ++c) {
      const std::string& file = chapters[c].name;
      const std::vector<ManualHeadingLine> headings = manualHeadingLines(lines[c]);
      size_t first = 1;
      while (first <= lines[c].size() && trimSpace(lines[c][first - 1]).empty()) ++first;
      if (headings.empty() || headings[0].line != first || headings[0].level != 1 || headings[0].ids.empty())
        fail(file, first, "the chapter does not begin with its level-1 heading and its ids");
      for (const ManualHeadingLine& h : headings)
        for (const std::string& id : h.ids) {
          const std::string here = file + ":" + std::to_string(h.line);
          const auto [it, fresh] = firstAt.emplace(id, here);
          if (!fresh)
            fail(file, h.line, "the id \"" + id + "\" is written twice (first at " + it->second + ")");
        }
    }
    // A page whose id came from its title must not take an id from a later page either.
    for (size_t p = 0; p < book->pages.size(); ++p) {
      const HelpPage& page = book->pages[p];
      if (page.explicitIds) continue;
      const auto found = book->anchors.find(page.ids.empty() ? std::string() : page.ids[0]);
      if (found != book->anchors.end() && firstAt.count(found->first)) {
        const HelpChapter& chapter = book->chapters[size_t(page.chapter)];
        fail(chapter.file, manualLineOf(lines[size_t(page.chapter)], page.title),
             "the heading \"" + page.title + "\" takes the id \"" + found->first + "\" that is written at " +
                 firstAt[found->first]);
      }
    }
  }

  // What is wrong with a link target after the chapter reader resolved it; empty when nothing.
  std::string linkFault(const RichLink& link) const {
    const std::string& url = link.url;
    if (url.empty()) return "has an empty target";
    if (url[0] == '#') {
      const int32_t page = findAnchor(*book, url);
      if (page < 0) return "links to \"" + url + "\", which no page owns";
      if (!book->pages[size_t(page)].explicitIds)
        return "links to \"" + url + "\", an id only made from a title";
      return {};
    }
    if (url.find("://") != std::string::npos)
      return manualStarts(url, "http://") || manualStarts(url, "https://")
                 ? std::string()
                 : "leads out of the manual: " + url;
    if (manualStarts(url, "mailto:")) return {};
    if (!manualStarts(url, "help:")) return "leads out of the manual: " + url;
    const std::string path = url.substr(5);
    const bool outside = path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
                         path.find(':') != std::string::npos || path == ".." || manualStarts(path, "../") ||
                         path.find("/../") != std::string::npos || manualEnds(path, "/..");
    if (outside) return "leads out of the manual: " + path;
    if (!book->images.count(path))
      return link.isImage ? "names the picture \"" + path + "\", which the manual does not hold"
                          : "links to the file \"" + path + "\", which the manual does not hold";
    return {};
  }

  // Where a resolved target was written: the line that holds it as written.
  size_t linkLine(size_t c, const std::string& url) const {
    const std::string written = manualStarts(url, "help:") ? url.substr(5) : url;
    return manualLineOf(lines[c], "(" + written) ? manualLineOf(lines[c], "(" + written)
           : manualLineOf(lines[c], written)     ? manualLineOf(lines[c], written)
                                                 : 1;
  }

  void checkLinks() {
    for (size_t c = 0; c < book->chapters.size(); ++c) {
      std::set<std::string> told;
      for (const RichLink& link : book->chapters[c].doc->links) {
        const std::string fault = linkFault(link);
        if (fault.empty() || !told.insert(link.url).second) continue;
        fail(book->chapters[c].file, linkLine(c, link.url),
             (link.isImage ? "a picture " : "a link ") + fault);
      }
    }
  }

  // Every chapter lays out at the help window's width with the screen host; a picture that gets no
  // size of its own would show as a placeholder.
  void checkLayout() {
    helpOf(app).helpBook = book;
    LayoutContext ctx = makeViewLayoutContext(app, 0);
    std::vector<std::string> unsized;
    const auto size = ctx.imageSize;
    ctx.imageSize = [&unsized, size](const std::string& src) {
      const ImageExtent e = size(src);
      if (!(e.w > 0 && e.h > 0)) unsized.push_back(src);
      return e;
    };
    for (size_t c = 0; c < book->chapters.size(); ++c) {
      const HelpChapter& chapter = book->chapters[c];
      unsized.clear();
      try {
        LaidOut laid = layoutRichText(*chapter.doc, ctx, 780, chapter.boxes);
        if (laid.bands.empty() && !chapter.doc->blocks.empty()) fail(chapter.file, 1, "lays out as nothing");
        destroyLaidOut(laid);
      } catch (const std::exception& e) {
        fail(chapter.file, 1, std::string("does not lay out: ") + e.what());
      }
      std::set<std::string> told;
      for (const std::string& src : unsized)
        if (told.insert(src).second)
          fail(chapter.file, linkLine(c, src), "the picture \"" + src + "\" is drawn as a placeholder");
    }
    destroyLayoutContext(ctx);
    helpOf(app).helpBook = nullptr;
  }

  void checkPictureFiles() {
    SvgFonts fonts;
    for (const HelpFile& image : images) {
      const std::string lower = lowerText(image.name);
      if (manualEnds(lower, ".svg")) {
        const Image pixels = svgToImage(image.content, fonts, 1.0);
        if (!pixels || pixels->width <= 0 || pixels->height <= 0)
          fail(image.name, 1, "the drawing renders as nothing");
        const std::string scratch = testsupport::freshScratchPath("manual-picture") + ".svg";
        testsupport::writeFile(scratch, image.content);
        std::string said;
        if (testsupport::runTool({"xmllint", "--noout", scratch}, said) != 0)
          fail(image.name, 1, "xmllint refuses the drawing: " + said);
        std::error_code ec;
        fs::remove(scratch, ec);
      } else if (manualEnds(lower, ".png") || manualEnds(lower, ".jpg") || manualEnds(lower, ".jpeg")) {
        try {
          const Image pixels = decodeImage(image.content);
          if (!pixels || pixels->width <= 0 || pixels->height <= 0)
            fail(image.name, 1, "the picture decodes as nothing");
        } catch (const std::exception& e) {
          fail(image.name, 1, std::string("the picture does not decode: ") + e.what());
        }
      } else {
        fail(image.name, 1, "is not a picture the manual can show (SVG, PNG or JPEG)");
      }
    }
  }

  // The chapters in the manual's order with the titles and ids of their level-1 headings, and the
  // pages the program opens by name.
  void checkWholeBook() {
    const std::vector<ManualChapterRow>& table = manualChapterTable();
    if (chapters.size() != table.size())
      fail("(manual)", 1,
           "holds " + std::to_string(chapters.size()) + " chapters instead of " +
               std::to_string(table.size()));
    for (size_t c = 0; c < std::min(table.size(), chapters.size()); ++c) {
      const ManualChapterRow& row = table[c];
      const HelpChapter& chapter = book->chapters[c];
      if (chapter.file != row.file) {
        fail(chapter.file, 1, "stands where \"" + row.file + "\" belongs");
        continue;
      }
      if (chapter.title != row.title)
        fail(row.file, 1, "is titled \"" + chapter.title + "\" instead of \"" + row.title + "\"");
      const bool hasPage = chapter.lastPage >= chapter.firstPage;
      if (!hasPage || book->pages[size_t(chapter.firstPage)].ids != row.ids)
        fail(row.file, 1, "its level-1 heading does not carry the ids " + joinText(row.ids, " "));
    }
    std::vector<std::pair<std::string, std::string>> named =
        manualIdsOpenedInSource();  // id, where it is opened
    for (const char* id : kManualNamedIds)
      if (std::none_of(named.begin(), named.end(), [&](const auto& n) { return n.first == id; }))
        named.emplace_back(id, "(manual):1");
    for (const auto& [id, where] : named) {
      const int32_t page = findAnchor(*book, id);
      if (page < 0 || !book->pages[size_t(page)].explicitIds)
        problems.push_back(where + ": no page carries the id \"" + id + "\" that the program opens");
    }
    for (const char* label : kManualSettingsLabels) {
      const std::string id = "settings-file-" + headingSlug(label);
      const int32_t page = findLabelPage(book.get(), "settings-file", label);
      const bool owns = page >= 0 && std::count(book->pages[size_t(page)].ids.begin(),
                                                book->pages[size_t(page)].ids.end(), id);
      if (!owns)
        fail("18a-settings-files.md", 1, "no page carries \"" + id + "\" for the dialog's \"" + label + "\"");
    }
  }
};

// The check of a whole manual: one line "file:line: what" per fault, none when it is whole. With
// wholeBook it also holds the manual to its table of chapters and the ids the program opens.
std::vector<std::string> checkManual(AppContext& app, const std::vector<HelpFile>& chapters,
                                     const std::vector<HelpFile>& images, bool wholeBook) {
  ManualChecker checker{app, chapters, images, buildHelpBook(chapters, images), {}, {}};
  for (const HelpFile& chapter : chapters) checker.lines.push_back(manualLines(chapter.content));
  checker.checkHeadings();
  checker.checkLinks();
  checker.checkLayout();
  checker.checkPictureFiles();
  if (wholeBook) checker.checkWholeBook();
  return checker.problems;
}

std::string manualReport(const std::vector<std::string>& problems) {
  std::string s;
  for (const std::string& p : problems) s += "  " + p + "\n";
  return s;
}

class ManualCheck : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    app.ui = ui;
    app.uiFonts = {font, bold, loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"),
                   loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"),
                   loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")};
    app.document = makeDocument();
  }
  AppContext app;
};

// The built-in manual; with MIRSEL_HELP naming a folder, that folder (a working copy) instead.
TEST_F(ManualCheck, TheManualIsWhole) {
  std::vector<HelpFile> chapters, images;
  const char* folder = std::getenv("MIRSEL_HELP");
  std::error_code ec;
  if (folder && *folder && fs::is_directory(folder, ec)) {
    HelpFolder read = loadHelpFolder(folder);
    chapters = std::move(read.chapters);
    images = std::move(read.images);
    std::cout << "checking the manual in " << folder << "\n";
  } else {
    for (const BuiltinHelpFile& f : builtinHelpChapters())
      chapters.push_back({std::string(f.name), std::string(f.content)});
    for (const BuiltinHelpFile& f : builtinHelpImages())
      images.push_back({std::string(f.name), std::string(f.content)});
  }
  const std::vector<std::string> problems = checkManual(app, chapters, images, true);
  EXPECT_TRUE(problems.empty()) << problems.size() << " faults:\n" << manualReport(problems);
}

std::map<std::string, std::string> manualFolderSnapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_regular_file()) {
      files[rel] = testsupport::readFile(e.path().string()) + "@" +
                   std::to_string(e.last_write_time().time_since_epoch().count());
    } else {
      files[rel] = "(folder)";
    }
  }
  return files;
}

// The fixture folder holds one fault of each kind beside sound links and pictures; every fault is
// named with its file and line, the sound ones are not, and the folder is left as it was.
TEST_F(ManualCheck, NamesEveryFaultOfABrokenManual) {
  const fs::path root = testsupport::dataPath("manual-check");
  const auto before = manualFolderSnapshot(root);
  const HelpFolder folder = loadHelpFolder(root.string());
  ASSERT_EQ(folder.chapters.size(), 3u);
  const std::vector<std::string> problems = checkManual(app, folder.chapters, folder.images, false);

  const struct {
    const char* where;
    const char* what;
  } expected[] = {
      {"01-links.md:9: ", "\"#no-such-page\", which no page owns"},
      {"01-links.md:13: ", "\"images/missing.svg\", which the manual does not hold"},
      {"01-links.md:13: ", "\"help:images/missing.svg\" is drawn as a placeholder"},
      {"01-links.md:15: ", "leads out of the manual: ../outside.png"},
      {"01-links.md:15: ", "\"help:../outside.png\" is drawn as a placeholder"},
      {"01-links.md:17: ", "leads out of the manual: file:///etc/passwd"},
      {"01-links.md:19: ", "\"help:images/broken.svg\" is drawn as a placeholder"},
      {"images/broken.svg:1: ", "xmllint refuses the drawing"},
      {"images/broken.svg:1: ", "the drawing renders as nothing"},
      {"02-ids.md:5: ", "the id \"links\" is written twice (first at 01-links.md:1)"},
      {"03-no-title.md:1: ", "does not begin with its level-1 heading"},
  };
  for (const auto& e : expected) {
    const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
      return manualStarts(p, e.where) && p.find(e.what) != std::string::npos;
    });
    EXPECT_TRUE(found) << e.where << e.what << "\nfaults found:\n" << manualReport(problems);
  }
  EXPECT_EQ(problems.size(), std::size(expected)) << manualReport(problems);
  EXPECT_EQ(manualFolderSnapshot(root), before);

  // The table of chapters holds the fixture to the real manual's chapters too.
  const std::vector<std::string> whole = checkManual(app, folder.chapters, folder.images, true);
  EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const std::string& p) {
    return p.find("holds 3 chapters instead of 23") != std::string::npos;
  })) << manualReport(whole);
}

}  // namespace
}  // namespace mirsel
