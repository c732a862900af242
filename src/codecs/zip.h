// Zip archives written and read in memory (no zip64), the first member of a gzip file, and one file
// of a tar archive. Entry names are the bytes stored in the archive, unchecked: they are names, and
// nothing here writes them to disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/progress.h"

namespace mirsel {

// (name, data) pairs in archive order.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the entries; entry i is deflated at levels[i] when given, else at defaultLevel,
// and stored when its level is 0 or below, when it is empty, or when deflating does not shrink it.
// progress(done, total) counts max(1, size) per entry. Raises ValueError for archives the format
// cannot hold (more than 65535 entries, 4 GiB or more, names over 65535 bytes); a comment is cut to
// 65535 bytes.
std::string writeZip(const ZipEntries& entries, int defaultLevel, const std::vector<int>& levels,
                     const ProgressFn& progress, std::string_view comment);

// Writes writeZip(..., comment empty) to path; failures to write raise std::system_error.
void writeZipFile(const std::string& path, const ZipEntries& entries, int defaultLevel,
                  const std::vector<int>& levels, const ProgressFn& progress);

// Most bytes one archive may unpack to, all entries together.
inline constexpr int64_t kZipMaxTotal = int64_t{1} << 30;

// The entries of a zip archive in central directory order, each checked against its size and CRC-32.
// Records whose data overlap make a "damaged zip directory"; an archive whose entries unpack to more
// than kZipMaxTotal bytes is refused before anything is inflated.
ZipEntries unzipBytes(std::string_view data, const ProgressFn& progress = nullptr);

// Whether a reader uses the entry of that name; it is asked once per entry, in directory order.
using ZipEntryFilter = std::function<bool(std::string_view name)>;

// unzipBytes of the entries that keep takes (all when keep is empty): every record is checked,
// but only those entries are inflated, and only they count against maxTotal.
ZipEntries unzipSelected(std::string_view data, const ZipEntryFilter& keep, const ProgressFn& progress = nullptr,
                         int64_t maxTotal = kZipMaxTotal);

// unzipBytes of a file's bytes; failures to read raise std::system_error.
ZipEntries unzipFile(const std::string& path, const ProgressFn& progress = nullptr);

// The decompressed data of the first member of a gzip file (trailer not checked).
std::string gunzip(std::string_view data);

// The data of the regular file named wanted in a tar archive.
std::string tarFile(std::string_view tar, std::string_view wanted);
// The data of the first regular file whose name ends with ending ("/bin/mirsel" finds
// "mirsel-1.2/bin/mirsel").
std::string tarFileEndingWith(std::string_view tar, std::string_view ending);

// DOS time and date (time, date) of now in local time.
std::pair<uint16_t, uint16_t> dosDateTime();

// DOS time and date of a calendar time (month 1 to 12); years outside 1980 to 2107, which the
// format cannot hold, give its first or last day.
std::pair<uint16_t, uint16_t> dosDateTimeOf(int year, int month, int day, int hour, int minute, int second);

}  // namespace mirsel
