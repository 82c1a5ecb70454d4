#include <gtest/gtest.h>

#include <string>

#include "search/Search.h"

namespace kestran {
namespace {

TEST(ByteSearch, TheEndOfANulRunIsItsFirstOtherByteWhateverItsLengthAndPlace) {
    // Runs shorter and longer than the steps that join several chunks, each
    // ended by a byte at every place of a step, at four distances from an
    // aligned start, with more NULs after that byte.
    const std::string enders = std::string("\x01\x80\xff", 3) + "A\n";
    for (std::size_t offset = 0; offset < 4; ++offset) {
        for (std::size_t length = 0; length <= 300; ++length) {
            const char ender = enders[length % enders.size()];
            std::string bytes(offset + length + 200, '\0');
            bytes[offset + length] = ender;
            const char* start = bytes.data() + offset;
            ASSERT_EQ(findEndOfNuls(start, bytes.data() + bytes.size()) - start, static_cast<std::ptrdiff_t>(length))
                << "offset " << offset << ", length " << length;
            // A run that reaches the end of what is searched ends there.
            ASSERT_EQ(findEndOfNuls(start, start + length), start + length) << "length " << length;
        }
    }
}

}  // namespace
}  // namespace kestran
