#pragma once
// Reading whole files, and splitting text files into lines the way the program's file formats are
// read: lines end with CR LF or with LF alone. Writing goes through safe_file.h.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File names here are the program's (Windows-1252, file_names.h).

// The most that a read of one of the program's text files (INI, dictionary, settings store, connection
// and description files) takes: far more than any of them holds.
inline constexpr std::size_t kTextFileLimit = std::size_t{16} << 20;
// The most that a read of a configuration file (.KRB, CSV) or of a copy of one takes.
inline constexpr std::size_t kConfigurationFileLimit = std::size_t{64} << 20;

// Reads the whole file into content, opened as safe_file.h's OpenToRead opens it (a link of another
// user than the process's or root's is not followed: kForeignLink; only a regular file is read:
// kNotRegularFile). A file larger than limit is not read (EFBIG). Returns 0, or the errno of the
// failure (ENOENT for a missing file).
//
// A file is read once per run while it is unchanged: the name is walked and the file opened at every
// call (so every link and permission is looked at anew), but a file that is still the one read before
// (the same file, size, modification and change time, and no change since long enough before that
// read for the times to tell) gives the content kept from then. What is kept stays within
// kKeptContentLimit; the files read longest ago give way first.
int ReadFileBytes(const std::string& path, std::string& content, std::size_t limit = kTextFileLimit);

// The same without a copy: the content kept for the file (shared, never changed), or nullptr with err
// set. Two calls on an unchanged file give the same object.
std::shared_ptr<const std::string> ReadFileShared(const std::string& path, int& err,
                                                  std::size_t limit = kTextFileLimit);

// The most content that the reads keep for later calls, all files together.
inline constexpr std::size_t kKeptContentLimit = std::size_t{64} << 20;

// The length of the UTF-8 byte-order marks ("\xEF\xBB\xBF") at the front of a text read from a file,
// as editors that write UTF-8 put there: every reader of the program passes over all of them alike (a
// tool that adds a mark to a file that had one leaves two), since no mark is a character of the first
// line.
std::size_t ByteOrderMarkLength(std::string_view text);

// Removes those marks from the front of the text.
void SkipByteOrderMark(std::string& text);

// The lines of a text: a CR LF or a lone LF ends a line; a last line without an end counts too, and
// a text ending with a line end has no empty line after it.
std::vector<std::string> SplitTextLines(const std::string& content);

// The lines joined, each followed by CR LF.
std::string JoinCrLfLines(const std::vector<std::string>& lines);

}  // namespace platform
