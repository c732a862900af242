// Inflates a zlib file with its size unknown, as the whole-process peer of `zlib-flate -uncompress`
// under /usr/bin/time -v. Usage: inflate_file FILE [OUT]; without OUT only the size is printed.
// The input is mapped and each part already read is given back as inflate reports progress, as a
// streaming reader holds only what it still needs; the output is held whole, as inflate returns it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "codecs/inflate.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inflate_file FILE [OUT]\n");
    return 2;
  }
  int fd = ::open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
    std::perror(argv[1]);
    return 1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  auto* in = static_cast<char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  ::close(fd);
  if (in == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  size_t released = 0;
  auto giveBack = [&](int32_t done, int32_t) {
    // A margin behind the reported position: the reader loads a few bytes ahead of it.
    size_t upto = done > 65536 ? (static_cast<size_t>(done) - 65536) & ~size_t{4095} : 0;
    if (upto > released) {
      ::madvise(in + released, upto - released, MADV_DONTNEED);
      released = upto;
    }
  };
  try {
    std::string out = mirsel::inflate(std::string_view(in, size), true, giveBack, 0, int64_t{4} << 30);
    ::munmap(in, size);
    if (argc > 2) {
      if (FILE* f = std::fopen(argv[2], "wb")) {
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
      }
    }
    std::printf("%zu\n", out.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
