// Checking a downloaded release against its manifest entry: checkDownload over 100 MB (our SHA-256)
// beside OpenSSL's SHA256 of the same bytes, in MB/s.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdint>
#include <string>

#include "codecs/sha2.h"
#include "services/update.h"

namespace {

// Builds the 100 MiB buffer once, on the first call, and hands both benchmarks the same bytes by
// reference. Each calls it before its timing loop, so filling the buffer is not measured.
const std::string& releaseBytes() {
  static const std::string bytes = [] {
    std::string b(100u << 20, '\0');
    // The xorshift state must start nonzero: from zero every shift and xor gives zero again. A
    // fixed seed repeats the same bytes in every run.
    uint32_t x = 2463534242u;
    for (char& c : b) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = char(x);
    }
    return b;
  }();
  return bytes;
}

void BM_CheckDownload(benchmark::State& state) {
  const std::string& bytes = releaseBytes();
  // Size and digest are taken from the bytes themselves, so the entry matches them; this extra
  // hash runs before the loop, untimed.
  mirsel::ReleaseFile file{"linux", "x86", "tar", "mirsel.tar.gz", int64_t(bytes.size()), mirsel::sha256Hex(bytes)};
  for (auto _ : state) benchmark::DoNotOptimize(mirsel::checkDownload(bytes, file));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CheckDownload)->Unit(benchmark::kMillisecond);

void BM_OpenSslSha256(benchmark::State& state) {
  const std::string& bytes = releaseBytes();
  unsigned char digest[SHA256_DIGEST_LENGTH];
  for (auto _ : state) {
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_OpenSslSha256)->Unit(benchmark::kMillisecond);

}  // namespace
