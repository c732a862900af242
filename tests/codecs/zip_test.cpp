/*
 * Tests writing and reading zip archives, unpacking gzip data and looking up members in tar
 * archives. One written archive is also checked by unzip and Python, and in the other direction
 * archives made by command-line tools are read back. Failure cases take a good archive, overwrite
 * header fields at fixed offsets found through the small helpers, and compare the text of the
 * exception. Filler contents come from a seeded generator, so a test can rebuild the expected
 * bytes from a size and a seed. The tests share the constant kEntries and work on scratch files;
 * several need the external tools to be installed.
 */
#include "codecs/zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/bytes.h"
#include "base/errors.h"
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using namespace testsupport;

using testing::ElementsAre;
using testing::Pair;

// The command goes through the shell, so pipes, redirections and && work in it. A failing ASSERT
// leaves only this function: the calling test is marked as failed but runs on.
void runZip(const std::string& cmd) {
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Builds compressible filler of exactly n bytes. Equal arguments give equal bytes, so tests call
// it again for the expected contents instead of keeping a copy.
std::string text(size_t n, uint32_t seed) {
  std::string s;
  uint32_t x = seed;
  while (s.size() < n) {
    // Unsigned arithmetic wraps, which keeps the sequence the same everywhere. The line number is
    // taken from the upper half because the low bits of such a generator repeat after short
    // periods.
    x = x * 1103515245u + 12345u;
    s += "line " + std::to_string((x >> 16) % 500) + ": some words repeat, some do not\n";
  }
  // The loop stops at or past n, so the last line is usually cut in the middle.
  s.resize(n);
  return s;
}

// Offsets of the local headers, in file order.
std::vector<size_t> localHeaders(const std::string& zip) {
  std::vector<size_t> v;
  // Finds headers by their signature alone, so contents that held these four bytes would be
  // counted too. The callers compare or use the positions by entry index.
  for (size_t p = 0; (p = zip.find("PK\x03\x04", p)) != std::string::npos; p += 4) v.push_back(p);
  return v;
}

// One entry for each way of storing: repeating text, nothing, a single byte, noise, text that the
// first test writes at level 0, and a name outside ASCII. The order matters, because the tests
// below list levels, sizes and methods by position.
const ZipEntries kEntries = {
    {"readme.txt", text(20000, 1)},
    {"empty", ""},
    {"one", "x"},
    {"dir/noise.bin",
     [] {
       std::string s;
       uint32_t x = 3;
       // Takes the top byte of each new state. Such noise does not shrink under deflate, so the
       // entry is expected to be stored.
       for (int i = 0; i < 5000; i++) s += static_cast<char>((x = x * 747796405u + 2891336453u) >> 24);
       return s;
     }()},
    {"stored at level 0", text(3000, 2)},
    {"na\xC3\xAFve \xE2\x9C\x93.txt", "utf-8 name"},
};

TEST(Zip, WrittenArchivesPassUnzipAndPython) {
  // Five levels for six entries: the fifth is 0 and forces storing, and the sixth entry falls back
  // to the default level 6.
  std::string zip = writeZip(kEntries, 6, {6, 6, 6, 6, 0}, nullptr, "settings export");
  std::string path = scratchPath("ours.zip");
  writeFile(path, zip);
  runZip("unzip -tq " + path + " > /dev/null");
  // The Python check reads the comment, the checksums and the unpacked sizes. The size list
  // repeats kEntries in order, so a change there must be made here as well; the last 10 is the
  // length of "utf-8 name".
  runZip("/usr/bin/python3 -c \"import sys,zipfile,json\n"
      "z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; assert z.comment==b'settings export'\n"
      "names=[i.orig_filename for i in z.infolist()]; print(len(names))\n"
      "assert [len(z.read(i)) for i in z.infolist()]==[20000,0,1,5000,3000,10], names\" " +
      path + " > /dev/null");
  EXPECT_EQ(unzipBytes(zip), kEntries);

  // Methods: text deflated, empty / one byte / noise / level 0 stored.
  std::vector<size_t> at = localHeaders(zip);
  ASSERT_EQ(at.size(), kEntries.size());
  std::vector<uint32_t> methods;
  // The method is the 16-bit field at offset 8 of a local header: 0 is stored, 8 is deflate. The
  // CRC checked below is at offset 14.
  for (size_t p : at) methods.push_back(le16(zip, p + 8));
  EXPECT_THAT(methods, ElementsAre(8, 0, 0, 0, 0, 0));  // ten bytes do not shrink
  EXPECT_EQ(le32(zip, at[1] + 14), 0u);                 // CRC of the empty entry
  EXPECT_EQ(le32(zip, at[0] + 14), crc32(kEntries[0].second));

  // The level list applies to the first entries only; the rest take the default.
  std::string z2 = writeZip(kEntries, 0, {9}, nullptr, "");
  // Here the default level is 0 and only the first entry has its own level, 9. The single 8 in the
  // result shows that the list did not spread to later entries.
  std::vector<uint32_t> m2;
  for (size_t p : localHeaders(z2)) m2.push_back(le16(z2, p + 8));
  EXPECT_THAT(m2, ElementsAre(8, 0, 0, 0, 0, 0));
  EXPECT_EQ(unzipBytes(z2), kEntries);

  std::string filePath = scratchPath("file.zip");
  writeZipFile(filePath, kEntries, 6, {}, nullptr);
  EXPECT_EQ(unzipFile(filePath), kEntries);
  // A file that cannot be opened is a system error, unlike damaged contents, which give a
  // ValueError.
  EXPECT_THROW(unzipFile(scratchPath("missing.zip")), std::system_error);
}

TEST(Zip, EmptyArchive) {
  std::string zip = writeZip({}, 6, {}, nullptr, "hi");
  // The whole archive is one end record: 4 signature bytes, 16 zero bytes for disk numbers,
  // counts, directory size and offset, then the comment length 2 and the comment. The explicit
  // lengths are needed because the literals contain zero bytes, at which a plain conversion would
  // stop.
  EXPECT_EQ(zip, std::string("PK\x05\x06", 4) + std::string(16, '\0') + std::string("\x02\x00hi", 4));
  EXPECT_TRUE(unzipBytes(zip).empty());
}

TEST(Zip, Progress) {
  std::vector<std::pair<int, int>> calls;
  ZipEntries e = {{"a", text(200000, 4)}, {"b", ""}, {"c", "xy"}};
  std::string zip = writeZip(
      e, 1, {},
      [&](int32_t d, int32_t t) {
        calls.push_back({d, t});
      },
      "");
  // An empty entry counts as one unit, so the total is 200003. Progress passes 200000 when a is
  // done, 200001 after the empty b and 200003 after the two bytes of c.
  const int total = 200000 + 1 + 2;
  for (auto [d, t] : calls) EXPECT_EQ(t, total);
  // Progress may repeat a value but must not go back, across entry borders too.
  for (size_t i = 1; i < calls.size(); i++) EXPECT_GE(calls[i].first, calls[i - 1].first);
  EXPECT_THAT(calls, testing::Contains(Pair(200000, total)));
  EXPECT_THAT(calls, testing::Contains(Pair(200001, total)));
  EXPECT_EQ(calls.back(), (std::pair{total, total}));

  calls.clear();
  unzipBytes(zip, [&](int32_t d, int32_t t) { calls.push_back({d, t}); });
  for (auto [d, t] : calls) EXPECT_EQ(t, total);
  for (size_t i = 1; i < calls.size(); i++) EXPECT_GE(calls[i].first, calls[i - 1].first);
  EXPECT_EQ(calls.front(), (std::pair{0, total}));  // inflate, before its first block
  EXPECT_THAT(calls, testing::Contains(Pair(200001, total)));
  EXPECT_EQ(calls.back(), (std::pair{total, total}));
  // An exception thrown by the callback must reach the caller unchanged, in writing and in
  // reading; this is how a running operation is stopped.
  EXPECT_THROW(writeZip(
                   e, 6, {}, [](int32_t, int32_t) { throw OpStopped(); }, ""),
               OpStopped);
  EXPECT_THROW(unzipBytes(zip, [](int32_t, int32_t) { throw OpStopped(); }), OpStopped);
}

TEST(Zip, ReadsArchivesOfOtherTools) {
  std::string dir = scratchPath("src");
  // Stray files left in sub would be picked up by zip -r and break the comparison. Removing a
  // directory that does not exist is not an error.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/sub");
  writeFile(dir + "/a.txt", text(30000, 7));
  writeFile(dir + "/sub/b.txt", "bee\n");
  writeFile(dir + "/empty", "");
  const ZipEntries want = {{"a.txt", text(30000, 7)}, {"empty", ""}, {"sub/b.txt", "bee\n"}};
  auto files = [](ZipEntries v) {
    // Tools add directory entries; keep the files, in name order.
    std::erase_if(v, [](const auto& e) { return !e.first.empty() && e.first.back() == '/'; });
    // Sorting makes the comparison independent of the order in which a tool wrote the entries; the
    // expected list is in name order for the same reason.
    std::sort(v.begin(), v.end());
    return v;
  };
  // OUT stands for the archive path and is filled in by the loop below. The zip commands delete it
  // first, since zip would otherwise update the existing archive. The 65535-byte comment is the
  // longest a 16-bit length allows and puts the end record as far from the end as it can be. The
  // class W offers no tell or seek, so Python takes the output for a pipe and writes the sizes
  // after the data.
  struct Case {
    const char* what;
    std::string cmd;
  } cases[] = {
      {"zip -0", "cd " + dir + " && rm -f OUT && zip -q -0 -r OUT a.txt empty sub"},
      {"zip -9", "cd " + dir + " && rm -f OUT && zip -q -9 -r OUT a.txt empty sub"},
      {"zip -fd (data descriptors)", "cd " + dir + " && rm -f OUT && zip -q -fd -r OUT a.txt empty sub"},
      {"python zipfile, deflated, with a long comment",
       "/usr/bin/python3 -c \"import zipfile,sys\n"
       "d=sys.argv[1]\n"
       "with zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED) as z:\n"
       "  z.comment=b'c'*65535\n"
       "  [z.write(d+'/'+n,n) for n in ('a.txt','empty','sub/b.txt')]\" " +
           dir + " OUT"},
      {"python zipfile to a pipe (data descriptors)",
       "/usr/bin/python3 -c \"import zipfile,sys\n"
       "d=sys.argv[1]\n"
       "class W:\n"
       "  def __init__(s,f): s.f=f\n"
       "  def write(s,b): return s.f.write(b)\n"
       "  def flush(s): s.f.flush()\n"
       "with open(sys.argv[2],'wb') as f, zipfile.ZipFile(W(f),'w',zipfile.ZIP_DEFLATED) as z:\n"
       "  [z.writestr(n,open(d+'/'+n,'rb').read()) for n in ('a.txt','empty','sub/b.txt')]\" " +
           dir + " OUT"},
  };
  std::string out = scratchPath("theirs.zip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string cmd = c.cmd;
    // Each search starts again at the front, so the scratch path must not contain OUT itself, or
    // the loop would not end.
    for (size_t p; (p = cmd.find("OUT")) != std::string::npos;) cmd.replace(p, 3, out);
    runZip(cmd);
    EXPECT_EQ(files(unzipBytes(readFile(out))), want);
  }
  // A streamed entry: the sizes are only in the data descriptor and the central directory.
  runZip("cd " + dir + " && rm -f " + out + " && zip -q - a.txt < /dev/null | cat > " + out);
  std::string zip = readFile(out);
  // Bit 3 of the flags at offset 6 marks an entry with a data descriptor. This makes sure that zip
  // really streamed, as otherwise the read below would test nothing new.
  EXPECT_NE(le16(zip, 6) & 8, 0u);
  EXPECT_EQ(files(unzipBytes(zip)), (ZipEntries{{"a.txt", text(30000, 7)}}));
}

TEST(Zip, EndRecordSearch) {
  // With the longest possible comment the end record starts 65535 + 22 bytes before the end, the
  // farthest place a reader has to look.
  std::string base = writeZip({{"f", "data"}}, 6, {}, nullptr, std::string(65535, 'c'));
  EXPECT_EQ(unzipBytes(base).size(), 1u);
  // An end record inside the comment, nearer the end, wins over the real one.
  std::string inner = writeZip({}, 6, {}, nullptr, "");
  std::string two = writeZip({{"f", "data"}}, 6, {}, nullptr, "xyz" + inner);
  // The inner record lists no entries, so an empty result tells which of the two records was used.
  EXPECT_TRUE(unzipBytes(two).empty());
  // More than 65535 bytes behind the end record hide it.
  std::string hidden = writeZip({{"f", "data"}}, 6, {}, nullptr, "") + std::string(65536, 'z');
  try {
    unzipBytes(hidden);
    // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
    ADD_FAILURE();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "not a zip file (no directory)");
  }
}

TEST(Zip, Messages) {
  const std::string good = writeZip({{"name.txt", text(5000, 9)}}, 6, {}, nullptr, "");
  // Holds only because good has no comment: its end record is then exactly the last 22 bytes, with
  // the offset of the central directory at 16.
  const size_t dir = le32(good, good.size() - 22 + 16);
  // Overwrites bytes in a fresh copy and keeps the length, so all other offsets stay valid and
  // each case has a single change.
  auto with = [&](size_t at, std::string bytes) {
    std::string z = good;
    z.replace(at, bytes.size(), bytes);
    return z;
  };
  // Little-endian bytes. The braces build the string from a list of characters, so zero bytes are
  // kept.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // Offsets from dir are fields of the central record: 10 method, 16 CRC, 20 packed size, 24
  // unpacked size, 28 name length, 42 local header offset. 21 bytes is one less than the smallest
  // end record, while 100 bytes are enough to search and find nothing. The text has 5000 bytes: a
  // declared 4999 stops the inflating, 5001 is noticed only afterwards. The last case changes the
  // first stream byte, behind the 30-byte local header and the 8-byte name; the low bits of 7 are
  // a final block of the reserved type 3.
  struct Case {
    const char* what;
    std::string zip;
    const char* message;
  } cases[] = {
      {"21 bytes", std::string(21, 'P'), "not a zip file"},
      {"no end record", std::string(100, 'P'), "not a zip file (no directory)"},
      {"directory offset wrong", with(good.size() - 22 + 16, u32(3)), "damaged zip directory"},
      {"directory past the end", with(good.size() - 22 + 16, u32(0x7FFFFFF0)), "damaged zip directory"},
      {"name runs past the end", with(dir + 28, "\xFF\xFF"), "damaged zip directory"},
      {"local header offset wrong", with(dir + 42, u32(1)), "damaged zip entry name.txt"},
      {"entry past the end", with(dir + 20, u32(0x100000)), "truncated zip entry name.txt"},
      {"method 12", with(dir + 10, "\x0C"), "unsupported compression in zip entry name.txt"},
      {"wrong CRC", with(dir + 16, u32(1234)), "zip entry name.txt does not check out"},
      {"declared size too small", with(dir + 24, u32(4999)),
       "deflate stream inflates to more than 4999 bytes"},
      {"declared size too large", with(dir + 24, u32(5001)), "zip entry name.txt does not check out"},
      {"zip64 marker", with(dir + 24, u32(0xFFFFFFFF)), "zip archive too large (zip64 is not supported)"},
      {"damaged stream", with(localHeaders(good)[0] + 30 + 8, "\x07"), "bad block type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      unzipBytes(c.zip);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The length of a name is a 16-bit field, so 65536 is the first that does not fit.
  EXPECT_THROW(writeZip({{std::string(65536, 'n'), ""}}, 6, {}, nullptr, ""), ValueError);
}

// Offsets of the central directory records, in order.
std::vector<size_t> centralRecords(const std::string& zip) {
  std::vector<size_t> out;
  // Works only for archives without a comment, as the end record is taken from the last 22 bytes.
  // The entry count is at offset 10 in it, the directory offset at 16.
  size_t pos = le32(zip, zip.size() - 22 + 16);
  for (uint32_t i = 0, n = le16(zip, zip.size() - 22 + 10); i < n; i++) {
    out.push_back(pos);
    // A record is 46 fixed bytes plus name, extra field and comment. A five-byte name with neither
    // of the others gives a step of 51.
    pos += 46 + le16(zip, pos + 28) + le16(zip, pos + 30) + le16(zip, pos + 32);
  }
  return out;
}

// Overwrites four bytes in little-endian order; the string must already reach to at + 4.
void put32At(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(Zip, RecordsSharingDataAreRefused) {
  const std::string good = writeZip({{"a.txt", text(40000, 3)}, {"b.txt", text(30000, 4)}}, 6, {}, nullptr, "");
  std::vector<size_t> rec = centralRecords(good);
  ASSERT_EQ(rec.size(), 2u);
  // b's record names a's local entry: the same bytes would be unpacked twice.
  std::string same = good;
  // Offset, both sizes and CRC are all copied, so b's record agrees with the data it points to and
  // the sharing is the one thing left to refuse.
  put32At(same, rec[1] + 42, le32(good, rec[0] + 42));
  put32At(same, rec[1] + 20, le32(good, rec[0] + 20));
  put32At(same, rec[1] + 24, le32(good, rec[0] + 24));
  put32At(same, rec[1] + 16, le32(good, rec[0] + 16));
  // b's data made to reach into a's: the ranges overlap by a byte.
  std::string partial = good;
  // It is a's packed size that grows. Behind a's data come b's 30-byte local header and 5-byte
  // name, so 35 more bytes end just before b's data and the 36th takes its first byte.
  put32At(partial, rec[0] + 20, le32(good, rec[0] + 20) + 1 + 30 + 5);
  for (const std::string* zip : {&same, &partial}) {
    try {
      unzipBytes(*zip);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "damaged zip directory");
    }
  }
  // Empty entries own no bytes: two of them may share a local header.
  std::string empties = writeZip({{"x", ""}, {"y", ""}}, 6, {}, nullptr, "");
  std::vector<size_t> er = centralRecords(empties);
  // Now y's record points to the header written for x. The entry still comes back as y, so the
  // name is taken from the central directory.
  put32At(empties, er[1] + 42, le32(empties, er[0] + 42));
  EXPECT_EQ(unzipBytes(empties), (ZipEntries{{"x", ""}, {"y", ""}}));
}

TEST(Zip, TotalOutputIsCappedBeforeInflating) {
  const ZipEntries entries = {{"a", text(60000, 1)}, {"b", text(50000, 2)}, {"c", ""}};
  const std::string zip = writeZip(entries, 6, {}, nullptr, "");
  // The cap is inclusive: 60000 + 50000 + 0 is exactly 110000 and passes, while 109999 below
  // fails. A null filter takes every entry.
  EXPECT_EQ(unzipSelected(zip, nullptr, nullptr, 110000), entries);
  int progressCalls = 0;
  try {
    unzipSelected(zip, nullptr, [&](int32_t, int32_t) { progressCalls++; }, 109999);
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "zip archive unpacks to more than 109999 bytes");
  }
  EXPECT_EQ(progressCalls, 0);  // refused before any entry was inflated
  // Only the entries taken count.
  EXPECT_EQ(unzipSelected(zip, [](std::string_view n) { return n != "a"; }, nullptr, 50000),
            (ZipEntries{{"b", text(50000, 2)}, {"c", ""}}));
  // The default cap: declared sizes summing past 1 GiB, each entry within the format.
  std::string big = zip;
  // 0x30000000 is 805306368, below 1 GiB for one entry, but three make 2415919104, which is also
  // more than a signed 32-bit sum can hold. Patching the declared sizes is enough because the
  // refusal comes before any inflating.
  for (size_t r : centralRecords(big)) put32At(big, r + 24, 0x30000000);
  try {
    unzipBytes(big);
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()), "zip archive unpacks to more than " + std::to_string(kZipMaxTotal) + " bytes");
  }
}

TEST(Zip, EntriesNotTakenAreCheckedButNotInflated) {
  const std::string good = writeZip({{"keep.json", "{}"}, {"skip.bin", text(20000, 5)}}, 6, {}, nullptr, "");
  std::vector<size_t> rec = centralRecords(good);
  // The length test keeps substr in range and also turns down a name that is nothing but ".json".
  auto onlyJson = [](std::string_view n) { return n.size() > 5 && n.substr(n.size() - 5) == ".json"; };
  // A wrong checksum or a damaged stream in an entry no one reads does not matter.
  std::string badCrc = good;
  put32At(badCrc, rec[1] + 16, 1234);
  EXPECT_EQ(unzipSelected(badCrc, onlyJson), (ZipEntries{{"keep.json", "{}"}}));
  // The same archive fails once every entry is taken, which shows that the patched CRC is really
  // wrong.
  EXPECT_THROW(unzipBytes(badCrc), ValueError);
  // A directory that does not hold together is refused whatever is taken.
  std::string badDir = good;
  // The packed size now runs far past the end of the archive. The error names skip.bin although
  // the filter would not take it, so the bounds are checked for all records.
  put32At(badDir, rec[1] + 20, 0x100000);
  try {
    unzipSelected(badDir, onlyJson);
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "truncated zip entry skip.bin");
  }
  // The filter is asked once per entry, in directory order.
  std::vector<std::string> asked;
  unzipSelected(good, [&](std::string_view n) {
    // Copies the name, since a string_view does not own its characters. Returning false keeps
    // everything from being inflated; only the questions matter here.
    asked.emplace_back(n);
    return false;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"keep.json", "skip.bin"}));
}

TEST(Gzip, ReadsFirstMember) {
  const std::string data = text(100000, 11);
  std::string in = scratchPath("gz_in.txt"), out = scratchPath("gz_out.gz");
  writeFile(in, data);
  // Different compressors and levels lay out their deflate blocks differently, and all of them
  // must inflate to the same text.
  for (const char* tool : {"gzip -9", "gzip -1", "pigz -p 2 -6", "pigz -p 2 -11", "libdeflate-gzip -6"}) {
    SCOPED_TRACE(tool);
    // With the file name stored (FNAME).
    runZip(std::string("rm -f ") + out + " && " + tool + " -c " + in + " > " + out);
    std::string gz = readFile(out);
    // Compares inside EXPECT_TRUE so that a failure does not print 100000 bytes twice.
    EXPECT_TRUE(gunzip(gz) == data);
  }
  // FEXTRA, FNAME, FCOMMENT and FHCRC together; a wrong trailer is not noticed; a second member is
  // ignored.
  std::string body = deflateRaw("hello", 6);
  // The fixed header has ten bytes: magic, method, flags and six more. The flags 4, 8, 16 and 2
  // announce an extra field, a name, a comment and a header CRC, which must follow in this order:
  // the extra field with its length first, name and comment each ended by a zero byte, then two
  // CRC bytes.
  std::string hdr = std::string("\x1F\x8B\x08", 3) + char(4 | 8 | 16 | 2) + std::string(6, '\0');
  std::string full = hdr + std::string("\x03\x00xyz", 5) + "name" + '\0' + "comment" + '\0' + "HC" + body +
                     "\xDE\xAD\xBE\xEF\x05\x00\x00\x00" + hdr + body;
  EXPECT_EQ(gunzip(full), "hello");
  // Only name and comment are announced here, so the reader must not skip an extra field or a
  // header CRC, or it would start inside the stream.
  std::string plain = std::string("\x1F\x8B\x08", 3) + char(8 | 16) + std::string(6, '\0') + "n" + '\0' +
                      "c" + '\0' + body + std::string(8, '\0');
  EXPECT_EQ(gunzip(plain), "hello");

  // A ten-byte header and an eight-byte trailer make 18 the least length, so 17 bytes are refused
  // despite the right magic. The extra field claims 255 bytes where 6 are left. In the last case
  // the name ends with the file's last byte, leaving nothing for the stream.
  struct Case {
    const char* what;
    std::string gz;
    const char* message;
  } cases[] = {
      {"17 bytes", std::string("\x1F\x8B\x08", 3) + std::string(14, '\0'), "not a gzip file"},
      {"wrong magic", std::string("\x1F\x8C\x08", 3) + std::string(20, '\0'), "not a gzip file"},
      {"method 7", std::string("\x1F\x8B\x07", 3) + std::string(20, '\0'), "not a gzip file"},
      {"name without its end", std::string("\x1F\x8B\x08\x08", 4) + std::string(6, '\0') + "nnnnnnnnnn",
       "a damaged gzip file"},
      {"extra field past the end",
       std::string("\x1F\x8B\x08\x04", 4) + std::string(6, '\0') + std::string("\xFF\x00", 2) + "123456",
       "a damaged gzip file"},
      {"header to the end", std::string("\x1F\x8B\x08\x08", 4) + std::string(6, '\0') + "nnnnnnn" + '\0',
       "a damaged gzip file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      gunzip(c.gz);
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Tar, ReadsGnuUstarArchives) {
  std::string dir = scratchPath("tar");
  std::filesystem::remove_all(dir);
  // A path over 100 bytes: ustar keeps its head in the prefix field.
  std::string longDir = "release/" + std::string(60, 'd') + "/" + std::string(50, 'e');
  std::filesystem::create_directories(dir + "/" + longDir);
  const std::string payload = text(3000, 12);
  writeFile(dir + "/" + longDir + "/app.bin", payload);
  writeFile(dir + "/short.txt", "short");
  writeFile(dir + "/empty", "");
  // Gives the archive a member that has a name but is not a regular file; the lookups below must
  // not return it.
  std::filesystem::create_symlink("short.txt", dir + "/link");
  std::string tarPath = scratchPath("a.tar");
  runZip("cd " + dir + " && tar --format=ustar -cf " + tarPath + " short.txt empty link release");
  std::string tar = readFile(tarPath);
  // Stops the test here if the path stands in one piece, since the lookup below would then not
  // show that prefix and name are joined.
  ASSERT_EQ(tar.find(longDir + "/app.bin"), std::string::npos) << "the long name was not split";

  EXPECT_EQ(tarFile(tar, longDir + "/app.bin"), payload);
  EXPECT_EQ(tarFile(tar, "short.txt"), "short");
  EXPECT_EQ(tarFile(tar, "empty"), "");
  // The ending form finds a member under any folder (the long name too), and only regular files.
  EXPECT_EQ(tarFileEndingWith(tar, "/app.bin"), payload);
  // The ending is compared as plain text and may begin in the middle of a file name.
  EXPECT_EQ(tarFileEndingWith(tar, "ort.txt"), "short");
  // short.txt is stored without a folder, so no slash precedes it; link is a symbolic link;
  // "/app.bi" occurs in a name but not at its end.
  for (const char* ending : {"/short.txt", "link", "/app.bi"}) {
    try {
      tarFileEndingWith(tar, ending);
      ADD_FAILURE() << ending;
    } catch (const ValueError& e) {
      EXPECT_EQ(e.what(), std::string("the archive has no ") + ending);
    }
  }
  // tarFile wants the full stored path of a regular file. Links and directories are refused, with
  // or without the closing slash, and so is a bare file name from a deeper folder.
  for (std::string missing : {std::string("link"), std::string("release"), std::string("release/"),
                              longDir + "/", std::string("app.bin"), std::string("nothing")}) {
    try {
      tarFile(tar, missing);
      ADD_FAILURE() << missing;
    } catch (const ValueError& e) {
      EXPECT_EQ(e.what(), "the archive has no " + missing);
    }
  }

  // Hand-made headers: prefix a + name b.txt; a damaged size field; data cut off.
  auto header = [](std::string name, std::string prefix, std::string size, char type) {
    // Fills only name, size, type and prefix, at offsets 0, 124, 156 and 345. Checksum and magic
    // stay zero, so these cases work only while the reader does not insist on them.
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(124, size.size(), size);
    h[156] = type;
    h.replace(345, prefix.size(), prefix);
    return h;
  };
  // The size is octal text, here padded with spaces. Data fills whole 512-byte blocks, hence 3 +
  // 509, and two zero blocks end the archive.
  std::string t =
      header("b.txt", "a", " 0000000003 ", '0') + "abc" + std::string(509, '\0') + std::string(1024, '\0');
  EXPECT_EQ(tarFile(t, "a/b.txt"), "abc");
  // A zero type byte is the older mark of a regular file. No zero blocks follow, so the member
  // must be found without an end mark.
  std::string t2 = header("old.txt", "", "2\0", '\0') + "hi" + std::string(510, '\0');
  EXPECT_EQ(tarFile(t2, "old.txt"), "hi");
  // Neither "12a" nor "9" is octal. The second is refused even though y is wanted, because the
  // size is needed to step past x. Octal 7777 is 4095 bytes, but only 512 follow. 511 bytes do not
  // make up one header, so the archive counts as having no members.
  struct Case {
    std::string tar;
    const char* wanted;
    std::string message;
  } cases[] = {
      {header("x", "", "12a", '0') + std::string(512, '\0'), "x", "invalid oct integer: 12a"},
      {header("x", "", "9", '0') + std::string(512, '\0'), "y", "invalid oct integer: 9"},
      {header("x", "", "7777", '0') + std::string(512, '\0'), "x", "truncated tar entry x"},
      {std::string(511, 'a'), "x", "the archive has no x"},
  };
  for (const Case& c : cases) {
    try {
      tarFile(c.tar, c.wanted);
      ADD_FAILURE() << c.message;
    } catch (const ValueError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(Zip, DosDateTime) {
  // The time packs 23 << 11, 59 << 5 and 59 / 2 = 29 into 0xBF7D; the date packs 50 years since
  // 1980 << 9, 12 << 5 and 31 into 0x659F. Seconds are kept in steps of two, so 58 and 59 give the
  // same value.
  EXPECT_EQ(dosDateTimeOf(2030, 12, 31, 23, 59, 59), (std::pair<uint16_t, uint16_t>{0xBF7D, 0x659F}));
  EXPECT_EQ(dosDateTimeOf(2030, 12, 31, 23, 59, 58), (std::pair<uint16_t, uint16_t>{0xBF7D, 0x659F}));
  EXPECT_EQ(dosDateTimeOf(1975, 6, 1, 12, 0, 0).second, (1 << 5) | 1);  // 1 January 1980
  // Without arguments the result is not fixed, so only the year and the hour are checked against
  // bounds.
  auto [time, date] = dosDateTime();
  EXPECT_GE(date >> 9, 2024 - 1980);
  EXPECT_LT(time >> 11, 24);
}

}  // namespace
}  // namespace mirsel
