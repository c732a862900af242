// The compressor's bytes against a plain, slow implementation of the same rules kept here: one byte
// compared at a time, one bit written at a time, every candidate of a chain searched from scratch.
// Any speed-up of the compressor must leave its output identical to this one's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codecs/deflate.h"

namespace mirsel {
namespace {

namespace ref {

// Collects bits from the lowest bit of each byte upwards, and takes each value lowest bit first. A
// byte joins out only once it is full, so the last few bits need flush, which pads them with
// zeros.
struct Bits {
  std::string out;
  uint32_t cur = 0;
  int used = 0;
  void put(uint32_t v, int n) {
    for (int i = 0; i < n; i++) {
      cur |= ((v >> i) & 1u) << used;
      if (++used == 8) out += static_cast<char>(cur), cur = 0, used = 0;
    }
  }
  void flush() {
    if (used) out += static_cast<char>(cur), cur = 0, used = 0;
  }
};

// Smallest match length of each length code, counted from symbol 257; kLExtra gives how many bits
// then carry the distance from that base. Length 20 is index 12: base 19, and 2 extra bits holding
// 1.
const int kLBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Extra bits per distance code, used like kLExtra: distance 100 is code 13, base 97, with 5 extra
// bits holding 3.
const int kDExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code length code are sent. Rarely used lengths come last,
// so block can cut them off the end.
const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Takes 3 to 258. 258 has a code of its own; without the early return the loop would stop at index
// 27, whose base 227 plus 31 also reaches 258, and the bytes would differ.
int lengthCode(int len) {
  if (len == 258) return 28;
  int c = 0;
  while (c + 1 < 28 && kLBase[c + 1] <= len) c++;
  return c;
}

int distCode(int dist) {
  int c = 0;
  while (c + 1 < 30 && kDBase[c + 1] <= dist) c++;
  return c;
}

// Huffman code lengths for the given frequencies, none above maxLength; unused symbols get 0.
// Sorting by frequency and then by symbol settles ties, so the same input gives the same lengths.
std::vector<int> lengths(const std::vector<uint64_t>& freq, int maxLength) {
  const int m = static_cast<int>(freq.size());
  std::vector<int> len(m, 0);
  std::vector<std::pair<uint64_t, int>> used;
  for (int i = 0; i < m; i++)
    if (freq[i]) used.push_back({freq[i], i});
  std::sort(used.begin(), used.end());
  const int k = static_cast<int>(used.size());
  // A code gets at least two symbols of length 1, filled up from the lowest unused ones: with no
  // distances at all, 0 and 1 get codes; with distance code 5 alone, 5 and 0 do.
  if (k < 2) {
    int have = 0;
    if (k == 1) len[used[0].second] = 1, have = 1;
    for (int i = 0; i < m && have < 2; i++)
      if (!len[i]) len[i] = 1, have++;
    return len;
  }
  std::vector<uint64_t> w(2 * k - 1);
  std::vector<int> parent(2 * k - 1, 0), depth(2 * k - 1, 0);
  for (int i = 0; i < k; i++) w[i] = used[i].first;
  int leaf = 0, inner = k, next = k;
  // Takes the lighter of two queues: the sorted leaves, and the inner nodes, which are created in
  // rising weight and so need no sorting. A tie goes to the leaf, which shapes the tree: weights
  // 1, 1, 2 give depths 2, 2, 1.
  auto take = [&] { return leaf < k && (inner >= next || w[leaf] <= w[inner]) ? leaf++ : inner++; };
  while (next < 2 * k - 1) {
    int a = take(), b = take();
    w[next] = w[a] + w[b];
    parent[a] = parent[b] = next++;
  }
  int overflow = 0;
  // Parents have higher indexes than their children, so walking down from just below the root
  // finds each parent's depth ready. Inner nodes that are clamped count towards overflow too.
  for (int i = 2 * k - 3; i >= 0; i--) {
    depth[i] = depth[parent[i]] + 1;
    if (depth[i] > maxLength) depth[i] = maxLength, overflow++;
  }
  std::vector<int> count(maxLength + 1, 0);
  for (int i = 0; i < k; i++) count[depth[i]]++;
  // Each round moves one leaf from the deepest level above the limit one level down and hangs a
  // clamped leaf beside it. The number of leaves stays the same, while the oversubscribed code
  // shrinks by one slot of the longest length.
  while (overflow > 0) {
    int j = maxLength - 1;
    while (!count[j]) j--;
    count[j]--, count[j + 1] += 2, count[maxLength]--;
    overflow -= 2;
  }
  // used is sorted from rare to frequent, so the longest lengths go to the rarest symbols.
  int i = 0;
  for (int l = maxLength; l >= 1; l--)
    for (int c = 0; c < count[l]; c++) len[used[i++].second] = l;
  return len;
}

// Canonical codes, numbered by length and then by symbol. Bits writes the low bit first but a
// Huffman code must go out top bit first, so each code is stored reversed: lengths 1, 2, 2 give 0,
// 10, 11, stored as 0, 1, 3.
std::vector<uint32_t> codes(const std::vector<int>& len) {
  int count[16] = {}, next[16] = {};
  for (int l : len) count[l]++;
  // Symbols without a code must not shift the first code of length 1.
  count[0] = 0;
  for (int l = 1, code = 0; l < 16; l++) next[l] = code = (code + count[l - 1]) << 1;
  std::vector<uint32_t> out(len.size(), 0);
  for (size_t s = 0; s < len.size(); s++) {
    if (!len[s]) continue;
    uint32_t c = static_cast<uint32_t>(next[len[s]]++), r = 0;
    for (int b = 0; b < len[s]; b++) r |= ((c >> b) & 1u) << (len[s] - 1 - b);
    out[s] = r;
  }
  return out;
}

// Turns code lengths into pairs of symbol and extra value: 18 for 11 to 138 zeros, 17 for 3 to 10
// zeros, 16 for 3 to 6 more copies of the previous length. Five 5s become {5,0}, {16,1}; 140 zeros
// become {18,127}, {0,0}, {0,0}.
std::vector<std::pair<int, int>> rle(const std::vector<int>& v) {
  std::vector<std::pair<int, int>> out;
  int last = -1;
  for (size_t i = 0; i < v.size();) {
    size_t r = 1;
    while (i + r < v.size() && v[i + r] == v[i]) r++;
    if (v[i] == 0 && r >= 11) {
      r = std::min<size_t>(r, 138);
      out.push_back({18, static_cast<int>(r) - 11});
    } else if (v[i] == 0 && r >= 3) {
      out.push_back({17, static_cast<int>(r) - 3});
    } else if (v[i] != 0 && r >= 3 && v[i] == last) {
      r = std::min<size_t>(r, 6);
      out.push_back({16, static_cast<int>(r) - 3});
    } else {
      out.push_back({v[i], 0});
      r = 1;
    }
    last = v[i];
    i += r;
  }
  return out;
}

// For a literal, value is the byte; for a match, it is the distance back.
struct Tok {
  int len;  // 0: literal
  int value;
};

// Writes count bytes uncompressed, in pieces of at most 65535 because the length field has 16
// bits. The loop runs at least once, so empty input still gives a block, and only the last piece
// can carry the final flag.
void stored(Bits& w, const std::string& d, size_t start, size_t count, bool final) {
  size_t done = 0;
  do {
    size_t piece = std::min<size_t>(count - done, 65535);
    w.put(final && done + piece == count ? 1 : 0, 1);
    w.put(0, 2);
    // The length must start on a byte boundary, so the rest of the header byte is skipped.
    w.flush();
    w.put(static_cast<uint32_t>(piece), 16);
    w.put(static_cast<uint32_t>(~piece) & 0xFFFF, 16);
    for (size_t i = 0; i < piece; i++) w.put(static_cast<uint8_t>(d[start + done + i]), 8);
    done += piece;
  } while (done < count);
}

// Writes the tokens as whichever of the stored, fixed and dynamic forms costs the fewest bits by
// the sums below. The tokens must cover exactly d[start, end), since the stored form copies those
// bytes instead.
void block(Bits& w, const std::string& d, const std::vector<Tok>& toks, size_t start, size_t end, bool final) {
  std::vector<uint64_t> lf(286, 0), df(30, 0);
  uint64_t extra = 0;
  for (const Tok& t : toks) {
    if (!t.len) {
      lf[t.value]++;
      continue;
    }
    int lc = lengthCode(t.len), dc = distCode(t.value);
    lf[257 + lc]++, df[dc]++;
    extra += kLExtra[lc] + kDExtra[dc];
  }
  // The end-of-block symbol occurs once in each coded block and needs a code.
  lf[256]++;
  std::vector<int> ll = lengths(lf, 15), dl = lengths(df, 15);
  int hlit = 286, hdist = 30;
  while (hlit > 257 && !ll[hlit - 1]) hlit--;
  while (hdist > 1 && !dl[hdist - 1]) hdist--;
  // Both length lists form one sequence, so a run may cross from the literal lengths into the
  // distance lengths.
  std::vector<int> seq(ll.begin(), ll.begin() + hlit);
  seq.insert(seq.end(), dl.begin(), dl.begin() + hdist);
  std::vector<std::pair<int, int>> r = rle(seq);
  std::vector<uint64_t> cf(19, 0);
  for (auto& p : r) cf[p.first]++;
  std::vector<int> cl = lengths(cf, 7);
  int hclen = 19;
  while (hclen > 4 && !cl[kOrder[hclen - 1]]) hclen--;
  // The fixed code counts all 288 symbols, though 286 and 287 are never sent: leaving them out
  // would shift the 9-bit codes.
  std::vector<int> fl(288), fd(30, 5);
  for (int i = 0; i < 288; i++) fl[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  // 17 is the 3 header bits plus the three counts of 5, 5 and 4 bits. The extra bits of the
  // matches cost the same in both forms.
  uint64_t dyn = 17 + 3 * static_cast<uint64_t>(hclen) + extra, fix = 3 + extra;
  for (auto& p : r) dyn += cl[p.first] + (p.first == 16 ? 2 : p.first == 17 ? 3 : p.first == 18 ? 7 : 0);
  for (int i = 0; i < 286; i++) dyn += lf[i] * ll[i], fix += lf[i] * fl[i];
  for (int i = 0; i < 30; i++) dyn += df[i] * dl[i], fix += df[i] * 5;
  uint64_t n = end - start;
  // Per piece, 40 bits: 3 of header, 5 of padding and 32 for the length and its complement. 100
  // bytes give 840, so stored is used once the cheaper coded form reaches 847.
  uint64_t st = 8 * n + 40 * std::max<uint64_t>(1, (n + 65534) / 65535);
  if (std::min(dyn, fix) >= st + 7) return stored(w, d, start, n, final);
  w.put(final, 1);
  // On a tie the fixed code wins.
  const bool useFixed = fix <= dyn;
  std::vector<int> lLen = useFixed ? fl : ll, dLen = useFixed ? fd : dl;
  if (useFixed) {
    w.put(1, 2);
  } else {
    w.put(2, 2);
    w.put(hlit - 257, 5), w.put(hdist - 1, 5), w.put(hclen - 4, 4);
    for (int i = 0; i < hclen; i++) w.put(cl[kOrder[i]], 3);
    std::vector<uint32_t> cc = codes(cl);
    for (auto& p : r) {
      w.put(cc[p.first], cl[p.first]);
      if (p.first >= 16) w.put(p.second, p.first == 16 ? 2 : p.first == 17 ? 3 : 7);
    }
  }
  std::vector<uint32_t> lc = codes(lLen), dc = codes(dLen);
  for (const Tok& t : toks) {
    if (!t.len) {
      w.put(lc[t.value], lLen[t.value]);
      continue;
    }
    int l = lengthCode(t.len), k = distCode(t.value);
    w.put(lc[257 + l], lLen[257 + l]);
    // Codes without extra bits pass a count of 0, which writes nothing.
    w.put(t.len - kLBase[l], kLExtra[l]);
    w.put(dc[k], dLen[k]);
    w.put(t.value - kDBase[k], kDExtra[k]);
  }
  w.put(lc[256], lLen[256]);
}

// Finds matches through hash chains, gathers them as tokens and hands these to block. Levels
// outside 0 to 9 are clamped. kChain limits how many candidates a search visits, and a match of
// kNice bytes or more ends it.
std::string deflate(const std::string& d, int level) {
  static const int kChain[10] = {0, 4, 8, 16, 32, 64, 128, 256, 1024, 4096};
  static const int kNice[10] = {0, 8, 16, 32, 32, 64, 128, 258, 258, 258};
  level = std::clamp(level, 0, 9);
  const int64_t n = static_cast<int64_t>(d.size());
  Bits w;
  if (level == 0) {
    stored(w, d, 0, d.size(), true);
    return w.out;
  }
  const int maxChain = kChain[level], nice = kNice[level];
  const bool lazy = level >= 4;
  // Level 6 takes a match of 16 bytes or more at once and searches a quarter of the chain to beat a
  // pending match of 8 bytes or more.
  const int lazyLength = level == 6 ? 16 : 259, goodLength = level == 6 ? 8 : 259;
  // head holds the latest position for each hash, chain the one before it for each position modulo
  // 32768; -1 means none.
  std::vector<int64_t> head(32768, -1), chain(32768, -1);
  auto byte = [&](int64_t i) { return static_cast<uint8_t>(d[i]); };
  // Reads three bytes, so callers first check that p + 3 <= n. The shift leaves 15 bits to index
  // head; different triples can collide, which is why find compares the bytes.
  auto hash = [&](int64_t p) {
    uint32_t v = (uint32_t{byte(p)} << 16) | (uint32_t{byte(p + 1)} << 8) | byte(p + 2);
    return (v * 2654435761u) >> 17;
  };
  auto insert = [&](int64_t q) {
    if (q + 3 > n) return;
    chain[q % 32768] = head[hash(q)];
    head[hash(q)] = q;
  };
  // Returns length and distance of the best match at pos, or {0, 0}, and enters pos into the
  // chains on the way. pendingLength is the match waiting at pos - 1, or 0.
  auto find = [&](int64_t pos, int pendingLength) -> std::pair<int, int> {
    if (pos + 3 > n) return {0, 0};
    int64_t cand = head[hash(pos)];
    int64_t limit = std::min<int64_t>(n - pos, 258), best = 0, bestDist = 0;
    const int steps = pendingLength >= goodLength ? maxChain / 4 : maxChain;
    for (int seen = 0; seen < steps && cand >= 0 && pos - cand <= 32768; seen++) {
      // A candidate can only beat best if it also agrees at offset best, so others are skipped but
      // still use up a step. best is below limit here, so the read stays inside the data.
      if (byte(cand + best) == byte(pos + best) && byte(cand) == byte(pos)) {
        int64_t len = 0;
        while (len < limit && byte(cand + len) == byte(pos + len)) len++;
        // Strictly longer, so among equal lengths the nearest candidate stays.
        if (len > best) {
          best = len, bestDist = pos - cand;
          if (best >= nice || best >= limit) break;
        }
      }
      cand = chain[cand % 32768];
    }
    // Must follow the search: it overwrites the chain slot of the candidate exactly 32768 back,
    // and earlier it would offer pos as its own match.
    insert(pos);
    // Three bytes from more than 4096 back are left as literals.
    if (best < 3 || (best == 3 && bestDist > 4096)) return {0, 0};
    return {static_cast<int>(best), static_cast<int>(bestDist)};
  };
  std::vector<Tok> toks;
  size_t blockStart = 0, blockEnd = 0;
  // Closes the block before a token that would take it past 65535 bytes, so no token is split:
  // with 65500 covered, a match of 258 opens the next block.
  auto emit = [&](int len, int value) {
    size_t cover = len ? len : 1;
    if (blockEnd - blockStart + cover > 65535) {
      block(w, d, toks, blockStart, blockEnd, false);
      toks.clear();
      blockStart = blockEnd;
    }
    toks.push_back({len, value});
    blockEnd += cover;
  };
  int64_t pos = 0;
  // The match found at pos - 1, held back until the search at pos shows whether a longer one
  // starts there.
  std::pair<int, int> pending{0, 0};
  while (pos < n) {
    std::pair<int, int> cur = find(pos, pending.first);
    if (pending.first) {
      // Only level 6 gets here: elsewhere lazyLength is 259, beyond the longest match.
      if (cur.first > pending.first && cur.first >= lazyLength) {
        emit(0, byte(pos - 1));
        emit(cur.first, cur.second);
        // find has already entered pos, so the positions inside the match start at pos + 1.
        for (int64_t q = pos + 1; q < pos + cur.first; q++) insert(q);
        pos += cur.first;
        pending = {0, 0};
      } else if (cur.first > pending.first) {
        emit(0, byte(pos - 1));
        pending = cur;
        pos++;
      } else {
        // The pending match began at pos - 1, and find entered both that position and pos. A match
        // of 5 found at 10 is written at pos 11: 12 to 14 are inserted and pos becomes 15.
        emit(pending.first, pending.second);
        for (int64_t q = pos + 1; q <= pos + pending.first - 2; q++) insert(q);
        pos += pending.first - 1;
        pending = {0, 0};
      }
    } else if (!cur.first) {
      emit(0, byte(pos));
      pos++;
    } else if (lazy && cur.first < nice && cur.first < lazyLength) {
      pending = cur;
      pos++;
    } else {
      emit(cur.first, cur.second);
      for (int64_t q = pos + 1; q < pos + cur.first; q++) insert(q);
      pos += cur.first;
    }
  }
  if (pending.first) emit(pending.first, pending.second);
  // Written even without tokens: empty input becomes a final fixed block of 10 bits, the bytes 03
  // 00.
  block(w, d, toks, blockStart, blockEnd, true);
  w.flush();
  return w.out;
}

}  // namespace ref

uint32_t gRandom = 1;
// The low bits of such a generator repeat after short periods, so the lowest 8 are dropped.
uint32_t rnd() {
  gRandom = gRandom * 1103515245u + 12345u;
  return gRandom >> 8;
}

std::string noise(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += static_cast<char>(rnd());
  return s;
}

// Text of the program's own sources: real words, indentation and long repeats.
std::string sourceText() {
  std::string all;
  // The text follows the sources as they change, which is fine because both compressors get the
  // same input.
  for (const char* f : {"/src/codecs/png.cpp", "/src/codecs/deflate.h", "/src/base/json.cpp"}) {
    std::ifstream in(std::string(MIRSEL_SOURCE_DIR) + f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

struct Input {
  const char* what;
  std::string data;
  int maxLevel;  // the slowest levels are left out on the largest inputs
  int minLevel = 0;
};

std::vector<Input> inputs() {
  // Restarting the generator makes each call return the same inputs. They draw from one sequence,
  // so a new random input shifts the data of those after it.
  gRandom = 7;
  std::vector<Input> v;
  v.push_back({"empty", "", 9});
  v.push_back({"one byte", "a", 9});
  v.push_back({"three bytes", "aaa", 9});
  v.push_back({"four equal bytes", "bbbb", 9});
  v.push_back({"short repeat", "abcabcabcabcabcab", 9});
  v.push_back({"source text", sourceText(), 9});
  v.push_back({"equal bytes over blocks", std::string(200000, 'z'), 9});
  // A period of two in a long run, then a tail shorter than a maximal match.
  v.push_back({"period two", [] {
                 std::string s;
                 for (int i = 0; i < 70000; i++) s += i % 2 ? 'x' : 'y';
                 return s + "xyxyq";
               }(),
               9});
  v.push_back({"noise", noise(80000), 9});
  // Blocks of noise repeated at distances around the window size and the 4096 limit.
  for (size_t gap : {4093u, 4096u, 4097u, 32765u, 32768u, 32769u}) {
    std::string piece = noise(300);
    // The second copy starts gap bytes after the first: 32768 is the farthest distance a match may
    // have, and 32769 is just out of reach.
    std::string s = piece + noise(gap - 300) + piece + noise(100);
    v.push_back({"repeat at a distance", s, 9});
  }
  // Three-byte and four-byte echoes only, far and near.
  {
    std::string s = noise(20000);
    for (int i = 0; i < 400; i++) {
      // Echoes come from the first 15000 bytes, at least 5001 back, so the 4096 rule rejects
      // three-byte matches there but not longer ones.
      size_t from = rnd() % 15000;
      s += s.substr(from, 3 + rnd() % 3) + noise(rnd() % 9);
    }
    v.push_back({"short echoes", s, 9});
  }
  // Records like the project files: repeated keys, varying digits, long and short matches mixed.
  auto records = [](size_t size) {
    std::string s;
    const char* words[] = {"pocket", "profile", "drill", "engrave", "oak", "walnut", "vbit"};
    while (s.size() < size)
      s += "{\"id\": " + std::to_string(rnd() % 100000) + ", \"name\": \"" + words[rnd() % 7] + "\", \"depth\": " +
           std::to_string(rnd() % 5000 / 100.0) + ", \"tags\": [\"" + words[rnd() % 7] + "\"]},\n";
    return s;
  };
  v.push_back({"records", records(400000), 6});
  // Records between stretches of program text and of noise, over some megabytes: the compressor
  // changes how it searches between such stretches, which must not change a byte.
  {
    std::string s, text = sourceText();
    while (s.size() < 3000000) s += records(600000) + text.substr(0, 300000) + noise(100000);
    v.push_back({"mixed stretches", s, 6, 6});
  }
  // Image rows after the Sub filter: small values with runs.
  {
    std::string s;
    for (int y = 0; y < 300; y++)
      for (int x = 0; x < 1200; x++) s += static_cast<char>(x % 97 < 80 ? (rnd() % 5 == 0 ? rnd() % 7 : 0) : rnd());
    v.push_back({"filtered rows", s, 9});
  }
  // Runs of random lengths of few symbols: long chains of equal hashes.
  {
    std::string s;
    while (s.size() < 150000) s.append(1 + rnd() % 40, "ab"[rnd() % 2]);
    v.push_back({"two-symbol runs", s, 9});
  }
  return v;
}

TEST(DeflateReference, SameBytesAsThePlainImplementation) {
  for (const Input& in : inputs()) {
    for (int level = in.minLevel; level <= in.maxLevel; level++) {
      SCOPED_TRACE(std::string(in.what) + " (" + std::to_string(in.data.size()) + " bytes) level " +
                   std::to_string(level));
      std::string want = ref::deflate(in.data, level);
      std::string got = deflateRaw(in.data, level);
      // The sizes must agree first, because the mismatch below is given no end for want.
      ASSERT_EQ(got.size(), want.size());
      // Compared as a bool, so a failure prints the position instead of both strings.
      ASSERT_TRUE(got == want) << "first difference at byte "
                               << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    }
  }
}

}  // namespace
}  // namespace mirsel
