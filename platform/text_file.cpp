#include "text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_names.h"
#include "safe_file.h"

namespace platform {

int ReadFileBytes(const std::string& path, std::string& content, std::size_t limit) {
    content.clear();
    // Links are followed as a save follows them: another user's link leads no read anywhere.
    int fd = -1;
    if (const int err = OpenToRead(path, fd)) return err;
    // A file larger than the bound is not read at all (a sparse file of gigabytes, say).
    if (struct stat st {}; ::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        return EFBIG;
    }
    char buffer[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read is read no further than the bound either.
        if (content.size() > limit) {
            err = EFBIG;
            break;
        }
    }
    ::close(fd);
    if (err) content.clear();
    return err;
}

std::size_t ByteOrderMarkLength(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    std::size_t n = 0;
    while (text.substr(n, mark.size()) == mark) n += mark.size();
    return n;
}

void SkipByteOrderMark(std::string& text) { text.erase(0, ByteOrderMarkLength(text)); }

std::vector<std::string> SplitTextLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::size_t stop = end;
        if (stop > start && content[stop - 1] == '\r') --stop;
        lines.push_back(content.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

std::string JoinCrLfLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace platform
