#include "tools/sqlite.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "base/formaterror.h"
#include "base/text.h"

namespace mirsel {
namespace {


// A walk of one b-tree never yields more payload bytes than the file holds, because every payload
// byte is stored once; a walk that would is reading the same bytes through shared cells and pages,
// and would otherwise let a small file expand into gigabytes of rows.
struct WalkBudget {
  uint64_t payloadLeft = 0;
  std::unordered_set<int64_t> overflowVisited;
};

// Rows padded out to a long column list cost memory that the file does not hold; past this many
// values in one table the file is taken as hostile rather than as a tool library.
uint64_t valueLimit(const SqliteDb& db) {
  return std::max<uint64_t>(uint64_t(1) << 20, uint64_t(db.bytes.size()) * 16);
}

uint64_t readBigEndian(std::string_view bytes, int64_t offset, int n) {
  if (offset < 0 || uint64_t(offset) > bytes.size() || bytes.size() - uint64_t(offset) < uint64_t(n))
    formatError("SQLite file", "read past the end");
  return beN(bytePtr(bytes, uint64_t(offset)), n);
}

// Reads the varint at `pos` and moves `pos` past it.
uint64_t readVarint(std::string_view bytes, size_t& pos) {
  uint64_t v = 0;
  for (int k = 0; k < 9; ++k) {
    if (pos >= bytes.size()) formatError("SQLite file", "read past the end");
    uint8_t b = uint8_t(bytes[pos++]);
    if (k == 8) return (v << 8) | b;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  return v;
}

int64_t pageOffset(const SqliteDb& db, int64_t page) {
  if (page <= 0 || page > int64_t(db.bytes.size() / uint64_t(db.pageSize)))
    formatError("SQLite file", "page " + std::to_string(page) + " is outside the file");
  return int64_t(db.pageSize) * (page - 1);
}

// The payload of a table leaf cell whose P bytes start at file offset `start`.
std::string cellPayload(const SqliteDb& db, uint64_t P, uint64_t start, WalkBudget& budget) {
  if (P > budget.payloadLeft) formatError("SQLite file", "cell past the end");
  budget.payloadLeft -= P;
  const uint64_t U = uint64_t(db.usableSize);
  const uint64_t X = U - 35;
  uint64_t local = P;
  if (P > X) {
    uint64_t M = ((U - 12) * 32 / 255) - 23;
    uint64_t K = M + ((P - M) % (U - 4));
    local = K <= X ? K : M;
  }
  const std::string& bytes = db.bytes;
  if (start > bytes.size() || bytes.size() - start < local) formatError("SQLite file", "cell past the end");
  std::string out(bytes, size_t(start), size_t(local));
  if (local == P) return out;
  int64_t next = int64_t(readBigEndian(bytes, int64_t(start + local), 4));
  while (out.size() < P) {
    if (next == 0 || !budget.overflowVisited.insert(next).second) formatError("SQLite file", "broken overflow chain");
    int64_t off = pageOffset(db, next);
    next = int64_t(readBigEndian(bytes, off, 4));
    uint64_t take = std::min<uint64_t>(U - 4, P - out.size());
    // pageOffset guarantees the whole page lies in the file and U - 4 bytes follow its link.
    out.append(bytes, size_t(off) + 4, size_t(take));
  }
  return out;
}

SqlRow decodeRecord(std::string_view payload) {
  size_t pos = 0;
  uint64_t headerSize = readVarint(payload, pos);
  std::vector<uint64_t> types;
  while (pos < headerSize) types.push_back(readVarint(payload, pos));
  SqlRow row;
  row.reserve(types.size());
  uint64_t at = headerSize;
  for (uint64_t t : types) {
    SqlValue v;
    if (t >= 10 && t <= 11) formatError("SQLite file", "reserved column type");
    if (int64_t(t) < 0) formatError("SQLite file", "reserved column type");
    if (t == 0) {
      v.kind = sqlNull;
    } else if (t <= 6) {
      static const int widths[] = {0, 1, 2, 3, 4, 6, 8};
      int w = widths[t];
      if (at > payload.size()) formatError("SQLite file", "read past the end");
      uint64_t raw = readBigEndian(payload, int64_t(at), w);
      at += uint64_t(w);
      if (w < 8) {
        uint64_t sign = uint64_t(1) << (w * 8 - 1);
        if (raw & sign) raw |= ~((sign << 1) - 1);
      }
      v.kind = sqlInt;
      v.i = int64_t(raw);
    } else if (t == 7) {
      if (at > payload.size()) formatError("SQLite file", "read past the end");
      uint64_t raw = readBigEndian(payload, int64_t(at), 8);
      at += 8;
      v.kind = sqlFloat;
      std::memcpy(&v.f, &raw, 8);
    } else if (t == 8 || t == 9) {
      v.kind = sqlInt;
      v.i = t == 9 ? 1 : 0;
    } else {
      uint64_t n = (t - 12) / 2;
      if (at > payload.size() || payload.size() - at < n) formatError("SQLite file", "column past the end of its record");
      v.kind = t % 2 == 0 ? sqlBlob : sqlText;
      v.s.assign(payload.substr(size_t(at), size_t(n)));
      at += n;
    }
    row.push_back(std::move(v));
  }
  return row;
}

// Every row of the table b-tree rooted at `root`, in b-tree order, with the rowids beside them.
void walkTable(const SqliteDb& db, int64_t root, std::vector<int64_t>& rowids, std::vector<SqlRow>& rows) {
  const std::string& bytes = db.bytes;
  WalkBudget budget;
  budget.payloadLeft = bytes.size();
  std::vector<int64_t> stack{root};
  std::unordered_set<int64_t> visited;
  visited.reserve(64);
  std::vector<int64_t> children;
  while (!stack.empty()) {
    int64_t page = stack.back();
    stack.pop_back();
    if (!visited.insert(page).second) formatError("SQLite file", "b-tree page " + std::to_string(page) + " visited twice");
    int64_t base = pageOffset(db, page);
    int64_t header = page == 1 ? base + 100 : base;
    uint8_t type = uint8_t(readBigEndian(bytes, header, 1));
    if (type != 5 && type != 13)
      formatError("SQLite file", "page " + std::to_string(page) + " is not a table page (" + std::to_string(type) + ")");
    uint64_t cells = readBigEndian(bytes, header + 3, 2);
    int64_t pointers = header + (type == 5 ? 12 : 8);
    // The pointer array belongs to its page; one that runs on into later pages would let a
    // single page name tens of thousands of cells.
    if (uint64_t(pointers - base) + cells * 2 > uint64_t(db.pageSize)) formatError("SQLite file", "cell past the end");
    if (type == 5) {
      children.clear();
      for (uint64_t c = 0; c < cells; ++c) {
        int64_t cell = base + int64_t(readBigEndian(bytes, pointers + int64_t(c) * 2, 2));
        children.push_back(int64_t(readBigEndian(bytes, cell, 4)));
      }
      children.push_back(int64_t(readBigEndian(bytes, header + 8, 4)));
      for (size_t k = children.size(); k-- > 0;) stack.push_back(children[k]);
      continue;
    }
    for (uint64_t c = 0; c < cells; ++c) {
      size_t pos = size_t(base) + size_t(readBigEndian(bytes, pointers + int64_t(c) * 2, 2));
      uint64_t P = readVarint(bytes, pos);
      int64_t rowid = int64_t(readVarint(bytes, pos));
      std::string payload = cellPayload(db, P, pos, budget);
      rows.push_back(decodeRecord(payload));
      rowids.push_back(rowid);
    }
  }
}

char closingQuote(char open) {
  return open == '[' ? ']' : open;
}

}  // namespace

SqliteDb sqliteOpen(std::string_view bytes) {
  static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                  'o', 'r', 'm', 'a', 't', ' ', '3', 0};
  if (bytes.size() < 100 || std::memcmp(bytes.data(), kMagic, 16) != 0) formatError("SQLite file", "not a SQLite database");
  uint64_t size = readBigEndian(bytes, 16, 2);
  if (size == 1) size = 65536;
  if (size < 512 || (size & (size - 1)) != 0) formatError("SQLite file", "bad page size");
  uint64_t reserved = readBigEndian(bytes, 20, 1);
  uint64_t encoding = readBigEndian(bytes, 56, 4);
  if (encoding != 0 && encoding != 1) formatError("SQLite file", "only UTF-8 databases are read");
  SqliteDb db;
  db.bytes.assign(bytes);
  db.pageSize = int32_t(size);
  db.usableSize = int32_t(size - reserved);
  return db;
}

std::vector<SchemaEntry> readSchema(const SqliteDb& db) {
  std::vector<int64_t> rowids;
  std::vector<SqlRow> rows;
  walkTable(db, 1, rowids, rows);
  std::vector<SchemaEntry> out;
  for (const SqlRow& r : rows) {
    if (r.size() < 5 || r[0].kind != sqlText || r[1].kind != sqlText) continue;
    SchemaEntry e;
    e.type = r[0].s;
    e.name = r[1].s;
    e.rootPage = r[3].kind == sqlInt ? r[3].i : 0;
    if (r[4].kind == sqlText) e.sql = r[4].s;
    out.push_back(std::move(e));
  }
  return out;
}

namespace {

// The comma-separated pieces of a CREATE TABLE statement's column list, trimmed, empty ones left out.
std::vector<std::string_view> columnListPieces(std::string_view sql) {
  std::vector<std::string_view> out;
  size_t open = sql.find('(');
  size_t close = sql.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || open > close) return out;
  std::string_view body = sql.substr(open + 1, close - open - 1);
  size_t start = 0;
  int depth = 0;
  char quote = 0;
  auto add = [&](std::string_view raw) {
    std::string_view piece = trimSpace(raw);
    if (!piece.empty()) out.push_back(piece);
  };
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'' || c == '[' || c == '`') {
      quote = closingQuote(c);
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      add(body.substr(start, i - start));
      start = i + 1;
    }
  }
  add(body.substr(start));
  return out;
}

std::string_view firstWord(std::string_view piece) {
  size_t end = 0;
  while (end < piece.size() && !isAsciiSpace(piece[end])) ++end;
  return piece.substr(0, end);
}

std::string upperText(std::string_view s) {
  std::string out;
  for (char c : s) out += upperAscii(c);
  return out;
}

// The leading keyword of a piece: SQLite's tokenizer ends a word at a parenthesis or a quote as
// well as at white space, so "UNIQUE(a)" starts with UNIQUE.
std::string_view leadingKeyword(std::string_view piece) {
  size_t end = 0;
  while (end < piece.size() && !isAsciiSpace(piece[end]) && std::strchr("()\"'[`,", piece[end]) == nullptr) ++end;
  return piece.substr(0, end);
}

bool isTableConstraint(std::string_view piece) {
  std::string w = upperText(leadingKeyword(piece));
  return w == "PRIMARY" || w == "FOREIGN" || w == "UNIQUE" || w == "CHECK" || w == "CONSTRAINT";
}

// A name as written at the start of `piece`: quoted ("...", [...], `...`) or the first word.
std::string leadingName(std::string_view piece) {
  char c0 = piece.empty() ? 0 : piece[0];
  if (c0 == '"' || c0 == '[' || c0 == '`') {
    size_t end = piece.find(closingQuote(c0), 1);
    return std::string(end == std::string_view::npos ? piece.substr(1) : piece.substr(1, end - 1));
  }
  return std::string(firstWord(piece));
}

// The declared type of a column definition as SQLite records it: the words after the name up to
// the first column constraint, with a parenthesised size after them; one quoted word loses its
// quotes, and the names SQLite knows (INT, INTEGER, REAL, TEXT, BLOB, ANY) are upper-cased.
std::string declaredType(std::string_view definition) {
  std::string_view rest = definition;
  char c0 = rest.empty() ? 0 : rest[0];
  if (c0 == '"' || c0 == '[' || c0 == '`') {
    size_t end = rest.find(closingQuote(c0), 1);
    if (end == std::string_view::npos) return {};
    rest.remove_prefix(end + 1);
  } else {
    rest.remove_prefix(leadingKeyword(rest).size());
  }
  size_t start = std::string_view::npos, stop = 0;
  size_t words = 0;
  bool quoted = false;
  size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i];
    if (isAsciiSpace(c)) {
      ++i;
      continue;
    }
    if (c == '(') {
      if (start == std::string_view::npos) break;  // no type name before the size
      int depth = 0;
      size_t k = i;
      for (; k < rest.size(); ++k) {
        if (rest[k] == '(') ++depth;
        if (rest[k] == ')' && --depth == 0) break;
      }
      if (k < rest.size()) stop = k + 1;
      break;
    }
    size_t end;
    if (c == '"' || c == '\'' || c == '[' || c == '`') {
      end = rest.find(closingQuote(c), i + 1);
      if (end == std::string_view::npos) break;
      ++end;
      quoted = true;
    } else {
      std::string_view word = leadingKeyword(rest.substr(i));
      if (word.empty()) break;
      static const char* const kStops[] = {"CONSTRAINT", "PRIMARY",   "NOT",     "NULL",
                                           "UNIQUE",     "CHECK",     "DEFAULT", "COLLATE",
                                           "REFERENCES", "GENERATED", "AS"};
      const std::string up = upperText(word);
      bool stopWord = false;
      for (const char* k : kStops) stopWord = stopWord || up == k;
      if (stopWord) break;
      end = i + word.size();
    }
    if (start == std::string_view::npos) start = i;
    stop = end;
    ++words;
    i = end;
  }
  if (start == std::string_view::npos) return {};
  std::string type(rest.substr(start, stop - start));
  if (words == 1 && quoted && type.size() >= 2) type = type.substr(1, type.size() - 2);
  const std::string up = upperText(type);
  for (const char* known : {"INT", "INTEGER", "REAL", "TEXT", "BLOB", "ANY"}) {
    if (up == known) return up;
  }
  return type;
}

// Whether a declared type gives a column REAL affinity, by SQLite's rules taken in order: INT
// makes it INTEGER; CHAR, CLOB or TEXT makes it TEXT; BLOB or no type makes it BLOB; then REAL,
// FLOA or DOUB make it REAL.
bool hasRealAffinity(std::string_view type) {
  const std::string up = upperText(type);
  auto has = [&](const char* w) { return up.find(w) != std::string::npos; };
  if (has("INT") || has("CHAR") || has("CLOB") || has("TEXT") || has("BLOB") || up.empty()) return false;
  return has("REAL") || has("FLOA") || has("DOUB");
}

// Upper-cased with every run of white space turned into one blank.
std::string normalisedUpper(std::string_view s) {
  std::string norm;
  bool space = false;
  for (char c : s) {
    if (isAsciiSpace(c)) {
      space = true;
      continue;
    }
    if (space && !norm.empty()) norm += ' ';
    space = false;
    norm += upperAscii(c);
  }
  return norm;
}

// The column that a table constraint "PRIMARY KEY (name)" makes the rowid: only a single column
// whose declared type is INTEGER, as for SQLite itself. -1 when there is none.
int32_t constraintRowidColumn(std::string_view sql, const std::vector<ColumnDef>& defs) {
  for (std::string_view piece : columnListPieces(sql)) {
    if (!isTableConstraint(piece)) continue;
    std::string norm = normalisedUpper(piece);
    size_t key = norm.find("PRIMARY KEY");
    if (key == std::string::npos) continue;
    size_t open = piece.find('(');
    size_t close = piece.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
    std::string_view inner = trimSpace(piece.substr(open + 1, close - open - 1));
    std::string wrapped(1, '(');
    wrapped += inner;
    wrapped += ')';
    if (inner.empty() || columnListPieces(wrapped).size() != 1) continue;
    std::string name = leadingName(inner);
    for (size_t k = 0; k < defs.size(); ++k) {
      if (!equalsIgnoringCase(defs[k].name, name)) continue;
      std::string_view rest = std::string_view(defs[k].definition);
      // Skip the name as written, then read the declared type's first word.
      char c0 = rest[0];
      size_t after =
          c0 == '"' || c0 == '[' || c0 == '`' ? rest.find(closingQuote(c0), 1) : firstWord(rest).size() - 1;
      if (after == std::string_view::npos) return -1;
      std::string_view typeText = trimSpace(rest.substr(after + 1));
      return upperText(firstWord(typeText)) == "INTEGER" ? int32_t(k) : -1;
    }
    return -1;
  }
  return -1;
}

}  // namespace

std::vector<ColumnDef> parseColumns(std::string_view sql) {
  std::vector<ColumnDef> out;
  for (std::string_view piece : columnListPieces(sql)) {
    if (isTableConstraint(piece)) continue;
    out.push_back(ColumnDef{leadingName(piece), std::string(piece), declaredType(piece)});
  }
  return out;
}

std::vector<std::string> sqliteTableNames(const SqliteDb& db) {
  std::vector<std::string> out;
  for (const SchemaEntry& e : readSchema(db))
    if (e.type == "table" && e.name.compare(0, 7, "sqlite_") != 0) out.push_back(e.name);
  return out;
}

SqlTable sqliteTableRows(const SqliteDb& db, std::string_view name) {
  std::vector<SchemaEntry> schema = readSchema(db);
  const SchemaEntry* entry = nullptr;
  for (const SchemaEntry& e : schema) {
    if (e.type == "table" && equalsIgnoringCase(e.name, name)) {
      entry = &e;
      break;
    }
  }
  if (!entry) formatError("SQLite file", "no table " + std::string(name));
  SqlTable table;
  table.name = entry->name;
  int32_t rowidColumn = -1;
  std::vector<ColumnDef> defs = parseColumns(entry->sql);
  for (size_t k = 0; k < defs.size(); ++k) {
    table.columns.push_back(defs[k].name);
    if (normalisedUpper(defs[k].definition).find("INTEGER PRIMARY KEY") != std::string::npos)
      rowidColumn = int32_t(k);
  }
  if (rowidColumn < 0) rowidColumn = constraintRowidColumn(entry->sql, defs);
  std::vector<int64_t> rowids;
  walkTable(db, entry->rootPage, rowids, table.rows);
  const size_t n = table.columns.size();
  uint64_t values = 0;
  for (const SqlRow& r : table.rows) values += std::max(r.size(), n);
  if (values > valueLimit(db)) formatError("SQLite file", "table " + table.name + " is too large to read");
  // SQLite stores an integral value of a REAL column as an integer to save room and turns it back
  // into a real when it reads the column; so do we.
  std::vector<size_t> realColumns;
  for (size_t k = 0; k < defs.size(); ++k) {
    if (hasRealAffinity(defs[k].type)) realColumns.push_back(k);
  }
  for (size_t k = 0; k < table.rows.size(); ++k) {
    SqlRow& r = table.rows[k];
    if (r.size() < n) r.resize(n);
    for (size_t c : realColumns) {
      if (r[c].kind == sqlInt) {
        r[c].kind = sqlFloat;
        r[c].f = static_cast<double>(r[c].i);
        r[c].i = 0;
      }
    }
    if (rowidColumn >= 0 && r[size_t(rowidColumn)].kind == sqlNull) {
      r[size_t(rowidColumn)].kind = sqlInt;
      r[size_t(rowidColumn)].i = rowids[k];
    }
  }
  return table;
}

int32_t columnIndex(const SqlTable& table, std::string_view name) {
  for (size_t k = 0; k < table.columns.size(); ++k)
    if (equalsIgnoringCase(table.columns[k], name)) return int32_t(k);
  return -1;
}

SqlValue rowValue(const SqlTable& table, const SqlRow& row, std::string_view column) {
  int32_t k = columnIndex(table, column);
  if (k < 0 || size_t(k) >= row.size()) return SqlValue{};
  return row[size_t(k)];
}

std::string asText(const SqlValue& v) {
  switch (v.kind) {
    case sqlInt:
      return std::to_string(v.i);
    case sqlFloat:
      return formatFloat(v.f);
    case sqlText:
    case sqlBlob:
      return v.s;
    default:
      return {};
  }
}

int32_t asInt(const SqlValue& v, int32_t def) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  switch (v.kind) {
    case sqlInt:
      return v.i >= lo && v.i <= hi ? int32_t(v.i) : def;
    case sqlFloat: {
      double t = std::trunc(v.f);
      return t >= double(lo) && t <= double(hi) ? int32_t(t) : def;
    }
    case sqlText: {
      std::string_view s = v.s;
      if (!s.empty() && s[0] == '+') s.remove_prefix(1);
      if (s.empty() || s[0] == '+') return def;
      int32_t out = 0;
      auto res = std::from_chars(s.data(), s.data() + s.size(), out);
      return res.ec == std::errc() && res.ptr == s.data() + s.size() ? out : def;
    }
    default:
      return def;
  }
}

double asFloat(const SqlValue& v, double def) {
  switch (v.kind) {
    case sqlFloat:
      return v.f;
    case sqlInt:
      return double(v.i);
    case sqlText: {
      double out = 0;
      if (!parseFloat(v.s, out) || !std::isfinite(out)) return def;
      return out;
    }
    default:
      return def;
  }
}

}  // namespace mirsel
