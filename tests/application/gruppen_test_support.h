#pragma once
// Channels, groups, switching operations and day programs for the tests of the editor pages, and
// the message boxes they answer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KRBVAR.h"
#include "Konfiguration.h"
#include "obj_msgdlg.h"

namespace gruppen_test {

inline TKanal Kanal(uint8_t busAdr, uint8_t station, uint16_t kanal, const char* name, uint16_t offs = 0) {
    TKanal k;
    std::memset(&k, 0, sizeof k);
    k.BusAdr = busAdr;
    k.KRQNr = station;
    k.Kanal = kanal;
    k.Offs = offs;
    k.Name.set(name);
    return k;
}

inline void KanaeleSetzen(TKonfiguration& konfiguration, const std::vector<TKanal>& kanaele) {
    konfiguration.Kanaele.Anzahl = static_cast<uint16_t>(kanaele.size());
    for (std::size_t i = 0; i < kanaele.size(); ++i) konfiguration.Kanaele.nr(i + 1) = kanaele[i];
}

// A group of switching entries with one state (1 EIN).
inline void GruppeSetzen(TGruppe& g, const char* name, const std::vector<uint8_t>& kanaele, uint8_t zustand = 1) {
    GruppeLeeren(g);
    g.Name.set(name);
    g.Anzahl = static_cast<uint16_t>(kanaele.size());
    for (std::size_t i = 0; i < kanaele.size(); ++i) {
        g.nr(i + 1).Kanal = kanaele[i];
        g.nr(i + 1).Laenge = 1;
        g.nr(i + 1).Wert[0] = zustand;
    }
}

// Appends a group to the record; its number.
inline std::size_t GruppeAnhaengen(TKonfiguration& konfiguration, const char* name, const std::vector<uint8_t>& kanaele) {
    const std::size_t n = konfiguration.Gruppen.anzahl() + 1;
    GruppeSetzen(konfiguration.Gruppen.nr(n), name, kanaele);
    konfiguration.Gruppen.Anzahl = static_cast<uint16_t>(n);
    return n;
}

// Appends a channel to the record; its number.
inline std::size_t KanalAnhaengen(TKonfiguration& konfiguration, const TKanal& kanal) {
    const std::size_t n = konfiguration.Kanaele.anzahl() + 1;
    konfiguration.Kanaele.nr(n) = kanal;
    konfiguration.Kanaele.Anzahl = static_cast<uint16_t>(n);
    return n;
}

// Appends a switching operation (its time a day fraction) to the record; its number.
inline std::size_t SchaltvorgangAnhaengen(TKonfiguration& konfiguration, const char* name, double zeit,
                                          const std::vector<uint16_t>& gruppen,
                                          uint8_t profil = ProfilGruppenSchalten) {
    const std::size_t n = konfiguration.Schaltvorgaenge.anzahl() + 1;
    TSchaltvorgang& s = konfiguration.Schaltvorgaenge.nr(n);
    s.Name.set(name);
    s.Zeit = zeit;
    s.Profil = profil;
    s.Anzahl = static_cast<uint16_t>(gruppen.size());
    for (std::size_t i = 0; i < TSchaltvorgang::MaxGruppen; ++i) s.Gruppen[i] = i < gruppen.size() ? gruppen[i] : 0;
    konfiguration.Schaltvorgaenge.Anzahl = static_cast<uint16_t>(n);
    return n;
}

// Appends a day program to the record; its number.
inline std::size_t TagesprogrammAnhaengen(TKonfiguration& konfiguration, const char* name,
                                          const std::vector<uint16_t>& vorgaenge) {
    const std::size_t n = konfiguration.Tagesprogramme.anzahl() + 1;
    TTagesprogramm& t = konfiguration.Tagesprogramme.nr(n);
    t.Name.set(name);
    t.Anzahl = static_cast<uint16_t>(vorgaenge.size());
    for (std::size_t i = 0; i < vorgaenge.size(); ++i) t.Schaltvorgaenge[i] = vorgaenge[i];
    konfiguration.Tagesprogramme.Anzahl = static_cast<uint16_t>(n);
    return n;
}

// Appends an exception range to the record; its number.
inline std::size_t AusnahmeAnhaengen(TKonfiguration& konfiguration, double von, double bis, uint16_t tagesprogramm,
                                     const std::string& text) {
    const std::size_t n = konfiguration.Ausnahmetage.anzahl() + 1;
    TAusnahmetag& a = konfiguration.Ausnahmetage.nr(n);
    a.ErsterTag = von;
    a.LetzterTag = bis;
    a.Tagesprogramm = tagesprogramm;
    a.Text.set(text);
    konfiguration.Ausnahmetage.Anzahl = static_cast<uint16_t>(n);
    return n;
}

// The time of day h:m:s as a day fraction.
inline double Uhr(int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / 86400.0; }

// Every message box of a test: its text is kept; it is answered by the queued answers in order, then
// by its first button.
struct TFragen {
    std::vector<std::string> texte;
    std::vector<MsgDlgKnopf> antworten;

    void Anmelden() {
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            texte.push_back(a.Text);
            if (antworten.empty()) return a.Knoepfe.front();
            const MsgDlgKnopf k = antworten.front();
            antworten.erase(antworten.begin());
            return k;
        });
    }
    static void Abmelden() { TobjMsgDlg::AntwortgeberSetzen({}); }
    // A box whose text holds teil was shown.
    bool Gefragt(const std::string& teil) const {
        for (const std::string& t : texte)
            if (t.find(teil) != std::string::npos) return true;
        return false;
    }
};

// The program's record emptied for each test of an editor page without a window, its message boxes
// answered by boxen.
class TSeitenTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrbvarInitialisieren();
        KonfigurationLeeren(Konfiguration, true);
        KeineSchalthandlungenText = "_Keine Schalthandlungen_";
        boxen.Anmelden();
    }
    void TearDown() override { TFragen::Abmelden(); }

    TFragen boxen;
};

}  // namespace gruppen_test
