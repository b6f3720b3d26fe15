#pragma once
// Packs files into a tar archive held in memory and writes it as one gzip file (".tgz"), readable
// by the standard tar and gzip tools. Used to pack report attachments into one archive.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace crash_reporter {

// A file that cannot be read or written, or an entry the archive cannot hold.
class ETarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One archive entry.
struct TTarRec {
    std::string name;
    uint32_t size = 0;
    double time = 0;   // UTC date-time (days since 30 Dec 1899)
};

class TTGZWriter {
public:
    // Longest entry name the tar header holds.
    static constexpr std::size_t kMaxNameLength = 100;

    explicit TTGZWriter(const std::string& archiveFileName);
    // Finishes the archive when Finish was not called; errors are then lost, so call Finish.
    ~TTGZWriter();
    TTGZWriter(const TTGZWriter&) = delete;
    TTGZWriter& operator=(const TTGZWriter&) = delete;

    // Adds a file under nameInArchive (empty = the source's file name), with its modification
    // time. Throws ETarError when the file cannot be read or the name is too long.
    void AddFile(const std::string& sourceFile, const std::string& nameInArchive = std::string());
    // Adds data as an entry; time is a UTC date-time (times before 1970 are stored as 0).
    void AddStream(std::string_view data, const std::string& name, double time);

    // Ends the archive (two zero blocks), compresses it and writes the .tgz file safely (a
    // failure leaves no half-written file and throws ETarError). Further calls do nothing.
    void Finish();

    // The uncompressed tar archive so far.
    const std::string& Archive() const { return archive_; }

private:
    std::string fileName_;
    std::string archive_;
    bool finished_ = false;
};

}  // namespace crash_reporter
