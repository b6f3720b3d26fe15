// MD5, TEA decryption and base64.

#include <gtest/gtest.h>

#include <cstring>

#include "EBase64.h"
#include "EEncrypt.h"

using namespace crash_reporter;

namespace {

// Writes the high half of each byte first, so 0xD4 becomes "d4", the notation of the expected
// digests.
std::string hex(const TMd5Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The encrypting counterpart of TeaDecrypt, only for these tests: cipher-block chaining from the
// initialisation value, the tail XORed with the encrypted last cipher block.
std::string teaEncrypt(const std::string& plain) {
    // Holds the previous cipher block, or the initialisation value before the first one. The key
    // is whatever SetTeaKey set last, so a test must set it before calling this.
    uint8_t chain[8];
    std::memset(chain, kTeaInitialisationByte, 8);
    std::string out(plain.size(), '\0');
    std::size_t pos = 0;
    for (; pos + 8 <= plain.size(); pos += 8) {
        uint8_t block[8];
        for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(plain[pos + i]) ^ chain[i];
        // The result goes straight into chain, which is then both the output of this round and the
        // value mixed into the next block.
        TeaEncryptBlock(block, chain);
        std::memcpy(out.data() + pos, chain, 8);
    }
    // A tail shorter than 8 bytes is not padded, so the cipher is as long as the plain text: 12
    // bytes are one block and a tail of 4. XOR with the same pad undoes it.
    if (pos < plain.size()) {
        uint8_t pad[8];
        TeaEncryptBlock(chain, pad);
        for (std::size_t i = 0; pos + i < plain.size(); ++i) out[pos + i] = static_cast<char>(plain[pos + i] ^ pad[i]);
    }
    return out;
}

// The copy is decrypted in place, source and destination being the same buffer. TeaDecrypt
// therefore has to keep each cipher block until the next one is unchained, although the plain text
// overwrites it.
std::string teaDecrypt(std::string data) {
    TeaDecrypt(reinterpret_cast<const uint8_t*>(data.data()), reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data;
}

}  // namespace

TEST(CrashDigest, Md5TestSuite) {
    // The lengths matter too: 62 characters leave no room for the padding and length in one
    // 64-byte block, and 80 run past the first block.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors) EXPECT_EQ(hex(Md5(text)), digest) << text;
}

TEST(CrashDigest, TeaBlockUsesTheDocumentedStartSum) {
    SetTeaKey("secret");
    // 32 rounds of the decrypt step starting at 32 * delta undo the encrypt step exactly.
    const uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t cipher[8], back[8];
    TeaEncryptBlock(plain, cipher);
    // Without this check, a pair of functions that merely copy their input would pass the round
    // trip.
    EXPECT_NE(std::memcmp(plain, cipher, 8), 0);
    TeaDecryptBlock(cipher, back);
    EXPECT_EQ(std::memcmp(plain, back, 8), 0);
    // The block cipher written out independently from its definition: the library's decryption
    // (starting at sum 0xC6EF3720) inverts it.
    SetTeaKey("key");
    const TMd5Digest d = Md5("key");
    uint32_t k[4];
    // The key words are the MD5 digest of the key text, read as four big-endian numbers.
    for (int i = 0; i < 4; ++i) k[i] = uint32_t{d[4 * i]} << 24 | uint32_t{d[4 * i + 1]} << 16 | uint32_t{d[4 * i + 2]} << 8 | d[4 * i + 3];
    uint32_t l = 0x01234567, r = 0x89ABCDEF, sum = 0;
    for (int i = 0; i < 32; ++i) {
        sum += 0x9E3779B9;
        // Here the terms are added, with k[0] XORed into r; the textbook TEA round combines them
        // differently and would give another cipher. The second line uses the l just changed, so
        // the two can't be swapped.
        l += (r << 4) + (r ^ k[0]) + ((r >> 5) ^ sum) + k[1];
        r += (l << 4) + (l ^ k[2]) + ((l >> 5) ^ sum) + k[3];
    }
    // 32 times 0x9E3779B9, cut to 32 bits, is the sum at which decryption has to start.
    EXPECT_EQ(sum, 0xC6EF3720u);
    const uint8_t ref[8] = {uint8_t(l >> 24), uint8_t(l >> 16), uint8_t(l >> 8), uint8_t(l),
                            uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)};
    const uint8_t source[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    uint8_t mine[8];
    TeaEncryptBlock(source, mine);
    EXPECT_EQ(std::memcmp(mine, ref, 8), 0);
    TeaDecryptBlock(ref, back);
    EXPECT_EQ(std::memcmp(back, source, 8), 0);
}

TEST(CrashDigest, TeaDecryptChainsAndHandlesTails) {
    SetTeaKey("password");
    // The lengths 12, 16, 3 and 0 cover a block with a tail, whole blocks, a tail alone and no
    // data.
    for (const std::string& plain : {std::string("UnitName.pas"), std::string("exactly16bytes!!"), std::string("abc"),
                                    std::string("")}) {
        const std::string cipher = teaEncrypt(plain);
        EXPECT_EQ(teaDecrypt(cipher), plain) << plain;
    }
    // Three bytes use only the encrypted initialisation value.
    uint8_t iv[8], pad[8];
    std::memset(iv, kTeaInitialisationByte, 8);
    TeaEncryptBlock(iv, pad);
    const std::string three = teaDecrypt("xyz");
    // With no cipher block before the tail, the pad comes from the initialisation value.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<uint8_t>(three[i]), static_cast<uint8_t>("xyz"[i] ^ pad[i]));
    // A different key gives something else.
    const std::string cipher = teaEncrypt("TMainForm.Run");
    // Must come after the encryption above, which still uses "password".
    SetTeaKey("wrong");
    EXPECT_NE(teaDecrypt(cipher), "TMainForm.Run");
}

TEST(CrashBase64, PublishedVectorsAndLengthRule) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        // Skips the empty text, whose decoding is checked at the end.
        if (*plain) {
            EXPECT_EQ(Base64Decode(encoded), plain);
        }
    }
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string.
    const std::string binary("\x00\xFF\x10\x80", 4);
    EXPECT_EQ(Base64Decode(Base64EncodeBuffer(binary.data(), binary.size())), binary);
    // Five characters are no multiple of four: the whole input is refused, and not even the valid
    // "foo" at its start is returned.
    EXPECT_EQ(Base64Decode("Zm9vY"), "");
    EXPECT_EQ(Base64Decode(""), "");
}
