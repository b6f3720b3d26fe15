#pragma once
// The help of the program: HTML pages in the program folder, one per window, in German and English
// ("hilfe/DEU/", "hilfe/ENG/"; "index.html" is the contents), opened at a window's topic with the
// desktop's browser. Where no pages are shipped, the help file is found by language as before.

#include <cstdint>
#include <string>

// The help file of the language (1 English, any other German): the contents page of the shipped
// pages, else "<name>_ENG.HLP" or "<name>_DEU.HLP" in the program folder, else HilfedateiErsatz.
// The name is the program's base name ("krbsw").
void HilfedateiErmitteln(uint8_t sprache, std::string& dateiname);
// The fallback: the name with "-" before its last two characters ("krb-sw.HLP"), else the name
// without its last two characters ("krb.HLP"), else "<name>.HLP" whether it exists or not.
void HilfedateiErsatz(std::string& dateiname);

// The same for a given folder and name (names looked up without regard to case).
std::string HilfedateiSuchen(const std::string& ordner, const std::string& name, uint8_t sprache);
std::string HilfedateiErsatzSuchen(const std::string& ordner, const std::string& name);

// Opens the contents of the help file. A missing file shows "Die Hilfedatei \"%s\" wurde nicht
// gefunden!" with its name; false then, or when nothing could open it.
bool HilfeInhaltZeigen(const std::string& dateiname);

// The page of a topic: a window's help context ("200"), its object name ("F_Verbindungswahl"), a
// page of the main window ("Gruppe") or a page's own name ("gruppe"); empty for an unknown topic.
std::string HilfeseiteZuThema(const std::string& thema);
// The file of the topic's page in the folder, in the language (1 English, any other German): that
// language's page, else the other language's, else the contents; empty when no page is there.
std::string HilfeseiteSuchen(const std::string& ordner, uint8_t sprache, const std::string& thema);
// Shows the topic's page of the program folder in the program's language with the desktop's
// browser; an unknown topic shows the contents. No page: the box of HilfeInhaltZeigen; a page that
// nothing can show: a box that names it. True when the page was shown.
bool HilfeZeigen(const std::string& thema);
// Makes HilfeZeigen the help of every window (platform::ShowHelp).
void HilfeEinrichten();
