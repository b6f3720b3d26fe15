#pragma once
// Every modal window the main window opens goes through here, so that tests can answer it (set
// its controls and return a result) instead of a person. Batch runs never get here.

#include <QDialog>
#include <functional>

using TModalAnzeige = std::function<int(QDialog&)>;

// Installs the answering function; an empty function restores the real exec().
void ModalAnzeigeSetzen(TModalAnzeige anzeige);
// Shows the window modally in front of the window that is active now, which is active again
// afterwards; its result.
int ModalAusfuehren(QDialog& fenster);
