#pragma once
// A folder of its own under /tmp for a benchmark, removed with all it holds when the object goes.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace krbsw_bench {

struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/krbsw-bench-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) path = made;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path;   // empty when no folder could be made
};

}  // namespace krbsw_bench
