// The least work a run for a caller with a new number can do, to time
// kestran against: the list read once in 256 KiB pieces, 128 places at a
// time tested for the phone's first and last byte and for Ctrl-Z (where the
// data ends), only the places that fit compared byte by byte without regard
// to ASCII letter case, and the record appended with CR LF when the phone
// occurs nowhere. One open, no configuration, no drop file, no screen, no
// lock; NULs are not dropped and no line length is checked, so this is a
// lower bound for kestran's time, not the same work.
//
//     floor LIST PHONE RECORD
//
// Exits 0 whether or not the phone was found, 1 when the list cannot be
// opened, read or written.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FLOOR_X86 1
#endif

namespace {

constexpr std::size_t kPieceSize = 256 * 1024;
constexpr std::size_t kMaxPhone = 256;
constexpr std::size_t kStep = 128;
constexpr char kCtrlZ = 26;

// Each piece is read to a page boundary, which the kernel's copy into the
// buffer needs to run at full speed; the bytes kept from the piece before
// go just in front of it.
constexpr std::size_t kKeptRoom = 4096;
alignas(4096) char buffer[kKeptRoom + kPieceSize];
char* const piece = buffer + kKeptRoom;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A phone byte that is a letter fits both of its cases once bit 5 is set
// in the text byte; any other byte fits only itself.
char foldBit(char upper) { return (upper >= 'A' && upper <= 'Z') ? 0x20 : 0; }

struct Phone {
    char upper[kMaxPhone];
    std::size_t size;
    char firstFold, firstWant, lastFold, lastWant;
};

bool occursAt(const char* at, const Phone& phone) {
    for (std::size_t i = 0; i < phone.size; ++i)
        if (upperAscii(at[i]) != phone.upper[i]) return false;
    return true;
}

bool holds(const char* data, std::size_t place, const Phone& phone) {
    return data[place] == kCtrlZ || occursAt(data + place, phone);
}

// The first of the places [from, places) where the phone starts or a
// Ctrl-Z lies, or places.
std::size_t findOneByOne(const char* data, std::size_t from, std::size_t places, const Phone& phone) {
    for (std::size_t at = from; at < places; ++at)
        if (holds(data, at, phone)) return at;
    return places;
}

#ifdef FLOOR_X86
[[gnu::target("avx2")]] std::size_t findAvx2(const char* data, std::size_t places, const Phone& phone) {
    const __m256i firstFold = _mm256_set1_epi8(phone.firstFold), firstWant = _mm256_set1_epi8(phone.firstWant);
    const __m256i lastFold = _mm256_set1_epi8(phone.lastFold), lastWant = _mm256_set1_epi8(phone.lastWant);
    const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
    const std::size_t lastOffset = phone.size - 1;
    std::size_t at = 0;
    for (; at + kStep <= places; at += kStep) {
        __m256i fit[4];
        __m256i any = _mm256_setzero_si256();
        for (int k = 0; k < 4; ++k) {
            const char* chunk = data + at + 32 * k;
            __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk));
            __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + lastOffset));
            fit[k] = _mm256_or_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(first, firstFold), firstWant),
                                 _mm256_cmpeq_epi8(_mm256_or_si256(last, lastFold), lastWant)),
                _mm256_cmpeq_epi8(first, ctrlZ));
            any = _mm256_or_si256(any, fit[k]);
        }
        if (_mm256_testz_si256(any, any)) continue;
        for (int k = 0; k < 4; ++k)
            for (auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(fit[k])); bits != 0; bits &= bits - 1) {
                std::size_t place = at + 32 * k + static_cast<std::size_t>(__builtin_ctz(bits));
                if (holds(data, place, phone)) return place;
            }
    }
    return findOneByOne(data, at, places, phone);
}

std::size_t findSse2(const char* data, std::size_t places, const Phone& phone) {
    const __m128i firstFold = _mm_set1_epi8(phone.firstFold), firstWant = _mm_set1_epi8(phone.firstWant);
    const __m128i lastFold = _mm_set1_epi8(phone.lastFold), lastWant = _mm_set1_epi8(phone.lastWant);
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    const std::size_t lastOffset = phone.size - 1;
    std::size_t at = 0;
    for (; at + kStep <= places; at += kStep) {
        __m128i fit[8];
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < 8; ++k) {
            const char* chunk = data + at + 16 * k;
            __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
            __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + lastOffset));
            fit[k] = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, firstFold), firstWant),
                                                _mm_cmpeq_epi8(_mm_or_si128(last, lastFold), lastWant)),
                                  _mm_cmpeq_epi8(first, ctrlZ));
            any = _mm_or_si128(any, fit[k]);
        }
        if (_mm_movemask_epi8(any) == 0) continue;
        for (int k = 0; k < 8; ++k)
            for (auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(fit[k])); bits != 0; bits &= bits - 1) {
                std::size_t place = at + 16 * k + static_cast<std::size_t>(__builtin_ctz(bits));
                if (holds(data, place, phone)) return place;
            }
    }
    return findOneByOne(data, at, places, phone);
}
#endif

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || argv[2][0] == '\0' || std::strlen(argv[2]) > kMaxPhone) {
        static const char usage[] = "usage: floor LIST PHONE RECORD (a phone of 1 to 256 bytes)\n";
        writeAll(2, usage, sizeof usage - 1);
        return 2;
    }
    Phone phone{};
    phone.size = std::strlen(argv[2]);
    for (std::size_t i = 0; i < phone.size; ++i) phone.upper[i] = upperAscii(argv[2][i]);
    phone.firstFold = foldBit(phone.upper[0]);
    phone.firstWant = static_cast<char>(phone.upper[0] | phone.firstFold);
    phone.lastFold = foldBit(phone.upper[phone.size - 1]);
    phone.lastWant = static_cast<char>(phone.upper[phone.size - 1] | phone.lastFold);

    std::size_t (*find)(const char*, std::size_t, const Phone&) =
        [](const char* data, std::size_t places, const Phone& p) { return findOneByOne(data, 0, places, p); };
#ifdef FLOOR_X86
    find = __builtin_cpu_supports("avx2") ? findAvx2 : findSse2;
#endif

    int fd = open(argv[1], O_RDWR | O_APPEND);
    if (fd < 0) return 1;
    // The last size - 1 bytes of a piece, where the phone can start but not
    // end, are kept in front of the next piece and tested with it.
    std::size_t kept = 0;
    bool found = false;
    for (;;) {
        ssize_t got = read(fd, piece, kPieceSize);
        if (got < 0) return 1;
        if (got == 0) break;
        const char* data = piece - kept;
        std::size_t size = kept + static_cast<std::size_t>(got);
        if (size >= phone.size) {
            std::size_t places = size - phone.size + 1;
            std::size_t at = find(data, places, phone);
            if (at != places) {
                found = data[at] != kCtrlZ;
                break;
            }
            kept = phone.size - 1;
        } else {
            kept = size;
        }
        std::memmove(piece - kept, data + size - kept, kept);
    }
    if (!found) {
        static char line[kMaxPhone + 32768];
        std::size_t length = std::strlen(argv[3]);
        if (length > sizeof line - 2) return 1;
        std::memcpy(line, argv[3], length);
        std::memcpy(line + length, "\r\n", 2);
        if (!writeAll(fd, line, length + 2)) return 1;
    }
    return close(fd) == 0 ? 0 : 1;
}
