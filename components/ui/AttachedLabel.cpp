/*
 * Gives a control a text label that sits beside it as a child of the same parent. The first
 * setCaption creates the label; until then the methods that would alter it do nothing and caption
 * returns an empty string. place sizes the label and asks PlaceLabel for its position, and it has
 * to run again whenever the control's geometry changes.
 */
#include "AttachedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include "qt_text.h"

namespace components {

AttachedLabel::AttachedLabel(QWidget* control) : QObject(control), control_(control) {}

AttachedLabel::~AttachedLabel() { delete label_.data(); }

std::string AttachedLabel::caption() const { return label_ ? FromQString(label_->text()) : std::string(); }

void AttachedLabel::setCaption(const std::string& caption, const QFont& initialFont) {
    if (!label_) {
        label_ = new QLabel(control_->parentWidget());
        label_->setObjectName(control_->objectName() + QStringLiteral("_Label"));
        label_->setBuddy(control_);
        label_->setFont(initialFont);
        label_->installEventFilter(this);
        labelObject_ = label_.data();
        if (!control_->parentWidget()) label_->hide();
    }
    label_->setText(ToQString(caption));
    place(false, true);
}

void AttachedLabel::place(bool copyFont, bool followVisibility) {
    if (!label_) return;
    label_->setAttribute(Qt::WA_TranslucentBackground, transparent);
    if (copyFont) label_->setFont(font);
    // PlaceLabel is given the label's size, so the label must first be fitted to its text and
    // font.
    label_->adjustSize();
    const QRect r = control_->geometry();
    const int tw = QFontMetrics(label_->font()).horizontalAdvance(label_->text());
    const LabelGeometry g = PlaceLabel(position, r.left(), r.top(), r.width(), r.height(), label_->width(),
                                       label_->height(), tw, margin);
    label_->move(g.left, g.top);
    // isHidden reports an explicit hide, not a parent that is yet to be shown, so the label of
    // such a control still appears together with it.
    if (followVisibility) setVisible(!control_->isHidden());
}

void AttachedLabel::setEnabled(bool enabled) {
    if (label_ && !alwaysEnabled) label_->setEnabled(enabled);
}

void AttachedLabel::setVisible(bool visible) {
    // A label without a parent would become a window of its own; it waits for one.
    if (label_) label_->setVisible(visible && label_->parentWidget());
}

void AttachedLabel::setBold(bool bold) {
    if (!label_) return;
    QFont f = label_->font();
    f.setBold(bold);
    label_->setFont(f);
}

void AttachedLabel::followParent() {
    if (!label_ || label_->parentWidget() == control_->parentWidget()) return;
    // Changing the parent hides a QWidget, so place has to show the label again, and its position
    // now counts in the new parent's coordinates.
    label_->setParent(control_->parentWidget());
    place(false, true);
}

bool AttachedLabel::eventFilter(QObject* watched, QEvent* event) {
    // Compared as objects: the label may be in the middle of its destruction here.
    if (watched == labelObject_) {
        if (event->type() == QEvent::MouseButtonRelease && onClick) onClick();
        if (event->type() == QEvent::MouseButtonDblClick && onDblClick) onDblClick();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace components
