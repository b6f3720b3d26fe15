/*
 * Collects tar entries in a memory buffer and, at the end, wraps that buffer in a single gzip
 * file. AddFile reads a file from disk and hands its bytes and modification time to AddStream,
 * which appends a 512-byte header, the data and zero padding. Finish closes the archive,
 * compresses it and writes the result; after that AddStream refuses further entries. Nothing
 * reaches the disk before Finish, so the whole archive has to fit in memory.
 */
#include "ETarGZip.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ECore.h"
#include "EZlib.h"
#include "file_names.h"
#include "safe_file.h"
#include "text_file.h"

namespace crash_reporter {

namespace {

constexpr std::size_t kBlock = 512;
constexpr double kUnixEpochDays = 25569.0;   // 1 Jan 1970 as a date-time

// Octal number right-aligned in width characters, leading zeros written as blanks.
void putOctal(char* field, int width, uint64_t value) {
    // The width is a minimum for snprintf, so callers must keep the value within width octal
    // digits or the last ones are cut off. For example, 0644 in width 6 becomes three blanks and
    // 644.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%*llo", width, static_cast<unsigned long long>(value));
    std::memcpy(field, digits, static_cast<std::size_t>(width));
}

std::string fileNamePart(const std::string& path) {
    const std::string p = ToSlashes(path);
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

TTGZWriter::TTGZWriter(const std::string& archiveFileName) : fileName_(ToSlashes(archiveFileName)) {}

TTGZWriter::~TTGZWriter() {
    // An exception leaving a destructor would end the program. After an explicit Finish, even a
    // failed one, this call returns at once.
    try {
        Finish();
    } catch (...) {
    }
}

void TTGZWriter::AddFile(const std::string& sourceFile, const std::string& nameInArchive) {
    const std::string path = ToSlashes(sourceFile);
    // Zeroed so that S_ISDIR is false when the status call fails, and the message then uses errno
    // instead of EISDIR.
    struct stat st {};
    if (!platform::FileStatus(platform::NativeName(path), st) || S_ISDIR(st.st_mode))
        throw ETarError("Cannot read \"" + sourceFile + "\": " + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno));
    std::string data;
    if (const int err = platform::ReadFileBytes(path, data, kReportFileLimit); err != 0)
        throw ETarError("Cannot read \"" + sourceFile + "\": " + std::strerror(err));
    const double time = kUnixEpochDays + static_cast<double>(st.st_mtime) / 86400.0;
    AddStream(data, nameInArchive.empty() ? fileNamePart(path) : nameInArchive, time);
}

void TTGZWriter::AddStream(std::string_view data, const std::string& name, double time) {
    if (finished_) throw ETarError("The archive is already finished");
    if (name.empty() || name.size() > kMaxNameLength)
        throw ETarError("Archive entry name \"" + name + "\" is empty or longer than 100 characters");
    // The limit is the largest number that fits the 11 octal digits of the size field.
    if (data.size() > 077777777777ull) throw ETarError("Archive entry \"" + name + "\" is too large");

    char header[kBlock] = {};
    std::memcpy(header, name.data(), name.size());
    putOctal(header + 100, 6, 0644);
    header[106] = ' ';
    putOctal(header + 108, 6, 0);
    header[114] = ' ';
    putOctal(header + 116, 6, 0);
    header[122] = ' ';
    putOctal(header + 124, 11, data.size());
    header[135] = ' ';
    const double seconds = std::floor((time - kUnixEpochDays) * 86400.0);
    // Times that are not after 1970 or do not fit 11 octal digits become 0. A time of 25570.5
    // gives 1.5 * 86400 = 129600 seconds, stored as octal 375100.
    putOctal(header + 136, 11, seconds > 0 && seconds < 8589934591.0 ? static_cast<uint64_t>(seconds) : 0);
    header[147] = ' ';
    // The checksum is defined over the header with its own field filled with blanks, so this must
    // come before the sum, and all other fields must already be set.
    std::memset(header + 148, ' ', 8);
    header[156] = '0';
    std::memcpy(header + 257, "ustar   ", 8);   // the zero byte after it stays
    unsigned sum = 0;
    for (char c : header) sum += static_cast<uint8_t>(c);
    putOctal(header + 148, 6, sum);
    header[154] = ' ';
    header[155] = '\0';

    archive_.append(header, kBlock);
    archive_.append(data);
    // Entries start on block boundaries: 700 bytes get 324 zeros, while the outer remainder keeps
    // 1024 bytes from gaining a whole extra block.
    archive_.append((kBlock - data.size() % kBlock) % kBlock, '\0');
}

void TTGZWriter::Finish() {
    if (finished_) return;
    // Set before the work, so a failed write is not repeated by a later call or by the destructor.
    finished_ = true;
    archive_.append(2 * kBlock, '\0');

    // Gzip header: signature, method 8 (deflate), flag 8 (a zero-terminated file name follows),
    // then no time stamp.
    std::string file = {'\x1F', '\x8B', '\x08', '\x08', '\0', '\0', '\0', '\0', '\0', '\0'};
    std::string tarName = fileNamePart(fileName_);
    const auto dot = tarName.rfind('.');
    // A leading dot does not count as an extension: report.tgz is recorded as report.tar, .tgz as
    // .tgz.tar.
    if (dot != std::string::npos && dot > 0) tarName.resize(dot);
    file += tarName + ".tar";
    file += '\0';
    const std::string zlib = CompressBuffer(archive_);
    file.append(zlib, 2, zlib.size() - 6);   // raw deflate: without the zlib header and Adler-32
    const uint32_t crc = Crc32(archive_.data(), archive_.size());
    const auto length = static_cast<uint32_t>(archive_.size());
    // The gzip trailer holds the CRC and length of the uncompressed tar, low byte first.
    for (int i = 0; i < 4; ++i) file += static_cast<char>(crc >> (8 * i));
    for (int i = 0; i < 4; ++i) file += static_cast<char>(length >> (8 * i));
    if (const int err = platform::WriteFileSafely(fileName_, file))
        throw ETarError("Cannot write \"" + fileName_ + "\": " + std::strerror(err));
}

}  // namespace crash_reporter
