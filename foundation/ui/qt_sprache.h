#pragma once
// Qt's own texts in the program's language: the buttons of the message boxes and the standard
// dialogs (file and print dialogs) come from Qt, which reads them from its translation files. The
// German program loads Qt's German translations, the English one none (Qt's texts are English), so
// the machine's locale never puts its language into the program's windows.

// Loads or removes Qt's German translations to match the language of the program's INI file. Cheap
// when nothing changes; without an application object it does nothing.
void QtSpracheAngleichen();

// True while Qt's German translations are loaded.
bool QtSpracheDeutsch();
