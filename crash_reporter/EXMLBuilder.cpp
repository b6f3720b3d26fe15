/*
 * Builds a tree of XML elements and turns it into indented text. Attributes are escaped and joined
 * into one string as they are added, so writing only concatenates. GetXml passes one output string
 * down the tree through write, which visits parents before their children.
 */
#include "EXMLBuilder.h"

#include <cstdio>

#include "ELang.h"

namespace crash_reporter {

TXMLItem* TXMLItems::Add(const std::string& name) {
    // Each element has its own allocation, so the returned pointer stays valid when the vector
    // grows.
    items_.push_back(std::make_unique<TXMLItem>(name));
    return items_.back().get();
}

TXMLItem::TXMLItem(const std::string& name) : name_(name) {}

void TXMLItem::AddAttribute(const std::string& name, const std::string& value) {
    attributes_ += " " + name + "=\"" + EscapeXml(value) + "\"";
}

TXMLItem* TXMLItem::AddChild(const std::string& name) {
    TXMLItem* child = children_.Add(name);
    child->parent_ = this;
    return child;
}

std::string TXMLItem::GetXml() const {
    std::string out;
    write(out, std::string());
    return out;
}

void TXMLItem::write(std::string& out, const std::string& indentation) const {
    out += indentation + "<" + name_ + attributes_;
    // Without text or children the element closes itself, as in "<a/>".
    if (text_.empty() && children_.Count() == 0) {
        out += "/>\r\n";
        return;
    }
    out += ">" + text_;
    if (children_.Count() > 0) {
        out += "\r\n";
        for (const auto& child : children_.items_) child->write(out, indentation + "  ");
        // The closing tag is indented only after children; an element with text alone stays on one
        // line, as in "<a>text</a>".
        out += indentation;
    }
    out += "</" + name_ + ">\r\n";
}

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buffer[16];
    for (char ch : text) {
        // Where char is signed, byte 0x80 would be negative and be taken for a control character
        // below.
        const auto c = static_cast<uint8_t>(ch);
        const bool reference = c == 9 || c == 10 || c == 13 || c == '"' || c == '&' || c == '\'' || c == '<' ||
                               c == '>' || c == 127;
        if (reference) {
            std::snprintf(buffer, sizeof buffer, "&#%03u;", static_cast<unsigned>(c));
            out += buffer;
        } else if (c < 32) {
            out += '?';
        } else if (c >= 0x80) {
            std::snprintf(buffer, sizeof buffer, "&#%03u;", static_cast<unsigned>(AnsiToCodePoint(c)));
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace crash_reporter
