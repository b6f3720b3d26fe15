#pragma once
// Every modal window the main window opens goes through here, so that tests can answer it (set
// its controls and return a result) instead of a person. A batch run's one window of that kind, the
// progress window of its transfer, goes through here too, but is no modal window on the display.

#include <QDialog>
#include <functional>

using TModalAnzeige = std::function<int(QDialog&)>;

// Installs the answering function; an empty function restores the real exec().
void ModalAnzeigeSetzen(TModalAnzeige anzeige);
// Shows the window modally in front of the window that is active now, which is active again
// afterwards; its result.
int ModalAusfuehren(QDialog& fenster);
// Shows the window without taking the keyboard focus from whatever window has it (no window of the
// program is blocked either) and waits until it is done; its result. For a batch run's windows: a
// modal window is given the focus by the desktop when it is shown.
int OhneFokusAusfuehren(QDialog& fenster);
