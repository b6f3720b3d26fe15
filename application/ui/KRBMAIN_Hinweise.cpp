// The hints of the main window's controls (see texte.h).

#include <QCheckBox>
#include <QGroupBox>

#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "qt_text.h"
#include "texte.h"

// Gives the controls of the main window their German hint texts and sets two captions. The work is
// one flat table in code: each Hinweis call takes the window, a list of control names and one text
// wrapped in Tx. The names are plain strings, so the compiler cannot tell whether a control of
// that name exists; renaming a control means changing its string here as well. The texts describe
// behaviour that is implemented elsewhere and nothing here enforces it, so limits, keys and rules
// quoted in them have to be kept in step by hand. The calls do not build on each other; they
// roughly follow the pages of the window. The last two statements differ: they reach their
// controls through members of the form and change visible captions.
void HauptfensterHinweiseZuweisen() {
    // The lambda captures nothing and reaches the window only through f, so it does not depend on
    // anything that lives just as long as this function call. The Tx calls stand inside its body
    // and are therefore evaluated when the lambda runs, and again on each further run.
    FuerFenster<TForm1>([](TForm1& f) {
        // Adjacent literals are joined into one string, and \n sets the line breaks of the hint;
        // the last line has none. Umlauts are written as one-byte escapes, \xE4 for a-umlaut as in
        // Latin-1, which keeps them independent of the encoding of the source file.
        Hinweis(f, {"B_Gruppe"}, Tx("In der Schaltgruppe werden die\n"
                                    "Schaltkan\xE4le und Zust\xE4nde definiert\n"
                                    "und zu Gruppen zusammengefasst"));
        Hinweis(f, {"B_Schaltvorgang"}, Tx("Im Schaltvorgang werden zu einer Uhrzeit\n"
                                           "Gruppen geschaltet oder ein Profil aktiviert"));
        Hinweis(f, {"B_Tagesprogramm"}, Tx("Im Tagesprogramm werden die\n"
                                           "Schaltvorg\xE4nge eines Tages zusammengefasst"));
        Hinweis(f, {"B_Wochenprogramm"}, Tx("Im Wochenprogramm wird jedem\n"
                                            "Wochentag ein Tagesprogramm zugeordnet"));
        Hinweis(f, {"B_Ausnahmen"}, Tx("F\xFCr Ausnahmetage (z.B. Feiertage oder Urlaub)\n"
                                       "wird ein Tagesprogramm festgelegt,\n"
                                       "das an Stelle des Wochenprogramms gilt"));
        // One button both connects and disconnects. The hint names both directions because it is a
        // fixed text that does not follow the state of the connection.
        Hinweis(f, {"B_Online"}, Tx("Stellt die Verbindung zum KRB her\n"
                                    "oder trennt sie wieder"));
        Hinweis(f, {"B_KanaeleSuchen"}, Tx("Sucht die Slaves (KRP, KRQ) am Bus\n"
                                           "und zeigt ihre Schaltkan\xE4le zur Auswahl an"));
        Hinweis(f, {"B_Edit_Kanaele"}, Tx("Schaltet die Kanaltabelle in den Bearbeitungsmodus:\n"
                                          "Kan\xE4le k\xF6nnen eingegeben, ge\xE4ndert und gel\xF6scht werden"));
        // The literal is split after \xFC on purpose. A hex escape takes in as many hex digits as
        // follow, and b and e are hex digits: unsplit, it would be read as \xFCbe, a value that
        // does not fit in a char. The same split is needed wherever a letter from a to f follows
        // an escape; before l, n, r or h none is needed.
        Hinweis(f, {"B_Auswahlmodus"}, Tx("Beendet den Bearbeitungsmodus und \xFC" "bernimmt die Kanaltabelle.\n"
                                          "Im Auswahlmodus werden die Kan\xE4le f\xFCr die Gruppe gew\xE4hlt"));
        Hinweis(f, {"B_GruppeCLR"}, Tx("Leert die Eingaben f\xFCr eine neue Gruppe"));
        // The rule of the text in numbers: a table of four channels, one of them a KRQ on the bus,
        // asks for 3 * 4 - 1 = 11 groups. Groups whose name already exists are kept, so fewer may
        // be new. This is the opposite of B_GruppeAblegen, whose hint announces overwriting.
        Hinweis(f, {"B_Gruppebilden"}, Tx("Bildet f\xFCr jeden Schaltkanal der Kanaltabelle\n"
                                          "je eine Gruppe mit dem Zustand EIN, AUS und REG\n"
                                          "(REG nicht f\xFCr KRQ am Bus), benannt nach Kanal und Zustand.\n"
                                          "Vorhandene Gruppen gleichen Namens bleiben erhalten"));
        Hinweis(f, {"B_KanalLoeschen"}, Tx("L\xF6scht den markierten Kanal\n"
                                           "aus der Kanaltabelle"));
        Hinweis(f, {"B_KanaeleUebernehmen"}, Tx("\xDC" "bernimmt den markierten Kanal\n"
                                                "in die aktuelle Gruppe"));
        Hinweis(f, {"B_KanaeleEntfernen"}, Tx("Entfernt den markierten Kanal\n"
                                              "aus der aktuellen Gruppe"));
        // The name alone identifies a group here: storing under an existing name replaces that
        // group. For a switching operation the hint further down names two parts, name and time.
        Hinweis(f, {"B_GruppeAblegen"}, Tx("Legt die aktuelle Gruppe unter ihrem Namen ab.\n"
                                           "Eine Gruppe gleichen Namens wird \xFC" "berschrieben"));
        Hinweis(f, {"B_GruppeEntfernen"}, Tx("Entfernt die markierte Gruppe\n"
                                             "aus den definierten Gruppen"));
        // Both names get the same text from one call, so the wording for the frame and its input
        // cannot drift apart. The 30 is only part of the text; nothing in this function sets or
        // reads a length limit, so a changed limit has to be changed here too.
        Hinweis(f, {"GB_Gruppenname", "E_Gruppenname"}, Tx("Der Name der Gruppe.\n"
                                                           "Er darf maximal 30 Zeichen lang sein"));
        Hinweis(f, {"GB_Kanaele", "SG_Kanaele"}, Tx("Alle Schaltkan\xE4le der Konfiguration.\n"
                                                    "Der markierte Kanal kann in die\n"
                                                    "Gruppe \xFC" "bernommen werden"));
        // The keys E, A and R are the initials of the states EIN, AUS and REG named in the hint of
        // B_Gruppebilden. They are mere text here: other keys or another mouse column in the table
        // need a new wording.
        Hinweis(f, {"GB_GruppenKanaele", "SG_GruppenKanaele"},
                Tx("Die Kan\xE4le der aktuellen Gruppe mit dem Zustand,\n"
                   "in den sie geschaltet werden.\n"
                   "Den Zustand w\xE4hlen Sie mit einem Klick der linken Maustaste\n"
                   "in die Spalte des Zustands oder mit den Tasten E, A und R"));
        // Here the split protects the d: \xE4dt in one piece would be read as \xE4d followed by t.
        Hinweis(f, {"GB_Gruppe", "LB_Gruppen"}, Tx("Alle definierten Gruppen.\n"
                                                   "Ein Klick l\xE4" "dt die Gruppe zum Bearbeiten"));
        Hinweis(f, {"LB_ProgParam"}, Tx("Die programmierbaren Parameter der Konfiguration,\n"
                                        "die in die Gruppe \xFC" "bernommen werden k\xF6nnen"));
        Hinweis(f, {"LB_GruppenParam"}, Tx("Die Parameter der aktuellen Gruppe mit\n"
                                           "dem Wert, der beim Schalten gesetzt wird"));
        Hinweis(f, {"B_ParameterErmitteln"}, Tx("W\xE4hlt die programmierbaren Parameter der Ger\xE4te am Bus\n"
                                                "und nimmt sie in die Konfiguration auf"));
        Hinweis(f, {"B_GruppenParamUebernehmen"}, Tx("\xDC" "bernimmt den gew\xE4hlten Parameter mit\n"
                                                     "dem eingegebenen Wert in die Gruppe"));
        Hinweis(f, {"B_Parameterloeschen"}, Tx("L\xF6scht den markierten Parameterkanal\n"
                                               "aus der Konfiguration"));
        Hinweis(f, {"B_SchaltvorgangCLR"}, Tx("Leert die Eingaben f\xFCr einen neuen Schaltvorgang"));
        Hinweis(f, {"B_GruppeUebernehmen"}, Tx("\xDC" "bernimmt die markierte Gruppe\n"
                                               "in den aktuellen Schaltvorgang"));
        Hinweis(f, {"B_defGruppeEntfernen"}, Tx("Entfernt die markierte Gruppe\n"
                                                "aus dem aktuellen Schaltvorgang"));
        // Two buttons share this text. It describes two cases in order: if name and time both
        // match a stored entry, that entry is replaced; otherwise, with a different entry marked,
        // the user is asked. For example, with an entry of 07:00 marked and the time changed to
        // 08:00, the question comes unless an entry of the same name at 08:00 exists already.
        Hinweis(f, {"B_SchaltvorgangAblegen", "B_SchaltvorgangAblegen_Profil"},
                Tx("Legt den aktuellen Schaltvorgang ab.\n"
                   "Ein Schaltvorgang mit gleichem Namen und gleicher Uhrzeit wird \xFC" "berschrieben.\n"
                   "Ist ein anderer Schaltvorgang markiert, werden Sie gefragt,\n"
                   "ob er \xFC" "berschrieben oder ein neuer angelegt werden soll"));
        Hinweis(f, {"B_SchaltvorgangEntfernen"}, Tx("Entfernt den markierten Schaltvorgang\n"
                                                    "aus den definierten Schaltvorg\xE4ngen"));
        Hinweis(f, {"B_Verbraucherliste"}, Tx("Zeigt alle Kan\xE4le an, die beim\n"
                                              "aktuellen Schaltvorgang geschaltet werden"));
        // The limit quoted here is 40 characters, while groups and day programs have 30. The texts
        // must not be merged into a common one.
        Hinweis(f, {"GB_SchaltvorgangsName", "E_Schaltvorgang"},
                Tx("Der Name des Schaltvorgangs.\n"
                   "Er darf maximal 40 Zeichen lang sein"));
        // These are the same groups as in LB_Gruppen, but the list serves another purpose: there a
        // click loads a group for editing, here the marked group is a candidate for the switching
        // operation. Hence the separate text.
        Hinweis(f, {"GB_definierteGruppen", "LB_defGruppen"},
                Tx("Alle definierten Gruppen.\n"
                   "Die markierte Gruppe kann in den\n"
                   "Schaltvorgang \xFC" "bernommen werden"));
        Hinweis(f, {"GB_Schaltzeit", "DT_Schaltvorgang"},
                Tx("Die Uhrzeit, zu der der\n"
                   "Schaltvorgang ausgef\xFChrt wird"));
        Hinweis(f, {"GB_Aktion"}, Tx("Legt fest, ob der Schaltvorgang Gruppen\n"
                                     "schaltet oder ein Profil aktiviert"));
        Hinweis(f, {"R_Gruppen"}, Tx("Der Schaltvorgang f\xFChrt die in seinen Gruppen\n"
                                     "definierten Schalthandlungen bzw.\n"
                                     "Parametereinstellungen aus"));
        Hinweis(f, {"R_Profil"}, Tx("Der Schaltvorgang aktiviert ein Profil"));
        Hinweis(f, {"GB_GuppeInSchaltung", "LB_GruppenInSchaltvorgang"},
                Tx("Die Gruppen, die der aktuelle\n"
                   "Schaltvorgang schaltet"));
        Hinweis(f, {"GB_Profil", "SE_Profil"}, Tx("Die Nummer des Profils,\n"
                                                  "das der Schaltvorgang aktiviert"));
        Hinweis(f, {"GB_Schaltvorgaenge", "LB_Schaltvorgaenge"},
                Tx("Alle definierten Schaltvorg\xE4nge.\n"
                   "Ein Klick l\xE4" "dt den Schaltvorgang zum Bearbeiten"));
        Hinweis(f, {"B_TagesprogrammCLR"}, Tx("Leert die Eingaben f\xFCr ein neues Tagesprogramm"));
        Hinweis(f, {"B_SchaltvorgangUebernehmen"}, Tx("\xDC" "bernimmt den markierten Schaltvorgang\n"
                                                      "in das aktuelle Tagesprogramm"));
        Hinweis(f, {"B_entferne_Schaltvorgang"}, Tx("Entfernt den markierten Schaltvorgang\n"
                                                    "aus dem aktuellen Tagesprogramm"));
        Hinweis(f, {"B_TagesProgAblegen"}, Tx("Legt das aktuelle Tagesprogramm unter seinem Namen ab.\n"
                                              "Ein Tagesprogramm gleichen Namens wird \xFC" "berschrieben"));
        Hinweis(f, {"B_Tagesprogramm_entfernen"}, Tx("Entfernt das markierte Tagesprogramm\n"
                                                     "aus den definierten Tagesprogrammen"));
        Hinweis(f, {"B_Kanaele_zeigen"}, Tx("Zeigt alle Kan\xE4le an, die beim\n"
                                            "markierten Schaltvorgang geschaltet werden"));
        Hinweis(f, {"GB_Tagesprogrammname", "E_Tagesprogrammname"},
                Tx("Der Name des Tagesprogramms.\n"
                   "Er darf maximal 30 Zeichen lang sein"));
        // The counterpart of LB_Schaltvorgaenge: there a click loads the entry for editing, here
        // the marked entry can be added to the day program.
        Hinweis(f, {"GB_Schaltvorgaenge2", "LB_defSchaltvorgaenge"},
                Tx("Alle definierten Schaltvorg\xE4nge.\n"
                   "Der markierte Schaltvorgang kann in das\n"
                   "Tagesprogramm \xFC" "bernommen werden"));
        Hinweis(f, {"GB_TagesSchaltvorgaenge", "LB_Schaltvorgaenge_am_Tag"},
                Tx("Die Schaltvorg\xE4nge des aktuellen\n"
                   "Tagesprogramms, nach Uhrzeit geordnet"));
        Hinweis(f, {"GB_Tagesprogr", "LB_Tagesprogramme"},
                Tx("Alle definierten Tagesprogramme.\n"
                   "Ein Klick l\xE4" "dt das Tagesprogramm zum Bearbeiten"));
        // One text serves all seven buttons because it speaks of the weekday without naming it.
        // Wording that mentions a particular day would need seven calls.
        Hinweis(f, {"B_Montag", "B_Dienstag", "B_Mittwoch", "B_Donnerstag", "B_Freitag", "B_Samstag", "B_Sonntag"},
                Tx("Ordnet dem Wochentag das in der Liste\n"
                   "markierte Tagesprogramm zu"));
        Hinweis(f, {"GB_Tagesprog2", "LB_Tagesprog2"}, Tx("Alle definierten Tagesprogramme.\n"
                                                          "Ein Tagesprogramm kann mit der Maus\n"
                                                          "auf einen Wochentag gezogen werden"));
        // As with the buttons, the text says only "this weekday" and so fits all seven fields. It
        // also tells what an empty day means: nothing is switched on it, rather than some other
        // program taking over.
        Hinweis(f, {"E_Montag", "E_Dienstag", "E_Mittwoch", "E_Donnerstag", "E_Freitag", "E_Samstag", "E_Sonntag"},
                Tx("Das an diesem Wochentag g\xFCltige Tagesprogramm.\n"
                   "Mit der Entf-Taste wird an diesem Tag nicht geschaltet"));
        Hinweis(f, {"B_AusnahmeUebernehmen"}, Tx("\xDC" "bernimmt Zeitbereich, Tagesprogramm und\n"
                                                 "Erl\xE4uterung als neuen Ausnahmetag"));
        Hinweis(f, {"B_ueberschreiben"}, Tx("\xDC" "berschreibt den markierten Ausnahmetag\n"
                                            "mit den Eingaben"));
        Hinweis(f, {"B_EintragEntfernen"}, Tx("Entfernt den markierten Ausnahmetag"));
        Hinweis(f, {"GB_wochenprogrammGiltNicht"}, Tx("Der Zeitbereich, in dem das\n"
                                                      "Wochenprogramm nicht gilt"));
        // First and last day both belong to the range: from the 24th to the 26th covers three
        // days, and a single holiday has the same date in both fields.
        Hinweis(f, {"DT_von", "DT_bis"}, Tx("Erster und letzter Tag des Zeitbereichs,\n"
                                            "in dem das Wochenprogramm nicht gilt"));
        Hinweis(f, {"GB_gueltigesTagesprogramm", "CB_Tagesprogramme"},
                Tx("Das Tagesprogramm, das im Zeitbereich\n"
                   "an Stelle des Wochenprogramms gilt"));
        Hinweis(f, {"GB_Erlaeuterung", "E_Erlaeuterung"},
                Tx("Eine Erl\xE4uterung zum Ausnahmetag,\n"
                   "z.B. der Name des Feiertags"));
        Hinweis(f, {"GB_Ausnahmetage", "SG_Ausnahmen"}, Tx("Alle definierten Ausnahmetage.\n"
                                                           "Ein Klick l\xE4" "dt den Eintrag zum Bearbeiten"));
        Hinweis(f, {"B_Einstellungen_uebernehmen"}, Tx("\xDC" "bernimmt die ge\xE4nderten Einstellungen\n"
                                                       "und speichert sie"));
        // The option's own hint is assigned like the others. The state of the checkbox is not
        // looked at here, so the assignment runs the same whether hints are switched on or off.
        Hinweis(f, {"CB_Hinweise"}, Tx("Schaltet die Anzeige dieser Hinweise ein oder aus"));
        // Of the two escapes in a row only the second needs the split: the backslash of \xDF ends
        // \xF6, but the e after \xDF would be taken as a further hex digit.
        Hinweis(f, {"CB_StorePosition"}, Tx("Das Programm startet mit der Fensterposition\n"
                                            "und -gr\xF6\xDF" "e, die es beim letzten Beenden hatte"));
        // LeseJob counts on this option: after a read outside a batch run it stores nothing itself
        // and leaves that to the user or to the saving on closing. In a batch run it stores the
        // file at once if the outcome of the transfer says so.
        Hinweis(f, {"CB_autostore"}, Tx("Die Konfiguration wird beim Beenden\n"
                                        "ohne R\xFC" "ckfrage gespeichert"));
        // The range 1 to 8 is the one the hint of SE_MasterNr recommends for masters. By this
        // description a KRB with address 9 would not be found by the search, so the two texts have
        // to change together.
        Hinweis(f, {"CB_BusScan"}, Tx("Beim Verbinden werden die Busadressen 1 bis 8 nach KRBs abgesucht.\n"
                                      "Werden mehrere gefunden, w\xE4hlen Sie eines aus.\n"
                                      "Ohne Suche muss die eingestellte Busadresse auch bei\n"
                                      "direkter serieller Verbindung mit der des KRBs \xFC" "bereinstimmen"));
        Hinweis(f, {"RG_Sprache"}, Tx("Die Sprache der Texte des Programms"));
        Hinweis(f, {"R_KRB"}, Tx("Konfigurationen werden im KRB-Format gespeichert\n"
                                 "(kompatibel zu \xE4lteren Versionen)"));
        Hinweis(f, {"R_CSV"}, Tx("Konfigurationen werden im CSV-Format gespeichert\n"
                                 "(z.B. mit Excel lesbar)"));
        // This button takes the PC's time, B_UhrSetzen the time typed in. UhrJob makes the same
        // distinction for the command line: a KommandozeileZeit below 1.0 stands for the PC's
        // time, a larger value is written as given.
        Hinweis(f, {"B_KRBaufPC_Zeit"}, Tx("Stellt die Uhr des KRBs auf\n"
                                           "Datum und Uhrzeit des PCs"));
        Hinweis(f, {"B_UhrSetzen"}, Tx("Stellt die Uhr des KRBs auf das\n"
                                       "eingegebene Datum und die eingegebene Uhrzeit"));
        Hinweis(f, {"B_writeBusadr"}, Tx("Schreibt die eingestellte Busadresse in das KRB"));
        // Addresses must be unique across masters and slaves alike, which is why the text lists
        // both kinds. The field has a second use offline, where it only states the address instead
        // of preparing a write.
        Hinweis(f, {"SE_MasterNr"}, Tx("Geben Sie dem KRB eine eindeutige Busadresse.\n"
                                       "F\xFCr Master sollte die Adresse  zwischen 1 und 8 liegen.\n"
                                       "Kein anderes Ger\xE4t, egal ob Master (KRH, KRJ, KRB)\n"
                                       "oder Slave (KRP, KRQ, KRX, KRY, KRV,...) darf die\n"
                                       "gleiche Adresse haben.\n"
                                       "Im Offlinebetrieb k\xF6nnen Sie hier die Busadresse des KRBs angeben."));
        Hinweis(f, {"B_KRBName"}, Tx("Schreibt den eingegebenen Namen in das KRB"));
        Hinweis(f, {"B_reset"}, Tx("L\xF6scht alle im KRB gespeicherten Daten"));
        Hinweis(f, {"B_WriteWinSom"}, Tx("Schreibt die Regeln der Sommerzeitumschaltung\n"
                                         "in das KRB"));
        Hinweis(f, {"DT_KRBdate"}, Tx("Das Datum des KRBs"));
        Hinweis(f, {"DT_KRBZeit"}, Tx("Die Uhrzeit des KRBs"));
        Hinweis(f, {"CB_WinterSommerEIN"}, Tx("Schaltet die automatische Umstellung zwischen\n"
                                              "Sommer- und Winterzeit ein oder aus"));
        // Month and Sunday choice together make up one changeover date: month 3 with the last
        // Sunday is the start of summer time as used in the EU, and month 10 with the last Sunday
        // its end.
        Hinweis(f, {"SE_MonatWinSom"}, Tx("Der Monat der Umstellung\n"
                                          "von Winter- auf Sommerzeit"));
        Hinweis(f, {"SE_MonatSomwin"}, Tx("Der Monat der Umstellung\n"
                                          "von Sommer- auf Winterzeit"));
        Hinweis(f, {"B_Refresh"}, Tx("Liest die Einstellungen des KRBs neu"));
        // Four similar names in two pairs: Winsom is the change from winter to summer, SomWin the
        // way back, each with first or last Sunday. Swapping them would give a hint for the wrong
        // changeover that still reads plausibly.
        Hinweis(f, {"R_WinsomErster"}, Tx("Die Sommerzeit beginnt am\n"
                                          "ersten Sonntag des Monats"));
        Hinweis(f, {"R_WinsomLetzter"}, Tx("Die Sommerzeit beginnt am\n"
                                           "letzten Sonntag des Monats"));
        Hinweis(f, {"R_SomWinErster"}, Tx("Die Winterzeit beginnt am\n"
                                          "ersten Sonntag des Monats"));
        Hinweis(f, {"R_SomWinLetzter"}, Tx("Die Winterzeit beginnt am\n"
                                           "letzten Sonntag des Monats"));
        Hinweis(f, {"P_Funkuhr"}, Tx("Der Zustand der Funkuhr des KRBs"));
        Hinweis(f, {"CB_FunkuhrAktiv"}, Tx("Schaltet die Funkuhr des KRBs ein oder aus"));
        // The two names in each of these four calls share one text, so the hint is the same on
        // either control. The text explains what a lit indicator means; switching it on is not
        // done here.
        Hinweis(f, {"L_FunkSeriell", "P_FunkSeriell"}, Tx("Leuchtet, wenn die Funkuhr\n"
                                                          "seriell mit dem KRB verbunden ist"));
        Hinweis(f, {"L_FunkEmpfang", "P_FunkEmpfang"}, Tx("Leuchtet, wenn die Funkuhr\n"
                                                          "ein Zeitsignal empf\xE4ngt"));
        Hinweis(f, {"L_FunkSync", "P_FunkSync"}, Tx("Leuchtet, wenn die Uhr des KRBs\n"
                                                    "mit der Funkuhr synchronisiert ist"));
        Hinweis(f, {"L_Funksommerzeit", "P_Funksommerzeit"},
                Tx("Leuchtet, wenn die Funkuhr\n"
                   "Sommerzeit meldet"));
        Hinweis(f, {"B_Scan"}, Tx("Sucht die Slaves am Bus\n"
                                  "und liest ihre Schaltkan\xE4le"));
        Hinweis(f, {"B_ScanAbbrechen"}, Tx("Bricht die Suche am Bus ab"));
        Hinweis(f, {"B_Kanaluebernehmen"}, Tx("\xDC" "bernimmt den markierten Kanal\n"
                                              "in die ausgew\xE4hlten Schaltkan\xE4le"));
        Hinweis(f, {"B_KanalEntfernen"}, Tx("Entfernt den markierten Kanal\n"
                                            "aus den ausgew\xE4hlten Schaltkan\xE4len"));
        Hinweis(f, {"LB_AlleKanaele"}, Tx("Alle am Bus gefundenen Schaltkan\xE4le"));
        // This list is an intermediate step: channels marked in LB_AlleKanaele are collected here
        // first and go into the channel table from here.
        Hinweis(f, {"LB_gewaehlteKanaele"}, Tx("Die ausgew\xE4hlten Schaltkan\xE4le,\n"
                                               "die in die Kanaltabelle \xFC" "bernommen werden"));
        Hinweis(f, {"B_Zurueck"}, Tx("Zur\xFC" "ck zur Schaltgruppe"));
        Hinweis(f, {"B_ProgrammierbareParameterAnzeigen"},
                Tx("Zeigt die programmierbaren Parameter\n"
                   "aller Ger\xE4tetypen an"));
        Hinweis(f, {"B_ProgGeraeteSuchen"}, Tx("Sucht die programmierbaren Ger\xE4te am Bus\n"
                                               "und zeigt ihre Parameter an"));
        // The wording equals that of B_ScanAbbrechen but is held in a call of its own, so a change
        // to one text does not reach the other.
        Hinweis(f, {"B_BusScanAbbruch"}, Tx("Bricht die Suche am Bus ab"));
        Hinweis(f, {"E_Bezeichnung"}, Tx("Hier k\xF6nnen Sie den vorgegeben Namen durch einen eigenen Namen ersetzen\n"
                                         "Der Name darf maximal 25 Zeichen lang sein"));
        // The range is wider than the 1 to 8 for masters because the parameter may belong to any
        // programmable device on the bus, slaves included.
        Hinweis(f, {"E_BusAdr"}, Tx("Die Busadresse des Ger\xE4ts,\n"
                                    "das den Parameter hat (1 bis 125)"));
        Hinweis(f, {"B_ProgParamUebernehmen"}, Tx("\xDC" "bernimmt den Parameter mit Name und\n"
                                                  "Busadresse in die ausgew\xE4hlten Parameter"));
        Hinweis(f, {"B_ProgParamEntfernen"}, Tx("Entfernt den markierten Parameter\n"
                                                "aus den ausgew\xE4hlten Parametern"));
        Hinweis(f, {"B_AuswahlUebernehmen"}, Tx("\xDC" "bernimmt die ausgew\xE4hlten Parameter als\n"
                                                "Parameterkan\xE4le in die Konfiguration\n"
                                                "und kehrt zur Schaltgruppe zur\xFC" "ck"));
        // This sets the visible title, not the hint, which GB_Schaltvorgaenge received above. The
        // member is used directly, so a null pointer has to be ruled out first; the Qt setter
        // needs a QString, hence the conversion of the Tx result.
        if (f.GB_Schaltvorgaenge) f.GB_Schaltvorgaenge->setTitle(ToQString(Tx("definierte Schaltvorg\xE4nge")));
        // In a Qt checkbox text the & is not shown: it marks the next letter as the shortcut, here
        // Alt+I. A new caption should keep one before a letter that is still free on the page.
        if (f.CB_Hinweise) f.CB_Hinweise->setText(ToQString(Tx("H&inweise anzeigen")));
    });
}
