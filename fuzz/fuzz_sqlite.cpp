// Reads every table of an SQLite file (and the schema) with the read-only reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/errors.h"
#include "tools/sqlite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    mirsel::SqliteDb db = mirsel::sqliteOpen(std::string_view(reinterpret_cast<const char*>(data), size));
    // A ValueError here goes to the outer handler, so a schema that is refused ends the input
    // before its tables are read.
    for (const mirsel::SchemaEntry& e : mirsel::readSchema(db)) mirsel::parseColumns(e.sql);
    for (const std::string& name : mirsel::sqliteTableNames(db)) {
      // Caught per table, so one damaged table does not keep the later ones from being read.
      try {
        mirsel::SqlTable t = mirsel::sqliteTableRows(db, name);
        for (const mirsel::SqlRow& r : t.rows)
          for (const std::string& c : t.columns) mirsel::asFloat(mirsel::rowValue(t, r, c), 0);
      } catch (const mirsel::ValueError&) {
      }
    }
  } catch (const mirsel::ValueError&) {
  }
  return 0;
}
