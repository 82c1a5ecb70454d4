/*
 * Runs each shared placeholder case through both phone predicates, so a row that is neither
 * Placeholder nor Number must get false from isPlaceholderPhone and from carriesNumber alike.
 */
#include <gtest/gtest.h>

#include "check/NumberRule.h"
#include "tests/support/PlaceholderPhones.h"

namespace kestran {
namespace {

using testing::kPlaceholderCases;
using testing::PhoneKind;

TEST(PhoneNumber, PlaceholdersAndPhonesWithoutALetterOrDigitCarryNoNumber) {
    for (const testing::PlaceholderCase& c : kPlaceholderCases) {
        SCOPED_TRACE("phone \"" + c.phone + "\"");
        EXPECT_EQ(isPlaceholderPhone(c.phone), c.kind == PhoneKind::Placeholder);
        EXPECT_EQ(carriesNumber(c.phone), c.kind == PhoneKind::Number);
    }
}

}  // namespace
}  // namespace kestran
