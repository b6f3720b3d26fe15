/*
 * Carries text and selection between a QLineEdit and a SpinText, where a bare cursor is a
 * selection of length 0.
 */
#include "SpinLineEdit.h"

#include "qt_text.h"

namespace components {

void PullSpinText(const QLineEdit& edit, SpinText& model) {
    model.setText(FromQString(edit.text()));
    if (edit.hasSelectedText()) model.setSelection(edit.selectionStart(), static_cast<int>(edit.selectedText().size()));
    else model.setSelection(edit.cursorPosition(), 0);
}

void PushSpinText(QLineEdit& edit, const SpinText& model) {
    const QString t = ToQString(model.text());
    // Equal text is not set again because setText moves the cursor and clears the undo history.
    if (edit.text() != t) edit.setText(t);
    if (model.selLength() > 0) edit.setSelection(model.selStart(), model.selLength());
    else edit.setCursorPosition(model.selStart());
}

}  // namespace components
