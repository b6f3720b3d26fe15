/*
 * Converts bytes to Base64 text and back in groups of three bytes and four characters, each group
 * passing through one 24-bit number. Missing bytes of the last group become zero bits and "=" on
 * encoding; decoding turns the padding into zero bytes and cuts them off at the end.
 */
#include "EBase64.h"

#include <cstdint>

namespace crash_reporter {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t sextet(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}
}  // namespace

std::string Base64EncodeBuffer(const void* data, std::size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        const std::size_t n = length - i < 3 ? length - i : 3;
        uint32_t v = uint32_t{p[i]} << 16;
        if (n > 1) v |= uint32_t{p[i + 1]} << 8;
        if (n > 2) v |= p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // A single leftover byte "M" (0x4D) gives the sextets 19 and 16, so the result is "TQ==".
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::string Base64Encode(std::string_view text) { return Base64EncodeBuffer(text.data(), text.size()); }

std::string Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::string();
    std::size_t length = text.size() / 4 * 3;
    // Two padding characters leave one byte of the last group: "TQ==" gives 3 - 2 = 1. The size
    // check above guarantees that this index exists.
    if (text[text.size() - 2] == '=') length -= 2;
    else if (text.back() == '=') length -= 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const uint32_t v = sextet(text[i]) << 18 | sextet(text[i + 1]) << 12 | sextet(text[i + 2]) << 6 |
                           sextet(text[i + 3]);
        out += static_cast<char>(v >> 16);
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    }
    out.resize(length);
    return out;
}

}  // namespace crash_reporter
