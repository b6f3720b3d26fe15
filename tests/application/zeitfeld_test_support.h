#pragma once
// Clicks into the line of a date or time field where a character of its text stands, as the user
// clicks there.

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPoint>
#include <QTest>
#include <QWindow>
#include <optional>

namespace zeitfeld_test {

// The place in the field's line at which a click puts the cursor just after character zeichen (0:
// before the first one); none when no place of the line does.
inline std::optional<QPoint> OrtNachZeichen(QDateTimeEdit* feld, int zeichen) {
    QLineEdit* zeile = feld->findChild<QLineEdit*>();
    if (zeile == nullptr) return std::nullopt;
    for (int x = 0; x < zeile->width(); ++x) {
        const QPoint ort(x, zeile->height() / 2);
        if (zeile->cursorPositionAt(ort) == zeichen) return ort;
    }
    return std::nullopt;
}

// A click there; false (nothing clicked) when there is no such place.
inline bool KlickNachZeichen(QDateTimeEdit* feld, int zeichen) {
    const std::optional<QPoint> ort = OrtNachZeichen(feld, zeichen);
    if (!ort) return false;
    QTest::mouseClick(feld->findChild<QLineEdit*>(), Qt::LeftButton, {}, *ort);
    return true;
}

// A click sequence there as the desktop delivers it: that many presses in quick succession, the second
// arriving as a double click (the third as a press again); false when there is no such place.
inline bool KlicksNachZeichen(QDateTimeEdit* feld, int zeichen, int presses) {
    const std::optional<QPoint> ort = OrtNachZeichen(feld, zeichen);
    if (!ort) return false;
    QLineEdit* zeile = feld->findChild<QLineEdit*>();
    QWindow* fenster = zeile->window()->windowHandle();
    if (fenster == nullptr) return false;
    const QPoint imFenster = fenster->mapFromGlobal(zeile->mapToGlobal(*ort));
    if (presses >= 2) QTest::mouseDClick(fenster, Qt::LeftButton, {}, imFenster);
    else QTest::mouseClick(fenster, Qt::LeftButton, {}, imFenster);
    if (presses >= 3) {
        // The press that follows a double click at once: the events' times say it came at once.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        QTest::mouseClick(fenster, Qt::LeftButton, {}, imFenster);
    }
    return true;
}

}  // namespace zeitfeld_test
