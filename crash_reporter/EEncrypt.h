#pragma once
// MD5 digest and the TEA block cipher with which the crash reporter turns a password into a key
// and decrypts protected names. The library only decrypts buffers; TeaEncryptBlock exists for the
// tail rule of TeaDecrypt.
//
// The key and the chaining block are process-wide: one decryption at a time (the crash reporter's
// handling is serialised).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crash_reporter {

using TMd5Digest = std::array<uint8_t, 16>;

// The MD5 digest of RFC 1321.
TMd5Digest Md5(const void* data, std::size_t length);
inline TMd5Digest Md5(std::string_view text) { return Md5(text.data(), text.size()); }

// The key becomes Md5(password), read as four big-endian 32-bit words.
void SetTeaKey(std::string_view password);

// One 8-byte block (two big-endian words) through 32 rounds with the current key.
void TeaEncryptBlock(const uint8_t in[8], uint8_t out[8]);
void TeaDecryptBlock(const uint8_t in[8], uint8_t out[8]);

// The byte that fills the 8-byte initialisation value of TeaDecrypt.
inline constexpr uint8_t kTeaInitialisationByte = 0x5C;

// Decrypts length bytes in cipher-block chaining from the initialisation value; a tail of 1..7
// bytes is XORed with the encrypted last cipher block (or initialisation value). output may be
// input.
void TeaDecrypt(const uint8_t* input, uint8_t* output, std::size_t length);

}  // namespace crash_reporter
