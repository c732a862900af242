// Previews are read with positioned reads of the few bytes they need: the file chooser and the
// welcome page ask for many files, some of them large.
#include "importexport/storedpreview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codecs/png.h"
#include "document/mirselfile.h"

namespace mirsel {

namespace {

// An open file that closes itself on every way out.
struct ReadOnlyFile {
  int fd = -1;
  // A path that cannot be opened leaves fd at -1; size() then reports -1 and readMainPreview
  // returns before any read.
  explicit ReadOnlyFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Gives -1 for anything but an open regular file, so a directory or a pipe counts as having no
  // preview.
  int64_t size() const {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  }
  // Exactly `count` bytes from `offset`, or false.
  bool read(int64_t offset, int64_t count, std::string& out) const {
    out.assign(static_cast<size_t>(count), '\0');
    int64_t done = 0;
    while (done < count) {
      // pread may hand over fewer bytes than asked for, so the loop resumes at done; the end of
      // the file (0) and an error both fail the read.
      const ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(count - done), offset + done);
      if (n <= 0) return false;
      done += n;
    }
    return true;
  }
};

// The header line and the main preview of an open file, checked; empty when there is none.
struct MainPreview {
  std::string png;
  int64_t afterJson = 0;  // where the sections start, in 64 bits
};

// Reads twice: up to 128 bytes to learn the lengths, then header and preview together. afterJson
// is set even when previewFromBytes rejects the picture, so a caller looks at png first.
MainPreview readMainPreview(const ReadOnlyFile& file) {
  MainPreview out;
  const int64_t size = file.size();
  if (size <= 0) return out;
  std::string head;
  if (!file.read(0, std::min<int64_t>(size, 128), head)) return out;
  const std::optional<MirselHeader> h = parseMirselHeader(head);
  // The upper bound is tested before the second read, so that a wrong length in the header cannot
  // cause a huge allocation.
  if (!h || h->firstLen > kPreviewMaxBytes || h->firstLen < 0 || h->jsonLen < 0) return out;
  const int64_t wanted = int64_t{h->headerLen} + h->firstLen;
  if (wanted > size) return out;
  std::string bytes;
  if (!file.read(0, wanted, bytes)) return out;
  out.png = previewFromBytes(bytes);
  // With a header of 40 bytes, a preview of 1000 and 500 of JSON, the sections start at 1540. In a
  // truncated file this may lie past the end.
  out.afterJson = wanted + h->jsonLen;
  return out;
}

}  // namespace

std::string previewFromBytes(std::string_view bytes) {
  const std::optional<MirselHeader> h = parseMirselHeader(bytes);
  if (!h) return {};
  const int64_t len = h->firstLen;
  if (len < kPreviewMinBytes || len > kPreviewMaxBytes) return {};
  if (h->headerLen < 0 || int64_t{h->headerLen} + len > static_cast<int64_t>(bytes.size())) return {};
  const std::string_view blob = bytes.substr(static_cast<size_t>(h->headerLen), static_cast<size_t>(len));
  // The minimum length checked above guarantees that both of these bytes exist.
  if (static_cast<unsigned char>(blob[0]) != 0x89 || blob[1] != 'P') return {};
  return std::string(blob);
}

std::string previewOfFile(const std::string& path) {
  try {
    const ReadOnlyFile file(path);
    return readMainPreview(file).png;
  } catch (...) {
    return {};
  }
}

std::vector<SheetPreview> sheetPreviewsOfFile(const std::string& path) {
  try {
    const ReadOnlyFile file(path);
    const MainPreview main = readMainPreview(file);
    if (main.png.empty()) return {};
    std::string rest;
    const int64_t size = file.size();
    // A file that ends before its sections leaves rest empty, which is no failure; a read that
    // fails drops the whole list.
    if (main.afterJson < size &&
        !file.read(main.afterJson, std::min(size - main.afterJson, kPreviewMaxSectionBytes), rest))
      return {};
    // The main preview is the top of sheet 0 and the section's tops follow it, so index i means
    // the same sheet in tops, bottoms and names.
    std::vector<std::string> tops{main.png};
    for (std::string& s : readSheetPreviews(rest)) tops.push_back(std::move(s));
    std::vector<std::string> bottoms, names;
    readBottomsAndNames(rest, bottoms, names);
    std::vector<SheetPreview> out;
    for (size_t i = 0; i < tops.size(); ++i) {
      const std::string name = i < names.size() ? names[i] : std::string();
      out.push_back({static_cast<int32_t>(i), false, name, tops[i]});
      if (i < bottoms.size() && !bottoms[i].empty()) out.push_back({static_cast<int32_t>(i), true, name, bottoms[i]});
    }
    return out;
  } catch (...) {
    return {};
  }
}

std::string imageToPng(const Image& image) {
  try {
    return image ? encodePng(image, true) : std::string();
  } catch (...) {
    return {};
  }
}

}  // namespace mirsel
