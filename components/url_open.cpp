#include "url_open.h"

#include "codepages.h"
#include "process.h"
#include "text1252.h"

namespace components {

namespace {
std::string& Opener() {
    static std::string program = "xdg-open";
    return program;
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}  // namespace

void SetUrlOpener(const std::string& program) { Opener() = program; }

std::optional<std::string> UrlToOpen(const std::string& value) {
    if (value.empty()) return std::nullopt;
    for (unsigned char c : value)
        if (c < 32 || c == 127 || c == ' ') return std::nullopt;
    const std::string lower = LowerCase1252(value);
    if (StartsWith(lower, "http://") || StartsWith(lower, "https://") || StartsWith(lower, "mailto:"))
        return value;
    if (lower.find("://") != std::string::npos) return std::nullopt;
    if (StartsWith(lower, "www.")) return "http://" + value;
    const auto at = value.find('@');
    if (at != std::string::npos && at > 0 && value.find(':') == std::string::npos) return "mailto:" + value;
    return std::nullopt;
}

bool OpenUrl(const std::string& value) {
    const auto url = UrlToOpen(value);
    if (!url) return false;
    // Through the program's spawn helper: the browser or mail client gets no descriptor of the
    // program beyond the standard three (libraries open some without close-on-exec), and the
    // address in the system's text.
    platform::SpawnRequest request;
    request.program = platform::NativeName(Opener());
    request.arguments = {platform::Windows1252ToUtf8(*url)};
    platform::SpawnedChild child;
    if (platform::Spawn(request, child) != 0) return false;
    platform::ReapInBackground(child.pid);   // it leaves no zombie
    return true;
}

}  // namespace components
