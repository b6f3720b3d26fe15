#pragma once
// F1 in every window of the program opens the help page of that window; in the main window, the page
// of the page it shows.

#include <string>

class QWidget;

// Installs the key for the whole application (once), and the program's help (HilfeEinrichten).
void HilfetasteEinrichten();
// The help topic of a window: the main window's shown page, else the window's object name when a page
// belongs to it, else its help context (property "Hilfekontext"), else the contents ("35").
std::string Hilfethema(const QWidget* fenster);
