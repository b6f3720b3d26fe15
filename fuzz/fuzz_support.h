#pragma once
// Shared by the fuzz targets: each process works in a private folder (a copy of data/ as the program
// folder, its own registry file and scratch files), so that a target reads the description files the
// program ships and never touches the user's settings. The same targets run under libFuzzer and
// under the corpus replay of the test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Prepares the private folder once per process (also sets KRBSW_HOME, KRBSW_REGISTRY and
// XDG_CONFIG_HOME); every call after the first does nothing.
void Init();

// The private folder and a file name inside it.
const std::string& Folder();
std::string File(const std::string& name);

// Writes the bytes as the whole content of the file (created or replaced) and returns its path.
std::string WriteFile(const std::string& name, const void* data, std::size_t size);
std::string WriteFile(const std::string& name, std::string_view text);
void WriteFileAt(const std::string& path, const void* data, std::size_t size);
std::string ReadFile(const std::string& path);
// As WriteFile, through a descriptor kept open from one call to the next (one per name): for the
// input file that a target writes for every input and the program only reads. A file the program
// replaces (a save) is not one: the kept descriptor would write the old file, not the one named.
std::string WriteInputFile(const std::string& name, const void* data, std::size_t size);

// Fills the bytes with a fixed pattern that no reader writes, so that a record a failed load must
// leave alone can be told from one it touched.
void FillPattern(void* data, std::size_t size);

// The records of a target, kept from one input to the next (created once, never freed): records of
// the whole configuration's size cost more to allocate and fill afresh for every input than the
// parsing itself. Its member pattern is filled with FillPattern.
template <typename Records>
Records& KeptRecords() {
    static Records* r = [] {
        auto* n = new Records;
        FillPattern(&n->pattern, sizeof n->pattern);
        return n;
    }();
    return *r;
}

// An invariant of a target: reports what broke and aborts, so both libFuzzer and the replay stop
// with the input that showed it.
[[noreturn]] void Broken(const char* what, const char* file, int line);

// Splits the input into pieces: each piece begins with a length byte, so that a framing parser can
// be fed the same stream in arbitrary pieces.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint16_t word() {
        const uint8_t lo = byte();
        return static_cast<uint16_t>(lo | (byte() << 8));
    }
    std::string_view bytes(std::size_t n) {
        if (n > left()) n = left();
        std::string_view v(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return v;
    }
    std::string_view rest() { return bytes(left()); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace fuzz

#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::fuzz::Broken(#cond, __FILE__, __LINE__); \
    } while (0)
