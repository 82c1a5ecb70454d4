#pragma once
// Random inputs for the property tests, rich in the bytes the rules are
// about: strings of them, phones that often occur, and long lists of
// records that now and then break the rules.

#include <cstddef>
#include <random>
#include <string>

#include "fuzz/DosTextModel.h"
#include "io/TextFile.h"

namespace kestran::testing {

// Each ASCII letter in the other case.
inline std::string flipCase(std::string bytes) {
    for (char& c : bytes)
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') c = static_cast<char>(c ^ 0x20);
    return bytes;
}

using Random = std::mt19937_64;

inline std::size_t below(Random& random, std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }

// A short alphabet with every byte the rules treat apart, so that random
// strings keep meeting them in every order.
inline const std::string kAlphabet = std::string("\0\n\r\x1a", 4) + "aAbB5-";

inline std::string randomBytes(Random& random, std::size_t length, const std::string& alphabet) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(alphabet[below(random, alphabet.size())]);
    return bytes;
}

// A phone that often occurs: a piece of the input (at times of the input
// with its NULs dropped, so that it occurs only across one) with its
// letters' case changed at random, else a random string (which may hold CR
// and LF, as a phone line of the drop file can), else nothing.
inline std::string randomPhone(Random& random, std::string input) {
    switch (below(random, 4)) {
    case 0:
    case 1: {
        if (below(random, 2)) std::erase(input, fuzz::kNul);
        if (input.empty()) return "";
        std::size_t start = below(random, input.size());
        std::string piece = input.substr(start, 1 + below(random, 9));
        for (char& c : piece)
            if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && below(random, 2)) c = static_cast<char>(c ^ 0x20);
        return piece;
    }
    case 2: return randomBytes(random, 1 + below(random, 4), "aAb5-\n\r");
    default: return "";
    }
}

// A long list in which most lines are records and some break the rules in
// one of the ways a list met in the field might; long enough that lines and
// CR LF pairs straddle the reading buffer's refills at random places.
inline std::string randomList(Random& random, std::size_t size) {
    const char* names[] = {"JOHN SMITH", "mary jones", "Peter Brown", "ANNA-LENA O'NEIL"};
    const char* places[] = {"ANYTOWN", "springfield, or", "Salem, MA"};
    std::string list;
    while (list.size() < size) {
        std::string record = std::to_string(200 + below(random, 800)) + "-" + std::to_string(1000 + below(random, 9000)) +
                             " " + names[below(random, 4)] + " Calling From " + places[below(random, 3)];
        switch (below(random, 40)) {
        case 0: record.insert(below(random, record.size()), 1, fuzz::kNul); break;
        case 1: record.insert(below(random, record.size()), 1, fuzz::kLineFeed); break;
        case 2: record.insert(below(random, record.size()), "\n\r"); break;
        case 3: record.insert(below(random, record.size()), 1, fuzz::kCarriageReturn); break;
        case 4: record.insert(below(random, record.size()), std::string("\n\0\r", 3)); break;
        case 5: record += randomBytes(random, below(random, 12), kAlphabet.substr(0, 3) + "aA"); break;
        case 6: record.clear(); break;
        default: break;
        }
        // Rarely a line near the length limit, which may fail the reading.
        if (below(random, 3000) == 0) record = std::string(TextFile::kMaxLineLength - 2 + below(random, 5), 'x');
        list += record;
        // Mostly DOS line ends, now and then a lone CR or a Unix LF.
        std::size_t end = below(random, 20);
        list += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
    }
    // Now and then the data ends early, as an old editor's Ctrl-Z ends it.
    if (below(random, 4) == 0) list.insert(below(random, list.size()), 1, fuzz::kCtrlZ);
    return list;
}

}  // namespace kestran::testing
