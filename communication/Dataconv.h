#pragma once
// Big-endian fields of a 57-byte P-NET frame buffer (indexes 0..56).

#include <cstdint>
#include <string>

inline constexpr int PnetPuffergroesse = 57;

// The 16-bit value at index (at most 55); 0 for an index outside.
uint16_t WortAusPuffer(const uint8_t puffer[PnetPuffergroesse], int index);
// The 32-bit value at index (at most 53); 0 for an index outside.
uint32_t LongAusPuffer(const uint8_t puffer[PnetPuffergroesse], int index);
// The target becomes n blanks (at most kapazitaet), then its characters 1..n the buffer bytes from
// index on; bytes beyond index 56 are not taken.
void TextAusPuffer(const uint8_t puffer[PnetPuffergroesse], std::string& ziel, int kapazitaet, int index, int n);
