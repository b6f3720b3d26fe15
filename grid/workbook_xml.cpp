/*
 * Supplies the workbook readers with a check of the sizes a zip entry declares, an XML parser that
 * reports to a handler, and the reading of cell references. ParseXml walks the text once from
 * front to back and calls Start, Text and End in document order, keeping a stack of open element
 * names and the attributes of the current tag. Text and attribute values pass through
 * DecodeEntities, CDATA does not. Elements reach the handler without their namespace prefix,
 * attributes with it. An error throws midway, when the handler may already have taken in the
 * elements before it.
 */
#include "workbook_readers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace components::workbook_io {

// ---- Zip archives and XML -------------------------------------------------------------------------

// The sizes an archive declares for an entry, from its central directory and its local header:
// false where they are not there or ask for more than an entry of a workbook may hold, so that
// the archive reader never allocates what a damaged or hostile header claims.
bool EntrySizesSane(const std::string& zip, std::string_view name) {
    constexpr uint64_t kMaxEntry = 256u << 20;
    // Reads past the end give 0, which equals none of the signatures tested below, so a cut-off
    // archive fails the checks.
    auto u16 = [&](std::size_t at) -> uint32_t {
        return at + 2 <= zip.size() ? static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8 : 0;
    };
    auto u32 = [&](std::size_t at) -> uint64_t { return at + 4 <= zip.size() ? u16(at) | static_cast<uint64_t>(u16(at + 2)) << 16 : 0; };
    auto sane = [&](uint64_t packed, uint64_t size) {
        // Deflate packs at best a little over 1000 to 1, so a factor of 1100 leaves room and 4096
        // covers tiny entries: 10 packed bytes may claim up to 15096.
        return packed <= zip.size() && size <= kMaxEntry && size <= packed * 1100 + 4096;
    };
    if (zip.size() < 22) return false;
    std::size_t eocd = std::string::npos;
    // The end record takes 22 bytes plus a comment of at most 65535, so the search starts at the
    // last place it fits and goes back no further than that.
    for (std::size_t i = zip.size() - 22 + 1; i-- > 0 && zip.size() - i <= 22 + 65535;)
        if (u32(i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos) return false;
    std::size_t at = u32(eocd + 16);
    // The declared count is just an upper limit: the walk also ends at the end of the data or
    // where an entry's signature is missing.
    for (uint32_t n = u16(eocd + 10); n > 0 && at + 46 <= zip.size() && u32(at) == 0x02014b50; --n) {
        const std::size_t nameLen = u16(at + 28);
        if (at + 46 + nameLen > zip.size()) return false;
        if (std::string_view(zip).substr(at + 46, nameLen) == name) {
            if (!sane(u32(at + 20), u32(at + 24))) return false;
            const std::size_t local = u32(at + 42);
            if (local + 30 > zip.size() || u32(local) != 0x04034b50) return false;
            // Flag bit 3 means the sizes follow the packed data, so the local header need not hold
            // them; the central ones have passed already.
            return sane(u32(local + 18), u32(local + 22)) || (u16(local + 6) & 8) != 0;
        }
        at += 46 + nameLen + u16(at + 30) + u16(at + 32);
    }
    return false;
}

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    // Zero, surrogates and values beyond the last code point are no XML characters and become
    // U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives C3 A9: the upper bits 3 go into the first byte, the lower six bits 29 into
        // the second.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text with the five named entities and character references resolved; others stay as written.
std::string DecodeEntities(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '&') {
            out += t[i];
            continue;
        }
        const std::size_t semi = t.find(';', i);
        // A lone '&' is kept as text, and the limit stops a distant semicolon from being taken as
        // its end. Only the '&' is consumed, so what follows is copied by the next rounds.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        const std::string_view e = t.substr(i + 1, semi - i - 1);
        if (e == "amp") out += '&';
        else if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (e.size() >= 2 && e[0] == '#') {
            const bool hex = e[1] == 'x' || e[1] == 'X';
            const std::string digits(e.substr(hex ? 2 : 1));
            char* endp = nullptr;
            const unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &endp, hex ? 16 : 10);
            if (digits.empty() || *endp != '\0') {
                out += '&';
                continue;
            }
            // Clamped before the cast: where long has 64 bits, 0x100000041 would otherwise be cut
            // down to 0x41 and come out as "A". The clamped value becomes U+FFFD.
            AppendUtf8(out, static_cast<uint32_t>(std::min<unsigned long>(cp, 0x110000)));
        } else {
            out += '&';
            continue;
        }
        i = semi;
    }
    return out;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) {
    return !IsXmlSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

}  // namespace

// A small XML reader of its own: every step checks the bytes left, so a damaged part ends with a
// runtime_error instead of reading beyond its text. Declarations, comments, DOCTYPE are skipped;
// CDATA is text.
void ParseXml(const std::string& xml, XmlHandler& handler) {
    const std::string_view x(xml);
    const std::size_t n = x.size();
    auto fail = [] { throw std::runtime_error("malformed XML part"); };
    auto skipTo = [&](std::size_t from, std::string_view what) {
        const std::size_t at = x.find(what, from);
        if (at == std::string_view::npos) fail();
        return at + what.size();
    };
    std::vector<std::string> open;
    XmlHandler::Attributes attrs;
    std::size_t pos = 0;
    while (pos < n) {
        if (x[pos] != '<') {
            const std::size_t lt = x.find('<', pos);
            const std::size_t stop = lt == std::string_view::npos ? n : lt;
            // Text outside the root element, such as the line break after the declaration, is not
            // reported.
            if (!open.empty()) handler.Text(DecodeEntities(x.substr(pos, stop - pos)));
            pos = stop;
            continue;
        }
        // Comments and CDATA must be tested before the plain "<!" below, which would match them
        // too.
        if (x.compare(pos, 4, "<!--") == 0) {
            pos = skipTo(pos + 4, "-->");
        } else if (x.compare(pos, 9, "<![CDATA[") == 0) {
            const std::size_t end = x.find("]]>", pos + 9);
            if (end == std::string_view::npos) fail();
            if (!open.empty()) handler.Text(x.substr(pos + 9, end - pos - 9));
            pos = end + 3;
        } else if (x.compare(pos, 2, "<?") == 0) {
            pos = skipTo(pos + 2, "?>");
        } else if (x.compare(pos, 2, "<!") == 0) {
            const std::size_t gt = x.find('>', pos);
            const std::size_t bracket = x.find('[', pos);
            // A DOCTYPE with an internal subset holds '>' inside its brackets, so it is skipped up
            // to "]>" instead of the first '>'.
            pos = bracket != std::string_view::npos && bracket < gt ? skipTo(bracket, "]>") : skipTo(pos, ">");
        } else if (x.compare(pos, 2, "</") == 0) {
            const std::size_t gt = x.find('>', pos);
            if (gt == std::string_view::npos) fail();
            std::string_view name = x.substr(pos + 2, gt - pos - 2);
            while (!name.empty() && IsXmlSpace(name.back())) name.remove_suffix(1);
            // Compared with the prefix, so a start and an end tag must agree in it as well. The
            // name views the XML text, not the stack, and stays valid after the pop.
            if (open.empty() || open.back() != name) fail();
            open.pop_back();
            handler.End(LocalName(name));
            pos = gt + 1;
        } else {
            std::size_t i = pos + 1;
            while (i < n && IsNameChar(x[i])) ++i;
            const std::string name(x.substr(pos + 1, i - pos - 1));
            if (name.empty()) fail();
            // The same object serves every tag, so a handler must copy whatever it keeps beyond
            // Start.
            attrs.clear();
            bool selfClosing = false;
            for (;;) {
                while (i < n && IsXmlSpace(x[i])) ++i;
                if (i >= n) fail();
                if (x[i] == '>') {
                    ++i;
                    break;
                }
                if (x[i] == '/') {
                    if (i + 1 >= n || x[i + 1] != '>') fail();
                    i += 2;
                    selfClosing = true;
                    break;
                }
                const std::size_t a = i;
                while (i < n && IsNameChar(x[i])) ++i;
                const std::string key(x.substr(a, i - a));
                while (i < n && IsXmlSpace(x[i])) ++i;
                if (key.empty() || i >= n || x[i] != '=') fail();
                ++i;
                while (i < n && IsXmlSpace(x[i])) ++i;
                if (i >= n || (x[i] != '"' && x[i] != '\'')) fail();
                const char quote = x[i];
                // The end is sought in the raw text, before decoding, so an encoded quote cannot
                // close the value; the other kind of quote may stand in it freely.
                const std::size_t close = x.find(quote, i + 1);
                if (close == std::string_view::npos) fail();
                attrs[key] = DecodeEntities(x.substr(i + 1, close - i - 1));
                i = close + 1;
            }
            // Bounds the stack of names for deeply nested input: with 10001 elements open, the
            // next start tag fails.
            if (open.size() > 10000) fail();
            handler.Start(LocalName(name), attrs);
            // An empty element yields Start and End like any other, so handlers need no case of
            // their own for it.
            if (selfClosing) handler.End(LocalName(name));
            else open.push_back(name);
            pos = i;
        }
    }
    // Elements left open at the end mean a truncated part. An empty text passes without a single
    // call.
    if (!open.empty()) fail();
}

// "B12" as column and row from 0; false for anything else.
bool ParseCellRef(std::string_view ref, int& col, int& row) {
    std::size_t i = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) ++i;
    if (i == 0 || i == ref.size()) return false;
    const int c = ColumnFromLetters(std::string(ref.substr(0, i)));
    long r = 0;
    for (std::size_t k = i; k < ref.size(); ++k) {
        if (ref[k] < '0' || ref[k] > '9') return false;
        r = r * 10 + (ref[k] - '0');
        // Tested after each digit, so a long run of digits is refused before r can overflow.
        if (r > kMaxRows) return false;
    }
    // Refuses row 0, as in "A0", and columns beyond the limit.
    if (c < 1 || c > kMaxCols || r < 1) return false;
    col = c - 1;
    row = static_cast<int>(r - 1);
    return true;
}

}  // namespace components::workbook_io
