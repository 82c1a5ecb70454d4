#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "search/Search.h"

namespace kestran {
namespace {

// Where a plain reading finds the upper-cased phone in the text, or with
// stop also the first NUL or Ctrl-Z, whichever comes first.
std::size_t findPlainly(std::string text, const std::string& upperPhone, bool stop) {
    const std::size_t dropped = text.find_first_of(std::string("\0\x1a", 2));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    std::size_t found = text.find(upperPhone);
    if (stop) found = std::min(found, dropped);
    return found;
}

TEST(PhoneSearch, EveryLoopAndTestFindsThePlaceAPlainReadingFinds) {
    // Texts long enough for several steps of the widest loop, rich in the
    // bytes each test looks at: the phone's ends and middle in either case,
    // NUL and Ctrl-Z; each loop the processor runs, each choice of bytes.
    std::mt19937_64 random(2612);
    const std::string alphabet = std::string("\0\x1a\r\n", 4) + "sSnNhHmM5-0123";
    const std::string phones[] = {"SMITHSON", "503-555-0142", "S5", "N"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 1200)(random);
        // Mostly bytes that are neither NUL nor Ctrl-Z, so that a place that
        // fits is often reached before one of them.
        for (std::size_t k = 0; k < size; ++k) {
            std::size_t pick = std::uniform_int_distribution<std::size_t>(0, alphabet.size() * 40)(random);
            text.push_back(pick < alphabet.size() ? alphabet[pick] : alphabet[4 + pick % (alphabet.size() - 4)]);
        }
        const std::string& phone = phones[i % std::size(phones)];
        if (i % 3 == 0 && text.size() > phone.size()) {
            std::string typed = phone;
            for (char& c : typed)
                if (c >= 'A' && c <= 'Z' && random() % 2) c = static_cast<char>(c + 32);
            text.replace(random() % (text.size() - phone.size()), phone.size(), typed);
        }
        if (phone.size() > text.size()) continue;
        const PhoneTest test(phone);
        for (Loop loop : {Loop::Plain, Loop::Avx2, Loop::Widest}) {
            for (TestedBytes tested : {TestedBytes::Ends, TestedBytes::EndsAndMiddle}) {
                for (AtNulOrCtrlZ atDropped : {AtNulOrCtrlZ::GoOn, AtNulOrCtrlZ::Stop}) {
                    std::size_t fits = 0;
                    const std::size_t found = findPhone(text, test, {tested, atDropped, loop}, fits);
                    ASSERT_EQ(found, findPlainly(text, phone, atDropped == AtNulOrCtrlZ::Stop))
                        << "case " << i << ", loop " << static_cast<int>(loop) << ", middle "
                        << static_cast<int>(tested) << ", stop " << static_cast<int>(atDropped);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestran
