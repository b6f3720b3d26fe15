/*
 * Converts a line to UTF-8 and hands it to stderr in a single fwrite.
 */
#include "standard_error.h"

#include <cstdio>

#include "codepages.h"

namespace platform {

void StandardErrorLine(const std::string& text) {
    const std::string line = Windows1252ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
