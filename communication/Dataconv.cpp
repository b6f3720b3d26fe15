/*
 * Reads big-endian numbers and fixed-width text out of a P-NET frame, checking positions against
 * the frame's length before it touches a byte.
 */
#include "Dataconv.h"

#include <algorithm>

uint16_t WortAusPuffer(const uint8_t puffer[PnetPuffergroesse], int index) {
    if (index < 0 || index > PnetPuffergroesse - 2) return 0;
    return static_cast<uint16_t>((puffer[index] << 8) | puffer[index + 1]);
}

uint32_t LongAusPuffer(const uint8_t puffer[PnetPuffergroesse], int index) {
    if (index < 0 || index > PnetPuffergroesse - 4) return 0;
    uint32_t w = 0;
    // The first byte ends up highest: 00 01 02 03 gives 66051.
    for (int i = 0; i < 4; ++i) w = (w << 8) | puffer[index + i];
    return w;
}

void TextAusPuffer(const uint8_t puffer[PnetPuffergroesse], std::string& ziel, int kapazitaet, int index, int n) {
    const int laenge = std::clamp(std::min(n, kapazitaet), 0, 255);
    ziel.assign(static_cast<std::size_t>(laenge), ' ');
    for (int i = 0; i < laenge; ++i) {
        const int quelle = index + i;
        // A negative index stops at once and leaves the target all blanks.
        if (quelle < 0 || quelle >= PnetPuffergroesse) break;
        ziel[static_cast<std::size_t>(i)] = static_cast<char>(puffer[quelle]);
    }
}
