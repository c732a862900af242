#include "tools/sqlite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "base/errors.h"
#include "generated.h"

namespace mirsel {
namespace {

using testing::generatedData;
using testing::readFileBytes;

std::string hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The dump form of the generator script (see data/gen_sqlite.py).
std::string dumpValue(const SqlValue& v) {
  switch (v.kind) {
    case sqlNull:
      return "n";
    case sqlInt:
      return "i:" + std::to_string(v.i);
    case sqlFloat: {
      uint64_t bits;
      std::memcpy(&bits, &v.f, 8);
      std::string be;
      for (int k = 7; k >= 0; --k) be += char((bits >> (8 * k)) & 0xFF);
      return "f:" + hex(be);
    }
    case sqlText:
      return "t:" + hex(v.s);
    case sqlBlob:
      return "b:" + hex(v.s);
  }
  return "?";
}

std::string sqliteError(const std::function<void()>& f) {
  try {
    f();
  } catch (const ValueError& e) {
    return e.what();
  }
  return "(no error)";
}

struct ManifestLine {
  std::string kind, db, table, message;
};

std::vector<ManifestLine> manifest(const std::string& dir) {
  std::ifstream f(dir + "/manifest.txt");
  std::vector<ManifestLine> out;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    ManifestLine m;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t p; (p = line.find('\t', start)) != std::string::npos; start = p + 1)
      parts.push_back(line.substr(start, p - start));
    parts.push_back(line.substr(start));
    m.kind = parts[0];
    m.db = parts[1];
    m.table = parts[2];
    if (parts.size() > 3) m.message = parts[3];
    out.push_back(m);
  }
  return out;
}

// Every table that Python's sqlite3 module reads from the generated databases comes back with the
// same columns and rows; every damaged or refused file gives its message.
TEST(Sqlite, AgreesWithPythonSqlite3) {
  std::string dir = generatedData("gen_sqlite.py");
  std::map<std::string, SqliteDb> open;
  int tables = 0, errors = 0;
  for (const ManifestLine& m : manifest(dir)) {
    SCOPED_TRACE(m.db + " " + m.table);
    std::string path = dir + "/" + m.db;
    if (m.kind == "error") {
      ++errors;
      EXPECT_EQ(sqliteError([&] {
                  SqliteDb db = sqliteOpen(readFileBytes(path));
                  sqliteTableRows(db, m.table);
                }),
                m.message);
      continue;
    }
    ++tables;
    if (!open.count(m.db)) open[m.db] = sqliteOpen(readFileBytes(path));
    SqlTable t = sqliteTableRows(open[m.db], m.table);
    EXPECT_EQ(t.name, m.table);
    std::ifstream dump(path + "." + m.table + ".dump");
    std::string line;
    ASSERT_TRUE(std::getline(dump, line));
    std::string cols = "columns";
    for (const std::string& c : t.columns) cols += "\t" + hex(c);
    EXPECT_EQ(cols, line);
    size_t n = 0;
    while (std::getline(dump, line)) {
      ASSERT_LT(n, t.rows.size()) << "too few rows";
      std::string mine;
      for (size_t k = 0; k < t.rows[n].size(); ++k) mine += (k ? "\t" : "") + dumpValue(t.rows[n][k]);
      if (mine != line) {
        ADD_FAILURE() << "row " << n << " differs:\n" << mine.substr(0, 300) << "\n" << line.substr(0, 300);
        break;
      }
      ++n;
    }
    EXPECT_EQ(n, t.rows.size());
    // Column names and declared types as PRAGMA table_info gives them.
    std::string sql;
    for (const SchemaEntry& e : readSchema(open[m.db])) {
      if (e.type == "table" && e.name == m.table) sql = e.sql;
    }
    std::string mineInfo, theirs;
    for (const ColumnDef& d : parseColumns(sql)) mineInfo += hex(d.name) + "\t" + hex(d.type) + "\n";
    std::ifstream info(path + "." + m.table + ".info");
    for (std::string l; std::getline(info, l);) theirs += l + "\n";
    EXPECT_EQ(mineInfo, theirs) << sql;
  }
  EXPECT_GE(tables, 11);
  EXPECT_GE(errors, 7);
}

TEST(Sqlite, SizesOfTheGeneratedTables) {
  // Guards the generator: the big tables must really span several b-tree levels and overflow pages.
  std::string dir = generatedData("gen_sqlite.py");
  SqliteDb small = sqliteOpen(readFileBytes(dir + "/big512.db"));
  SqliteDb large = sqliteOpen(readFileBytes(dir + "/big65536.db"));
  EXPECT_EQ(small.pageSize, 512);
  EXPECT_EQ(large.pageSize, 65536);
  SqlTable many = sqliteTableRows(small, "MANY ROWS");
  EXPECT_EQ(many.rows.size(), 12500u);
  EXPECT_EQ(many.columns, (std::vector<std::string>{"id", "the name", "ticks", "val", "note", "added"}));
  EXPECT_TRUE(isNull(rowValue(many, many.rows[0], "added")));
  EXPECT_EQ(asText(rowValue(many, many.rows.back(), "ADDED")), "added 500");
  EXPECT_EQ(asInt(rowValue(many, many.rows.back(), "id"), 0), 20500);
  SqlTable blobs = sqliteTableRows(large, "blobs");
  ASSERT_EQ(blobs.rows.size(), 5u);
  EXPECT_EQ(rowValue(blobs, blobs.rows[2], "data").s.size(), 300000u);
  EXPECT_EQ(asInt(rowValue(blobs, blobs.rows[0], "k"), 0), 1);
  EXPECT_EQ(sqliteTableNames(small), (std::vector<std::string>{"many rows", "blobs", "kinds"}));
}

TEST(Sqlite, TableNamesAndLookups) {
  std::string dir = generatedData("gen_sqlite.py");
  SqliteDb db = sqliteOpen(readFileBytes(dir + "/misc.db"));
  // sqlite_sequence (made by AUTOINCREMENT) is left out; the WITHOUT ROWID table is still a table.
  EXPECT_EQ(sqliteTableNames(db), (std::vector<std::string>{"ok", "wr", "auto", "pkc"}));
  bool sawSequence = false;
  for (const SchemaEntry& e : readSchema(db)) sawSequence |= e.name == "sqlite_sequence";
  EXPECT_TRUE(sawSequence);
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(db, "missing"); }), "SQLite file: no table missing");
  SqlTable ok = sqliteTableRows(db, "OK");
  ASSERT_EQ(ok.rows.size(), 1u);
  EXPECT_EQ(columnIndex(ok, "A"), 0);
  EXPECT_EQ(columnIndex(ok, "b"), -1);
  EXPECT_TRUE(isNull(rowValue(ok, ok.rows[0], "b")));
  EXPECT_TRUE(isNull(rowValue(ok, SqlRow{}, "a")));
}

// A small file made of a header and one empty leaf page, for the header checks.
std::string headerOnly(uint16_t pageSizeField, uint8_t reserved, uint32_t encoding) {
  std::string b(512, '\0');
  std::memcpy(b.data(), "SQLite format 3", 16);
  b[16] = char(pageSizeField >> 8);
  b[17] = char(pageSizeField & 0xFF);
  b[20] = char(reserved);
  for (int k = 0; k < 4; ++k) b[56 + k] = char((encoding >> (24 - 8 * k)) & 0xFF);
  b[100] = 13;  // an empty table leaf: the schema holds nothing
  return b;
}

TEST(Sqlite, FileHeader) {
  struct Case {
    std::string bytes;
    const char* error;  // nullptr: opens
  };
  std::string shortFile = headerOnly(512, 0, 1).substr(0, 99);
  std::string noZero = headerOnly(512, 0, 1);
  noZero[15] = ' ';
  const Case cases[] = {
      {shortFile, "SQLite file: not a SQLite database"},
      {noZero, "SQLite file: not a SQLite database"},
      {headerOnly(512, 0, 1), nullptr},
      {headerOnly(512, 0, 0), nullptr},
      {headerOnly(256, 0, 1), "SQLite file: bad page size"},
      {headerOnly(1000, 0, 1), "SQLite file: bad page size"},
      {headerOnly(0, 0, 1), "SQLite file: bad page size"},
      {headerOnly(32768, 0, 1), nullptr},
      {headerOnly(512, 0, 2), "SQLite file: only UTF-8 databases are read"},
      {headerOnly(512, 0, 3), "SQLite file: only UTF-8 databases are read"},
      {headerOnly(512, 0, 7), "SQLite file: only UTF-8 databases are read"},
  };
  for (const Case& c : cases) {
    std::string err = sqliteError([&] { sqliteOpen(c.bytes); });
    EXPECT_EQ(err, c.error ? c.error : "(no error)");
  }
  SqliteDb db = sqliteOpen(headerOnly(1, 32, 1));
  EXPECT_EQ(db.pageSize, 65536);
  EXPECT_EQ(db.usableSize, 65536 - 32);
  // A 512-byte page that claims to be 64 kB runs out of the file on the first page read.
  EXPECT_EQ(sqliteError([&] { sqliteTableNames(db); }), "SQLite file: page 1 is outside the file");
  EXPECT_TRUE(sqliteTableNames(sqliteOpen(headerOnly(512, 0, 1))).empty());
}

// Builds one table by hand on page 2 of a 512-byte-page file, its schema on page 1.
struct HandFile {
  std::string bytes = headerOnly(512, 0, 1);
  HandFile() { bytes.resize(1024 * 4, '\0'); }
  void put16(size_t at, uint16_t v) {
    bytes[at] = char(v >> 8);
    bytes[at + 1] = char(v);
  }
  void put32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char(v >> (24 - 8 * k));
  }
  // One leaf cell (payload given whole, no overflow) at `at`; returns the next free offset.
  size_t cell(size_t at, uint8_t rowid, const std::string& payload) {
    bytes[at] = char(payload.size());
    bytes[at + 1] = char(rowid);
    bytes.replace(at + 2, payload.size(), payload);
    return at + 2 + payload.size();
  }
  // Schema row for table t with the given SQL and root page 2, and page 2 holding `records`.
  void table(const std::string& sql, const std::vector<std::string>& records) {
    std::string rec;
    rec += char(7);                                    // header size
    rec += char(13 + 2 * 5);                           // "table"
    rec += char(13 + 2 * 1);                           // "t"
    rec += char(13 + 2 * 1);                           // "t"
    rec += char(1);                                    // root page, 1 byte
    rec += char(0x80 | ((13 + 2 * sql.size()) >> 7));  // sql text, 2-byte varint
    rec += char((13 + 2 * sql.size()) & 0x7F);
    rec += "tablett";
    rec += char(2);
    rec += sql;
    bytes[100] = 13;
    put16(103, 1);
    put16(108, 200);
    cell(200, 1, rec);
    size_t p = 512;
    bytes[p] = 13;
    put16(p + 3, uint16_t(records.size()));
    size_t at = p + 100;
    for (size_t k = 0; k < records.size(); ++k) {
      put16(p + 8 + 2 * k, uint16_t(at - p));
      at = cell(at, uint8_t(k + 1), records[k]);
    }
  }
};

TEST(Sqlite, RecordsAndColumnTypes) {
  struct Case {
    std::string record;
    std::string expect;  // dump form of the row, or the error
  };
  const Case cases[] = {
      {std::string("\x04\x01\x08\x09\xff", 5), "i:-1\ti:0\ti:1"},
      {std::string("\x03\x02\x0f\x00\x80\x7f", 6), "i:128\tt:7f"},
      {std::string("\x03\x0a\x00", 3), "SQLite file: reserved column type"},
      {std::string("\x02\x0b", 2), "SQLite file: reserved column type"},
      {std::string("\x02\x13"
                   "ab",
                   4),
       "SQLite file: column past the end of its record"},
      {std::string("\x02\x06\x00\x00", 4), "SQLite file: read past the end"},
      {std::string("\x03\x81\x01", 3) + std::string(58, 'x'), "t:" + hex(std::string(58, 'x'))},
      {std::string("\x03\x81\x00", 3) + std::string(57, 'x'),
       "SQLite file: column past the end of its record"},
      {std::string("\x05\x01", 2), "SQLite file: read past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.record));
    HandFile f;
    f.table("CREATE TABLE t (a)", {c.record});
    std::string got;
    try {
      SqlTable t = sqliteTableRows(sqliteOpen(f.bytes), "t");
      for (size_t k = 0; k < t.rows[0].size(); ++k) got += (k ? "\t" : "") + dumpValue(t.rows[0][k]);
    } catch (const ValueError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expect);
  }
}

TEST(Sqlite, RowidColumn) {
  struct Case {
    const char* sql;
    std::vector<std::string> expect;  // the first column of both rows
  };
  const Case cases[] = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY, v)", {"i:1", "i:9"}},
      {"CREATE TABLE t (id integer \n  primary   key, v)", {"i:1", "i:9"}},
      {"CREATE TABLE t (id INTEGER, v, PRIMARY KEY (id))", {"i:1", "i:9"}},
      {"CREATE TABLE t ([id] INTEGER, v, PRIMARY KEY ([id] DESC))", {"i:1", "i:9"}},
      {"CREATE TABLE t (id INT, v, PRIMARY KEY (id))", {"n", "i:9"}},
      {"CREATE TABLE t (id INTEGER, v, PRIMARY KEY (id, v))", {"n", "i:9"}},
      {"CREATE TABLE t (id TEXT PRIMARY KEY, v)", {"n", "i:9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    HandFile f;
    // Row 1 stores NULL in the key column (as SQLite does for an alias); row 2 stores 9.
    f.table(c.sql, {std::string("\x03\x00\x01\x05", 4), std::string("\x03\x01\x01\x09\x06", 5)});
    SqlTable t = sqliteTableRows(sqliteOpen(f.bytes), "t");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(dumpValue(t.rows[0][0]), c.expect[0]);
    EXPECT_EQ(dumpValue(t.rows[1][0]), c.expect[1]);
  }
}

TEST(Sqlite, DamagedPages) {
  HandFile f;
  f.table("CREATE TABLE t (a)", {std::string("\x02\x09", 2)});
  // Page 2 turned into an index leaf.
  HandFile index = f;
  index.bytes[512] = 10;
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(sqliteOpen(index.bytes), "t"); }),
            "SQLite file: page 2 is not a table page (10)");
  // An interior page whose child is itself.
  HandFile self = f;
  self.bytes[512] = 5;
  self.put16(512 + 3, 0);
  self.put32(512 + 8, 2);
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(sqliteOpen(self.bytes), "t"); }),
            "SQLite file: b-tree page 2 visited twice");
  // A child beyond the end of the file.
  HandFile far = self;
  far.put32(512 + 8, 0xFFFFFFFF);
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(sqliteOpen(far.bytes), "t"); }),
            "SQLite file: page 4294967295 is outside the file");
  // A cell count whose pointer array leaves the page.
  HandFile many = f;
  many.put16(512 + 3, 300);
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(sqliteOpen(many.bytes), "t"); }),
            "SQLite file: cell past the end");
  // A cell whose payload would run past the end of the file.
  HandFile cut = f;
  cut.bytes.resize(1024 + 2);
  cut.put16(512 + 8, 510);
  cut.bytes[1022] = char(0x70);
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(sqliteOpen(cut.bytes), "t"); }),
            "SQLite file: cell past the end");
}

// Many cells sharing one long payload (every pointer naming the same cell) would multiply a small
// file into gigabytes; the payload bytes of one table may not exceed the file's size.
TEST(Sqlite, SharedCellsAreRefused) {
  HandFile f;
  f.table("CREATE TABLE t (a)", {std::string("\x02\x09", 2)});
  size_t p = 512;
  // One cell of 400 payload bytes (a 397-byte text) at offset 100, named by 40 pointers.
  const unsigned char cell[] = {0x83, 0x10, 1, 3, 0x86, 0x27};
  for (size_t k = 0; k < sizeof cell; ++k) f.bytes[p + 100 + k] = char(cell[k]);
  f.put16(p + 3, 40);
  for (size_t k = 0; k < 40; ++k) f.put16(p + 8 + 2 * k, 100);
  EXPECT_EQ(sqliteError([&] { sqliteTableRows(sqliteOpen(f.bytes), "t"); }),
            "SQLite file: cell past the end");
  f.put16(p + 3, 1);  // named once, it reads
  SqlTable t = sqliteTableRows(sqliteOpen(f.bytes), "t");
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0][0].s.size(), 397u);
}

TEST(Sqlite, ParseColumns) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"CREATE TABLE t (a INTEGER, b TEXT)", {"a", "b"}},
      {"CREATE TABLE t ([my col] REAL, \"x y\" TEXT, `z,w` BLOB, 'q' INT)", {"my col", "x y", "z,w", "'q'"}},
      {"CREATE TABLE t (a DECIMAL(10, 2) DEFAULT (1,2), b CHECK (b IN ('x,y')), PRIMARY KEY (a, b))",
       {"a", "b"}},
      {"CREATE TABLE t (a, CONSTRAINT c UNIQUE (a), FOREIGN KEY (a) REFERENCES u(v), check (a>0))", {"a"}},
      // A keyword marks a table constraint also straight before its parenthesis, as SQLite reads it.
      {"CREATE TABLE t (a, check(a>0))", {"a"}},
      {"CREATE TABLE t (a INTEGER, b TEXT, UNIQUE(a))", {"a", "b"}},
      {"CREATE TABLE t (a INTEGER,b TEXT,UNIQUE(a),CHECK(a>0),PRIMARY KEY(a),FOREIGN KEY(b) REFERENCES u(v))",
       {"a", "b"}},
      {"CREATE TABLE t (\"c0 int\" REAL, CONSTRAINT u UNIQUE(\"c0 int\"),CONSTRAINT\"v\"CHECK(1))",
       {"c0 int"}},
      // Names that merely begin with a keyword are columns.
      {"CREATE TABLE t (unique_id INT, checked, \"unique\" TEXT, [check](x))",
       {"unique_id", "checked", "unique", "check"}},
      {"CREATE TABLE t (\n\t a  ,, \n b \r\n)", {"a", "b"}},
      {"CREATE TABLE t ([unclosed name", {}},
      {"CREATE TABLE t ([a b, c)", {"a b, c"}},
      {"CREATE TABLE t", {}},
      {"CREATE TABLE t ) (", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::vector<std::string> got;
    for (const ColumnDef& d : parseColumns(c.sql)) got.push_back(d.name);
    EXPECT_EQ(got, c.names);
  }
  std::vector<ColumnDef> defs = parseColumns("CREATE TABLE t (  [a] INTEGER  NOT NULL ,b)");
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].definition, "[a] INTEGER  NOT NULL");
}

// A REAL column holding integral values: SQLite stores them as integers and reads them as reals.
TEST(Sqlite, RealAffinityOnRead) {
  std::string dir = generatedData("gen_sqlite.py");
  SqliteDb db = sqliteOpen(readFileBytes(dir + "/affinity.db"));
  SqlTable t = sqliteTableRows(db, "tight");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0].kind, sqlFloat);
  EXPECT_EQ(t.rows[0][0].f, 1.0);
  EXPECT_EQ(t.rows[2][0].kind, sqlFloat);
  EXPECT_EQ(t.rows[2][0].f, -7.0);
  EXPECT_EQ(t.rows[0][1].kind, sqlInt);
  EXPECT_EQ(asText(t.rows[0][0]), "1.0");
}

TEST(Sqlite, ValueConversions) {
  auto text = [](std::string s) {
    SqlValue v;
    v.kind = sqlText;
    v.s = std::move(s);
    return v;
  };
  auto integer = [](int64_t i) {
    SqlValue v;
    v.kind = sqlInt;
    v.i = i;
    return v;
  };
  auto real = [](double f) {
    SqlValue v;
    v.kind = sqlFloat;
    v.f = f;
    return v;
  };
  SqlValue blob;
  blob.kind = sqlBlob;
  blob.s = "12";
  struct Case {
    SqlValue v;
    std::string asText;
    int32_t asInt;
    double asFloat;
  };
  const Case cases[] = {
      {SqlValue{}, "", -7, -7.5},
      {integer(-42), "-42", -42, -42.0},
      {integer(3), "3", 3, 3.0},
      {integer(int64_t(1) << 40), "1099511627776", -7, 1099511627776.0},
      {real(2), "2.0", 2, 2.0},
      {real(-2.9), "-2.9", -2, -2.9},
      {real(1e12), "1000000000000.0", -7, 1e12},
      {real(NAN), "nan", -7, NAN},
      {text("12"), "12", 12, 12.0},
      {text("+12"), "+12", 12, 12.0},
      {text("-12"), "-12", -12, -12.0},
      {text(" 12"), " 12", -7, -7.5},
      {text("12abc"), "12abc", -7, -7.5},
      {text("word"), "word", -7, -7.5},
      {text("6.35"), "6.35", -7, 6.35},
      {text("1e3"), "1e3", -7, 1000.0},
      {text("inf"), "inf", -7, -7.5},
      {text(""), "", -7, -7.5},
      {blob, "12", -7, -7.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asText);
    EXPECT_EQ(asText(c.v), c.asText);
    EXPECT_EQ(asInt(c.v, -7), c.asInt);
    double f = asFloat(c.v, -7.5);
    if (std::isnan(c.asFloat))
      EXPECT_TRUE(std::isnan(f));
    else
      EXPECT_EQ(f, c.asFloat);
  }
  EXPECT_TRUE(isNull(SqlValue{}));
  EXPECT_FALSE(isNull(integer(0)));
}

}  // namespace
}  // namespace mirsel
