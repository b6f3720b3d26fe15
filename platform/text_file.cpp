#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_names.h"
#include "safe_file.h"

namespace platform {

namespace {

// A file's content as a read found it, and what tells that the file is still the one read.
struct Kept {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    std::shared_ptr<const std::string> content;
    unsigned long long used = 0;  // when it was last asked for, in calls
};

// The file's times tell a change only when it came at least this long after the last change before
// the read: the clock the file system stamps with is coarse (a tick of some milliseconds).
constexpr long long kSettledNs = 100'000'000;

std::mutex g_keptLock;
std::vector<Kept> g_kept;
unsigned long long g_calls = 0;

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

long long nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

std::shared_ptr<const std::string> keptFor(const struct stat& st) {
    std::lock_guard<std::mutex> guard(g_keptLock);
    ++g_calls;
    for (Kept& k : g_kept) {
        if (k.device != st.st_dev || k.inode != st.st_ino) continue;
        if (k.size == st.st_size && sameTime(k.modified, st.st_mtim) && sameTime(k.changed, st.st_ctim)) {
            k.used = g_calls;
            return k.content;
        }
    }
    return nullptr;
}

void keep(const struct stat& st, const std::shared_ptr<const std::string>& content) {
    std::lock_guard<std::mutex> guard(g_keptLock);
    std::erase_if(g_kept, [&](const Kept& k) { return k.device == st.st_dev && k.inode == st.st_ino; });
    if (content->size() > kKeptContentLimit) return;
    std::size_t total = content->size();
    for (const Kept& k : g_kept) total += k.content->size();
    while (total > kKeptContentLimit && !g_kept.empty()) {
        const auto oldest = std::min_element(g_kept.begin(), g_kept.end(),
                                             [](const Kept& a, const Kept& b) { return a.used < b.used; });
        total -= oldest->content->size();
        g_kept.erase(oldest);
    }
    g_kept.push_back(Kept{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, content, ++g_calls});
}

}  // namespace

std::shared_ptr<const std::string> ReadFileShared(const std::string& path, int& err, std::size_t limit) {
    err = 0;
    // Links are followed as a save follows them: another user's link leads no read anywhere.
    int fd = -1;
    if ((err = OpenToRead(path, fd)) != 0) return nullptr;
    struct timespec begun {};
    ::clock_gettime(CLOCK_REALTIME, &begun);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return nullptr;
    }
    // A file larger than the bound is not read at all (a sparse file of gigabytes, say).
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        err = EFBIG;
        return nullptr;
    }
    if (auto kept = keptFor(st); kept && kept->size() <= limit) {
        ::close(fd);
        return kept;
    }
    auto content = std::make_shared<std::string>();
    content->reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        content->append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read is read no further than the bound either.
        if (content->size() > limit) {
            err = EFBIG;
            break;
        }
    }
    // Kept only when the file's times will show any later change: it was last changed well before
    // the read began, and is still as it was when the read began.
    struct stat after {};
    const bool settled = nanoseconds(st.st_ctim) + kSettledNs < nanoseconds(begun) && ::fstat(fd, &after) == 0 &&
                         after.st_size == st.st_size && sameTime(after.st_ctim, st.st_ctim) &&
                         static_cast<off_t>(content->size()) == st.st_size;
    ::close(fd);
    if (err) return nullptr;
    if (settled) keep(st, content);
    return content;
}

int ReadFileBytes(const std::string& path, std::string& content, std::size_t limit) {
    content.clear();
    int err = 0;
    const std::shared_ptr<const std::string> read = ReadFileShared(path, err, limit);
    if (read) content = *read;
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
