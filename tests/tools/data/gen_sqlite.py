#!/usr/bin/python3
"""Makes the SQLite databases that the reader's tests compare against Python's sqlite3 module.

Usage: /usr/bin/python3 gen_sqlite.py OUTDIR

The databases are written by the sqlite3 command-line program; every user table is then dumped by
Python's sqlite3 module into OUTDIR/<db>.<table>.dump:
  line 1: "columns" and the column names (hex of their UTF-8 bytes), tab-separated;
  then one line per row (in rowid order), tab-separated values:
  n (NULL), i:<decimal> (integer), f:<16 hex digits of the big-endian IEEE double>,
  t:<hex of the UTF-8 bytes> (text), b:<hex> (blob).
and its PRAGMA table_info into OUTDIR/<db>.<table>.info: one line per column, the hex of its name and
of its declared type, tab-separated.
OUTDIR/manifest.txt lists, one per line and tab-separated, the checks to make:
  rows <db> <table>             the reader must give exactly the dump's columns and rows
  error <db> <table> <message>  reading the table (or opening the file, table "-") must fail so
Some of the files are damaged by hand after sqlite3 wrote them (struct patches below).
"""
import os
import sqlite3
import struct
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
manifest = []


def cli(db, sql):
    path = os.path.join(out, db)
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["sqlite3", "-batch", path], input=sql.encode(), check=True)
    return path


def enc(v):
    if v is None:
        return "n"
    if isinstance(v, int):
        return "i:%d" % v
    if isinstance(v, float):
        return "f:" + struct.pack(">d", v).hex()
    if isinstance(v, str):
        return "t:" + v.encode("utf-8", "surrogatepass").hex()
    return "b:" + bytes(v).hex()


def dump_typed(db, tables=None):
    """Dumps every user table (or those named); typeof() tells text from blob, since text_factory=bytes
    hands both over as bytes."""
    con = sqlite3.connect(os.path.join(out, db))
    con.text_factory = bytes
    names = [r[0].decode() for r in con.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid")]
    for name in names:
        if name.startswith("sqlite_") or (tables is not None and name not in tables):
            continue
        q = '"%s"' % name.replace('"', '""')
        cur = con.execute("SELECT * FROM %s ORDER BY rowid" % q)
        cols = [d[0] for d in cur.description]
        rows = cur.fetchall()
        typeq = "SELECT " + ",".join("typeof(%s)" % ('"%s"' % c.replace('"', '""')) for c in cols) + \
            " FROM %s ORDER BY rowid" % q
        types = con.execute(typeq).fetchall()
        with open(os.path.join(out, "%s.%s.dump" % (db, name)), "w") as f:
            f.write("\t".join(["columns"] + [c.encode().hex() for c in cols]) + "\n")
            for row, ty in zip(rows, types):
                cells = []
                for v, t in zip(row, ty):
                    t = t.decode() if isinstance(t, bytes) else t
                    if t == "text":
                        cells.append("t:" + bytes(v).hex())
                    elif t == "blob":
                        cells.append("b:" + bytes(v).hex())
                    else:
                        cells.append(enc(v))
                f.write("\t".join(cells) + "\n")
        info = con.execute("PRAGMA table_info(%s)" % q).fetchall()
        with open(os.path.join(out, "%s.%s.info" % (db, name)), "w") as f:
            for row in info:
                f.write("%s\t%s\n" % (bytes(row[1]).hex(), bytes(row[2]).hex()))
        manifest.append("rows\t%s\t%s" % (db, name))
    con.close()


def rows_sql(table, n, expr):
    return ("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<%d) "
            "INSERT INTO %s SELECT %s FROM c;\n" % (n, table, expr))


common = (
    # Quoted, bracketed and backquoted names, an INTEGER PRIMARY KEY alias, enough rows for a
    # b-tree of several levels, and a column added after the first rows were written.
    'CREATE TABLE "many rows" (id INTEGER PRIMARY KEY, [the name] TEXT, `ticks` INT, "val" REAL, note);\n'
    + rows_sql('"many rows"', 12000,
               "x, 'name ' || x, (x - 6000) * 1000003 * x, x + 0.25, "
               "CASE WHEN x % 7 = 0 THEN NULL WHEN x % 5 = 0 THEN x * 1.5e300 ELSE printf('%.*c', x % 300, 'z') END")
    + 'ALTER TABLE "many rows" ADD COLUMN added TEXT;\n'
    + rows_sql('"many rows"', 500, "x + 20000, 'late', x, x + 0.5, NULL, 'added ' || x")
    # Rows whose payload overflows into chains of pages; a lower-case key declaration with odd spacing.
    + "create table blobs (k integer   primary\tkey, data BLOB, tail TEXT);\n"
    + "INSERT INTO blobs VALUES (NULL, randomblob(100000), 'after the blob');\n"
    + "INSERT INTO blobs VALUES (NULL, zeroblob(0), '');\n"
    + "INSERT INTO blobs VALUES (7, randomblob(300000), 'é ü ∕ 漢字');\n"
    + "INSERT INTO blobs VALUES (8, randomblob(1000), NULL);\n"
    + "INSERT INTO blobs (k, data) VALUES (9, printf('%.*c', 70000, 'q'));\n"
    # Every integer width, floats and untyped columns (no affinity, so stored as given).
    + "CREATE TABLE kinds (a, b);\n"
    + "INSERT INTO kinds VALUES (0, 1), (-1, 127), (128, -128), (32767, -32768), (8388607, -8388608),"
      " (2147483647, -2147483648), (140737488355327, -140737488355328),"
      " (9223372036854775807, -9223372036854775807 - 1), (2.0, -0.0), (1e-310, 3.5), ('', x''), (x'00ff', 'tab\there');\n"
)

cli("big512.db", "PRAGMA page_size=512;\n" + common)
dump_typed("big512.db")
cli("big65536.db", "PRAGMA page_size=65536;\n" + common + rows_sql('"many rows"', 9000, "x + 40000, 'more', x, 0.5, x, NULL"))
dump_typed("big65536.db")

# A WITHOUT ROWID table is an index b-tree: refused with its page's type. AUTOINCREMENT makes the
# internal table sqlite_sequence; a primary key given as a table constraint on one INTEGER column is
# a rowid alias as well.
path = cli("misc.db", "CREATE TABLE ok (a); INSERT INTO ok VALUES (1);\n"
           "CREATE TABLE wr (k TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO wr VALUES ('a', 1), ('b', 2);\n"
           "CREATE TABLE auto (id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO auto (v) VALUES (5), (6);\n"
           "CREATE TABLE pkc (id INTEGER, v, CONSTRAINT pk PRIMARY KEY ( \"id\" ));\n"
           "INSERT INTO pkc VALUES (NULL, 'a'), (10, 'b'), (NULL, 'c');\n")
con = sqlite3.connect(path)
root = con.execute("SELECT rootpage FROM sqlite_master WHERE name='wr'").fetchone()[0]
con.close()
manifest.append("error\tmisc.db\twr\tSQLite file: page %d is not a table page (10)" % root)
dump_typed("misc.db", ["ok", "auto", "pkc"])

# Table constraints written straight before their parenthesis and with no space after the comma,
# a quoted name holding a space inside a constraint, and columns of every affinity holding integral
# values, which SQLite stores as integers in REAL columns and reads back as reals.
cli("affinity.db",
    'CREATE TABLE cons (a INTEGER,b TEXT,"c0 int" real, c double  precision NOT NULL, d FLOAT DEFAULT 2,'
    ' e floating point, f NUMERIC, g DECIMAL(10, 2), h "REAL", i, j VARCHAR(3), k INTEGER(5)CHECK(k>0),'
    ' l REAL CHECK(l<>1),UNIQUE(a),CHECK(a>0),CONSTRAINT u UNIQUE("c0 int"),CONSTRAINT pk PRIMARY KEY(b));\n'
    "INSERT INTO cons VALUES (1, 'x', 3.0, -2.0, 0.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12, 4e15);\n"
    "INSERT INTO cons VALUES (2, 'y', 3.5, 1e300, -0.0, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 13, -9007199254740992.0);\n"
    "INSERT INTO cons VALUES (3, 'z', 4, '5', NULL, 6, '7', 8, x'09', '10', 11, 14, 15);\n"
    "CREATE TABLE tight (a REAL,b INT,CHECK(a<>b),UNIQUE(a,b));\n"
    "INSERT INTO tight VALUES (1.0, 2), (2.5, 3), (-7, 4);\n")
dump_typed("affinity.db")

cli("utf16.db", "PRAGMA encoding='UTF-16le'; CREATE TABLE t (a); INSERT INTO t VALUES ('x');\n")
manifest.append("error\tutf16.db\t-\tSQLite file: only UTF-8 databases are read")


# Hand-damaged files. A small database with 512-byte pages: a table with an interior root page,
# and a table with one row whose blob runs through a chain of overflow pages.
def varint(b, pos):
    v = 0
    for k in range(9):
        c = b[pos]
        pos += 1
        if k == 8:
            return (v << 8) | c, pos
        v = (v << 7) | (c & 0x7F)
        if not c & 0x80:
            return v, pos
    return v, pos


base_sql = ("PRAGMA page_size=512;\nCREATE TABLE t (a, b);\n" + rows_sql("t", 300, "x, printf('%.*c', 20, 'r')")
            + "CREATE TABLE o (a, data);\nINSERT INTO o VALUES (1, randomblob(3000));\n")
src = cli("damaged-base.db", base_sql)
con = sqlite3.connect(src)
troot = con.execute("SELECT rootpage FROM sqlite_master WHERE name='t'").fetchone()[0]
oroot = con.execute("SELECT rootpage FROM sqlite_master WHERE name='o'").fetchone()[0]
con.close()
with open(src, "rb") as f:
    good = f.read()
P = 512


def page(n):
    return (n - 1) * P


def patched(name, edits, table, message):
    b = bytearray(good)
    for off, data in edits:
        b[off:off + len(data)] = data
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(b))
    manifest.append("error\t%s\t%s\t%s" % (name, table, message))


r = page(troot)
assert good[r] == 5, "the table's root is an interior page"
cell0 = r + struct.unpack(">H", good[r + 12:r + 14])[0]
child0 = struct.unpack(">I", good[cell0:cell0 + 4])[0]
# The right-most child names the first child again.
patched("loop-child-twice.db", [(r + 8, struct.pack(">I", child0))], "t",
        "SQLite file: b-tree page %d visited twice" % child0)
# The first child points back to the root.
patched("loop-to-parent.db", [(cell0, struct.pack(">I", troot))], "t",
        "SQLite file: b-tree page %d visited twice" % troot)

o = page(oroot)
assert good[o] == 13
cell = o + struct.unpack(">H", good[o + 8:o + 10])[0]
plen, pos = varint(good, cell)
_, pos = varint(good, pos)
U = P - good[20]
X = U - 35
M = ((U - 12) * 32 // 255) - 23
K = M + ((plen - M) % (U - 4))
local = K if K <= X else M
first = struct.unpack(">I", good[pos + local:pos + local + 4])[0]
second = struct.unpack(">I", good[page(first):page(first) + 4])[0]
third = struct.unpack(">I", good[page(second):page(second) + 4])[0]
assert second and third
patched("chain-ends-early.db", [(page(second), struct.pack(">I", 0))], "o", "SQLite file: broken overflow chain")
patched("chain-loops.db", [(page(second), struct.pack(">I", first))], "o", "SQLite file: broken overflow chain")
patched("chain-outside.db", [(page(second), struct.pack(">I", 100000))], "o",
        "SQLite file: page 100000 is outside the file")

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
