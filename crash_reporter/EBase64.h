#pragma once
// Base64 with the standard alphabet and "=" padding, without line breaks (mail attachments,
// credentials, protected names).

#include <cstddef>
#include <string>
#include <string_view>

namespace crash_reporter {

std::string Base64Encode(std::string_view text);
std::string Base64EncodeBuffer(const void* data, std::size_t length);
// Decodes text whose length is a positive multiple of 4; any other length gives an empty result.
// Characters outside the alphabet count as 0 bits, like the padding.
std::string Base64Decode(std::string_view text);

}  // namespace crash_reporter
