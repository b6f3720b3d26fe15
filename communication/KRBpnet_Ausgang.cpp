/*
 * Turns the outcome of a finished configuration transfer into a status text with its colour,
 * result lines with codes, log lines, box text and flags for the caller. The entry function at the
 * end picks the write or the read branch. Each branch first reports how the transfer ended and
 * then, separately, whether the controller's lock may still stand, so one outcome can give two
 * messages. A run that wants result lines gets lines, while an interactive one gets boxes. Nothing
 * is sent, stored or shown here: the result depends only on the two arguments and the program's
 * language.
 */
#include "KRBpnet_Ausgang.h"

#include "objTxtSprache.h"
#include "swtools10.h"

namespace {

std::string tr(const std::string& text) { return Sprache.Uebersetzen(text); }

// ---------------------------------------------------------------------------------------------------
// A write.

constexpr const char* kSchreibenOk =
    "OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde erfolgreich "
    "ausgef\xFC" "hrt!";
// Umlauts stand as single bytes in hex escapes, and the literal is closed after them because a hex
// escape swallows every hex digit that follows. Unsplit, the "be" of "bertragung" would join \xFC
// into one value too large for a char. Keep the split when editing these texts.
constexpr const char* kSchreibenAbgebrochen =
    "FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde abgebrochen!";
// Has a third placeholder, the signal, and is therefore formatted where it is used: Zeile fills
// only the bus address and the connection.
constexpr const char* kSchreibenSignal =
    "FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde durch das "
    "Signal %s abgebrochen!";
constexpr const char* kBelegt =
    "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
    "abgebrochen!";
constexpr const char* kBelegtVorgefunden =
    "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
    "abgebrochen! Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
    "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen. Ein Lesen der Konfiguration aus dem KRB gibt sie frei.";
// The box counterpart of kBelegtVorgefunden. Reading frees the lock but replaces the configuration
// held in the program, so the box adds the advice to save first, which the line leaves out.
constexpr const char* kBelegtFenster =
    "Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene "
    "\xDC" "bertragung hat die Sperre hinterlassen.\nEin Lesen der Konfiguration aus dem KRB gibt die Sperre frei. Es "
    "ersetzt die Konfiguration im Programm: Speichern Sie sie vorher.";
constexpr const char* kSchreibenFehler =
    "FEHLER: Bei der Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" sind Fehler "
    "aufgetreten!";
// The controller holds part of the new configuration, and with the second one perhaps still the
// write's lock.
constexpr const char* kUnvollstaendig =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" enth\xE4" "lt jetzt eine unvollst\xE4" "ndige "
    "Konfiguration! Sie muss erneut in den KRB geschrieben werden!";
// Joins the incomplete configuration and the lock in one line, so the write branch must not add
// kSperreGesetzt to it as well.
constexpr const char* kUnvollstaendigGesperrt =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" enth\xE4" "lt jetzt eine unvollst\xE4" "ndige "
    "Konfiguration! Sie muss erneut in den KRB geschrieben werden! Seine Sperre f\xFC" "r die \xDC" "bertragung ist "
    "m\xF6" "glicherweise noch gesetzt (ein Schreiben meldet dann \"KRB meldet Busy!\"); ein Lesen der Konfiguration "
    "aus dem KRB gibt sie frei.";
constexpr const char* kUnvollstaendigFenster =
    "Der KRB enth\xE4" "lt jetzt eine unvollst\xE4" "ndige Konfiguration!\n"
    "Die Konfiguration muss erneut in den KRB geschrieben werden!";
constexpr const char* kUnvollstaendigGesperrtFenster =
    "Der KRB enth\xE4" "lt jetzt eine unvollst\xE4" "ndige Konfiguration!\n"
    "Die Konfiguration muss erneut in den KRB geschrieben werden!\n"
    "Seine Sperre f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt; ein Lesen der Konfiguration aus "
    "dem KRB gibt sie frei. Es ersetzt die Konfiguration im Programm: Speichern Sie sie vorher.";
// A run that may have left the controller's lock set, without a write into its tables.
constexpr const char* kSperreGesetzt =
    "FEHLER: Die Sperre des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" f\xFC" "r die \xDC" "bertragung ist "
    "m\xF6" "glicherweise noch gesetzt (ein Schreiben meldet dann \"KRB meldet Busy!\"); ein Lesen der Konfiguration "
    "aus dem KRB gibt sie frei.";
constexpr const char* kSperreGesetztFenster =
    "Die Sperre des KRB f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt; ein Lesen der "
    "Konfiguration aus dem KRB gibt sie frei. Es ersetzt die Konfiguration im Programm: Speichern Sie sie vorher.";
// A write whose lock was freed or taken by another program before its commit.
constexpr const char* kSperreFremd =
    "FEHLER: Ein anderes Programm hat die Sperre des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" w\xE4" "hrend "
    "der Daten\xFC" "bertragung vom PC zum KRB freigegeben oder \xFC" "bernommen! Der KRB enth\xE4" "lt "
    "m\xF6" "glicherweise eine aus zwei \xDC" "bertragungen gemischte Konfiguration; sie muss erneut in den KRB "
    "geschrieben werden!";
constexpr const char* kSperreFremdFenster =
    "Ein anderes Programm hat die Sperre des KRB w\xE4" "hrend der Daten\xFC" "bertragung vom PC zum KRB freigegeben "
    "oder \xFC" "bernommen!\nDer KRB enth\xE4" "lt m\xF6" "glicherweise eine aus zwei \xDC" "bertragungen gemischte "
    "Konfiguration: Sie muss erneut in den KRB geschrieben werden!";

// ---------------------------------------------------------------------------------------------------
// A read.

constexpr const char* kLesenOk =
    "OK: Die Konfiguration des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde in \"%s\" gespeichert!";
constexpr const char* kLesenAbgebrochen =
    "FEHLER: Daten\xFC" "bertragung vom KRB zum PC an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde abgebrochen!";
constexpr const char* kLesenFehler =
    "FEHLER: Bei der Daten\xFC" "bertragung vom KRB zum PC an Busadresse %d \xFC" "ber Verbindung \"%s\" sind Fehler "
    "aufgetreten!";
// The table name comes first here, before the bus address and the connection. The call passes its
// arguments in that order for this text and for kLeitungGestoert alike, so the two must keep the
// same placeholders.
constexpr const char* kZweimalVerschieden =
    "FEHLER: Die Tabelle \"%s\" wurde vom KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" zweimal verschieden "
    "gelesen: Die \xDC" "bertragung ist gest\xF6" "rt! Die Konfiguration wurde nicht gespeichert.";
// The log variants take the table name alone. They are added for a disturbed table whether or not
// the run also wants result lines.
constexpr const char* kZweimalVerschiedenLog =
    "Die Tabelle \"%s\" wurde zweimal verschieden aus dem KRB gelesen: Die \xDC" "bertragung ist gest\xF6" "rt!";
constexpr const char* kLeitungGestoert =
    "FEHLER: Beim Lesen der Tabelle \"%s\" vom KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war die "
    "\xDC" "bertragung gest\xF6" "rt (eine Antwort, die keiner Anfrage zugeordnet werden kann)! Die Konfiguration wurde "
    "nicht gespeichert.";
constexpr const char* kLeitungGestoertLog =
    "Beim Lesen der Tabelle \"%s\" war die \xDC" "bertragung gest\xF6" "rt: Eine Antwort kam, die keiner Anfrage "
    "zugeordnet werden kann.";
constexpr const char* kAbgelehnt =
    "Warnung! Die Tabelle \"%s\" wurde zweimal gleich aus dem KRB gelesen: Der KRB enth\xE4" "lt Werte, die beim Lesen "
    "der Konfigurationsdatei abgelehnt werden!";
// The lock stood for a transfer into the controller from the read's start.
constexpr const char* kGesperrtNichtGelesen =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine \xDC" "bertragung in den KRB "
    "gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die "
    "Konfiguration konnte nicht gelesen werden; die Datei \"%s\" bleibt, wie sie war.";
// The "Behalten" texts say that the existing file stays, the "Gespeichert" texts that the doubtful
// configuration was stored. The choice between them must agree with the Speichern flag set beside
// it.
constexpr const char* kGesperrtBehalten =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine \xDC" "bertragung in den KRB "
    "gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die "
    "gelesene Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig und ersetzt die Datei \"%s\" nicht.";
constexpr const char* kGesperrtGespeichert =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine \xDC" "bertragung in den KRB "
    "gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die "
    "gelesene Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig; sie wurde in \"%s\" gespeichert.";
constexpr const char* kWaehrendBehalten =
    "FEHLER: W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB an Busadresse %d \xFC" "ber Verbindung "
    "\"%s\" begonnen! Die gelesene Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig und ersetzt die Datei "
    "\"%s\" nicht.";
constexpr const char* kWaehrendGespeichert =
    "FEHLER: W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB an Busadresse %d \xFC" "ber Verbindung "
    "\"%s\" begonnen! Die gelesene Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig; sie wurde in \"%s\" "
    "gespeichert.";
// What the read did with the lock that stood from its start.
constexpr const char* kAltFreigegeben = "Das Lesen hat die Sperre freigegeben.";
// This sentence and its neighbours speak of the lock as "sie" or without naming the controller, so
// they make sense only behind a text that has already introduced the lock. Sperrzusatz appends
// them.
constexpr const char* kGewartetFreigegeben =
    "Das Lesen hat gewartet, bis sie l\xE4" "nger stand, als ein ganzes Schreiben dauert, und sie dann freigegeben.";
constexpr const char* kSperreGing = "Die Sperre wurde w\xE4" "hrend des Lesens freigegeben.";
constexpr const char* kSperreSteht =
    "Die Sperre steht noch; ein Lesen der Konfiguration aus dem KRB gibt sie frei, sobald sie l\xE4" "nger steht, als "
    "ein ganzes Schreiben dauert.";
// A complete line with address and connection, for reads whose own message does not mention the
// lock, such as a cancelled one.
constexpr const char* kLesenSperreSteht =
    "FEHLER: Die Sperre des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" f\xFC" "r die \xDC" "bertragung in den "
    "KRB steht noch: Sie kann einem Schreiben geh\xF6" "ren, das noch l\xE4" "uft. Ein Lesen der Konfiguration aus dem "
    "KRB gibt sie frei, sobald sie l\xE4" "nger steht, als ein ganzes Schreiben dauert.";
constexpr const char* kGelesenTrotzSperre =
    "Der KRB war f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene "
    "\xDC" "bertragung hat die Sperre hinterlassen.\nDie gelesene Konfiguration ist m\xF6" "glicherweise "
    "unvollst\xE4" "ndig!";
constexpr const char* kGelesenWaehrendSchreiben =
    "W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB begonnen.\nDie gelesene Konfiguration ist "
    "m\xF6" "glicherweise unvollst\xE4" "ndig!";
constexpr const char* kLesenSperreStehtFenster =
    "Die Sperre des KRB f\xFC" "r die \xDC" "bertragung in den KRB steht noch: Sie kann einem Schreiben geh\xF6" "ren, "
    "das noch l\xE4" "uft.\nEin Lesen der Konfiguration aus dem KRB gibt sie frei, sobald sie l\xE4" "nger steht, als ein "
    "ganzes Schreiben dauert.";

// Translates the pattern, fills it and passes the finished text through the translation again. The
// pattern must hold exactly one %d for the bus address followed by one %s for the connection. With
// address 5 and connection "A", kLesenFehler gives "... an Busadresse 5 über Verbindung "A" sind
// Fehler aufgetreten!". Patterns with further placeholders are formatted at their call.
std::string Zeile(const char* muster, const TMeldeumfeld& u) {
    return tr(Format(tr(muster), u.Busadresse, u.Verbindung));
}

// Appends, so the order of the calls is the order of the lines. In this code the second number is
// 3 for errors of a write and 0 for errors of a read; the first one tells the kinds of failure
// apart.
void Fehler(TUebertragungsmeldung& m, std::string text, int32_t code, int32_t zweitcode) {
    m.Zeilen.push_back({TErgebnisart::Fehler, std::move(text), code, zweitcode});
}

// What the read did with a lock that stood from its start, as the end of a line or a box.
std::string Sperrzusatz(const TUebertragungsbefund& b) {
    // A lock that appeared only during the read gets no addition, because the sentences below
    // describe the one met at the start.
    if (!b.SperreVorgefunden) return "";
    switch (b.Sperre) {
    case TSperrzustand::AltFreigegeben: return " " + tr(b.Abgewartet ? kGewartetFreigegeben : kAltFreigegeben);
    case TSperrzustand::Steht: return " " + tr(kSperreSteht);
    // Reached with the lock free or held by a new write. If it was met at the start and then
    // changed, the text says it was released during the read; without a change nothing is added.
    // The leading blank separates the sentence from the text before it.
    default: return b.SperreGewechselt ? " " + tr(kSperreGing) : "";
    }
}

// Works in two stages: the switch reports how the write ended, then the code below it reports what
// state the controller was left in. A failure with tables partly written and the lock left behind
// thus gives two lines, kSchreibenFehler and then kUnvollstaendigGesperrt, both with codes -1 and
// 3.
void SchreibenMelden(const TUebertragungsbefund& b, const TMeldeumfeld& u, TUebertragungsmeldung& m) {
    // The blank at the end lets the closing phrase be appended directly. Where the words stand
    // inside a sentence, as in fehlerStatus, Trimmen takes it off.
    const std::string richtung = tr("Daten\xFC" "bertragung vom PC zum KRB ");
    const auto fehlerStatus = [&] {
        m.Statustext = Format(tr("Bei der %s sind Fehler aufgetreten!"), Trimmen(richtung));
        m.Farbe = TStatusfarbe::Rot;
    };
    // The two flags are independent. Lines take precedence over boxes in this function, and a
    // batch run without lines is left with the status text and the flags alone.
    const bool zeilen = u.Zeilen;
    const bool fenster = !u.Batch;
    std::vector<std::string> boxen;
    switch (b.Ende) {
    case TUebertragungsende::Erfolg:
        m.Statustext = richtung + tr("wurde erfolgreich abgeschlossen!");
        m.Farbe = TStatusfarbe::Gruen;
        m.Gut = true;
        if (zeilen) m.Zeilen.push_back({TErgebnisart::Ok, Zeile(kSchreibenOk, u), 1, 0});
        break;
    case TUebertragungsende::Abbruch:
        m.Statustext = richtung + tr("wurde abgebrochen!");
        m.Farbe = TStatusfarbe::Rot;
        m.Abgebrochen = true;
        // The signal's name goes into this line, and HaltGenannt records that it has been told.
        // The read branch works the other way round: it writes no line of its own for a signal and
        // sets AnhaltenMelden instead.
        if (zeilen && !u.Signal.empty()) {
            m.HaltGenannt = true;
            Fehler(m, tr(Format(tr(kSchreibenSignal), u.Busadresse, u.Verbindung, u.Signal)), ErgebnisAbgebrochen, 3);
        } else if (zeilen) {
            Fehler(m, Zeile(kSchreibenAbgebrochen, u), ErgebnisAbgebrochen, 3);
        }
        break;
    case TUebertragungsende::Belegt:
        m.Statustext = tr("Das KRB ist besch\xE4" "ftigt! Versuchen Sie es sp\xE4" "ter nochmal!");
        m.Farbe = TStatusfarbe::Rot;
        // Only a lock that stood for the whole wait justifies the explanation of a running or
        // interrupted transfer and the way to free it. Otherwise the short line is used, and a
        // window gets no box for it, only the status text.
        if (zeilen) Fehler(m, Zeile(b.SperreVorgefunden ? kBelegtVorgefunden : kBelegt, u), -2, 3);
        else if (fenster && b.SperreVorgefunden) boxen.push_back(tr(kBelegtFenster));
        break;
    case TUebertragungsende::Fremd:
        fehlerStatus();
        // This text already says that the configuration may be mixed and must be written again.
        // That is why both conditions after the switch leave this end out.
        if (zeilen) Fehler(m, Zeile(kSperreFremd, u), -2, 3);
        else if (fenster) boxen.push_back(tr(kSperreFremdFenster));
        break;
    case TUebertragungsende::Fehler:
    // A disturbed write has no table to name, since its disturbance concerns the looks at the
    // lock, so it shares the general failure message.
    case TUebertragungsende::Gestoert:
        fehlerStatus();
        m.VerbindungsverlustZuerst = zeilen && u.VerbindungWeg;
        if (zeilen) Fehler(m, Zeile(kSchreibenFehler, u), -1, 3);
        break;
    }
    const bool hinterlassen = b.Sperre == TSperrzustand::Hinterlassen;
    // Success is left out because the commit was answered. A cancel is not: stopped among the
    // tables, it leaves the same incomplete configuration as a failure. The two branches exclude
    // each other, as the texts for partly written tables cover the lock themselves. A write that
    // asked for the lock in vain goes to the second branch and gets its busy line followed by
    // kSperreGesetzt.
    if (b.TeilweiseGeschrieben && b.Ende != TUebertragungsende::Erfolg && b.Ende != TUebertragungsende::Fremd) {
        // The controller holds part of the new configuration, and perhaps still the write's lock.
        if (zeilen) Fehler(m, Zeile(hinterlassen ? kUnvollstaendigGesperrt : kUnvollstaendig, u), -1, 3);
        else if (fenster) boxen.push_back(tr(hinterlassen ? kUnvollstaendigGesperrtFenster : kUnvollstaendigFenster));
    } else if (hinterlassen && b.Ende != TUebertragungsende::Fremd) {
        // A run that may have left the lock set says so with the way out, whatever ended it.
        if (zeilen) Fehler(m, Zeile(kSperreGesetzt, u), -1, 3);
        else if (fenster) boxen.push_back(tr(kSperreGesetztFenster));
    }
    // Several messages become one box, separated by an empty line, with no separator before the
    // first. A busy write in a window that met the lock and may have left its own request standing
    // shows kBelegtFenster, the empty line and then kSperreGesetztFenster.
    for (const std::string& box : boxen) m.Box += (m.Box.empty() ? "" : "\n\n") + box;
}

// Success is split further into a good and a doubtful read, because the tables can all arrive and
// still be a mixture of old and new. Only a good read sets Gut. The lock that still stands is
// handled after the switch, for every end but success, where Sperrzusatz has already told it.
void LesenMelden(const TUebertragungsbefund& b, const TMeldeumfeld& u, TUebertragungsmeldung& m) {
    const std::string richtung = tr("Daten\xFC" "bertragung vom KRB zum PC ");
    const bool zeilen = u.Zeilen;
    const bool fenster = !u.Batch;
    // The index is -1 when no table was disturbed, so the name is looked up only from 0 on.
    const std::string tabelle = b.StoerteTabelle >= 0 ? Tabellenname(b.StoerteTabelle) : std::string();
    // A disturbance that names no table is a failure like any other.
    const bool gestoert = b.Ende == TUebertragungsende::Gestoert && b.Stoerung != TStoerung::Keine && b.StoerteTabelle >= 0;
    std::vector<std::string> boxen;
    // What a disturbed table tells the log.
    if (gestoert)
        m.Logzeilen.push_back(Format(tr(b.Stoerung == TStoerung::Leitung ? kLeitungGestoertLog : kZweimalVerschiedenLog),
                                     tabelle));
    switch (b.Ende) {
    case TUebertragungsende::Erfolg:
        m.Statustext = richtung + tr("wurde erfolgreich abgeschlossen!");
        m.Farbe = TStatusfarbe::Gruen;
        // Any one of the three makes the content doubtful: a lock met at the start, a lock that
        // changed between the looks, or a write that now holds it. The green status describes the
        // transfer itself, so callers must go by Gut and Unsicher to judge the configuration.
        m.Unsicher = b.SperreVorgefunden || b.SperreGewechselt || b.Sperre == TSperrzustand::Schreibend;
        m.Gut = !m.Unsicher;
        if (m.Gut) {
            // Nothing is stored here. The flag is set together with the line that calls the file
            // stored, so the two have to stay in step.
            m.Speichern = zeilen;
            if (zeilen)
                m.Zeilen.push_back(
                    {TErgebnisart::Ok, tr(Format(tr(kLesenOk), u.Busadresse, u.Verbindung, u.Datei)), 0, 0});
        } else {
            // Never in the place of a file of that name: the run does not pass.
            m.Speichern = zeilen && !u.DateiVorhanden;
            // A lock met at the start outranks a write that began during the read. With such a
            // lock and an existing file the result is kGesperrtBehalten and no storing; with
            // neither, it is kWaehrendGespeichert and Speichern set in a run with lines. Both
            // choices hang on DateiVorhanden, which keeps text and flag consistent.
            const char* muster = b.SperreVorgefunden ? (u.DateiVorhanden ? kGesperrtBehalten : kGesperrtGespeichert)
                                                     : (u.DateiVorhanden ? kWaehrendBehalten : kWaehrendGespeichert);
            if (zeilen)
                Fehler(m, tr(Format(tr(muster), u.Busadresse, u.Verbindung, u.Datei)) + Sperrzusatz(b), -2, 0);
            else if (fenster)
                boxen.push_back(tr(b.SperreVorgefunden ? kGelesenTrotzSperre : kGelesenWaehrendSchreiben) + Sperrzusatz(b));
        }
        // Tables the controller holds with values the file reader rejects: taken over, and named.
        for (int t = 0; t < Tabellenanzahl; ++t) {
            // Bit t stands for table t in transfer order. A value of 0x14 has bits 2 and 4 set and
            // so warns of the switching operations first and then of the week program.
            if (!(b.Abgelehnt & (1u << t))) continue;
            const std::string warnung = Format(tr(kAbgelehnt), Tabellenname(t));
            // A warning leaves Gut unchanged, since the controller really holds these values.
            // Without result lines it goes to the log and opens no box.
            if (zeilen) m.Zeilen.push_back({TErgebnisart::Warnung, warnung, 1, 0});
            else m.Logzeilen.push_back(warnung);
        }
        break;
    case TUebertragungsende::Abbruch:
        m.Statustext = richtung + tr("wurde abgebrochen!");
        m.Farbe = TStatusfarbe::Rot;
        m.Abgebrochen = true;
        // A stop signal's own line tells it.
        if (zeilen && !u.Signal.empty()) m.AnhaltenMelden = true;
        else if (zeilen) Fehler(m, Zeile(kLesenAbgebrochen, u), -3, 0);
        break;
    // Takes every end except success and cancel, so a value added to the enumeration would also be
    // reported as a failed read.
    default:
        m.Statustext = Format(tr("Bei der %s sind Fehler aufgetreten!"), Trimmen(richtung));
        m.Farbe = TStatusfarbe::Rot;
        m.VerbindungsverlustZuerst = zeilen && u.VerbindungWeg;
        // Leaves only the switch: the check for a lock that still stands follows in this case too.
        if (!zeilen) break;
        // The most specific cause wins: a named disturbed table with code -3, then a lock met at
        // the start with -2, then the general failure with -1. Only one of these lines is written.
        if (gestoert)
            // Read twice, the table gave other values, or the line was disturbed: nothing is stored.
            Fehler(m,
                   tr(Format(tr(b.Stoerung == TStoerung::Leitung ? kLeitungGestoert : kZweimalVerschieden), tabelle,
                             u.Busadresse, u.Verbindung)),
                   -3, 0);
        else if (b.SperreVorgefunden)
            // The lock stood the whole wait, and the read past it failed: the lock is the cause to
            // name (a write that ended in its tables leaves tables that may not read back).
            Fehler(m, tr(Format(tr(kGesperrtNichtGelesen), u.Busadresse, u.Verbindung, u.Datei)) + Sperrzusatz(b), -2, 0);
        else
            Fehler(m, Zeile(kLesenFehler, u), -1, 0);
        break;
    }
    // A lock that may be a write's still stands, whatever ended the read: the way out (the failure's
    // line of a read past that lock names it already).
    if (b.Sperre == TSperrzustand::Steht && b.Ende != TUebertragungsende::Erfolg) {
        // Box and line are tested separately here, so a run that is not a batch run but wants
        // lines gets both.
        if (fenster) boxen.push_back(tr(kLesenSperreStehtFenster));
        // The exception avoids telling it twice: a failed read past a lock met at the start
        // already carries kSperreSteht through Sperrzusatz. After a cancel, or a disturbed table,
        // the line before says nothing of the lock, so this one is added.
        if (zeilen && !(b.Ende == TUebertragungsende::Fehler && b.SperreVorgefunden))
            Fehler(m, Zeile(kLesenSperreSteht, u), -2, 0);
    }
    // A read yields at most one box, because one kind arises only on success and the other only
    // without it.
    for (const std::string& box : boxen) m.Box += (m.Box.empty() ? "" : "\n\n") + box;
}

}  // namespace

// The direction comes from Schreiben alone. Its default is false, so a write whose outcome does
// not set it would be worded as a read. The helpers add boxes only outside a batch run, and
// clearing the box at the end holds that rule for the result as a whole.
TUebertragungsmeldung UebertragungsausgangMelden(const TUebertragungsbefund& befund, const TMeldeumfeld& umfeld) {
    TUebertragungsmeldung m;
    if (befund.Schreiben)
        SchreibenMelden(befund, umfeld, m);
    else
        LesenMelden(befund, umfeld, m);
    // A window shows boxes; a batch run none.
    if (umfeld.Batch) m.Box.clear();
    return m;
}
