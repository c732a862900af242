/*
 * Builds the library's folder trees from disk and keeps them in step with it. A walk makes the
 * folders and a list of jobs, one per clip file; the index answers for unchanged files, a few
 * threads read the others, and the items are then added in job order on the calling thread. Jobs
 * hold plain pointers to folders, so the trees must outlive them. A later scan can take over the
 * items of an earlier one by path and stamp. Deleting a folder changes the disk first and the tree
 * after it.
 */
#include "clipart/cliplibrary.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "base/fileio.h"
#include "base/text.h"
#include "clipart/clipindex.h"
#include "state/filekinds.h"

namespace mirsel {

namespace {

std::string lastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot: "a.b.png" gives "a.b", and a name that starts with its only dot gives an
// empty stem.
std::string stemOf(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
}

enum class EntryType { skip, folder, file };

// The type from readdir spares a system call per file. Some file systems report DT_UNKNOWN, and
// then lstat decides, which looks at a link itself and not at its target.
EntryType entryType(const std::string& path, unsigned char dtype) {
  if (dtype == DT_DIR) return EntryType::folder;
  if (dtype == DT_LNK) return EntryType::skip;
  if (dtype == DT_UNKNOWN) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return EntryType::skip;
    return S_ISDIR(st.st_mode) ? EntryType::folder : EntryType::file;
  }
  return EntryType::file;
}

void listFolder(const std::string& path, std::vector<std::string>& folders, std::vector<std::string>& files) {
  DIR* dir = ::opendir(path.c_str());
  // A folder that cannot be opened looks like an empty one and does not stop the scan.
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = joinPath(path, name);
    switch (entryType(full, e->d_type)) {
      case EntryType::folder: folders.push_back(name); break;
      case EntryType::file:
        // The choice rests on the name, as no file is opened during the walk.
        if (isClipItemKind(fileKindOf(name))) files.push_back(name);
        break;
      case EntryType::skip: break;
    }
  }
  ::closedir(dir);
}

void collectItems(const ClipFolder& folder, std::vector<ClipItemPtr>& out) {
  out.insert(out.end(), folder.items.begin(), folder.items.end());
  for (const ClipFolderPtr& c : folder.children) collectItems(*c, out);
}

// Compares addresses, not paths, so it has to run while the tree is still whole.
bool insideFolder(const ClipFolder* candidate, const ClipFolder& tree) {
  if (candidate == &tree) return true;
  for (const ClipFolderPtr& c : tree.children)
    if (insideFolder(candidate, *c)) return true;
  return false;
}

// The folder of this path below root, with its parent; nullptrs when it is not there.
std::pair<ClipFolder*, ClipFolder*> findWithParent(ClipFolder& root, const std::string& path) {
  for (const ClipFolderPtr& c : root.children) {
    // The root passed in is not itself compared, so its own path gives nullptrs. That is what
    // keeps deleteLibraryFolder from deleting a root.
    if (c->path == path) return {c.get(), &root};
    auto found = findWithParent(*c, path);
    if (found.first) return found;
  }
  return {nullptr, nullptr};
}

void recordOldTree(const ClipFolder& f, bool root, std::map<std::string, bool>& expanded,
                   std::map<std::string, ClipItemPtr>& items) {
  if (!root) expanded[f.path] = f.expanded;
  for (const ClipItemPtr& i : f.items) items[i->path] = i;
  for (const ClipFolderPtr& c : f.children) recordOldTree(*c, false, expanded, items);
}

void mergeFolder(ClipFolder& f, bool root, const std::map<std::string, bool>& expanded,
                 const std::map<std::string, ClipItemPtr>& items) {
  if (!root)
    if (auto it = expanded.find(f.path); it != expanded.end()) f.expanded = it->second;
  // Taken by reference, since the assignment at the end puts the old object into the fresh tree.
  for (ClipItemPtr& item : f.items) {
    auto it = items.find(item->path);
    if (it == items.end()) continue;
    const ClipItemPtr& old = it->second;
    // With a changed or zero stamp, or an old item that was broken, the fresh item stays.
    if (old->stamp != item->stamp || old->stamp.first == 0 || old->broken) continue;
    // The item's stamp covers the file but not its sidecar, so these texts may be new although the
    // stamp is the same.
    old->name = item->name;
    old->description = item->description;
    old->tags = item->tags;
    old->own = item->own;
    // A fresh size of 0 by 0 does not overwrite one the old item already has.
    if (item->size[0] != 0 || item->size[1] != 0) {
      old->size[0] = item->size[0];
      old->size[1] = item->size[1];
    }
    item = old;
  }
  for (const ClipFolderPtr& c : f.children) mergeFolder(*c, false, expanded, items);
}

}  // namespace

// Records every old root first, then walks the fresh ones. The map shares ownership of the old
// items, and matching goes by full path, so a moved file counts as new.
void mergeClipScan(const std::vector<ClipFolderPtr>& old, std::vector<ClipFolderPtr>& fresh) {
  std::map<std::string, bool> expanded;
  std::map<std::string, ClipItemPtr> items;
  for (const ClipFolderPtr& r : old) recordOldTree(*r, true, expanded, items);
  for (const ClipFolderPtr& r : fresh) mergeFolder(*r, true, expanded, items);
}

// A root has depth 0. A folder at depth 8 still lists its files, but its sub-folders are not
// walked. Jobs of sub-folders come before those of the folder's own files.
ClipFolderPtr scanFolder(const std::string& path, bool own, int depth, std::vector<ClipScanJob>& jobs) {
  auto folder = std::make_shared<ClipFolder>();
  folder->name = lastPart(path);
  folder->path = path;
  folder->own = own;
  folder->expanded = depth == 0;
  std::vector<std::string> folders, files;
  listFolder(path, folders, files);
  std::stable_sort(folders.begin(), folders.end(), lessIgnoringCase);
  // Sorted without the extension: in whole names the space of "cat 2.png" sorts before the dot of
  // "cat.png", while by stem "cat" comes before "cat 2".
  std::stable_sort(files.begin(), files.end(),
                   [](const std::string& a, const std::string& b) { return lessIgnoringCase(stemOf(a), stemOf(b)); });
  if (depth < kClipMaxDepth)
    for (const std::string& f : folders) folder->children.push_back(scanFolder(joinPath(path, f), own, depth + 1, jobs));
  // The plain pointer stays good because the returned tree owns the folder.
  for (const std::string& f : files) jobs.push_back({folder.get(), joinPath(path, f)});
  return folder;
}

// Part of the index key, so that editing a sidecar alone makes the lookup miss.
FileStamp sideStamp(const std::string& path) {
  if (fileKindOf(path) == FileKind::clip) return {0, 0};
  return fileStamp(sidecarTextPath(path));
}

ClipItemPtr newClipItem(const std::string& path, const ClipInfo& info, bool own, FileStamp stamp) {
  auto item = std::make_shared<ClipItem>();
  item->path = path;
  item->name = info.name;
  item->description = info.description;
  item->tags = info.tags;
  item->kind = info.kind;
  item->own = own;
  item->broken = info.broken;
  item->error = info.error;
  item->twoSided = info.twoSided;
  item->size[0] = info.size[0];
  item->size[1] = info.size[1];
  item->stamp = stamp;
  return item;
}

ClipItemPtr makeClipItem(const std::string& path, bool own, const std::string& cacheDir) {
  // Stamps are taken before the file is read. If it changes during the reading, the info is stored
  // under the older stamp and the next lookup misses.
  FileStamp stamp = fileStamp(path);
  FileStamp side = sideStamp(path);
  ClipIndexLookup hit = lookupClipIndex(cacheDir, path, stamp, side);
  if (hit.found) return newClipItem(path, hit.info, own, stamp);
  ClipInfo info = readClipInfo(path);
  // A broken file is not stored, so the next scan reads it again.
  if (!info.broken) storeClipIndex(cacheDir, path, stamp, side, info);
  return newClipItem(path, info, own, stamp);
}

// Items go in by job order, which keeps each folder sorted. New infos reach the index in memory;
// index.json waits for the next saveClipIndex.
ClipFolderPtr scanFolderNow(const std::string& path, bool own, int depth, const std::string& cacheDir) {
  std::vector<ClipScanJob> jobs;
  ClipFolderPtr root = scanFolder(path, own, depth, jobs);
  for (const ClipScanJob& job : jobs) job.folder->items.push_back(makeClipItem(job.path, own, cacheDir));
  return root;
}

// Counts the threads besides the calling one, which reads too: 8 misses give 0 extra threads on
// one processor, 1 on two, and 3 on four or more.
int clipReaderThreads(size_t misses, int processors) {
  if (misses <= 7) return 0;
  return std::clamp(processors - 1, 0, 3);
}

// Results stand in the order of paths, whichever thread read them. The reader may be called from
// several threads at once.
std::vector<ClipInfo> readClipInfos(const std::vector<std::string>& paths, int processors,
                                    const ClipInfoReader& reader, int* threadsStarted) {
  std::vector<ClipInfo> results(paths.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add hands each index to one thread, and each thread writes its own slots, so the
    // results need no lock.
    for (size_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) {
      try {
        results[i] = reader(paths[i]);
      } catch (const std::exception& e) {
        // A reader never stops the scan: its failure is the file's reason.
        results[i] = ClipInfo{};
        results[i].name = clipDisplayName(paths[i]);
        results[i].broken = true;
        results[i].error = e.what();
      }
    }
  };
  int extra = clipReaderThreads(paths.size(), processors);
  if (threadsStarted) *threadsStarted = extra;
  std::vector<std::thread> threads;
  for (int t = 0; t < extra; ++t) threads.emplace_back(work);
  // The calling thread works as well, so the list is finished even with no extra threads.
  work();
  // The threads use this function's locals, so they must end before it returns.
  for (std::thread& t : threads) t.join();
  return results;
}

std::vector<ClipFolderPtr> scanLibrary(const std::string& builtinDir, const std::string& userDir,
                                       const std::string& cacheDir, int processors,
                                       const ClipInfoReader& reader, ClipScanProgress progress) {
  if (progress.total) *progress.total = 0;
  if (progress.done) *progress.done = 0;
  std::vector<ClipScanJob> jobs;
  std::vector<ClipFolderPtr> roots;
  std::vector<bool> ownOf;
  auto addRoot = [&](const std::string& dir, bool own, const char* name) {
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return;
    roots.push_back(scanFolder(dir, own, 0, jobs));
    roots.back()->name = name;
    // resize fills just the new places: after 5 built-in and 3 own jobs the list holds five times
    // false, then three times true.
    ownOf.resize(jobs.size(), own);
  };
  addRoot(builtinDir, false, "Mirsel clipart");
  addRoot(userDir, true, "My clipart");
  if (progress.total) *progress.total = static_cast<int>(jobs.size());

  std::vector<FileStamp> stamps(jobs.size());
  std::vector<ClipInfo> infos(jobs.size());
  std::vector<size_t> misses;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Kept for the whole scan, so that lookup, store and item agree on one stamp per file.
    stamps[i] = fileStamp(jobs[i].path);
    ClipIndexLookup hit = lookupClipIndex(cacheDir, jobs[i].path, stamps[i], sideStamp(jobs[i].path));
    if (hit.found) {
      infos[i] = std::move(hit.info);
      if (progress.done) ++*progress.done;
    } else {
      misses.push_back(i);
    }
  }
  if (!misses.empty()) {
    std::vector<std::string> paths;
    for (size_t i : misses) paths.push_back(jobs[i].path);
    // Runs on the reader threads, which is why the progress counters are atomic.
    ClipInfoReader counted = [&](const std::string& p) {
      ClipInfo info = reader(p);
      if (progress.done) ++*progress.done;
      return info;
    };
    std::vector<ClipInfo> read = readClipInfos(paths, processors, counted);
    for (size_t k = 0; k < misses.size(); ++k) {
      size_t i = misses[k];
      infos[i] = std::move(read[k]);
      if (!infos[i].broken) storeClipIndex(cacheDir, jobs[i].path, stamps[i], sideStamp(jobs[i].path), infos[i]);
    }
  }
  // Adding the items here, after all reading, keeps their order independent of which thread
  // finished first.
  for (size_t i = 0; i < jobs.size(); ++i)
    jobs[i].folder->items.push_back(newClipItem(jobs[i].path, infos[i], ownOf[i], stamps[i]));
  // Pruning is right at this point because each file found was looked up above. Entries of a root
  // that was left out go too.
  saveClipIndex(cacheDir, true);
  return roots;
}

std::string copyIntoLibrary(const std::string& source, const std::string& folder) {
  std::filesystem::path from(source);
  std::filesystem::create_directories(folder);
  // Name and extension come from the chosen path, also when it is a link: "Photo.PNG" becomes
  // "Photo.png". The line below follows the link for the content.
  std::string dest = uniqueFilePath(folder, from.stem().string(), lowerText(from.extension().string()));
  std::filesystem::copy_file(std::filesystem::canonical(from), dest);
  return dest;
}

bool compareFolderNames(const std::string& a, const std::string& b) { return lessIgnoringCase(a, b); }

// A folder with 2 clips and one sub-folder of 3 clips gives {5, 1}.
std::pair<int, int> countFolder(const ClipFolder& folder) {
  int clips = static_cast<int>(folder.items.size());
  int folders = 0;
  for (const ClipFolderPtr& c : folder.children) {
    auto [cc, cf] = countFolder(*c);
    clips += cc;
    folders += cf + 1;
  }
  return {clips, folders};
}

// Searches the user's own roots only; a path not found below them returns with nothing deleted and
// no status text.
ClipFolderDeletion deleteLibraryFolder(ClipLibrary& library, const std::string& path) {
  ClipFolderDeletion out;
  ClipFolder* folder = nullptr;
  ClipFolder* parent = nullptr;
  for (const ClipFolderPtr& root : library.roots) {
    if (!root->own) continue;
    std::tie(folder, parent) = findWithParent(*root, path);
    if (folder) break;
  }
  if (!folder || !parent) return out;
  auto [clips, folders] = countFolder(*folder);
  (void)folders;
  // Copied now, because the folder object may be gone by the time the status is put together.
  std::string name = folder->name;
  // remove_all takes a link inside the folder away as a link: a linked folder's files stay.
  std::error_code ec;
  // On an error part of the folder may already be gone. The tree is left as it was, and the caller
  // is asked to rescan.
  std::filesystem::remove_all(folder->path, ec);
  if (ec) {
    out.status = "Could not delete the folder " + name + ": " + ec.message();
    out.rescan = true;
    return out;
  }
  collectItems(*folder, out.removed);
  // Worked out before the erase below, while the folder's tree can still be walked.
  bool selectionInside = library.selectedFolder && insideFolder(library.selectedFolder, *folder);
  // The selected clip can lie in the deleted tree even when another folder is selected, so it is
  // checked on its own.
  for (const ClipItemPtr& item : out.removed)
    if (item == library.selectedClip) library.selectedClip = nullptr;
  if (selectionInside) {
    // selectedFolder is a plain pointer and would dangle once the folder is freed, so the
    // selection moves up to the parent.
    library.selectedFolder = parent;
    library.selectedClip = nullptr;
  }
  auto& kids = parent->children;
  // This drops the tree's hold on the folder, so it must not be used below. The removed items live
  // on in out.removed.
  kids.erase(std::remove_if(kids.begin(), kids.end(), [&](const ClipFolderPtr& c) { return c.get() == folder; }),
             kids.end());
  out.deleted = true;
  out.status = "Deleted the folder " + name;
  if (clips >= 1) out.status += " and the " + std::to_string(clips) + " clip" + (clips == 1 ? "" : "s") + " in it";
  return out;
}

}  // namespace mirsel
