#pragma once
// Windows-1252 texts at the Qt boundary, and the program's colour encoding as Qt colours.

#include <QColor>
#include <QString>
#include <string>

#include "../ExtEdit.h"
#include "codepages.h"

namespace components {

inline QString ToQ(const std::string& text) {
    const std::u16string u = platform::Windows1252ToUtf16(text);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string FromQ(const QString& text) {
    return platform::Utf16ToWindows1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                                       static_cast<std::size_t>(text.size())));
}

// 0x00BBGGRR or a system colour (0x80000000 + index); invalid for clNone.
QColor ToQColor(TColor color);

}  // namespace components
