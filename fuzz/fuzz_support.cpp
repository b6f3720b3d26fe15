#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {
namespace {

std::string g_folder;

void Remove() {
    std::error_code ec;
    if (!g_folder.empty()) fs::remove_all(g_folder, ec);
}

}  // namespace

void Init() {
    if (!g_folder.empty()) return;
    const char* shm = "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = access(shm, W_OK) == 0 ? shm : (tmp && *tmp ? tmp : "/tmp");
    std::string templ = base + "/krbsw-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_folder = templ;
    std::atexit(Remove);
    const fs::path program = fs::path(g_folder) / "program";
    std::error_code ec;
    fs::create_directories(program, ec);
    fs::copy(fs::path(KRBSW_SOURCE_DIR) / "data", program, fs::copy_options::recursive, ec);
    setenv("KRBSW_HOME", program.c_str(), 1);
    setenv("KRBSW_REGISTRY", (fs::path(g_folder) / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fs::path(g_folder) / "config").c_str(), 1);
}

const std::string& Folder() {
    Init();
    return g_folder;
}

std::string File(const std::string& name) { return Folder() + "/" + name; }

std::string WriteFile(const std::string& name, const void* data, std::size_t size) {
    const std::string path = File(name);
    WriteFileAt(path, data, size);
    return path;
}

void WriteFileAt(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) Broken("the scratch file could not be written", __FILE__, __LINE__);
}

std::string WriteFile(const std::string& name, std::string_view text) {
    return WriteFile(name, text.data(), text.size());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FillPattern(void* data, std::size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 131 + 7);
}

void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
