/*
 * Checks the clip library from the folder scan to the changes made through it. A scan walks a
 * built-in and an own root, takes what it knows of unchanged files from the clip index and passes
 * the others to a reader that may run on several threads; the tests supply that reader to see what
 * is opened. A merge then carries loaded items and closed folders over from the old tree to the
 * new one. Copying works on the disk, while deleting changes the disk, the tree and the selection
 * together. The scan tests share the index held in memory, so their fixture releases it around
 * each test.
 */
#include "clipart/cliplibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "base/text.h"
#include "clipart/clipindex.h"
#include "clipfixture.h"
#include "state/filekinds.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using cliptest::clipJson;
using cliptest::freshFolder;
using cliptest::writeClip;
using testsupport::writeFile;

// Writes sub-folders before items, both in the order the scan left them, so that one text
// comparison covers order, names, kinds and flags. The optional parts appear only when set, and so
// an unexpected flag or error changes the text too.
void listFolderTree(const ClipFolder& f, const std::string& indent, std::string& out) {
  out += indent + "[" + f.name + "]" + (f.own ? " own" : "") + (f.expanded ? " open" : "") + "\n";
  for (const ClipFolderPtr& c : f.children) listFolderTree(*c, indent + "  ", out);
  for (const ClipItemPtr& i : f.items) {
    out += indent + "  " + fs::path(i->path).filename().string() + ": " + i->name + " (" + clipKindName(i->kind) + ")";
    if (!i->description.empty()) out += " \"" + i->description + "\"";
    for (const std::string& t : i->tags) out += " #" + t;
    if (i->broken) out += " broken: " + i->error;
    out += "\n";
  }
}

std::string listing(const std::vector<ClipFolderPtr>& roots) {
  std::string out;
  for (const ClipFolderPtr& r : roots) listFolderTree(*r, "", out);
  return out;
}

// Counts the files a scan opens.
struct CountingReader {
  // The scan may call the reader from several threads at once, and a multiset does not stand
  // concurrent inserts.
  std::mutex mutex;
  // A multiset, so that a file opened twice is counted twice.
  std::multiset<std::string> opened;
  ClipInfoReader reader() {
    // The lambda keeps a pointer to this counter, which therefore has to stay in place until the
    // scan is done.
    return [this](const std::string& path) {
      {
        // The lock ends with this block, before the file is read, so the reads themselves can
        // still overlap.
        std::lock_guard lock(mutex);
        opened.insert(fs::path(path).filename().string());
      }
      return readClipInfo(path);
    };
  }
};

struct TestLibrary {
  std::string top, builtin, user, cache;
};

// Builds a library with 15 files that a scan should open: two roses, x.svg, seven drawings in
// nested folders, four clips and PHOTO.JPG. The rest are there to be passed over.
TestLibrary makeLibrary() {
  TestLibrary lib;
  lib.top = freshFolder("cliplib");
  lib.builtin = lib.top + "/builtin";
  lib.user = lib.top + "/user";
  lib.cache = lib.top + "/cache";
  fs::create_directories(lib.builtin);
  writeFile(lib.builtin + "/rose.svg", "<svg/>");
  writeFile(lib.builtin + "/rose.png", "png");
  // One sidecar serves both roses, as it is matched by the name without its extension.
  writeFile(lib.builtin + "/rose.txt", "A rose\nTags: flower, red\n");
  // Made out of order, so the order A, b, c in the listing has to come from sorting.
  for (const char* sub : {"b", "A", "c"}) fs::create_directories(lib.user + "/" + sub);
  writeFile(lib.user + "/A/x.svg", "<svg/>");
  writeFile(lib.user + "/A/x.txt", "tags: x\n");
  std::string deep = lib.user + "/c";
  // Nests l2 to l9 under c, which is itself the first level below the root. The listing ends at
  // l8, so l9 is one folder too deep and at9.dxf must not be opened.
  for (int level = 2; level <= 9; ++level) {
    deep += "/l" + std::to_string(level);
    fs::create_directories(deep);
    writeFile(deep + "/at" + std::to_string(level) + ".dxf", "0\nEOF\n");
  }
  // Neither a link to a file nor a link to a folder shows up in the listing; following linkdir
  // would list x.svg a second time.
  fs::create_symlink(lib.builtin + "/rose.svg", lib.user + "/link.svg");
  fs::create_symlink(lib.user + "/A", lib.user + "/linkdir");
  // Of these three only PHOTO.JPG is an item. The other two check that unlisted extensions stay
  // out in upper case as well.
  for (const char* f : {"notes.TXT", "photo.HEIC", "PHOTO.JPG"}) writeFile(lib.user + "/" + f, "x");
  // Three ways to be broken, with three messages: bytes that are no clip at all, a clip from a
  // newer format, and a well-formed file whose format names something else.
  writeFile(lib.user + "/damaged.mirselclip", "MIRSEL nonsense");
  Json v3 = clipJson("Newer");
  v3["version"] = 3;
  writeClip(lib.user + "/v3.mirselclip", v3);
  Json pack = clipJson("Pack");
  pack["format"] = "mirselclips";
  writeClip(lib.user + "/pack.mirselclip", pack);
  writeClip(lib.user + "/Logo.mirselclip", clipJson("Logo"));
  return lib;
}

class ClipLibraryScan : public ::testing::Test {
 protected:
  void SetUp() override { releaseClipIndex(); }
  void TearDown() override { releaseClipIndex(); }
};

TEST_F(ClipLibraryScan, ListsDrawingsPicturesModelsAndClipsInAnyCaseAndNothingElse) {
  // Written out by hand and not taken from the program's table, so a new row there that becomes an
  // item by accident makes the test fail.
  const std::set<std::string> items = {".svg", ".dxf", ".lbrn2", ".png",  ".jpg", ".jpeg", ".gif",
                                       ".tif", ".tiff", ".webp", ".bmp", ".stl", ".obj",  ".mirselclip"};
  const std::string top = freshFolder("clipkinds");
  const std::string user = top + "/user";
  fs::create_directories(user);
  // Every extension the program knows, once in lower and once in upper case; a pack is added by
  // unpacking it, so it is no item either.
  for (const FileKindRow& row : fileKindTable()) {
    const std::string ext(row.extension);
    writeFile(user + "/a" + ext, "x");
    // The other stem keeps the two files apart even on a file system that ignores case.
    writeFile(user + "/B" + upperText(ext), "x");
  }
  // The built-in root does not exist and drops out. The files hold a mere x, so the reader returns
  // blank details instead of parsing them.
  const std::vector<ClipFolderPtr> roots =
      scanLibrary(top + "/none", user, top + "/cache", 2, [](const std::string&) { return ClipInfo{}; });
  std::multiset<std::string> listed;
  for (const ClipFolderPtr& root : roots)
    for (const ClipItemPtr& item : root->items) listed.insert(lowerText(fs::path(item->path).extension().string()));
  std::multiset<std::string> expected;
  // Twice for each extension, once for the lower and once for the upper case file.
  for (const std::string& ext : items) expected.insert({ext, ext});
  EXPECT_EQ(listed, expected);
}

TEST_F(ClipLibraryScan, ScansToTheListingAndRereadsOnlyWhatChanged) {
  TestLibrary lib = makeLibrary();
  CountingReader first;
  std::vector<ClipFolderPtr> roots = scanLibrary(lib.builtin, lib.user, lib.cache, 4, first.reader());
  // Items are sorted without regard to case, so damaged comes before Logo and pack before PHOTO. A
  // broken clip stays in the list with its reason and goes by its file name: v3, not the name
  // Newer stored inside it.
  EXPECT_EQ(listing(roots),
            "[Mirsel clipart] open\n"
            "  rose.png: rose (Bitmap) \"A rose\" #flower #red\n"
            "  rose.svg: rose (Vectors) \"A rose\" #flower #red\n"
            "[My clipart] own open\n"
            "  [A] own\n"
            "    x.svg: x (Vectors) #x\n"
            "  [b] own\n"
            "  [c] own\n"
            "    [l2] own\n"
            "      [l3] own\n"
            "        [l4] own\n"
            "          [l5] own\n"
            "            [l6] own\n"
            "              [l7] own\n"
            "                [l8] own\n"
            "                  at8.dxf: at8 (Vectors)\n"
            "                at7.dxf: at7 (Vectors)\n"
            "              at6.dxf: at6 (Vectors)\n"
            "            at5.dxf: at5 (Vectors)\n"
            "          at4.dxf: at4 (Vectors)\n"
            "        at3.dxf: at3 (Vectors)\n"
            "      at2.dxf: at2 (Vectors)\n"
            "  damaged.mirselclip: damaged (Vectors) broken: it is not a Mirsel clip\n"
            "  Logo.mirselclip: Logo (Vectors)\n"
            "  pack.mirselclip: pack (Vectors) broken: it is not a Mirsel clip file\n"
            "  PHOTO.JPG: PHOTO (Bitmap)\n"
            "  v3.mirselclip: v3 (Vectors) broken: it was saved by a newer version of Mirsel (clip format 3; "
            "this version reads up to 2)\n");
  // 2 in the built-in root, x.svg, at2 to at8, and 5 at the top of the user's root make 15.
  EXPECT_EQ(first.opened.size(), 15u);
  EXPECT_EQ(first.opened.count("at9.dxf"), 0u);

  // Broken files are never kept in the index: they alone are read again.
  CountingReader second;
  scanLibrary(lib.builtin, lib.user, lib.cache, 4, second.reader());
  EXPECT_EQ(second.opened, (std::multiset<std::string>{"damaged.mirselclip", "pack.mirselclip", "v3.mirselclip"}));

  // An edited sidecar re-reads its file; a deleted file leaves the index and its preview goes.
  writeFile(lib.user + "/A/x.txt", "tags: x, y\n");
  // The preview has to exist before the scan, or its absence afterwards would prove nothing.
  writeClipPreview(lib.cache, lib.user + "/PHOTO.JPG", fileStamp(lib.user + "/PHOTO.JPG"), ClipPreview{});
  fs::remove(lib.user + "/PHOTO.JPG");
  // With the broken files gone, none of them is read again and x.svg can be the sole file in the
  // third count.
  fs::remove(lib.user + "/damaged.mirselclip");
  fs::remove(lib.user + "/v3.mirselclip");
  fs::remove(lib.user + "/pack.mirselclip");
  CountingReader third;
  roots = scanLibrary(lib.builtin, lib.user, lib.cache, 4, third.reader());
  // The drawing itself was not touched: the new stamp of its sidecar is enough to have it read
  // again.
  EXPECT_EQ(third.opened, std::multiset<std::string>{"x.svg"});
  EXPECT_EQ(roots[1]->children[0]->items[0]->tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_FALSE(fs::exists(lib.cache + "/" + previewFileName(lib.user + "/PHOTO.JPG")));
  releaseClipIndex();
  EXPECT_FALSE(lookupClipIndex(lib.cache, lib.user + "/PHOTO.JPG", {1, 1}, {0, 0}).found);
  CountingReader fourth;
  scanLibrary(lib.builtin, lib.user, lib.cache, 4, fourth.reader());
  // The index was released after the third scan, so these details can only come from what that
  // scan saved to disk.
  EXPECT_TRUE(fourth.opened.empty());
}

TEST_F(ClipLibraryScan, MissingRootsAreLeftOut) {
  std::string top = freshFolder("cliplibempty");
  fs::create_directories(top + "/user");
  CountingReader r;
  // A root that is missing gets no line, while one that exists but is empty does.
  std::vector<ClipFolderPtr> roots = scanLibrary(top + "/nothing", top + "/user", top + "/cache", 4, r.reader());
  EXPECT_EQ(listing(roots), "[My clipart] own open\n");
}

TEST_F(ClipLibraryScan, RescansKeepUnchangedItemsAndClosedSubFolders) {
  std::string top = freshFolder("cliplibmerge");
  fs::create_directories(top + "/user/Sub");
  writeFile(top + "/user/Sub/a.svg", "<svg/>");
  writeFile(top + "/user/Sub/b.svg", "<svg/>");
  writeFile(top + "/user/c.svg", "<svg/>");
  CountingReader r;
  // The built-in path is empty, so the user's root is the first and only one.
  std::vector<ClipFolderPtr> old = scanLibrary("", top + "/user", top + "/cache", 1, r.reader());
  // Kept so that the merged tree can be checked for the very same objects and not just for equal
  // contents.
  ClipItemPtr a = old[0]->children[0]->items[0];
  ClipItemPtr b = old[0]->children[0]->items[1];
  // Both folders are closed, but the merge is to carry over only the closed sub-folder.
  old[0]->expanded = false;
  old[0]->children[0]->expanded = false;
  // Only the sidecar of b is new. The drawing keeps its stamp, and that decides whether the old
  // item lives on.
  writeFile(top + "/user/Sub/b.txt", "Tags: new\n");
  writeFile(top + "/user/Sub/a.svg", "<svg></svg>");  // touched: a new stamp

  std::vector<ClipFolderPtr> fresh = scanLibrary("", top + "/user", top + "/cache", 1, r.reader());
  // Works on the new tree in place; the old one just supplies its items and closed folders.
  mergeClipScan(old, fresh);
  EXPECT_TRUE(fresh[0]->expanded) << "a root opens again";
  EXPECT_FALSE(fresh[0]->children[0]->expanded);
  EXPECT_NE(fresh[0]->children[0]->items[0], a);
  EXPECT_EQ(fresh[0]->children[0]->items[1], b) << "the unchanged file lost its loaded item";
  // b is the object from the old tree, so the new tag shows that the merge also brings its details
  // up to date.
  EXPECT_EQ(b->tags, std::vector<std::string>{"new"});
}

TEST(ClipReaders, ExtraThreadsOnlyPastSevenMisses) {
  // From 8 misses on, the extra threads are the processors less one, but at most 3: 2 processors
  // give 1, and both 4 and 8 give 3. With 7 misses or fewer there are none, and an unknown count
  // of 0 processors gives none instead of -1.
  struct {
    size_t misses;
    int processors;
    int threads;
  } cases[] = {{8, 1, 0}, {8, 2, 1}, {8, 4, 3}, {8, 8, 3}, {5, 8, 0}, {7, 8, 0}, {0, 8, 0}, {8, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.misses) + " misses, " + std::to_string(c.processors) + " processors");
    EXPECT_EQ(clipReaderThreads(c.misses, c.processors), c.threads);
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.misses; ++i) paths.push_back("/lib/f" + std::to_string(i) + ".svg");
    // Starts at a value that no row expects, so a count that was never written cannot pass for 0.
    int started = -1;
    std::mutex m;
    std::set<size_t> threads;  // hashes of the thread ids
    std::vector<ClipInfo> infos = readClipInfos(
        paths, c.processors,
        [&](const std::string& p) {
          {
            std::lock_guard lock(m);
            threads.insert(std::hash<std::thread::id>{}(std::this_thread::get_id()));
          }
          // One file fails in the middle of the batch. Its error has to end up in its own entry,
          // without leaving the call or costing the other files their results.
          if (p.find("/f3.") != std::string::npos) throw std::runtime_error("cannot open f3.svg");
          ClipInfo info;
          info.name = p;
          return info;
        },
        &started);
    EXPECT_EQ(started, c.threads);
    // The calling thread reads too, hence one more than was started. Fewer is fine, since a quick
    // thread may take all the work.
    EXPECT_LE(threads.size(), static_cast<size_t>(c.threads) + 1);
    ASSERT_EQ(infos.size(), c.misses);
    // The results stand in the order of the paths, whichever thread read them.
    for (size_t i = 0; i < c.misses; ++i) {
      if (i == 3) {
        EXPECT_TRUE(infos[i].broken);
        EXPECT_EQ(infos[i].error, "cannot open f3.svg");
      } else {
        EXPECT_EQ(infos[i].name, paths[i]);
      }
    }
  }
}

TEST(ClipLibraryAdd, CopiesUnderAFreeNameFollowingLinks) {
  std::string top = freshFolder("cliplibadd");
  writeFile(top + "/photo.PNG", "png bytes");
  fs::create_symlink(top + "/photo.PNG", top + "/link.PNG");
  std::string target = top + "/user/Sub";
  // The target folder is not there yet and is made on the way. The extension comes out in lower
  // case, and a taken name is numbered from 2.
  EXPECT_EQ(copyIntoLibrary(top + "/photo.PNG", target), target + "/photo.png");
  EXPECT_EQ(copyIntoLibrary(top + "/photo.PNG", target), target + "/photo 2.png");
  std::string linked = copyIntoLibrary(top + "/link.PNG", target);
  EXPECT_EQ(linked, target + "/link.png");
  // The copy holds the bytes of the link's target, so it stays good if the original goes away.
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(testsupport::readFile(linked), "png bytes");
  EXPECT_THROW(copyIntoLibrary(top + "/missing.png", target), std::exception);
}

TEST(ClipLibraryDelete, DeletesOwnFoldersAndReportsTheirClips) {
  std::string top = freshFolder("cliplibdelete");
  std::string user = top + "/user";
  fs::create_directories(user + "/Flowers/Inner");
  fs::create_directories(user + "/Empty");
  fs::create_directories(top + "/elsewhere");
  writeFile(user + "/Flowers/rose.svg", "<svg/>");
  writeFile(top + "/elsewhere/keep.svg", "<svg/>");
  // Both links lead out of the folder that is about to be deleted. The links themselves have to
  // go, and what they point to must stay.
  fs::create_symlink(top + "/elsewhere", user + "/Flowers/Inner/linked");
  fs::create_symlink(top + "/elsewhere/keep.svg", user + "/Flowers/keep-link.svg");
  fs::create_directories(top + "/builtin/Stock");

  ClipLibrary lib;
  auto builtin = scanFolderNow(top + "/builtin", false, 0, "");
  auto root = scanFolderNow(user, true, 0, "");
  lib.roots = {builtin, root};
  // Sub-folders are sorted, so Empty comes first and Flowers second.
  ClipFolder* flowers = root->children[1].get();
  ASSERT_EQ(flowers->name, "Flowers");
  // Puts the selection inside the folder to be deleted, so that the deletion has to move it out.
  lib.selectedFolder = flowers->children[0].get();
  lib.selectedClip = flowers->items[0];

  // Roots, built-in folders and paths outside the tree are left alone.
  for (const std::string& p : {user, top + "/builtin/Stock", top + "/elsewhere", user + "/Nope"}) {
    SCOPED_TRACE(p);
    // A refusal leaves the status empty as well as the disk untouched. The four paths are a root,
    // a built-in folder, a folder outside both roots and one that does not exist.
    ClipFolderDeletion d = deleteLibraryFolder(lib, p);
    EXPECT_FALSE(d.deleted);
    EXPECT_EQ(d.status, "");
    EXPECT_TRUE(fs::exists(p) || p.ends_with("Nope"));
  }

  // The node behind flowers leaves the tree here, so that pointer is not used again below.
  ClipFolderDeletion d = deleteLibraryFolder(lib, user + "/Flowers");
  EXPECT_TRUE(d.deleted);
  // One clip: links are not items, so keep-link.svg and the contents of linked are not counted.
  EXPECT_EQ(d.status, "Deleted the folder Flowers and the 1 clip in it");
  EXPECT_FALSE(fs::exists(user + "/Flowers"));
  EXPECT_TRUE(fs::exists(top + "/elsewhere/keep.svg")) << "a link was followed";
  EXPECT_EQ(d.removed.size(), 1u);
  // The selection moves up to the parent of the deleted folder, and the selected clip is cleared
  // because it went with it.
  EXPECT_EQ(lib.selectedFolder, root.get());
  EXPECT_EQ(lib.selectedClip, nullptr);
  ASSERT_EQ(root->children.size(), 1u);

  d = deleteLibraryFolder(lib, user + "/Empty");
  // With no clips inside, the status leaves that part of the sentence out.
  EXPECT_EQ(d.status, "Deleted the folder Empty");
  EXPECT_TRUE(root->children.empty());
}

}  // namespace
}  // namespace mirsel
