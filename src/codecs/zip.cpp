/*
 * Packs named byte strings into a zip archive and unpacks them again, and pulls data out of gzip
 * and tar files. The writer builds the local entries and the central directory side by side, then
 * appends the directory and closes with the end record. The reader goes the other way: it finds
 * the end record from the back, checks the directory records, refuses overlapping data and an
 * excessive total, and only then unpacks the entries the filter took, checking size and CRC-32.
 * Progress is counted in uncompressed bytes, with an empty entry counting as one.
 */
#include "codecs/zip.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"

namespace mirsel {
namespace {


// Progress callbacks take int32_t while byte counts are int64_t; anything beyond 2147483647 is
// reported as that.
int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// Sizes and offsets of 2^31 or more mark zip64 archives, which are not read.
uint32_t field32(const uint8_t* p) {
  uint32_t v = le32(p);
  if (v >= 0x80000000u) throw ValueError("zip archive too large (zip64 is not supported)");
  return v;
}


constexpr uint8_t kLocalSig[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr uint8_t kCentralSig[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr uint8_t kEndSig[4] = {0x50, 0x4B, 0x05, 0x06};

bool hasSig(const uint8_t* p, const uint8_t* sig) {
  return std::equal(sig, sig + 4, p);
}

}  // namespace

// Time packs hour, minute and two-second steps as 5 + 6 + 5 bits; date packs years since 1980,
// month and day as 7 + 4 + 5. 2024-05-17 13:45:30 gives time 26624 + 1440 + 15 = 28079 and date
// 22528 + 160 + 17 = 22705.
std::pair<uint16_t, uint16_t> dosDateTimeOf(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return {0, static_cast<uint16_t>((1 << 5) | 1)};
  if (year > 2107)
    return {static_cast<uint16_t>(23 * 2048 + 59 * 32 + 29), static_cast<uint16_t>(127 * 512 + 12 * 32 + 31)};
  uint16_t time = static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
  uint16_t date = static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
  return {time, date};
}

std::pair<uint16_t, uint16_t> dosDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0. A leap second of 60 is cut to 59, since the
  // format's two-second steps end at 29.
  return dosDateTimeOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                       std::min(tm.tm_sec, 59));
}

std::string writeZip(const ZipEntries& entries, int defaultLevel, const std::vector<int>& levels,
                     const ProgressFn& progress, std::string_view comment) {
  if (entries.size() > 65535) throw ValueError("too many entries for a zip archive");
  comment = comment.substr(0, 65535);
  auto [time, date] = dosDateTime();
  int64_t total = 0;
  // Empty entries weigh 1 so that each entry moves the progress; the same weight is added to done
  // below, which makes the last call report done equal to total.
  for (const auto& e : entries) total += std::max<int64_t>(1, static_cast<int64_t>(e.second.size()));
  int64_t done = 0;

  // The 32-bit value 0xFFFFFFFF marks zip64 in these fields, so sizes and offsets must stay below
  // it.
  const uint64_t kLimit = 0xFFFFFFFFu;
  std::string out, central;
  for (size_t i = 0; i < entries.size(); i++) {
    const std::string& name = entries[i].first;
    const std::string& data = entries[i].second;
    if (name.size() > 65535) throw ValueError("zip entry name too long");
    if (data.size() >= kLimit) throw ValueError("zip entry " + name + " too large");
    int level = i < levels.size() ? levels[i] : defaultLevel;
    uint16_t method = 0;
    std::string packed;
    if (!data.empty() && level >= 1) {
      ProgressFn inner;
      if (progress) {
        inner = [&](int32_t pos, int32_t) { progress(clamp32(done + pos), clamp32(total)); };
      }
      packed = deflateString(data, level, inner);
      if (packed.size() < data.size()) method = 8;
    }
    const std::string& body = method == 8 ? packed : data;
    uint32_t crc = crc32(data);
    // 30 is the fixed part of a local header: 4 signature bytes and the 26 bytes of fields.
    if (out.size() + 30 + name.size() + body.size() >= kLimit) throw ValueError("zip archive too large");
    uint32_t offset = static_cast<uint32_t>(out.size());

    std::string fields;  // version needed .. extra length, shared by both headers
    putLe16(fields, 20);
    putLe16(fields, 0);
    putLe16(fields, method);
    putLe16(fields, time);
    putLe16(fields, date);
    putLe32(fields, crc);
    putLe32(fields, static_cast<uint32_t>(body.size()));
    putLe32(fields, static_cast<uint32_t>(data.size()));
    putLe16(fields, static_cast<uint32_t>(name.size()));
    putLe16(fields, 0);

    out.append(reinterpret_cast<const char*>(kLocalSig), 4);
    out += fields;
    out += name;
    out += body;

    central.append(reinterpret_cast<const char*>(kCentralSig), 4);
    putLe16(central, 20);
    central += fields;
    putLe16(central, 0);  // comment length
    putLe16(central, 0);  // disk number start
    putLe16(central, 0);  // internal attributes
    putLe32(central, 0);  // external attributes
    putLe32(central, offset);
    central += name;

    done += std::max<int64_t>(1, static_cast<int64_t>(data.size()));
    if (progress) progress(clamp32(done), clamp32(total));
  }
  if (out.size() + central.size() >= kLimit) throw ValueError("zip archive too large");
  uint32_t dirOffset = static_cast<uint32_t>(out.size());
  out += central;
  out.append(reinterpret_cast<const char*>(kEndSig), 4);
  putLe16(out, 0);
  putLe16(out, 0);
  putLe16(out, static_cast<uint32_t>(entries.size()));
  putLe16(out, static_cast<uint32_t>(entries.size()));
  putLe32(out, static_cast<uint32_t>(central.size()));
  putLe32(out, dirOffset);
  putLe16(out, static_cast<uint32_t>(comment.size()));
  out += comment;
  return out;
}

void writeZipFile(const std::string& path, const ZipEntries& entries, int defaultLevel,
                  const std::vector<int>& levels, const ProgressFn& progress) {
  // The archive is complete before path is opened, so a ValueError from writeZip leaves an
  // existing file untouched.
  std::string zip = writeZip(entries, defaultLevel, levels, progress, "");
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::system_error(errno ? errno : EACCES, std::generic_category(), "cannot create " + path);
  f.write(zip.data(), static_cast<std::streamsize>(zip.size()));
  // Flushing first brings buffered write errors into the stream state that the next line tests.
  f.flush();
  if (!f) throw std::system_error(EIO, std::generic_category(), "cannot write " + path);
}

namespace {

// One central directory record, checked against the archive, with where its data lies.
struct ZipRecord {
  std::string name;
  uint32_t method, crc;
  // start is the archive position of the first packed byte, past the local header; csize is the
  // packed size and usize the declared unpacked one.
  size_t start, csize, usize;
  bool keep;
};

// Reads and checks every record of the directory without inflating anything.
std::vector<ZipRecord> zipDirectory(std::string_view bytes, const ZipEntryFilter& keep) {
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (n < 22) throw ValueError("not a zip file");
  size_t end = 0;
  bool found = false;
  // The end record is 22 bytes plus a comment of up to 65535, so it starts at most 65557 bytes
  // before the end. The search runs backwards and takes the last signature.
  const size_t lowest = n > 65557 ? n - 65557 : 0;
  for (size_t p = n - 22;; p--) {
    if (hasSig(d + p, kEndSig)) {
      end = p;
      found = true;
      break;
    }
    if (p == lowest) break;
  }
  if (!found) throw ValueError("not a zip file (no directory)");
  const uint32_t count = le16(d + end + 10);
  const size_t dirStart = field32(d + end + 16);

  std::vector<ZipRecord> records;
  size_t pos = dirStart;
  for (uint32_t i = 0; i < count; i++) {
    // pos > n comes first because n - pos is unsigned. This also catches extra and comment lengths
    // of the previous record that run past the end.
    if (pos > n || n - pos < 46 || !hasSig(d + pos, kCentralSig)) throw ValueError("damaged zip directory");
    const uint8_t* h = d + pos;
    ZipRecord r;
    r.method = le16(h + 10);
    r.crc = le32(h + 16);
    r.csize = field32(h + 20);
    r.usize = field32(h + 24);
    const size_t nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
    const size_t offset = field32(h + 42);
    if (n - pos - 46 < nameLen) throw ValueError("damaged zip directory");
    r.name = std::string(bytes.substr(pos + 46, nameLen));
    if (offset > n || n - offset < 30 || !hasSig(d + offset, kLocalSig)) throw ValueError("damaged zip entry " + r.name);
    // The name and extra lengths come from the local header, as its extra field may differ in
    // length from the directory's. The data of an entry at 0 with a 5-byte name and no extra field
    // starts at 35.
    r.start = offset + 30 + le16(d + offset + 26) + le16(d + offset + 28);
    if (r.start > n || n - r.start < r.csize) throw ValueError("truncated zip entry " + r.name);
    if (r.method != 0 && r.method != 8) throw ValueError("unsupported compression in zip entry " + r.name);
    r.keep = !keep || keep(r.name);
    records.push_back(std::move(r));
    pos += 46 + nameLen + extraLen + commentLen;
  }
  return records;
}

// Each byte of an archive belongs to at most one entry: records whose data overlap would let a
// small archive unpack the same megabytes again and again.
void refuseOverlaps(const std::vector<ZipRecord>& records) {
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const ZipRecord& r : records)
    if (r.csize > 0) ranges.emplace_back(r.start, r.start + r.csize);
  // Once sorted by start, checking neighbours is enough. Ranges that only touch, such as 35-40 and
  // 40-60, pass.
  std::sort(ranges.begin(), ranges.end());
  for (size_t i = 1; i < ranges.size(); i++)
    if (ranges[i].first < ranges[i - 1].second) throw ValueError("damaged zip directory");
}

}  // namespace

ZipEntries unzipBytes(std::string_view bytes, const ProgressFn& progress) {
  return unzipSelected(bytes, nullptr, progress);
}

ZipEntries unzipSelected(std::string_view bytes, const ZipEntryFilter& keep, const ProgressFn& progress,
                         int64_t maxTotal) {
  std::vector<ZipRecord> records = zipDirectory(bytes, keep);
  refuseOverlaps(records);
  // The sizes are the caps of the entries' streams, so their sum caps the whole output.
  int64_t total = 0, sizes = 0;
  for (const ZipRecord& r : records) {
    if (!r.keep) continue;
    total += std::max<int64_t>(1, static_cast<int64_t>(r.usize));
    sizes += static_cast<int64_t>(r.usize);
  }
  if (sizes > maxTotal)
    throw ValueError("zip archive unpacks to more than " + std::to_string(maxTotal) + " bytes");

  ZipEntries result;
  int64_t done = 0;
  for (ZipRecord& r : records) {
    if (!r.keep) continue;
    std::string_view packed = bytes.substr(r.start, r.csize);
    std::string data;
    if (r.method == 8) {
      ProgressFn inner;
      if (progress) {
        // Scales the stream's own progress to this entry's declared size: with usize 1000, 30 of
        // 40 gives 750. max(t, 1) avoids dividing by a zero total.
        inner = [&, total, done, usize = r.usize](int32_t dd, int32_t t) {
          double part = std::trunc(static_cast<double>(usize) * dd / std::max(t, 1));
          progress(clamp32(done + static_cast<int64_t>(part)), clamp32(total));
        };
      }
      // The declared size is the cap: a stream that inflates past it is not this entry.
      data = inflate(packed, false, inner, static_cast<int64_t>(r.usize), static_cast<int64_t>(r.usize));
    } else {
      data = std::string(packed);
    }
    // For a stored entry this also demands csize equal to usize. One bad entry fails the whole
    // call.
    if (data.size() != r.usize || crc32(data) != r.crc) throw ValueError("zip entry " + r.name + " does not check out");
    result.emplace_back(std::move(r.name), std::move(data));
    done += std::max<int64_t>(1, static_cast<int64_t>(r.usize));
    if (progress) progress(clamp32(done), clamp32(total));
  }
  return result;
}

ZipEntries unzipFile(const std::string& path, const ProgressFn& progress) {
  return unzipBytes(readFileBytes(path), progress);
}

std::string gunzip(std::string_view bytes) {
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  // A 10-byte header and an 8-byte trailer make 18 the least size; it also lets the extra length
  // at byte 10 be read without another check.
  if (n < 18 || d[0] != 0x1F || d[1] != 0x8B || d[2] != 8) throw ValueError("not a gzip file");
  const uint8_t flags = d[3];
  size_t pos = 10;
  // Skips one NUL-terminated text. A pos of 0 marks a missing terminator; 0 is free for that since
  // the header takes up the first 10 bytes.
  auto skipText = [&] {
    if (pos == 0) return;
    size_t z = pos < n ? bytes.find('\0', pos) : std::string_view::npos;
    pos = z == std::string_view::npos ? 0 : z + 1;
  };
  // The optional parts stand in this fixed order: extra field, name, comment, header CRC.
  if (flags & 4) pos = 12 + le16(d + 10);
  if (flags & 8) skipText();
  if (flags & 16) skipText();
  if ((flags & 2) && pos != 0) pos += 2;
  if (pos == 0 || pos >= n) throw ValueError("a damaged gzip file");
  return inflate(bytes.substr(pos), false, nullptr, 0, kInflateMaxOutput);
}

namespace {

// The first regular member whose whole name is wanted, or (ending) whose name ends with it.
std::string tarMember(std::string_view tar, std::string_view wanted, bool ending) {
  const size_t n = tar.size();
  auto text = [&](size_t at, size_t len) {
    std::string_view f = tar.substr(at, len);
    return f.substr(0, f.find('\0'));
  };
  size_t pos = 0;
  while (n - pos >= 512) {
    std::string_view name = text(pos, 100);
    // A header block without a name is taken as the zero-filled end of the archive.
    if (name.empty()) break;
    std::string_view prefix = text(pos + 345, 155);
    std::string full = prefix.empty() ? std::string(name) : std::string(prefix) + "/" + std::string(name);

    std::string_view field = tar.substr(pos + 124, 12);
    // The size is octal text padded with NULs or spaces; the explicit length 2 is needed as the
    // literal begins with a NUL. 00000001750 is 1000.
    size_t a = field.find_first_not_of(std::string_view("\0 ", 2));
    size_t b = field.find_last_not_of(std::string_view("\0 ", 2));
    std::string_view digits = a == std::string_view::npos ? std::string_view() : field.substr(a, b - a + 1);
    if (digits.empty() || digits.find_first_not_of("01234567") != std::string_view::npos)
      throw ValueError("invalid oct integer: " + std::string(digits));
    uint64_t size = 0;
    for (char c : digits) size = size * 8 + static_cast<uint64_t>(c - '0');  // at most 36 bits

    char type = tar[pos + 156];
    if ((type == '0' || type == '\0') && (ending ? std::string_view(full).ends_with(wanted) : full == wanted)) {
      if (n - pos - 512 < size) throw ValueError("truncated tar entry " + full);
      return std::string(tar.substr(pos + 512, static_cast<size_t>(size)));
    }
    // Data is padded to whole 512-byte blocks: 1000 bytes take 1024, so the next header is at pos
    // + 1536.
    uint64_t next = pos + 512 + (size + 511) / 512 * 512;
    if (next > n) break;
    pos = static_cast<size_t>(next);
  }
  throw ValueError("the archive has no " + std::string(wanted));
}

}  // namespace

std::string tarFile(std::string_view tar, std::string_view wanted) {
  return tarMember(tar, wanted, false);
}

std::string tarFileEndingWith(std::string_view tar, std::string_view ending) {
  return tarMember(tar, ending, true);
}

}  // namespace mirsel
