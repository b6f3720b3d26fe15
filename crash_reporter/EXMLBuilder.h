#pragma once
// A small in-memory XML tree written as indented text, used for the XML copy of the log file.
// Attribute values are escaped; text content is written as given.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crash_reporter {

class TXMLItem;

// The children of an element, in insertion order; owns them.
class TXMLItems {
public:
    // Creates an element and appends it.
    TXMLItem* Add(const std::string& name);
    std::size_t Count() const { return items_.size(); }
    TXMLItem* operator[](std::size_t index) const { return items_[index].get(); }

private:
    friend class TXMLItem;
    std::vector<std::unique_ptr<TXMLItem>> items_;
};

class TXMLItem {
public:
    explicit TXMLItem(const std::string& name);
    TXMLItem(const TXMLItem&) = delete;
    TXMLItem& operator=(const TXMLItem&) = delete;

    // Appends the attribute name="value" with the value escaped (EscapeXml).
    void AddAttribute(const std::string& name, const std::string& value);
    // Creates a child at the end of the children and returns it (owned by this element).
    TXMLItem* AddChild(const std::string& name);
    // The text content, written unchanged.
    void SetText(const std::string& text) { text_ = text; }

    const std::string& Name() const { return name_; }
    const std::string& Attributes() const { return attributes_; }
    TXMLItem* Parent() const { return parent_; }
    TXMLItems& Children() { return children_; }

    // The element and its descendants, CR LF after each line, children indented by two blanks
    // per level.
    std::string GetXml() const;

private:
    friend class TXMLItems;
    void write(std::string& out, const std::string& indentation) const;

    std::string name_;
    std::string attributes_;
    std::string text_;
    TXMLItems children_;
    TXMLItem* parent_ = nullptr;
};

// An attribute value made safe for a double-quoted attribute of a Windows-1252 document:
// " & ' < > and DEL become three-digit character references ("&#060;"); tab, LF and CR become
// references too ("&#009;"); the other control characters, which XML cannot hold, become "?";
// bytes 0x80..0xFF become references to their Unicode code points ("&#8364;" for the euro
// sign); every other byte stays.
std::string EscapeXml(std::string_view text);

}  // namespace crash_reporter
