#include "fuzz_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The address sanitizer's settings for the targets (ASAN_OPTIONS still overrides them). A freed
// block waits in quarantine before it is handed out again, so that a use after the free is caught;
// 64 MB hold the blocks of many inputs even of the targets that free most per input, where the
// default of 256 MB makes every block of a short run a fresh page. Memory that is free stays with
// the process instead of going back to the system every few seconds: each page taken back costs a
// page fault when it is used again, and page faults are most of what these targets' inputs cost.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1";
}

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

namespace {

// Writes the bytes over the old content of the open file and cuts it to their length, rather than
// emptying it first: the memory file system then keeps the file's pages from one input to the next.
bool WriteOver(int fd, const void* data, std::size_t size) {
    bool ok = fd >= 0;
    const auto* p = static_cast<const char*>(data);
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t n = ::pwrite(fd, p + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    return ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

}  // namespace

void WriteFileAt(const std::string& path, const void* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    bool ok = WriteOver(fd, data, size);
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) Broken("the scratch file could not be written", __FILE__, __LINE__);
}

std::string WriteInputFile(const std::string& name, const void* data, std::size_t size) {
    // The open and the close cost more than the write of a small input: the descriptor stays.
    static std::unordered_map<std::string, int> kept;
    const std::string path = File(name);
    int& fd = kept.try_emplace(name, -1).first->second;
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (!WriteOver(fd, data, size)) Broken("the input file could not be written", __FILE__, __LINE__);
    return path;
}

std::string WriteFile(const std::string& name, std::string_view text) {
    return WriteFile(name, text.data(), text.size());
}

std::string ReadFile(const std::string& path) {
    // Read as it is written, without a stream's buffers: a target may read files for every input.
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    // Room for the whole file at once.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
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
