/*
 * Resets a configuration record in place, table by table. Each table routine sets the count and
 * then walks the full capacity, so entries behind the count do not keep old values in the cleared
 * fields. Texts only lose their length byte and reserved bytes keep their content, so a cleared
 * record need not be all zeros.
 */
#include "Konfiguration.h"

#include "clock.h"

void KanalLeeren(TKanal& kanal) {
    kanal.BusAdr = 0;
    kanal.KRQNr = 0;
    kanal.Name.clear();
    kanal.Kanal = 0;
    kanal.Offs = 0;
    kanal.CSV_ID = 0;
    kanal.ID = 0;
    kanal.Version = 0;
}

void KanaeleLeeren(TKonfiguration& k) {
    k.Kanaele.Anzahl = 0;
    for (TKanal& kanal : k.Kanaele.Eintraege) KanalLeeren(kanal);
}

void GruppeLeeren(TGruppe& g) {
    g.Name.clear();
    g.Anzahl = 0;
    for (TGruppenEintrag& e : g.Eintraege) {
        e.Kanal = 0;
        // The default entry is a one-byte value with only Wert[0] set, so wertAlsInt32 returns 1.
        e.Laenge = 1;
        e.Wert[0] = 1;
        e.Wert[1] = 0;
        e.Wert[2] = 0;
        e.Wert[3] = 0;
    }
}

void GruppenLeeren(TKonfiguration& k) {
    k.Gruppen.Anzahl = 0;
    for (TGruppe& g : k.Gruppen.Eintraege) GruppeLeeren(g);
}

void SchaltvorgaengeLeeren(TKonfiguration& k) {
    k.Schaltvorgaenge.Anzahl = 0;
    for (TSchaltvorgang& s : k.Schaltvorgaenge.Eintraege) {
        s.Name.clear();
        // Half a day as a date-time fraction, that is 12:00 noon.
        s.Zeit = 0.5;
        s.Profil = ProfilGruppenSchalten;
        s.Anzahl = 0;
        for (TWord& g : s.Gruppen) g = 0;
    }
}

void TagesprogrammeLeeren(TKonfiguration& k) {
    k.Tagesprogramme.Anzahl = 0;
    for (TTagesprogramm& t : k.Tagesprogramme.Eintraege) {
        t.Name.clear();
        t.Anzahl = 0;
        for (TWord& s : t.Schaltvorgaenge) s = 0;
    }
}

void WochenprogrammeLeeren(TKonfiguration& k) {
    const double jetzt = platform::LocalNowDateTime();
    // Unlike the other tables, this one is never cleared to zero entries: one week program stays
    // in use, with day-program number 0 on all seven weekdays.
    k.Wochenprogramme.Anzahl = 1;
    for (TWochenprogramm& w : k.Wochenprogramme.Eintraege) {
        for (TWord& t : w.Tagesprogramme) t = 0;
        w.GueltigAb = jetzt;
    }
}

void AusnahmetageLeeren(TKonfiguration& k) {
    const double jetzt = platform::LocalNowDateTime();
    k.Ausnahmetage.Anzahl = 0;
    for (TAusnahmetag& a : k.Ausnahmetage.Eintraege) {
        a.Text.clear();
        a.ErsterTag = jetzt;
        a.LetzterTag = jetzt;
        a.Tagesprogramm = 1;
        a.Kennung = 0;
    }
}

void KonfigurationLeeren(TKonfiguration& k, bool mitKanaelen) {
    if (mitKanaelen) KanaeleLeeren(k);
    GruppenLeeren(k);
    SchaltvorgaengeLeeren(k);
    TagesprogrammeLeeren(k);
    WochenprogrammeLeeren(k);
    AusnahmetageLeeren(k);
}
