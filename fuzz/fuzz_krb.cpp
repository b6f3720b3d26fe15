// .KRB files of all three versions through load_KRB, and saving what loaded.
//
// An input that begins with a version header ("\x05" "0000") is the file itself. Any other input
// builds a file of the version its first byte chooses: the header, zero bytes up to the version's
// size (or a cut at the chosen place), and the rest of the input laid in at the chosen offset, so
// that small inputs reach every table of the large record.
//
// Invariants: a failed load leaves the record byte for byte as it was; a load that succeeds saves,
// and the saved file loads again to the same record.
//
// Speed: well below 2,000 inputs a second. A file of the current version is the whole record
// (about 200 KB); loading and saving each copy the record into a block of its own, the save writes
// the whole file through the safe save, and under the address sanitizer every block of that size
// is mapped afresh and its pages faulted in (about a millisecond each). Two loads and one save per
// input stay. The records of the target and the buffer the file is built in are kept, and the
// files live in the memory file system.

#include <cstring>
#include <string>

#include "KRBDISK.h"
#include "config_file_library/KRBDISK_Versionen.h"
#include "fuzz_support.h"

namespace {

void Ignore(int, const char*) {}

// Kept from one input to the next (fuzz::KeptRecords).
struct Records {
    TKonfiguration pattern, record, again;
};

// The file is built in a buffer kept from one input to the next: a file of the whole record's size
// is a large block, which the sanitizer's allocator maps afresh for every input.
const std::string& BuildFile(const uint8_t* data, std::size_t size) {
    static std::string& file = *new std::string;
    if (size >= 5 && std::memcmp(data, "\x05" "0000", 5) == 0) {
        file.assign(reinterpret_cast<const char*>(data), size);
        return file;
    }
    fuzz::Reader in(data, size);
    const uint8_t mode = in.byte();
    const unsigned version = 1 + mode % 3;
    const std::size_t full = version == 1 ? sizeof(TKonfigurationV1)
                             : version == 2 ? sizeof(TKonfigurationV2)
                                            : sizeof(TKonfiguration);
    const std::size_t offset = (in.byte() | (static_cast<std::size_t>(in.byte()) << 8) |
                                (static_cast<std::size_t>(in.byte()) << 16)) % full;
    file.assign(full, '\0');
    std::memcpy(file.data(), "\x05" "0000", 5);
    file[5] = static_cast<char>('0' + version);
    const std::string_view rest = in.rest();
    const std::size_t at = 6 + offset % (full - 6);
    file.replace(at, std::min(rest.size(), full - at), rest.substr(0, full - at));
    if (mode & 0x80) file.resize(at + std::min(rest.size(), full - at));  // a short file
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Init();
    KRBDISK_SetMessageSink(&Ignore);
    const std::string& file = BuildFile(data, size);
    const std::string path = fuzz::WriteFile("input.KRB", file);

    Records& r = fuzz::KeptRecords<Records>();
    std::memcpy(&r.record, &r.pattern, sizeof(TKonfiguration));
    if (!load_KRB(path.c_str(), &r.record)) {
        FUZZ_CHECK(std::memcmp(&r.record, &r.pattern, sizeof(TKonfiguration)) == 0);
        return 0;
    }
    const std::string saved = fuzz::File("saved.KRB");
    FUZZ_CHECK(Save_KRB(saved.c_str(), &r.record));
    std::memcpy(&r.again, &r.pattern, sizeof(TKonfiguration));
    FUZZ_CHECK(load_KRB(saved.c_str(), &r.again));
    FUZZ_CHECK(std::memcmp(&r.record, &r.again, sizeof(TKonfiguration)) == 0);
    return 0;
}
