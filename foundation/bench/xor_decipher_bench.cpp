// Deciphering speed of ".dat" archives: the offset-keyed XOR over a 256 MiB
// image, beside a plain memcpy of the same size. Usage:
//   bench_xor_decipher [--with-file]
// --with-file also writes the enciphered image to a temporary file and reads
// it back through VFSEncryptedFile (page-cache speed) beside a plain DiskFile.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "talvex_vfs_loader.h"

namespace {

// A whole multiple of both piece sizes used below (16 pieces of 16 MiB, 4096 of 64 KiB), so the
// loops need no shorter last piece. Keep that when changing the size.
constexpr size_t kImageBytes = 256u << 20;
constexpr int kRuns = 5;

// Takes the fastest of the runs, since interruptions by other work can only add time. The start
// value is far above a real run, so the first one replaces it.
double bestSeconds(const std::function<void()>& f) {
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void report(const char* what, double seconds, double memcpySeconds) {
    // Decimal megabytes: 268.4 MB in 0.1 s prints as about 2684 MB/s.
    double mbps = kImageBytes / 1e6 / seconds;
    std::printf("%-44s %9.1f MB/s", what, mbps);
    // Zero leaves the comparison out, as for the memcpy line itself. Otherwise above 1 means
    // faster than memcpy: 0.05 s against 0.1 s prints 0.50.
    if (memcpySeconds > 0)
        std::printf("   (%.2f x memcpy)", memcpySeconds / seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    bool withFile = argc > 1 && std::strcmp(argv[1], "--with-file") == 0;
    std::vector<unsigned char> src(kImageBytes), dst(kImageBytes);
    for (size_t i = 0; i < kImageBytes; ++i)
        src[i] = (unsigned char)(i * 2654435761u >> 13);
    std::memset(dst.data(), 1, kImageBytes); // fault the pages in before timing
    const std::string key32 = "bEnChMaRkKeY0123456789abcdefGHIJ";
    const std::string key11 = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb";

    double tMemcpy = bestSeconds([&] { std::memcpy(dst.data(), src.data(), kImageBytes); });
    report("memcpy 256 MiB", tMemcpy, 0);

    // Working in place changes src on each run, which is fine because only the time matters and
    // the contents are not checked.
    double tWhole = bestSeconds([&] { talvex_vfs_loader::xorWithKeyAtOffset(src.data(), kImageBytes, key32, 0); });
    report("XOR in place, one call, 32-byte key", tWhole, tMemcpy);

    // As the archive reader does: 16 MiB pieces at a phase off the key grid.
    double tChunks = bestSeconds([&] {
        // 13 leaves remainder 2 for the 11-byte key, and 16 MiB is no multiple of 11, so the
        // position within the key differs from one piece to the next.
        const size_t piece = 16u << 20;
        for (size_t at = 0; at < kImageBytes; at += piece)
            talvex_vfs_loader::xorWithKeyAtOffset(src.data() + at, piece, key11, at + 13);
    });
    report("XOR in place, 16 MiB pieces, 11-byte key", tChunks, tMemcpy);

    double tSmall = bestSeconds([&] {
        // 64 KiB is a multiple of 32, so each piece starts 5 bytes into the key. The small size
        // shows the cost per call.
        const size_t piece = 64u << 10;
        for (size_t at = 0; at < kImageBytes; at += piece)
            talvex_vfs_loader::xorWithKeyAtOffset(src.data() + at, piece, key32, at + 5);
    });
    report("XOR in place, 64 KiB pieces, 32-byte key", tSmall, tMemcpy);

    if (withFile) {
        std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/xor_bench_XXXXXX";
        // mkstemp replaces the X characters inside path itself, so path names the real file from
        // here on.
        int fd = ::mkstemp(path.data());
        // A short write counts as failure too, since the readers below expect the full image.
        if (fd < 0 || ::write(fd, src.data(), kImageBytes) != (ssize_t)kImageBytes) {
            std::perror("temporary image");
            return 1;
        }
        ::close(fd);
        // Opens and closes the file on each run, so each one reads from the start.
        auto readAll = [&](vfs::File* f) {
            f->open("rb");
            size_t got = 0;
            while (got < kImageBytes) {
                // A read may return less than asked for, so the loop continues until the image is
                // full or 0 signals the end. The request is capped at the space left in dst.
                uint64_t k = f->read(dst.data() + got, std::min<size_t>(16u << 20, kImageBytes - got));
                if (!k)
                    break;
                got += (size_t)k;
            }
            f->close();
        };
        vfs::CountedPtr<vfs::File> plain(new vfs::DiskFile(path.c_str()));
        // Reads the same file as plain, so the two times differ by the reader, not by the data on
        // disk.
        vfs::CountedPtr<vfs::File> ciphered(new talvex_vfs_loader::VFSEncryptedFile(path.c_str(), key32));
        double tPlain = bestSeconds([&] { readAll(plain); });
        report("DiskFile read (page cache)", tPlain, tMemcpy);
        double tCiphered = bestSeconds([&] { readAll(ciphered); });
        report("VFSEncryptedFile read (page cache)", tCiphered, tMemcpy);
        ::unlink(path.c_str());
    }
    return 0;
}
