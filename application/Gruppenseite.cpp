#include "Gruppenseite.h"

#include <algorithm>
#include <cstring>

#include "Editorseiten.h"
#include "KRBCSV.h"
#include "KRBVAR.h"
#include "case_fold.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

namespace {

std::string Tx(const char* text) { return Sprache.Uebersetzen(text); }

bool GleicherName(const std::string& a, const std::string& b) {
    return platform::EqualsIgnoringCase1252(Trimmen(a), Trimmen(b));
}

std::size_t GruppenAnzahl(const TKonfiguration& k) { return std::min<std::size_t>(k.Gruppen.anzahl(), MaxGruppen); }

// Removes entry position p (1..count) of a group: the later ones move up, the freed last is emptied.
void EintragEntfernen(TGruppe& gruppe, std::size_t p) {
    const std::size_t n = EintragAnzahl(gruppe);
    if (p < 1 || p > n) return;
    for (std::size_t i = p; i < n; ++i) gruppe.nr(i) = gruppe.nr(i + 1);
    TGruppenEintrag& frei = gruppe.nr(n);
    frei.Kanal = 0;
    frei.Laenge = 0;
    std::memset(frei.Wert, 0, sizeof frei.Wert);
    gruppe.Anzahl = static_cast<uint16_t>(n - 1);
}

std::size_t ParameterEintrag(const TObj_ParamInfo& parameter, const TGruppe& gruppe,
                             const TKonfiguration& konfiguration) {
    const int n = ParameterKanalnummer(parameter, konfiguration);
    if (n <= 0) return 0;
    for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e)
        if (gruppe.nr(e).Kanal == n) return e;
    return 0;
}

}  // namespace

std::string ZustandText(uint8_t wert) {
    switch (wert) {
        case ZustandEin: return Tx("EIN");
        case ZustandAus: return Tx("AUS");
        case ZustandReg: return Tx("REG");
        default: return {};
    }
}

const TKanal* KanalDesEintrags(const TGruppenEintrag& eintrag, const TKonfiguration& konfiguration) {
    const std::size_t n = eintrag.Kanal;
    if (n < 1 || n > std::min<std::size_t>(konfiguration.Kanaele.anzahl(), MaxKanaele)) return nullptr;
    return &konfiguration.Kanaele.nr(n);
}

std::size_t EintragAnzahl(const TGruppe& gruppe) {
    return std::min<std::size_t>(gruppe.Anzahl.get(), TGruppe::MaxEintraege);
}

bool KanalnummerInGruppe(std::size_t kanal, const TGruppe& gruppe) {
    for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e)
        if (gruppe.nr(e).Kanal == kanal) return true;
    return false;
}

bool KanalInGruppe(const TKanal& kanal, const TGruppe& gruppe, const TKonfiguration& konfiguration) {
    for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e) {
        const TKanal* k = KanalDesEintrags(gruppe.nr(e), konfiguration);
        if (k != nullptr && k->BusAdr == kanal.BusAdr && k->KRQNr == kanal.KRQNr && k->Kanal.get() == kanal.Kanal.get() &&
            k->Offs.get() == kanal.Offs.get())
            return true;
    }
    return false;
}

bool KanalZurGruppeHinzufuegen(std::size_t kanal, TGruppe& gruppe, const TKonfiguration& konfiguration) {
    if (kanal < 1 || kanal > std::min<std::size_t>(konfiguration.Kanaele.anzahl(), MaxKanaele)) return false;
    if (KanalInGruppe(konfiguration.Kanaele.nr(kanal), gruppe, konfiguration)) return false;
    const std::size_t n = EintragAnzahl(gruppe);
    if (n >= TGruppe::MaxEintraege) return false;
    TGruppenEintrag& e = gruppe.nr(n + 1);
    e.Kanal = static_cast<uint8_t>(kanal);
    e.Laenge = 1;
    std::memset(e.Wert, 0, sizeof e.Wert);
    e.Wert[0] = ZustandEin;
    gruppe.Anzahl = static_cast<uint16_t>(n + 1);
    return true;
}

std::string GruppenMitKanal(std::size_t kanal, const TKonfiguration& konfiguration) {
    std::string namen;
    for (std::size_t g = 1; g <= GruppenAnzahl(konfiguration); ++g) {
        const TGruppe& gruppe = konfiguration.Gruppen.nr(g);
        if (!KanalnummerInGruppe(kanal, gruppe)) continue;
        if (!namen.empty()) namen += "\n";
        namen += gruppe.Name.str();
    }
    return namen;
}

bool KanalStationUeber10(std::size_t kanal, const TKonfiguration& konfiguration) {
    if (kanal < 1 || kanal > std::min<std::size_t>(konfiguration.Kanaele.anzahl(), MaxKanaele)) return false;
    return konfiguration.Kanaele.nr(kanal).KRQNr > 10;
}

std::size_t GruppennummerSuchen(const std::string& name, const TKonfiguration& konfiguration) {
    for (std::size_t g = 1; g <= GruppenAnzahl(konfiguration); ++g)
        if (GleicherName(konfiguration.Gruppen.nr(g).Name.str(), name)) return g;
    return 0;
}

void GruppenEintraegeSortieren(TGruppe& gruppe, const TKonfiguration& konfiguration) {
    const auto schluessel = [&](const TGruppenEintrag& e) -> int32_t {
        const TKanal* k = KanalDesEintrags(e, konfiguration);
        if (k == nullptr) return 0;
        return static_cast<int32_t>(static_cast<uint32_t>(k->BusAdr) * 65536u + static_cast<uint32_t>(k->KRQNr) * 256u +
                                    k->Kanal.get());
    };
    const std::size_t n = EintragAnzahl(gruppe);
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = i + 1; j <= n; ++j)
            if (schluessel(gruppe.nr(j)) < schluessel(gruppe.nr(i))) std::swap(gruppe.nr(i), gruppe.nr(j));
}

bool GruppenKonflikteSuchen(const TGruppe& gruppe, const TKonfiguration& konfiguration, std::string& text) {
    text.clear();
    const std::size_t k = GruppennummerSuchen(gruppe.Name.str(), konfiguration);
    if (k == 0) return false;
    const std::size_t vorgaenge = std::min<std::size_t>(konfiguration.Schaltvorgaenge.anzahl(), MaxSchaltvorgaenge);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        const TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        const std::size_t anzahl = std::min<std::size_t>(sv.Anzahl.get(), TSchaltvorgang::MaxGruppen);
        bool enthalten = false;
        for (std::size_t i = 0; i < anzahl; ++i) enthalten = enthalten || sv.Gruppen[i].get() == k;
        if (!enthalten) continue;
        std::string teil;
        for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e) {
            const TGruppenEintrag& eintrag = gruppe.nr(e);
            for (std::size_t i = 0; i < anzahl; ++i) {
                const std::size_t l = sv.Gruppen[i].get();
                if (l == k || l < 1 || l > GruppenAnzahl(konfiguration)) continue;
                if (!KanalnummerInGruppe(eintrag.Kanal, konfiguration.Gruppen.nr(l))) continue;
                const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration);
                if (!teil.empty()) teil += ", ";
                teil += kanal != nullptr ? kanal->Name.str() : std::string();
            }
        }
        if (!teil.empty())
            text += Tx("- Schaltvorgang: ") + sv.Name.str() + "\n\r" + Tx("    - Kanal: ") + teil + "\n\r";
    }
    return !text.empty();
}

std::string SchaltvorgaengeMitGruppe(std::size_t gruppe, const TKonfiguration& konfiguration) {
    std::string zeilen;
    const std::size_t vorgaenge = std::min<std::size_t>(konfiguration.Schaltvorgaenge.anzahl(), MaxSchaltvorgaenge);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        const TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        const std::size_t anzahl = std::min<std::size_t>(sv.Anzahl.get(), TSchaltvorgang::MaxGruppen);
        for (std::size_t i = 0; i < anzahl; ++i) {
            if (sv.Gruppen[i].get() != gruppe) continue;
            if (!zeilen.empty()) zeilen += "\n";
            zeilen += Format("%s : %s", DatumZeitMuster("hh:nn:ss", sv.Zeit.get()), sv.Name.str());
        }
    }
    return zeilen;
}

void GruppeLoeschen(std::size_t gruppe, TKonfiguration& konfiguration) {
    const std::size_t anzahl = GruppenAnzahl(konfiguration);
    if (gruppe < 1 || gruppe > anzahl) return;
    for (std::size_t g = gruppe; g < MaxGruppen; ++g) konfiguration.Gruppen.nr(g) = konfiguration.Gruppen.nr(g + 1);
    konfiguration.Gruppen.Anzahl = static_cast<uint16_t>(anzahl - 1);
    GruppenverweiseNachLoeschen(gruppe, konfiguration);
}

void GruppenverweiseNachLoeschen(std::size_t gruppe, TKonfiguration& konfiguration) {
    const std::size_t vorgaenge = std::min<std::size_t>(konfiguration.Schaltvorgaenge.anzahl(), MaxSchaltvorgaenge);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        const std::size_t anzahl = std::min<std::size_t>(sv.Anzahl.get(), TSchaltvorgang::MaxGruppen);
        for (std::size_t i = 0; i < anzahl; ++i)
            if (sv.Gruppen[i].get() > gruppe) sv.Gruppen[i] = static_cast<uint16_t>(sv.Gruppen[i].get() - 1);
    }
}

int ParameterKanalnummer(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration) {
    const std::size_t anzahl = std::min<std::size_t>(konfiguration.Kanaele.anzahl(), MaxKanaele);
    for (std::size_t i = 1; i <= anzahl; ++i) {
        const TKanal& k = konfiguration.Kanaele.nr(i);
        if (k.BusAdr == parameter.Busadresse && k.Kanal.get() == parameter.SWNO && k.Offs.get() == parameter.OFFSET &&
            k.KRQNr == parameter.Art)
            return static_cast<int>(i);
    }
    return -1;
}

bool ParameterInGruppeSetzen(const TObj_ParamInfo& parameter, TGruppe& gruppe, const TKonfiguration& konfiguration) {
    const int n = ParameterKanalnummer(parameter, konfiguration);
    if (n <= 0) return false;
    std::size_t p = ParameterEintrag(parameter, gruppe, konfiguration);
    if (p == 0) {
        const std::size_t anzahl = EintragAnzahl(gruppe);
        if (anzahl >= TGruppe::MaxEintraege) return false;
        p = anzahl + 1;
        gruppe.Anzahl = static_cast<uint16_t>(p);
        gruppe.nr(p).Kanal = static_cast<uint8_t>(n);
    }
    TGruppenEintrag& e = gruppe.nr(p);
    e.Laenge = static_cast<uint8_t>(std::min<uint16_t>(parameter.LAENGE, 4));
    std::memcpy(e.Wert, parameter.Rohwert, sizeof e.Wert);
    return true;
}

bool ParameterAusGruppeEntfernen(const TObj_ParamInfo& parameter, TGruppe& gruppe,
                                 const TKonfiguration& konfiguration) {
    const std::size_t p = ParameterEintrag(parameter, gruppe, konfiguration);
    if (p == 0) return false;
    EintragEntfernen(gruppe, p);
    GruppeGeaendert = true;
    return true;
}

bool ParameterInGruppe(const TObj_ParamInfo& parameter, const TGruppe& gruppe, const TKonfiguration& konfiguration) {
    return ParameterEintrag(parameter, gruppe, konfiguration) != 0;
}

std::string GruppenMitParameter(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration) {
    const int n = ParameterKanalnummer(parameter, konfiguration);
    return n <= 0 ? std::string() : GruppenMitKanal(static_cast<std::size_t>(n), konfiguration);
}

// ---------------------------------------------------------------------------------------------------

Tobj_Gruppenparam::Tobj_Gruppenparam(int32_t nummer, const TKonfiguration& konfiguration) {
    Laden(nummer, konfiguration);
}

void Tobj_Gruppenparam::Laden(int32_t nummer, const TKonfiguration& konfiguration) {
    if (nummer < 1 || static_cast<std::size_t>(nummer) > GruppenAnzahl(konfiguration)) {
        Index = -1;
        Name.clear();
        Anzahl = 0;
        std::memset(Eintraege.data(), 0, sizeof(TGruppenEintrag) * Eintraege.size());
        return;
    }
    const TGruppe& g = konfiguration.Gruppen.nr(static_cast<std::size_t>(nummer));
    Index = nummer;
    Name = g.Name.str();
    Anzahl = g.Anzahl.get();
    std::memcpy(Eintraege.data(), g.Eintraege, sizeof(TGruppenEintrag) * Eintraege.size());
}

// ---------------------------------------------------------------------------------------------------

TGruppenseite::TGruppenseite(TKonfiguration& konfiguration, TGruppe& puffer, TKanalseite& kanalseite)
    : konfiguration_(konfiguration), puffer_(puffer), kanalseite_(kanalseite) {}

int TGruppenseite::ListenIndex(const std::string& name) const {
    for (std::size_t i = 0; i < Gruppen.size(); ++i)
        if (platform::EqualsIgnoringCase1252(Gruppen[i].Text, name)) return static_cast<int>(i);
    return -1;
}

int TGruppenseite::ListenIndexDerNummer(int32_t nummer) const {
    for (std::size_t i = 0; i < Gruppen.size(); ++i)
        if (Gruppen[i].Objekt->Index == nummer) return static_cast<int>(i);
    return -1;
}

void TGruppenseite::ListeSortieren() {
    std::stable_sort(Gruppen.begin(), Gruppen.end(),
                     [](const TGruppeneintrag& a, const TGruppeneintrag& b) { return ListentextVor(a.Text, b.Text); });
}

void TGruppenseite::ListeneintragHinzufuegen(std::size_t nummer) {
    TGruppeneintrag e;
    e.Objekt = std::make_unique<Tobj_Gruppenparam>(static_cast<int32_t>(nummer), konfiguration_);
    e.Text = e.Objekt->Name;
    Gruppen.push_back(std::move(e));
}

void TGruppenseite::ListeFuellen() {
    Gruppen.clear();
    GruppenAuswahl = -1;
    const std::size_t anzahl = GruppenAnzahl(konfiguration_);
    Gruppen.reserve(anzahl);
    for (std::size_t g = 1; g <= anzahl; ++g) ListeneintragHinzufuegen(g);
    ListeSortieren();
}

void TGruppenseite::Laden() {
    kanalseite_.Fuellen();
    ListeFuellen();
    if (Gruppen.empty()) {
        GruppeLeeren(puffer_);
    } else {
        const std::size_t nummer = static_cast<std::size_t>(Gruppen.front().Objekt->Index);
        puffer_ = konfiguration_.Gruppen.nr(nummer);
    }
    Anzeigen();
    GruppeGeaendert = false;
}

void TGruppenseite::GitterFuellen(bool zwischenablage) {
    std::size_t zeile = 0;
    std::string letzter;
    bool geschrieben = false;
    for (std::size_t e = 1; e <= EintragAnzahl(puffer_) && zeile < Gitter.size(); ++e) {
        const TGruppenEintrag& eintrag = puffer_.nr(e);
        const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration_);
        if (kanal != nullptr && IstParameterkanal(kanal->KRQNr)) continue;
        Gitter[zeile] = {kanal != nullptr ? kanal->Name.str() : std::string(), ZustandText(eintrag.Wert[0]), e};
        letzter = Gitter[zeile].Name;
        geschrieben = true;
        ++zeile;
    }
    for (; zeile < Gitter.size(); ++zeile) Gitter[zeile] = {};
    if (geschrieben && zwischenablage) TextInZwischenablage(letzter);
}

void TGruppenseite::Anzeigen() {
    ++AnzeigeZaehler;
    Gruppenname = Trimmen(puffer_.Name.str());
    GitterFuellen(false);
    GruppenParam.clear();
    for (std::size_t e = 1; e <= EintragAnzahl(puffer_); ++e) {
        const TGruppenEintrag& eintrag = puffer_.nr(e);
        const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration_);
        if (kanal == nullptr || !IstParameterkanal(kanal->KRQNr)) continue;
        TParameterEintrag p;
        p.Info = ParameterbeschreibungZuKanal(*kanal);
        std::memcpy(p.Info->Rohwert, eintrag.Wert, sizeof eintrag.Wert);
        std::string wert;
        p.Info->WertText(wert);
        p.Text = ListenbezeichnungBilden(p.Info->Name, p.Info->Busadresse, p.Info->GeraetetypName()) +
                 Format(" = %s %s", wert, p.Info->Einheitentext);
        GruppenParam.push_back(std::move(p));
    }
    std::stable_sort(GruppenParam.begin(), GruppenParam.end(),
                     [](const TParameterEintrag& a, const TParameterEintrag& b) { return ListentextVor(a.Text, b.Text); });
}

void TGruppenseite::ZustaendeUebernehmen() {
    const std::string ein = Tx("EIN"), aus = Tx("AUS"), reg = Tx("REG");
    for (const TGitterzeile& z : Gitter) {
        if (z.Eintrag < 1 || z.Eintrag > EintragAnzahl(puffer_)) continue;
        const std::string zustand = Trimmen(z.Zustand);
        uint8_t wert = 0;
        if (zustand == ein) wert = ZustandEin;
        else if (zustand == aus) wert = ZustandAus;
        else if (zustand == reg) wert = ZustandReg;
        if (wert != 0) puffer_.nr(z.Eintrag).Wert[0] = wert;
    }
}

void TGruppenseite::NameGeaendert(const std::string& text) {
    const std::string name = Trimmen(text);
    Gruppenname = text;
    if (!name.empty()) GruppenAuswahl = ListenIndex(name);
    puffer_.Name.set(name.substr(0, TGruppe{}.Name.Kapazitaet));
    GruppeGeaendert = true;
}

void TGruppenseite::GruppeGewaehlt(int index) {
    GruppenAuswahl = index >= 0 && index < static_cast<int>(Gruppen.size()) ? index : -1;
    const int32_t nummer = GruppenAuswahl >= 0 ? Gruppen[GruppenAuswahl].Objekt->Index : -1;
    if (GruppeGeaendert && puffer_.Anzahl.get() > 0) {
        if (MsgDlg.Zeigen(Tx("Wollen Sie die bestehende Gruppe ablegen?"), mtInformation, 0, mbYes | mbNo) == idYes) {
            ZustaendeUebernehmen();
            Ablegen();
            if (GruppeNichtAbgelegt) {
                // The user keeps the edits: nothing replaces them.
                GruppenAuswahl = -1;
                return;
            }
            GruppenAuswahl = ListenIndexDerNummer(nummer);
        }
    }
    if (GruppenAuswahl < 0) return;
    const Tobj_Gruppenparam& g = *Gruppen[GruppenAuswahl].Objekt;
    GruppeLeeren(puffer_);
    puffer_.Name.set(g.Name);
    puffer_.Anzahl = g.Anzahl;
    std::memcpy(puffer_.Eintraege, g.Eintraege.data(), sizeof(TGruppenEintrag) * g.Eintraege.size());
    Anzeigen();
    GruppeGeaendert = false;
    if (!Gruppenname.empty()) {
        const int i = ListenIndex(Gruppenname);
        if (i >= 0) GruppenAuswahl = i;
    }
}

bool TGruppenseite::Ablegen() {
    GruppeNichtAbgelegt = false;
    std::string konflikte;
    if (GruppenKonflikteSuchen(puffer_, konfiguration_, konflikte)) {
        MsgDlg.Zeigen(Tx("Die \xC4nderung in der Gruppe w\xFCrde dazu f\xFChren, da\xDF der gleiche Kanal bei einem "
                         "Schaltvorgang zwei oder mehrmals geschaltet w\xFCrde:") +
                          "\n\r" + Tx("Folgende Schaltvorg\xE4nge w\xE4ren betroffen:") + "\n\r" + konflikte +
                          Tx("Die Gruppe kann nicht abgelegt werden!"),
                      mtWarnung, 0, mbOK);
        return false;
    }
    const std::string name = Trimmen(Gruppenname);
    if (name.empty()) {
        MsgDlg.Zeigen(Tx("Bitte geben Sie der Gruppe einen eindeutigen Namen!"), mtInformation, 0, mbOK);
        NamenfeldFokus = true;
        GruppeNichtAbgelegt = true;
        return false;
    }
    if (puffer_.Anzahl.get() == 0) {
        MsgDlg.Zeigen(Tx("Es sind keine Schaltkan\xE4le in der Gruppe definiert!"), mtInformation, 0, mbOK);
        return false;
    }
    puffer_.Name.set(name.substr(0, TGruppe{}.Name.Kapazitaet));
    GruppenEintraegeSortieren(puffer_, konfiguration_);
    const std::string gespeichert = puffer_.Name.str();
    const int index = ListenIndex(gespeichert);
    if (index < 0) {
        const std::size_t anzahl = GruppenAnzahl(konfiguration_);
        if (anzahl >= MaxGruppen) {
            MsgDlg.Zeigen(Format(Tx("Es k\xF6nnen maximal %s Schaltgruppen definiert werden!"), std::to_string(anzahl)),
                          mtInformation, 0, mbOK);
            return false;
        }
        konfiguration_.Gruppen.Anzahl = static_cast<uint16_t>(anzahl + 1);
        konfiguration_.Gruppen.nr(anzahl + 1) = puffer_;
        ListeneintragHinzufuegen(anzahl + 1);
    } else {
        const std::size_t nummer = GruppennummerSuchen(gespeichert, konfiguration_);
        if (nummer != 0) konfiguration_.Gruppen.nr(nummer) = puffer_;
        Gruppen[index].Objekt->Laden(Gruppen[index].Objekt->Index, konfiguration_);
        Gruppen[index].Text = Gruppen[index].Objekt->Name;
    }
    GruppenAuswahl = -1;
    GruppeLeeren(puffer_);
    Anzeigen();
    GruppeGeaendert = false;
    ListeSortieren();
    return true;
}

void TGruppenseite::ZustandTaste(char taste) {
    const int i = GitterZeile - ErsteDatenzeile;
    if (i < 0 || i >= static_cast<int>(Gitter.size()) || Gitter[i].Eintrag == 0) return;
    const auto erstes = [](const std::string& t) { return t.empty() ? '\0' : t[0]; };
    const char gross = Grossbuchstaben(std::string(1, taste))[0];
    if (gross == erstes(Grossbuchstaben(Tx("E")))) {
        Gitter[i].Zustand = Tx("EIN");
    } else if (gross == erstes(Grossbuchstaben(Tx("A")))) {
        Gitter[i].Zustand = Tx("AUS");
    } else if (gross == erstes(Grossbuchstaben(Tx("R"))) && RegErlaubt()) {
        Gitter[i].Zustand = Tx("REG");
    } else {
        return;
    }
    GruppeGeaendert = true;
}

bool TGruppenseite::ZustandsmenueErlaubt() const {
    const int i = GitterZeile - ErsteDatenzeile;
    return i >= 0 && i < static_cast<int>(Gitter.size()) && Gitter[i].Eintrag != 0;
}

bool TGruppenseite::RegErlaubt() const {
    if (!ZustandsmenueErlaubt()) return false;
    const std::size_t e = Gitter[GitterZeile - ErsteDatenzeile].Eintrag;
    return e <= EintragAnzahl(puffer_) && !KanalStationUeber10(puffer_.nr(e).Kanal, konfiguration_);
}

void TGruppenseite::ZustandGewaehlt(int tag) {
    if (!ZustandsmenueErlaubt()) return;
    std::string& zustand = Gitter[GitterZeile - ErsteDatenzeile].Zustand;
    if (tag == 1) zustand = Tx("EIN");
    else if (tag == 2) zustand = Tx("AUS");
    else if (tag == 3 && RegErlaubt()) zustand = Tx("REG");
    else return;
    GruppeGeaendert = true;
}

bool TGruppenseite::KanalEntfernen() {
    if (!ZustandsmenueErlaubt()) return false;
    ZustaendeUebernehmen();
    EintragEntfernen(puffer_, Gitter[GitterZeile - ErsteDatenzeile].Eintrag);
    GitterFuellen();
    GruppeGeaendert = true;
    return true;
}

bool TGruppenseite::GruppeEntfernen() {
    if (GruppenAuswahl < 0 || GruppenAuswahl >= static_cast<int>(Gruppen.size())) return false;
    const int32_t nummer = Gruppen[GruppenAuswahl].Objekt->Index;
    if (nummer < 1) return false;
    const std::string zeilen = SchaltvorgaengeMitGruppe(static_cast<std::size_t>(nummer), konfiguration_);
    if (!zeilen.empty()) {
        MsgDlg.Zeigen(Tx("Diese Gruppe kann nicht entfernt werden da sie in folgenden Schaltvorg\xE4ngen benutzt "
                         "wird:") +
                          "\n\r" + zeilen,
                      mtInformation, 0, mbOK);
        return false;
    }
    GruppeLoeschen(static_cast<std::size_t>(nummer), konfiguration_);
    ListeFuellen();
    return true;
}

void TGruppenseite::Leeren() {
    GruppenAuswahl = -1;
    GruppeLeeren(puffer_);
    Anzeigen();
    GruppeGeaendert = false;
}

void TGruppenseite::FuerJedenKanalBilden() {
    const std::size_t kanaele = std::min<std::size_t>(konfiguration_.Kanaele.anzahl(), MaxKanaele);
    const std::pair<const char*, uint8_t> zustaende[] = {{"EIN", ZustandEin}, {"AUS", ZustandAus}, {"REG", ZustandReg}};
    for (std::size_t i = 1; i <= kanaele; ++i) {
        const TKanal& kanal = konfiguration_.Kanaele.nr(i);
        if (IstParameterkanal(kanal.KRQNr)) continue;
        for (const auto& [wort, wert] : zustaende) {
            if (wert == ZustandReg && kanal.KRQNr > 10) continue;
            const std::size_t anzahl = GruppenAnzahl(konfiguration_);
            if (anzahl >= MaxGruppen) {
                MsgDlg.Zeigen(Format(Tx("Es k\xF6nnen keine weiteren Gruppen erzeugt werden da das Maximum von %s "
                                        "erreicht ist!"),
                                     "300"),
                              mtFrage, 0, mbOK);
                ListeSortieren();
                return;
            }
            const std::string name = (kanal.Name.str() + " " + Tx(wort)).substr(0, TGruppe{}.Name.Kapazitaet);
            if (ListenIndex(name) >= 0) continue;
            TGruppe& g = konfiguration_.Gruppen.nr(anzahl + 1);
            GruppeLeeren(g);
            g.Name.set(name);
            g.Anzahl = 1;
            g.nr(1).Kanal = static_cast<uint8_t>(i);
            g.nr(1).Laenge = 1;
            g.nr(1).Wert[0] = wert;
            konfiguration_.Gruppen.Anzahl = static_cast<uint16_t>(anzahl + 1);
            ListeneintragHinzufuegen(anzahl + 1);
        }
    }
    ListeSortieren();
}

void TGruppenseite::KanalUmbenannt(std::size_t kanal, const std::string& name) {
    for (TGitterzeile& z : Gitter)
        if (z.Eintrag >= 1 && z.Eintrag <= EintragAnzahl(puffer_) && puffer_.nr(z.Eintrag).Kanal == kanal) z.Name = name;
}
