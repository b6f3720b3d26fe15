// The one function that turns a transfer's outcome into what the user sees: every combination of the
// outcome value in every place a transfer runs, against the rules that must hold for all of them, and
// a table of the main cases with what they say exactly. No controller is needed.

#include <gtest/gtest.h>

#include "KRBpnet_Ausgang.h"

namespace {

using E = TUebertragungsende;
using S = TSperrzustand;

bool Enthaelt(const std::string& text, const std::string& teil) { return text.find(teil) != std::string::npos; }

// Everything the user is told, in one text.
std::string Alles(const TUebertragungsmeldung& m) {
    std::string t = m.Statustext + "\n" + m.Box;
    for (const auto& z : m.Logzeilen) t += "\n" + z;
    for (const auto& z : m.Zeilen) t += "\n" + z.Text;
    return t;
}

int32_t ErsterFehlercode(const TUebertragungsmeldung& m) {
    for (const auto& z : m.Zeilen)
        if (z.Art == TErgebnisart::Fehler) return z.Code;
    return 0;
}

enum class Ort { Fenster, Stapel, StapelOhneZeilen };

TMeldeumfeld Umfeld(Ort ort, bool dateiDa, bool weg, bool signal) {
    TMeldeumfeld u;
    u.Batch = ort != Ort::Fenster;
    u.Zeilen = ort == Ort::Stapel;
    u.Busadresse = 2;
    u.Verbindung = "SIM";
    u.Datei = "/srv/krb/KRB-SIM SN123456.CSV";
    u.DateiVorhanden = dateiDa;
    u.VerbindungWeg = weg;
    if (signal) u.Signal = "SIGTERM";
    return u;
}

const char* const kWegAusDerSperre = "ein Lesen der Konfiguration aus dem KRB gibt sie frei";

TEST(Uebertragungsausgang, EveryCombinationKeepsTheRules) {
    const E enden[] = {E::Erfolg, E::Abbruch, E::Belegt, E::Fehler, E::Gestoert, E::Fremd};
    const S sperren[] = {S::Frei, S::Hinterlassen, S::Steht, S::Schreibend, S::AltFreigegeben};
    const TStoerung stoerungen[] = {TStoerung::Keine, TStoerung::ZweimalVerschieden, TStoerung::Leitung};
    int faelle = 0;
    for (const bool schreiben : {false, true})
        for (const E ende : enden)
            for (const S sperre : sperren)
                for (int bits = 0; bits < 32; ++bits)
                    for (const TStoerung stoerung : stoerungen)
                        for (const Ort ort : {Ort::Fenster, Ort::Stapel, Ort::StapelOhneZeilen})
                            for (int umfeldBits = 0; umfeldBits < 8; ++umfeldBits) {
                                TUebertragungsbefund b;
                                b.Schreiben = schreiben;
                                b.Ende = ende;
                                b.Status = ende == E::Erfolg ? 0 : ende == E::Abbruch ? -10 : -5;
                                b.Sperre = sperre;
                                b.SperreVorgefunden = bits & 1;
                                b.SperreGewechselt = bits & 2;
                                b.Abgewartet = bits & 4;
                                b.TeilweiseGeschrieben = bits & 8;
                                b.Abgelehnt = (bits & 16) ? static_cast<uint8_t>(1u << TabelleWochenprogramm) : 0;
                                b.Stoerung = stoerung;
                                b.StoerteTabelle = stoerung == TStoerung::Keine ? -1 : TabelleGruppen;
                                const bool signal = umfeldBits & 4;
                                b.Signal = signal ? 15 : 0;
                                const TMeldeumfeld u = Umfeld(ort, umfeldBits & 1, umfeldBits & 2, signal);
                                const TUebertragungsmeldung m = UebertragungsausgangMelden(b, u);
                                ++faelle;
                                SCOPED_TRACE(::testing::Message()
                                             << (schreiben ? "write" : "read") << " ende " << int(ende) << " sperre "
                                             << int(sperre) << " bits " << bits << " stoerung " << int(stoerung)
                                             << " ort " << int(ort) << " umfeld " << umfeldBits);
                                // The status line and its colour.
                                ASSERT_FALSE(m.Statustext.empty());
                                ASSERT_EQ(m.Farbe, ende == E::Erfolg ? TStatusfarbe::Gruen : TStatusfarbe::Rot);
                                ASSERT_EQ(m.Abgebrochen, ende == E::Abbruch);
                                // Good only when it went over, and a read only when nothing may have mixed it.
                                const bool gut = ende == E::Erfolg &&
                                                 (schreiben || (!b.SperreVorgefunden && !b.SperreGewechselt &&
                                                                sperre != S::Schreibend));
                                ASSERT_EQ(m.Gut, gut);
                                ASSERT_EQ(m.Unsicher, !schreiben && ende == E::Erfolg && !gut);
                                // A batch run shows no box; result lines only where they are written.
                                if (u.Batch) { ASSERT_TRUE(m.Box.empty()); }
                                if (!u.Zeilen) {
                                    ASSERT_TRUE(m.Zeilen.empty());
                                    ASSERT_FALSE(m.Speichern);
                                    ASSERT_FALSE(m.AnhaltenMelden);
                                    ASSERT_FALSE(m.VerbindungsverlustZuerst);
                                }
                                // A read is stored only when it went over, and never over a file when it is
                                // not good.
                                if (m.Speichern) {
                                    ASSERT_TRUE(!schreiben && ende == E::Erfolg && (gut || !u.DateiVorhanden));
                                }
                                if (u.Zeilen && !schreiben && ende == E::Erfolg) {
                                    ASSERT_EQ(m.Speichern, gut || !u.DateiVorhanden);
                                }
                                // Each line says what it is, failures with a negative code.
                                for (const TMeldezeile& z : m.Zeilen) {
                                    if (z.Art == TErgebnisart::Ok) {
                                        ASSERT_EQ(z.Text.rfind("OK: ", 0), 0u) << z.Text;
                                    }
                                    if (z.Art == TErgebnisart::Fehler) {
                                        ASSERT_EQ(z.Text.rfind("FEHLER: ", 0), 0u) << z.Text;
                                        ASSERT_LT(z.Code, 0);
                                    }
                                    if (z.Art == TErgebnisart::Warnung) {
                                        ASSERT_EQ(z.Text.rfind("Warnung! ", 0), 0u);
                                    }
                                }
                                if (u.Zeilen) {
                                    const bool ok = !m.Zeilen.empty() && m.Zeilen.front().Art == TErgebnisart::Ok;
                                    // An OK line exactly for what went over as good; a failure line otherwise
                                    // (a read stopped by a signal leaves it to the run's stop line).
                                    ASSERT_EQ(ok, gut);
                                    if (!gut) { ASSERT_TRUE(ErsterFehlercode(m) < 0 || m.AnhaltenMelden); }
                                    // (A write whose tables went over and whose release was not answered,
                                    // older firmware, says after its OK that the lock may stand.)
                                    if (gut && sperre != S::Hinterlassen) { ASSERT_EQ(ErsterFehlercode(m), 0); }
                                    ASSERT_EQ(m.VerbindungsverlustZuerst,
                                              u.VerbindungWeg && (schreiben ? ende == E::Fehler || ende == E::Gestoert
                                                                            : ende != E::Erfolg && ende != E::Abbruch));
                                    ASSERT_EQ(m.AnhaltenMelden, !schreiben && ende == E::Abbruch && signal);
                                    ASSERT_EQ(m.HaltGenannt, schreiben && ende == E::Abbruch && signal);
                                    if (m.HaltGenannt) { ASSERT_TRUE(Enthaelt(Alles(m), "SIGTERM")); }
                                }
                                const std::string alles = Alles(m);
                                // A lock that may stand is named with its way out, in the lines or the box.
                                const bool mitWeg = u.Zeilen || !u.Batch;
                                if (mitWeg && schreiben && sperre == S::Hinterlassen && ende != E::Erfolg &&
                                    ende != E::Fremd) {
                                    ASSERT_TRUE(Enthaelt(alles, kWegAusDerSperre)) << alles;
                                }
                                if (mitWeg && !schreiben && sperre == S::Steht && ende != E::Erfolg) {
                                    ASSERT_TRUE(Enthaelt(alles, "gibt sie frei, sobald sie l\xE4" "nger steht")) << alles;
                                }
                                // A read that went over names the tables it took with rejected values.
                                if (!schreiben && ende == E::Erfolg && b.Abgelehnt && (u.Zeilen || !u.Batch)) {
                                    ASSERT_TRUE(Enthaelt(alles, "\"Wochenprogramm\"")) << alles;
                                }
                                // A disturbed read names its table in the log, and in its line.
                                if (!schreiben && ende == E::Gestoert && stoerung != TStoerung::Keine) {
                                    ASSERT_FALSE(m.Logzeilen.empty());
                                    ASSERT_TRUE(Enthaelt(m.Logzeilen.front(), "\"Gruppen\""));
                                    if (u.Zeilen) { ASSERT_EQ(ErsterFehlercode(m), -3); }
                                }
                                // The same outcome says the same.
                                ASSERT_EQ(Alles(UebertragungsausgangMelden(b, u)), alles);
                            }
    EXPECT_EQ(faelle, 2 * 6 * 5 * 32 * 3 * 3 * 8);
}

// The main cases with what the batch line, its code, the log and the box say.
TEST(Uebertragungsausgang, MainCasesSayWhatHappened) {
    const std::string ort = "an Busadresse 2 \xFC" "ber Verbindung \"SIM\"";
    struct Fall {
        const char* name;
        TUebertragungsbefund befund;
        Ort ort;
        bool dateiDa;
        int32_t code;                      // the first failure's code (0: none)
        std::vector<std::string> anfaenge;  // the beginnings of the lines, in order
        bool speichern;
        const char* inDerBox;              // a part of the box (nullptr: none)
    };
    const auto befund = [](bool schreiben, E ende, S sperre = S::Frei, bool vorgefunden = false,
                           bool gewechselt = false, bool teilweise = false) {
        TUebertragungsbefund b;
        b.Schreiben = schreiben;
        b.Ende = ende;
        b.Sperre = sperre;
        b.SperreVorgefunden = vorgefunden;
        b.SperreGewechselt = gewechselt;
        b.TeilweiseGeschrieben = teilweise;
        return b;
    };
    TUebertragungsbefund abgelehnt = befund(false, E::Erfolg);
    abgelehnt.Abgelehnt = 1u << TabelleWochenprogramm;
    TUebertragungsbefund gestoert = befund(false, E::Gestoert);
    gestoert.Stoerung = TStoerung::Leitung;
    gestoert.StoerteTabelle = TabelleAusnahmetage;
    const Fall faelle[] = {
        {"write committed", befund(true, E::Erfolg), Ort::Stapel, false, 0, {"OK: Daten\xFC" "bertragung vom PC zum KRB " + ort}, false, nullptr},
        {"write busy, lock found", befund(true, E::Belegt, S::Frei, true), Ort::Stapel, false, -2,
         {"FEHLER: KRB meldet Busy!"}, false, nullptr},
        // Asked for and not granted in time: the lock it may have left, with the way out.
        {"write busy, lock asked for", befund(true, E::Belegt, S::Hinterlassen), Ort::Stapel, false, -2,
         {"FEHLER: KRB meldet Busy!", "FEHLER: Die Sperre des KRB " + ort}, false, nullptr},
        {"write busy, lock asked for, window", befund(true, E::Belegt, S::Hinterlassen), Ort::Fenster, false, 0, {},
         false, "Die Sperre des KRB f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt"},
        {"write failed in its tables", befund(true, E::Fehler, S::Hinterlassen, false, false, true), Ort::Stapel, false,
         -1, {"FEHLER: Bei der Daten\xFC" "bertragung vom PC zum KRB", "FEHLER: Der KRB " + ort + " enth\xE4" "lt jetzt"},
         false, nullptr},
        {"write not its own at the commit", befund(true, E::Fremd), Ort::Stapel, false, -2,
         {"FEHLER: Ein anderes Programm hat die Sperre"}, false, nullptr},
        {"write cancelled", befund(true, E::Abbruch, S::Frei, false, false, true), Ort::Stapel, false, -3,
         {"FEHLER: Daten\xFC" "bertragung vom PC zum KRB " + ort + " wurde abgebrochen!", "FEHLER: Der KRB"}, false,
         nullptr},
        {"read good", befund(false, E::Erfolg), Ort::Stapel, true, 0, {"OK: Die Konfiguration des KRB " + ort}, true,
         nullptr},
        // The table read twice with the same rejected values: named in the result.
        {"read with rejected values", abgelehnt, Ort::Stapel, true, 0,
         {"OK: Die Konfiguration", "Warnung! Die Tabelle \"Wochenprogramm\" wurde zweimal gleich"}, true, nullptr},
        {"read past a lock freed as left over", befund(false, E::Erfolg, S::AltFreigegeben, true), Ort::Stapel, true,
         -2, {"FEHLER: Der KRB " + ort + " war f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt"}, false, nullptr},
        {"read past a lock, no backup yet", befund(false, E::Erfolg, S::Frei, true, true), Ort::Stapel, false, -2,
         {"FEHLER: Der KRB " + ort + " war f\xFC" "r eine"}, true, nullptr},
        {"read during which a write began", befund(false, E::Erfolg, S::Schreibend, false, true), Ort::Stapel, true, -2,
         {"FEHLER: W\xE4" "hrend des Lesens hat eine \xDC" "bertragung"}, false, nullptr},
        {"read during which a write began, window", befund(false, E::Erfolg, S::Schreibend, false, true), Ort::Fenster,
         true, 0, {}, false, "W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB begonnen."},
        {"read cancelled in its wait, lock stands", befund(false, E::Abbruch, S::Steht, true), Ort::Stapel, true, -3,
         {"FEHLER: Daten\xFC" "bertragung vom KRB zum PC " + ort + " wurde abgebrochen!", "FEHLER: Die Sperre des KRB"},
         false, nullptr},
        {"read disturbed on the line", gestoert, Ort::Stapel, true, -3, {"FEHLER: Beim Lesen der Tabelle \"Ausnahmetage\""},
         false, nullptr},
        {"read failed", befund(false, E::Fehler), Ort::Stapel, true, -1,
         {"FEHLER: Bei der Daten\xFC" "bertragung vom KRB zum PC " + ort}, false, nullptr},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const TUebertragungsmeldung m = UebertragungsausgangMelden(f.befund, Umfeld(f.ort, f.dateiDa, false, false));
        EXPECT_EQ(ErsterFehlercode(m), f.code);
        ASSERT_EQ(m.Zeilen.size(), f.anfaenge.size()) << Alles(m);
        for (size_t i = 0; i < f.anfaenge.size(); ++i) EXPECT_EQ(m.Zeilen[i].Text.rfind(f.anfaenge[i], 0), 0u) << m.Zeilen[i].Text;
        EXPECT_EQ(m.Speichern, f.speichern);
        if (f.inDerBox) EXPECT_TRUE(Enthaelt(m.Box, f.inDerBox)) << m.Box;
        else EXPECT_EQ(m.Box, "");
    }
}

}  // namespace
