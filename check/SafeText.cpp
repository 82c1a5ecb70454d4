#include "check/SafeText.h"

namespace kestran {

namespace {

// How many bytes from at on could act where they are read; 0 for a byte
// that is safe there as it stands.
//
// Everywhere: control bytes and DEL (escape sequences, backspaces), and a
// C2 followed by 80 to 9F, which a terminal that reads UTF-8 takes as a C1
// control (C2 9B is a CSI, a whole escape sequence without the escape).
// On the host's screen also its display codes (@X.. colours, @CLS@, @OK@,
// and pipe codes such as |CL and |16), while other bytes above 127 are the
// PC's own letters and stay (a lone 9B is the cent sign). At a shell every
// byte above 127, which a terminal set for 8 bits may take as a raw C1
// control, and whose letter the shell's code page would only guess.
std::size_t unsafeLength(std::string_view bytes, std::size_t at, ReadWhere where) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 32 || byte == 127) return 1;
    if (byte == 0xC2 && at + 1 < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[at + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    if (where == ReadWhere::HostScreen) return byte == '@' || byte == '|' ? 1 : 0;
    return byte > 127 ? 1 : 0;
}

}  // namespace

std::string madeSafe(std::string_view bytes, ReadWhere where) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t unsafe = unsafeLength(bytes, at, where);
        if (unsafe == 0) text += bytes[at++];
        for (const std::size_t end = at + unsafe; at < end; ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (where == ReadWhere::HostScreen) {
                text += '?';
            } else {
                text += "\\x";
                text += kHex[byte >> 4];
                text += kHex[byte & 15];
            }
        }
    }
    return text;
}

std::string quoted(std::string_view bytes) {
    // Built up in place: GCC 12 takes a literal + a temporary string for an
    // overlapping copy in optimised builds and warns.
    std::string text = "\"";
    text += shown(bytes);
    text += '"';
    return text;
}

}  // namespace kestran
