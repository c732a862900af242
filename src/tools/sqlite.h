// A read-only reader of SQLite 3 database files held in memory: the schema, ordinary rowid tables
// with all their rows, and each table's column names from its CREATE TABLE statement. It runs no
// SQL, never writes, and ignores journals. The bytes are untrusted: every refusal is a ValueError
// whose message begins "SQLite file: ".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct SqliteDb {
  std::string bytes;  // the whole file, the reader's own copy
  int32_t pageSize = 0;
  int32_t usableSize = 0;
};

enum SqlValueKind : uint8_t {
  sqlNull = 0,
  sqlInt = 1,
  sqlFloat = 2,
  sqlText = 3,
  sqlBlob = 4,
};

struct SqlValue {
  SqlValueKind kind = sqlNull;
  int64_t i = 0;
  double f = 0;
  std::string s;  // text bytes as stored, or blob bytes
};

using SqlRow = std::vector<SqlValue>;

struct SchemaEntry {
  std::string type;
  std::string name;
  int64_t rootPage = 0;
  std::string sql;
};

struct ColumnDef {
  std::string name;
  std::string definition;
  std::string type;  // the declared type as SQLite records it (PRAGMA table_info), empty for none
};

struct SqlTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<SqlRow> rows;  // ascending rowid order
};

SqliteDb sqliteOpen(std::string_view bytes);
// User tables (not "sqlite_..."), in schema order.
std::vector<std::string> sqliteTableNames(const SqliteDb& db);
// All rows of the table named `name` (ASCII case ignored). A value stored as an integer in a column
// of REAL affinity reads as a float, as SQLite reads it.
SqlTable sqliteTableRows(const SqliteDb& db, std::string_view name);

// Every row of the schema table that has the form of a schema entry.
std::vector<SchemaEntry> readSchema(const SqliteDb& db);
// The column definitions of a CREATE TABLE statement; table constraints are left out.
std::vector<ColumnDef> parseColumns(std::string_view sql);

// The first column named `name` (ASCII case ignored), or -1.
int32_t columnIndex(const SqlTable& table, std::string_view name);
// The value of a column in a row; sqlNull for a column the table or the row lacks.
SqlValue rowValue(const SqlTable& table, const SqlRow& row, std::string_view column);

std::string asText(const SqlValue& v);
// Integers outside 32 bits and floats whose truncation leaves that range give the default.
int32_t asInt(const SqlValue& v, int32_t def);
double asFloat(const SqlValue& v, double def);
inline bool isNull(const SqlValue& v) {
  return v.kind == sqlNull;
}

}  // namespace mirsel
