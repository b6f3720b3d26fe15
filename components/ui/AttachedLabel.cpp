#include "AttachedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include "qt_colour.h"

namespace components {

QColor ToQColor(TColor color) {
    if (color == clNone) return {};
    if (color & 0x80000000u) {
        // The system colours the controls use, in their usual light scheme.
        switch (color & 0xFF) {
            case 5: return QColor(255, 255, 255);   // window
            case 8: return QColor(0, 0, 0);         // window text
            case 13: return QColor(0, 120, 215);    // highlight
            case 14: return QColor(255, 255, 255);  // highlight text
            case 15: return QColor(240, 240, 240);  // button face
            case 16: return QColor(160, 160, 160);  // button shadow
            case 17: return QColor(109, 109, 109);  // grey text
            case 18: return QColor(0, 0, 0);        // button text
            default: return QColor(240, 240, 240);
        }
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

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
    label_->adjustSize();
    const QRect r = control_->geometry();
    const int tw = QFontMetrics(label_->font()).horizontalAdvance(label_->text());
    const LabelGeometry g = PlaceLabel(position, r.left(), r.top(), r.width(), r.height(), label_->width(),
                                       label_->height(), tw, margin);
    label_->move(g.left, g.top);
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
