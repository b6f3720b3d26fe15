#pragma once
// The explanatory hints of the windows, assigned by code: one routine per window, each translating
// the German hint of every control of its window and storing it as the control's tool tip. A
// routine addresses every window of its kind that exists; without one it assigns nothing. Where a
// group box and the control inside it explain the same thing, both get the same text. Each routine
// stands beside its window; the progress window's is here, since that window is not ours.

#include <QApplication>
#include <QWidget>
#include <initializer_list>
#include <string>

// The hint of the named controls of the window (not of the windows it owns), translated before.
void Hinweis(QWidget& fenster, std::initializer_list<const char*> namen, const std::string& text);

// Every window of the kind that exists.
template <typename W, typename F>
void FuerFenster(F zuweisen) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fenster = qobject_cast<W*>(w)) zuweisen(*fenster);
}

// The main window (and two of its captions).
void HauptfensterHinweiseZuweisen();
// The transfer progress window.
void FortschrittHinweiseZuweisen();
// The channel monitor.
void MonitorHinweiseZuweisen();
// The access-code prompt.
void KennzahlHinweiseZuweisen();
// The channel window of a switching operation.
void SchaltinfoHinweiseZuweisen();
// The consumer-name dialog (only at its creation).
void VerbraucherHinweiseZuweisen();
// The controller choice of the bus-address search: it has no hints.
void ScanHinweiseZuweisen();
