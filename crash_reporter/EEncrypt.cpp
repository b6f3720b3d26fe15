/*
 * Turns a password into a 128-bit key and decrypts byte buffers with it. SetTeaKey hashes the
 * password with Md5 and stores the digest in g_key, which both block functions read, so it has to
 * run before TeaDecrypt. TeaDecrypt carries the previous cipher block in g_chain and refills it at
 * each start, so a chained buffer has to be passed whole in one call.
 */
#include "EEncrypt.h"

#include <cstring>

namespace crash_reporter {

namespace {

// ---- MD5 (RFC 1321) -------------------------------------------------------------------------

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n has to stay within 1..31, since shifting a 32-bit value by 32 is undefined; the entries of
// kShift lie between 4 and 23.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void md5Block(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    // Words are little-endian whatever the host: bytes 01 02 03 04 become 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 | uint32_t{block[i * 4 + 2]} << 16 |
               uint32_t{block[i * 4 + 3]} << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) f = (b & c) | (~b & d), g = i;
        else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else f = c ^ (b | ~d), g = (7 * i) % 16;
        // The order matters: c takes b before b is replaced, and a keeps its old value until the
        // sum has used it.
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- TEA ------------------------------------------------------------------------------------

constexpr uint32_t kDelta = 0x9E3779B9;
// 32 * 0x9E3779B9 is 0x13C6EF3720, of which 32 bits remain.
constexpr uint32_t kDecryptStartSum = 0xC6EF3720;   // 32 * kDelta

uint32_t g_key[4];
uint8_t g_chain[8];

uint32_t readBig(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
void writeBig(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

TMd5Digest Md5(const void* data, std::size_t length) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* p = static_cast<const uint8_t*>(data);
    std::size_t left = length;
    while (left >= 64) {
        md5Block(state, p);
        p += 64;
        left -= 64;
    }
    uint8_t tail[128] = {};
    // With no bytes left the copy is skipped, so data may be null for an empty text.
    if (left) std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit behind the data: 55 bytes left fill exactly
    // 64, while 56 need a second block.
    const std::size_t tailSize = left < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    md5Block(state, tail);
    if (tailSize == 128) md5Block(state, tail + 64);
    TMd5Digest digest;
    for (int i = 0; i < 16; ++i) digest[static_cast<std::size_t>(i)] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

void SetTeaKey(std::string_view password) {
    const TMd5Digest d = Md5(password);
    // Md5 writes its words little-endian and they are read back big-endian here: digest bytes 01
    // 23 45 67 give 0x01234567, not the state word 0x67452301.
    for (int i = 0; i < 4; ++i) g_key[i] = readBig(d.data() + 4 * i);
}

void TeaEncryptBlock(const uint8_t in[8], uint8_t out[8]) {
    uint32_t l = readBig(in), r = readBig(in + 4), sum = 0;
    for (int i = 0; i < 32; ++i) {
        sum += kDelta;
        // The terms are combined differently from textbook TEA, so a standard implementation would
        // not give the same blocks. r is then updated from the new l.
        l += (r << 4) + (r ^ g_key[0]) + ((r >> 5) ^ sum) + g_key[1];
        r += (l << 4) + (l ^ g_key[2]) + ((l >> 5) ^ sum) + g_key[3];
    }
    writeBig(out, l);
    writeBig(out + 4, r);
}

void TeaDecryptBlock(const uint8_t in[8], uint8_t out[8]) {
    uint32_t l = readBig(in), r = readBig(in + 4), sum = kDecryptStartSum;
    for (int i = 0; i < 32; ++i) {
        // Undoes the encryption rounds backwards: r first, because it was computed from the final
        // l, and sum is lowered only after both halves used it.
        r -= (l << 4) + (l ^ g_key[2]) + ((l >> 5) ^ sum) + g_key[3];
        l -= (r << 4) + (r ^ g_key[0]) + ((r >> 5) ^ sum) + g_key[1];
        sum -= kDelta;
    }
    writeBig(out, l);
    writeBig(out + 4, r);
}

void TeaDecrypt(const uint8_t* input, uint8_t* output, std::size_t length) {
    std::memset(g_chain, kTeaInitialisationByte, sizeof g_chain);
    std::size_t pos = 0;
    for (; pos + 8 <= length; pos += 8) {
        uint8_t cipher[8], plain[8];
        // The cipher block is copied first because output may overwrite input, and the next block
        // still needs it for chaining.
        std::memcpy(cipher, input + pos, 8);
        TeaDecryptBlock(cipher, plain);
        for (int i = 0; i < 8; ++i) output[pos + static_cast<std::size_t>(i)] = plain[i] ^ g_chain[i];
        std::memcpy(g_chain, cipher, 8);
    }
    // A length of 20 gives blocks at 0 and 8 and a tail of 4 bytes; no padding is stored, so
    // output is as long as input.
    if (pos < length) {
        uint8_t pad[8];
        TeaEncryptBlock(g_chain, pad);
        for (std::size_t i = 0; pos + i < length; ++i) output[pos + i] = input[pos + i] ^ pad[i];
    }
}

}  // namespace crash_reporter
