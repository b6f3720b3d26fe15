#include "file_names.h"

#include "codepages.h"

namespace platform {

std::string NativeName(const std::string& name) {
    // ASCII, the common case, is the same in both.
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return Windows1252ToUtf8(name);
    return name;
}

std::optional<std::string> NameFromNative(const std::string& native) {
    bool ascii = true;
    for (const char c : native)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return native;
    // The lenient conversion, checked by the way back: a name that comes back unchanged was
    // well-formed UTF-8 of characters that Windows-1252 holds.
    std::string name = Utf8ToWindows1252(native);
    if (Windows1252ToUtf8(name) != native) return std::nullopt;
    return name;
}

std::string ShownNativeName(const std::string& native) { return Utf8ToWindows1252(native); }

}  // namespace platform
