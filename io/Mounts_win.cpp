#include "io/System.h"

// Windows keeps no mount table of this form: an SMB share is judged by its
// locks alone.

namespace kestran::sys {

std::string mountTable() noexcept { return {}; }

std::string deviceNumber(const std::string&) noexcept { return {}; }

}  // namespace kestran::sys
