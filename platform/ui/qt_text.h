#pragma once
// The Qt boundary of the program's texts: Windows-1252 std::string to QString and back. Every
// window and control converts through these two functions and nothing else.

#include <QFile>
#include <QString>
#include <optional>
#include <string>

#include "codepages.h"
#include "file_names.h"

inline QString ToQString(const std::string& text) {
    const std::u16string utf16 = platform::Windows1252ToUtf16(text);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

inline std::string FromQString(const QString& text) {
    return platform::Utf16ToWindows1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                                       static_cast<std::size_t>(text.size())));
}

// A file or folder name that a Qt dialog gave, in the program's form (Windows-1252); std::nullopt
// when it holds a character that Windows-1252 cannot hold (the name is refused then, never changed
// into another one). The dialog's name is the file system's: it is taken in the system's form and
// converted as every name the system gives. A name the program holds goes to Qt through ToQString.
inline std::optional<std::string> FileNameFromQString(const QString& text) {
    return platform::NameFromNative(platform::SystemName::Given(QFile::encodeName(text).constData()));
}
