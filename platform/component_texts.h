#pragma once
// What a window's translation reaches of the component controls (edit with label, edit with button,
// directory edit, spin edit, string grid). The controls implement this interface; the base window
// finds it on a window's controls and reads and replaces the texts through it. Neither side depends
// on the other, only on this header. Texts are Windows-1252.

#include <cstddef>
#include <string>

namespace platform {

class ComponentTexts {
public:
    // Class identities that a control can be tested against: a directory edit is also an edit with
    // button, and both are edits.
    enum class Kind { ExtEdit, ExtEditBtn, ExtDirectoryEdit, ExtSpinEdit, ExtStringGrid };

    virtual ~ComponentTexts() = default;

    virtual bool isKind(Kind kind) const = 0;

    // The control's hint, read and replaced.
    virtual std::string hintText() const = 0;
    virtual void setHintText(const std::string& text) = 0;

    // Edits and spin edits: the caption of the attached label. Reading gives an empty text when the
    // control has no label (and creates none); writing creates the label when there is none and lays
    // it out again beside the control.
    virtual std::string labelCaption() const { return {}; }
    virtual void setLabelCaption(const std::string&) {}

    // String grids: the grid's own lists of column and row header texts, read and replaced entry by
    // entry; a replaced entry shows in the grid's header.
    virtual std::size_t columnHeaderCount() const { return 0; }
    virtual std::string columnHeader(std::size_t) const { return {}; }
    virtual void setColumnHeader(std::size_t, const std::string&) {}
    virtual std::size_t rowHeaderCount() const { return 0; }
    virtual std::string rowHeader(std::size_t) const { return {}; }
    virtual void setRowHeader(std::size_t, const std::string&) {}
};

}  // namespace platform
