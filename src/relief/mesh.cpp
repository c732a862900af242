// Mesh records, STL and OBJ reading and writing, orientation.
#include "relief/mesh.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "base/errors.h"
#include "base/fileio.h"
#include "base/floattext.h"
#include "base/text.h"

namespace mirsel {

namespace {

constexpr int64_t kMaxVertices = std::numeric_limits<int32_t>::max();

bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\r' || ch == '\n' || ch == '\f'; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at runs of white space into at most `cap` tokens (the rest is not needed).
size_t tokens(std::string_view line, std::string_view* out, size_t cap) {
  size_t n = 0, i = 0;
  while (i < line.size() && n < cap) {
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && !isSpace(line[j])) ++j;
    out[n++] = line.substr(i, j - i);
    i = j;
  }
  return n;
}

// A coordinate: an ordinary decimal or exponent number; words for infinity or not-a-number, and
// numbers beyond the float64 range, are refused so that nothing non-finite reaches the rasterisers.
double parseCoordinate(std::string_view token) {
  double v = 0;
  if (!parseFloat(token, v) || !std::isfinite(v)) throw ValueError("invalid float: " + std::string(token));
  return v;
}

void appendVertexChecked(Mesh& m, Vec3 p, const char* format) {
  if (static_cast<int64_t>(m.vertices.size()) >= kMaxVertices)
    throw ValueError(std::string(format) + ": too many vertices");
  m.vertices.push_back(p);
}

void finish(Mesh& m) {
  meshBounds(m);
  computeNormals(m);
}

// Calls fn on every line of text, lines ending at LF, CR LF and, when crEnds, a lone CR.
template <typename Fn>
void forEachLine(std::string_view text, bool crEnds, Fn fn) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\n' && !(crEnds && text[j] == '\r')) ++j;
    fn(text.substr(i, j - i));
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

// One OBJ line into the mesh under construction.
void objLine(Mesh& m, std::string_view raw) {
  std::string_view line = strip(raw);
  if (line.empty() || line.front() == '#') return;
  std::string_view t[4];
  size_t n = tokens(line, t, 4);
  if (n == 0 || t[0].size() != 1) return;
  if (t[0] == "v") {
    if (n < 4) return;
    appendVertexChecked(m, {parseCoordinate(t[1]), parseCoordinate(t[2]), parseCoordinate(t[3])}, "OBJ");
    return;
  }
  if (t[0] != "f") return;
  // The face's indices, taken one token at a time so that a long face costs no more than its text.
  std::string_view rest = line.substr(1);
  int64_t count = static_cast<int64_t>(m.vertices.size());
  int32_t first = 0, prev = 0;
  int k = 0;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSpace(rest[i])) ++i;
    if (i >= rest.size()) break;
    size_t j = i;
    while (j < rest.size() && !isSpace(rest[j])) ++j;
    int32_t idx = parseObjIndex(rest.substr(i, j - i), count);
    if (k == 0) {
      first = idx;
    } else if (k >= 2) {
      m.triangles.push_back({first, prev, idx});
    }
    prev = idx;
    ++k;
    i = j;
  }
}

std::string ioMessage(const std::string& path) { return "cannot open: " + path; }

// Replaces the target as every save does (a full disk or a crash leaves the old file whole), with
// the mesh writers' one message for any failure.
void replaceFile(const std::string& path, std::string_view bytes) {
  try {
    writeFileReplacing(path, bytes);
  } catch (const std::system_error&) {
    throw std::runtime_error(ioMessage(path));
  }
}

void putU32(std::string& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

uint32_t getU32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + k])) << (8 * k);
  return v;
}

void putF32(std::string& out, size_t at, double v) { putU32(out, at, std::bit_cast<uint32_t>(static_cast<float>(v))); }

void appendFixed4(std::string& out, double v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  out.append(buf, r.ptr);
}

Vec3 orientPoint(Vec3 p, int32_t up, int32_t turns) {
  Vec3 q = p;
  switch (static_cast<UpAxis>(up)) {
    case UpAxis::bottom: q = {p.x, -p.y, -p.z}; break;
    case UpAxis::front: q = {p.x, p.z, -p.y}; break;
    case UpAxis::back: q = {p.x, -p.z, p.y}; break;
    case UpAxis::left: q = {p.z, p.y, -p.x}; break;
    case UpAxis::right: q = {-p.z, p.y, p.x}; break;
    default: break;
  }
  switch (((turns % 4) + 4) % 4) {
    case 1: return {-q.y, q.x, q.z};
    case 2: return {-q.x, -q.y, q.z};
    case 3: return {q.y, -q.x, q.z};
    default: return q;
  }
}

MeshPtr mapVertices(const Mesh& mesh, Vec3 (*fn)(Vec3, int32_t, int32_t), int32_t a, int32_t b) {
  auto out = newMesh();
  out->triangles = mesh.triangles;
  out->sampleStep = mesh.sampleStep;
  out->vertices.reserve(mesh.vertices.size());
  for (Vec3 p : mesh.vertices) out->vertices.push_back(fn(p, a, b));
  meshBounds(*out);
  return out;
}

}  // namespace

std::string upAxisName(UpAxis axis) {
  static const char* const names[] = {"Top", "Bottom", "Front", "Back", "Left", "Right"};
  const int32_t i = upAxisIndex(axis);
  return i >= 0 && i < 6 ? names[i] : "";
}

MeshPtr newMesh() { return std::make_shared<Mesh>(); }

void meshBounds(Mesh& m) {
  const double inf = std::numeric_limits<double>::infinity();
  m.boundsMin = {inf, inf, inf};
  m.boundsMax = {-inf, -inf, -inf};
  for (const Vec3& p : m.vertices) {
    // NaN fails both comparisons, so it is skipped for its own axis only.
    if (p.x < m.boundsMin.x) m.boundsMin.x = p.x;
    if (p.y < m.boundsMin.y) m.boundsMin.y = p.y;
    if (p.z < m.boundsMin.z) m.boundsMin.z = p.z;
    if (p.x > m.boundsMax.x) m.boundsMax.x = p.x;
    if (p.y > m.boundsMax.y) m.boundsMax.y = p.y;
    if (p.z > m.boundsMax.z) m.boundsMax.z = p.z;
  }
}

void computeNormals(Mesh& m) {
  m.normals.assign(m.triangles.size(), Vec3{});
  for (size_t i = 0; i < m.triangles.size(); ++i) {
    const auto& t = m.triangles[i];
    Vec3 a = m.vertices[static_cast<size_t>(t[0])], b = m.vertices[static_cast<size_t>(t[1])],
         c = m.vertices[static_cast<size_t>(t[2])];
    Vec3 n = cross(b - a, c - a);
    double l = length(n);
    if (l > 1e-9) m.normals[i] = n / l;
  }
}

void addTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c) {
  if (static_cast<int64_t>(m.vertices.size()) + 3 > kMaxVertices) throw ValueError("mesh: too many vertices");
  auto k = static_cast<int32_t>(m.vertices.size());
  m.vertices.push_back(a);
  m.vertices.push_back(b);
  m.vertices.push_back(c);
  m.triangles.push_back({k, k + 1, k + 2});
}

MeshPtr loadMesh(const std::string& path) {
  if (endsWithIgnoringCase(path, ".stl")) return loadStl(path);
  if (endsWithIgnoringCase(path, ".obj")) return parseObj(path);
  throw ValueError("unsupported mesh format: " + path);
}

namespace {

void prefault(void* p, size_t bytes);

// A regular file's bytes read straight into one buffer whose pages are taken in large steps (see
// prefault), rather than through a small buffer into a growing string: a model file is tens of
// megabytes. Empty when the file is not a regular file or changed size while it was read; the
// caller then reads it the ordinary way, which also gives the messages of a failed read.
struct WholeFile {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  bool ok = false;
};

WholeFile readWholeFile(const std::string& path) {
  WholeFile out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    out.data.reset(new char[size + 1]);
    prefault(out.data.get(), size);
    size_t got = 0;
    for (;;) {
      // One byte of room past the size seen: reading it means the file grew.
      const ssize_t n = ::read(fd, out.data.get() + got, size + 1 - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (got > size) break;
    }
    out.size = got;
    out.ok = got == size;
  }
  ::close(fd);
  return out;
}

}  // namespace

MeshPtr loadStl(const std::string& path) {
  WholeFile file = readWholeFile(path);
  if (file.ok) return parseStlBytes(std::string_view(file.data.get(), file.size), path);
  return parseStlBytes(readFileBytes(path), path);
}

MeshPtr parseStlBytes(std::string_view bytes, const std::string& path) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= 9 && bytes[i] <= 13))) ++i;
  if (bytes.substr(i).starts_with("solid") && bytes.substr(0, 1024).find("facet") != std::string_view::npos)
    return parseAsciiStl(bytes);
  if (bytes.size() < 84) {
    if (strip(bytes).starts_with("solid")) return parseAsciiStl(bytes);
    throw std::runtime_error("not a valid STL file: " + path);
  }
  return parseBinaryStl(bytes);
}

MeshPtr parseAsciiStl(std::string_view text) {
  auto m = newMesh();
  Vec3 pending[3];
  int count = 0;
  forEachLine(text, true, [&](std::string_view raw) {
    std::string_view line = strip(raw);
    if (line.starts_with("vertex")) {
      std::string_view t[5];
      if (tokens(line, t, 5) <= 3) return;
      pending[count++] = {parseCoordinate(t[1]), parseCoordinate(t[2]), parseCoordinate(t[3])};
      if (count == 3) {
        if (static_cast<int64_t>(m->vertices.size()) + 3 > kMaxVertices) throw ValueError("STL: too many vertices");
        addTriangle(*m, pending[0], pending[1], pending[2]);
        count = 0;
      }
    } else if (line.starts_with("endloop") || line.starts_with("endfacet")) {
      count = 0;
    }
  });
  finish(*m);
  return m;
}

// Asks the kernel to back the whole pages of a fresh table at once: a large file's tables are
// hundreds of megabytes, and taking them a page fault at a time costs more than filling them.
// Only a hint: a kernel without it leaves the pages to be faulted in as they are written.
namespace {
void prefault(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
  if (e <= a) return;
  // Tables of many megabytes (a table this large is a mapping of its own) are backed by huge
  // pages where the system offers them on request: a few hundred faults instead of tens of
  // thousands.
#ifdef MADV_HUGEPAGE
  if (e - a >= (size_t{4} << 20)) ::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
#endif
  ::madvise(reinterpret_cast<void*>(a), e - a, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}
}  // namespace

// One pass over the records: each triangle's vertices, its normal and the bounds are made while its
// record is at hand, and every table is written once (no zeroing first), as the tables of a large
// file are far bigger than the caches. The arithmetic is that of meshBounds and computeNormals.
MeshPtr parseBinaryStl(std::string_view b) {
  if (b.size() < 84) throw std::runtime_error("binary STL too short (" + std::to_string(b.size()) + " bytes)");
  // Only the records actually present count: a header may claim four billion triangles.
  uint64_t n = std::min<uint64_t>(getU32(b, 80), (b.size() - 84) / 50);
  if (n * 3 > static_cast<uint64_t>(kMaxVertices)) throw ValueError("STL: too many vertices");
  auto m = newMesh();
  m->vertices.reserve(static_cast<size_t>(n) * 3);
  m->triangles.reserve(static_cast<size_t>(n));
  m->normals.reserve(static_cast<size_t>(n));
  prefault(m->vertices.data(), static_cast<size_t>(n) * 3 * sizeof(Vec3));
  prefault(m->triangles.data(), static_cast<size_t>(n) * sizeof(m->triangles[0]));
  prefault(m->normals.data(), static_cast<size_t>(n) * sizeof(Vec3));
  const double inf = std::numeric_limits<double>::infinity();
  Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (uint64_t t = 0; t < n; ++t) {
    const char* rec = b.data() + 84 + static_cast<size_t>(t) * 50 + 12;
    float f[9];
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(f, rec, sizeof f);
    } else {
      for (int k = 0; k < 9; ++k) f[k] = std::bit_cast<float>(getU32(std::string_view(rec, 36), static_cast<size_t>(4 * k)));
    }
    bool finite = true;
    for (float v : f) finite &= std::isfinite(v);
    if (!finite) {
      for (float v : f)
        if (!std::isfinite(v)) throw ValueError("invalid float: " + formatFloat(v));
    }
    const Vec3 p[3] = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}};
    for (const Vec3& q : p) {
      if (q.x < lo.x) lo.x = q.x;
      if (q.y < lo.y) lo.y = q.y;
      if (q.z < lo.z) lo.z = q.z;
      if (q.x > hi.x) hi.x = q.x;
      if (q.y > hi.y) hi.y = q.y;
      if (q.z > hi.z) hi.z = q.z;
      m->vertices.push_back(q);
    }
    auto i = static_cast<int32_t>(t * 3);
    m->triangles.push_back({i, i + 1, i + 2});
    Vec3 nv = cross(p[1] - p[0], p[2] - p[0]);
    double l = length(nv);
    m->normals.push_back(l > 1e-9 ? nv / l : Vec3{});
  }
  m->boundsMin = lo;
  m->boundsMax = hi;
  return m;
}

int32_t parseObjIndex(std::string_view token, int64_t vertexCount) {
  std::string_view text = token.substr(0, token.find('/'));
  int64_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != e) throw ValueError("invalid integer: " + std::string(text));
  if (v == 0) throw ValueError("OBJ: face index 0 is invalid");
  int64_t idx = v > 0 ? v - 1 : vertexCount + v;
  if (idx < 0 || idx >= vertexCount) throw ValueError("OBJ: face index out of range: " + std::string(token));
  return static_cast<int32_t>(idx);
}

MeshPtr parseObjText(std::string_view text) {
  auto m = newMesh();
  forEachLine(text, false, [&](std::string_view line) { objLine(*m, line); });
  finish(*m);
  return m;
}

MeshPtr parseObj(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(ioMessage(path));
  auto m = newMesh();
  std::string carry;
  char buf[1 << 16];
  try {
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("cannot read: " + path);
      if (n == 0) break;
      carry.append(buf, static_cast<size_t>(n));
      size_t end = carry.rfind('\n');
      if (end == std::string::npos) continue;
      forEachLine(std::string_view(carry).substr(0, end + 1), false, [&](std::string_view line) { objLine(*m, line); });
      carry.erase(0, end + 1);
    }
    forEachLine(carry, false, [&](std::string_view line) { objLine(*m, line); });
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  finish(*m);
  return m;
}

std::string objText(const Mesh& mesh, const std::string& name) {
  std::string out;
  out.reserve(32 + name.size() + mesh.vertices.size() * 30 + mesh.triangles.size() * 16);
  out += "# Mirsel mesh\no ";
  out += name;
  out += '\n';
  for (const Vec3& p : mesh.vertices) {
    out += "v ";
    appendFixed4(out, p.x);
    out += ' ';
    appendFixed4(out, p.y);
    out += ' ';
    appendFixed4(out, p.z);
    out += '\n';
  }
  char buf[16];
  for (const auto& t : mesh.triangles) {
    out += 'f';
    for (int32_t i : t) {
      out += ' ';
      auto r = std::to_chars(buf, buf + sizeof buf, int64_t{i} + 1);
      out.append(buf, r.ptr);
    }
    out += '\n';
  }
  return out;
}

void writeObj(const Mesh& mesh, const std::string& path, const std::string& name) {
  replaceFile(path, objText(mesh, name));
}

std::string binaryStlBytes(Mesh& mesh) {
  if (mesh.normals.size() != mesh.triangles.size()) computeNormals(mesh);
  std::string out(84 + 50 * mesh.triangles.size(), '\0');
  static const char kHeader[] = "binary STL - cnc mesh";
  std::memcpy(out.data(), kHeader, sizeof kHeader - 1);
  putU32(out, 80, static_cast<uint32_t>(mesh.triangles.size()));
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    size_t at = 84 + 50 * i;
    const Vec3& n = mesh.normals[i];
    putF32(out, at, n.x);
    putF32(out, at + 4, n.y);
    putF32(out, at + 8, n.z);
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = mesh.vertices[static_cast<size_t>(mesh.triangles[i][static_cast<size_t>(k)])];
      putF32(out, at + 12 + 12 * static_cast<size_t>(k), p.x);
      putF32(out, at + 16 + 12 * static_cast<size_t>(k), p.y);
      putF32(out, at + 20 + 12 * static_cast<size_t>(k), p.z);
    }
  }
  return out;
}

void writeBinaryStl(Mesh& mesh, const std::string& path) { replaceFile(path, binaryStlBytes(mesh)); }

MeshPtr orientMesh(const Mesh& mesh, UpAxis upAxis, int32_t quarterTurns) {
  return mapVertices(mesh, orientPoint, upAxisIndex(upAxis), quarterTurns);
}

MeshPtr flipMesh(const Mesh& mesh, bool aboutY) {
  return mapVertices(
      mesh, [](Vec3 p, int32_t y, int32_t) { return y ? Vec3{-p.x, p.y, -p.z} : Vec3{p.x, -p.y, -p.z}; }, aboutY ? 1 : 0,
      0);
}

}  // namespace mirsel
