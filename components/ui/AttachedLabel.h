#pragma once
// The caption label attached to an edit or spin edit: created on the first caption write, kept
// beside its control in one of the TLabelPosition places, and destroyed with the control.

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <string>

#include "../ExtEdit.h"

namespace components {

class AttachedLabel : public QObject {
    Q_OBJECT
public:
    explicit AttachedLabel(QWidget* control);
    ~AttachedLabel() override;

    bool exists() const { return !label_.isNull(); }
    QLabel* label() const { return label_.data(); }

    std::string caption() const;
    // Creates the label when there is none (also for an empty caption), sets it and places it.
    void setCaption(const std::string& caption, const QFont& initialFont);

    TLabelPosition position = TLabelPosition::lpLeftTop;
    int margin = 4;
    bool transparent = false;
    bool alwaysEnabled = false;
    QFont font;  // LabelFont

    // Places the label beside the control; copyFont copies LabelFont into it.
    void place(bool copyFont, bool followVisibility);
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setBold(bool bold);
    void followParent();

    std::function<void()> onClick;
    std::function<void()> onDblClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
    QPointer<QLabel> label_;
    QObject* labelObject_ = nullptr;
};

}  // namespace components
