/*
 * Searches the bus for devices and their channels and maintains the switching channels of the
 * channel table. KanaeleSuchen fills GefundeneKanaele address by address; KanalUebernehmen copies
 * a found channel into the table, and Umbenennen writes a new name to the device and then to the
 * table. GewaehlteKanaele holds table numbers and is rebuilt after each change here, because the
 * table is sorted again. TobjGeraeteListe::Suchen is a separate walk over the bus that collects
 * devices instead of channels. Both searches let the window work through Warten and stop when
 * Abbruch is set.
 */
#include "Scanbus.h"

#include <algorithm>

#include "Editorseiten.h"
#include "Gruppentabelle.h"
#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "controller_values.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

TScanbusZeiten ScanbusZeiten;
TobjGeraeteListe BusGeraete;

namespace {

// Splits the status values for both searches: one below 256 other than 0 ends the search or asks
// the user, while one from 256 up just means no usable device at this address, and the search
// moves on.
bool IstStoerung(int status) { return status != 0 && status < 256; }

// A scan that got no answer: while the connection stands, the device at that address gave none (the
// controller passes requests on); without it, the controller cannot be reached. With the question
// whether to ask again or without.
std::string StoerungText(uint8_t adresse, bool wiederholen) {
    // The pointer is tested first, since there may be no connection object at all.
    if (!Kommunikation || !Kommunikation->IstVerbunden())
        return Tx(wiederholen ? "Kein Zugriff auf das KRB!\nWiederholen?" : "Kein Zugriff auf das KRB!");
    return Format(Tx(wiederholen ? "Keine Antwort vom Ger\xE4t an Busadresse %d!\nWiederholen?"
                                 : "Keine Antwort vom Ger\xE4t an Busadresse %d!"),
                  static_cast<int>(adresse));
}

// One channel name read: the pause before it, the read, the window's messages after it.
int KanalLesen(uint8_t busadresse, uint8_t station, uint16_t kanal, TKanalliste& liste,
               const std::function<void()>& gefunden) {
    Warten(ScanbusZeiten.KanalpauseMs);
    std::string name;
    // The station value decides the protocol: KanalartKRQamBus marks a KRQ directly on the bus,
    // anything else is handed on as the station within a KRP.
    const int status = station == KanalartKRQamBus ? KRQKanalnameLesen(busadresse, kanal, name)
                                                   : KRPKanalnameLesen(busadresse, station, kanal, name);
    Warten(0);
    // Abbruch can have been set while messages were handled. It is tested before the read status,
    // so a cancelled search is reported as cancelled even if the read failed, and the channel just
    // read is dropped.
    if (Abbruch) return StatusAbbruch;
    if (status != 0) return status;
    auto k = std::make_unique<Tobj_Kanalname>();
    k->Name = name;
    k->BusAdr = busadresse;
    k->Station = station;
    k->Kanal = kanal;
    // The list takes ownership first, so that the callback already finds the new channel in it.
    liste.push_back(std::move(k));
    if (gefunden) gefunden();
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// A found channel.

std::string Tobj_Kanalname::Beschreibung() const {
    if (Station == KanalartKRQamBus) return Format(Tx("Kanal %d im KRQ an Busadr. %d"), Kanal, BusAdr);
    if (Station == KanalartKRP) return Format(Tx("Kanal %d im KRP an Busadr. %d"), Kanal, BusAdr);
    // Station is a module number here: station 3, channel 5, address 12 gives "Kanal 5 im KRQ Nr.
    // 3 am KRP an Busadr. 12".
    return Format(Tx("Kanal %d im KRQ Nr. %d am KRP an Busadr. %d"), Kanal, Station, BusAdr);
}

std::string Tobj_Kanalname::Listenzeile() const {
    // Fixed columns for a font of equal character widths: the name fills 25 places, the address
    // stands in 28 to 30, the station begins at 36 and the channel at 45.
    return TextRechtsAuffuellen(Name, ' ', 25) + "  " + Format("%3d", BusAdr) + "     " +
           TextRechtsAuffuellen(StationText(Station), ' ', 6) + "   " + std::to_string(Kanal);
}

int Tobj_Kanalname::InGeraetSchreiben() const {
    if (Station == KanalartKRQamBus) return KRQKanalnameSchreiben(BusAdr, Kanal, Name);
    return KRPKanalnameSchreiben(BusAdr, Station, Kanal, Name);
}

void Tobj_Kanalname::InKanaltabelleUebernehmen(TKanaltabelle& tabelle, std::size_t anzahl) const {
    // Keeps the index within the table should the caller pass a larger count.
    anzahl = std::min<std::size_t>(anzahl, MaxKanaele);
    for (std::size_t i = 1; i <= anzahl; ++i) {
        TKanal& k = tabelle.nr(i);
        if (k.BusAdr != BusAdr || k.KRQNr != Station || k.Kanal != Kanal) continue;
        // The entry's own old name is emptied first, otherwise the check for a unique name would
        // meet it and treat an unchanged name as taken. There is no break, so further entries for
        // the same place are renamed too.
        k.Name.set("");
        k.Name.set(KanalnameEindeutig(Name, tabelle, anzahl).substr(0, KanalnameLaenge));
    }
}

// ---------------------------------------------------------------------------------------------------
// Reading the channels of one device.

int KRPKanaeleLesen(uint8_t busadresse, TKanalliste& liste, const std::function<void()>& gefunden) {
    uint8_t module = 0;
    if (const int status = KRPModulanzahlLesen(busadresse, module); status != 0) return status;
    // The count is the device's byte; the channel table names modules 1 to 10 only.
    module = std::min(module, MaxKRPModule);
    for (uint8_t m = 0; m <= module; ++m) {
        // Pass 0 covers the KRP's own 4 channels, each later pass the 8 of one module. A device
        // with 2 modules thus needs 4 + 8 + 8 = 20 reads.
        const uint16_t kanaele = m == 0 ? 4 : 8;
        for (uint16_t c = 1; c <= kanaele; ++c)
            if (const int status = KanalLesen(busadresse, m, c, liste, gefunden); status != 0) return status;
    }
    return 0;
}

int KRQKanaeleLesen(uint8_t busadresse, TKanalliste& liste, const std::function<void()>& gefunden) {
    // The first failure ends the reading; channels read before it stay in liste.
    for (uint16_t c = 1; c <= 8; ++c)
        if (const int status = KanalLesen(busadresse, KanalartKRQamBus, c, liste, gefunden); status != 0)
            return status;
    return 0;
}

const char* ScanEndtext(int status, bool alleGefragt) {
    // The status is that of the last address asked. A value from 256 up only says that no device
    // answered there, which is a normal end once the whole range was asked. The result is an
    // untranslated text that the callers pass through Tx.
    if (status == 0 || (alleGefragt && status >= 256)) return "Suche beendet!";
    if (status == StatusAbbruch) return "Suche abgebrochen!";
    return "Fehler beim Suchen aufgetreten!";
}

// ---------------------------------------------------------------------------------------------------
// The page.

TScanbus::TScanbus(TKonfiguration& konfiguration) : konfiguration_(konfiguration) {}

void TScanbus::Melden(const std::string& text) const {
    // Calling an empty std::function would throw, so the message is optional.
    if (Statusmeldung) Statusmeldung(text);
}

void TScanbus::GefundeneKanaeleFreigeben() { GefundeneKanaele.clear(); }

bool TScanbus::ErgebnisGilt(const std::string& verbindungsname, uint8_t busadresse) const {
    // An empty result does not count as valid, so a search that found nothing does not pass for a
    // usable one.
    return !GefundeneKanaele.empty() && verbindungsname == ScanVerbindungsname && busadresse == ScanBusadresse;
}

// False only when a disturbance broke off the search. A cancelled search or a failed channel read
// also returns true and is told apart by the end text alone; channels found until then stay in the
// list.
bool TScanbus::KanaeleSuchen() {
    StatusmeldungZaehler = -1;
    Abbruch = false;
    // The callback after the emptying lets the display drop the old channels before the first new
    // one arrives.
    GefundeneKanaeleFreigeben();
    if (KanalGefunden) KanalGefunden();
    int status = 0;
    bool alleGefragt = true;
    // The counter is wider than the address byte, so the loop would end even with a last address
    // of 255. Address 0 is asked here, whereas the device search begins at 1.
    for (unsigned a = 0; a <= ScanLetzteAdresse; ++a) {
        const auto adresse = static_cast<uint8_t>(a);
        Melden(Format(Tx("Pr\xFC" "fe Adresse %s..."), std::to_string(a)));
        std::string text;
        status = GeraetekennungLesen(adresse, text);
        if (IstStoerung(status)) {
            MsgDlg.Zeigen(StoerungText(adresse, false), mtWarnung, 0, mbOK);
            return false;
        }
        if (status >= 256) {
            Warten(0);
            if (Abbruch) {
                status = StatusAbbruch;
                alleGefragt = false;
                break;
            }
            continue;
        }
        // rfind with position 0 tests only the beginning of the text. Devices of another kind are
        // passed over with status 0.
        if (text.rfind("KRP", 0) == 0) {
            Melden(Format(Tx("KRP an Adresse %s gefunden! Lese Kan\xE4" "le..."), std::to_string(a)));
            status = KRPKanaeleLesen(adresse, GefundeneKanaele, KanalGefunden);
        } else if (text.rfind("KRQ", 0) == 0) {
            Melden(Format(Tx("KRQ an Adresse %s gefunden! Lese Kan\xE4" "le..."), std::to_string(a)));
            status = KRQKanaeleLesen(adresse, GefundeneKanaele, KanalGefunden);
        }
        // A failed or cancelled channel read ends the whole search, not just this device.
        if (status != 0) {
            alleGefragt = false;
            break;
        }
    }
    Melden(Tx(ScanEndtext(status, alleGefragt)));
    Warten(ScanbusZeiten.EndpauseMs);
    return true;
}

std::size_t TScanbus::AnzahlKanaeleUndParameter() const { return KanalAnzahl(konfiguration_); }

void TScanbus::GewaehlteKanaeleAnzeigen() {
    // Sorting moves the entries, so numbers noted earlier no longer fit and the list is built
    // anew. Call this after each change of the table.
    KanaltabelleSortieren(konfiguration_.Kanaele, KanalAnzahl(konfiguration_));
    GewaehlteKanaele.clear();
    for (std::size_t i = 1; i <= KanalAnzahl(konfiguration_); ++i)
        if (IstSchaltkanal(konfiguration_.Kanaele.nr(i).KRQNr)) GewaehlteKanaele.push_back(i);
}

std::string TScanbus::GewaehlterName(std::size_t item) const {
    return item < GewaehlteKanaele.size() ? konfiguration_.Kanaele.nr(GewaehlteKanaele[item]).Name.str() : std::string();
}

const Tobj_Kanalname* TScanbus::Gefunden(int item) const {
    // The returned pointer is borrowed from GefundeneKanaele and ends with the next search or
    // release.
    if (item < 0 || static_cast<std::size_t>(item) >= GefundeneKanaele.size()) return nullptr;
    return GefundeneKanaele[static_cast<std::size_t>(item)].get();
}

bool TScanbus::KanalInTabelleSuchen(const Tobj_Kanalname& kanal, std::size_t& nummer) const {
    for (std::size_t i = 1; i <= KanalAnzahl(konfiguration_); ++i) {
        const TKanal& k = konfiguration_.Kanaele.nr(i);
        // Address, station and channel number identify a channel; its name plays no part. Numbers
        // start at 1, which leaves 0 to mean not found.
        if (k.BusAdr == kanal.BusAdr && k.KRQNr == kanal.Station && k.Kanal == kanal.Kanal) {
            nummer = i;
            return true;
        }
    }
    nummer = 0;
    return false;
}

bool TScanbus::KanalUebernehmen(int item) {
    const Tobj_Kanalname* gefunden = Gefunden(item);
    if (gefunden == nullptr) return false;
    std::size_t nummer = 0;
    // Tested before the limit, so a known channel is reported as such even when the table is full.
    if (KanalInTabelleSuchen(*gefunden, nummer)) {
        // A channel without a name in its device is named by where it is.
        std::string name = Trimmen(gefunden->Name);
        if (name.empty()) name = gefunden->Beschreibung();
        const std::string inTabelle = Trimmen(konfiguration_.Kanaele.nr(nummer).Name.str());
        // The table's name is mentioned only if it differs by more than case or outer blanks.
        if (Grossbuchstaben(inTabelle) != Grossbuchstaben(name))
            MsgDlg.Zeigen(Format(Tx("Der Kanal \"%s\" ist schon unter dem Namen \"%s\" definiert!"), name, inTabelle),
                          mtInformation, 0, mbOK);
        else
            MsgDlg.Zeigen(Format(Tx("Der Kanal \"%s\" ist schon definiert!"), name), mtInformation, 0, mbOK);
        return false;
    }
    const std::size_t anzahl = KanalAnzahl(konfiguration_);
    if (anzahl >= MaxKanaele) {
        MsgDlg.Zeigen(Format(Tx("Die maximale Anzahl von %d Schaltkan\xE4len und Parametern ist erreicht!"),
                             static_cast<int>(MaxKanaele)),
                      mtInformation, 0, mbOK);
        return false;
    }
    std::string name = gefunden->Name;
    if (Trimmen(name).empty()) {
        // A channel without a name would show as nothing in the lists: the user names it.
        if (!NameErfragen) {
            MsgDlg.Zeigen(Format(Tx("Der Kanal \"%s\" hat keinen Namen und kann nicht \xFC" "bernommen werden!"),
                                 gefunden->Beschreibung()),
                          mtInformation, 0, mbOK);
            return false;
        }
        // The user may decline, or enter nothing but blanks; either way the table stays untouched.
        if (!NameErfragen(*gefunden, name)) return false;
        name = Trimmen(name);
        if (name.empty()) return false;
    } else if (gefunden->Station == KanalartKRQamBus) {
        // Adds the bus address to the name: "Pumpe" on address 12 becomes "Pumpe (12)", which
        // keeps equal names from different devices apart.
        name += " (" + std::to_string(gefunden->BusAdr) + ")";
    }
    name = KanalnameEindeutig(name, konfiguration_.Kanaele, anzahl);
    TKanal& k = konfiguration_.Kanaele.nr(anzahl + 1);
    // The slot behind the last channel may still hold old contents, so it is reset before the
    // count takes it in.
    k = TKanal{};
    konfiguration_.Kanaele.Anzahl.set(static_cast<uint16_t>(anzahl + 1));
    k.BusAdr = gefunden->BusAdr;
    k.KRQNr = gefunden->Station;
    k.Kanal = gefunden->Kanal;
    k.Name.set(name.substr(0, KanalnameLaenge));
    k.Offs = 0;
    // Sorts the table; from here on k may refer to a different channel and must not be used.
    GewaehlteKanaeleAnzeigen();
    return true;
}

int TScanbus::KanalEntfernen(int item) {
    if (item < 0 || static_cast<std::size_t>(item) >= GewaehlteKanaele.size()) return -1;
    // The item is the channel itself, not the first channel of its name.
    const std::size_t nummer = GewaehlteKanaele[static_cast<std::size_t>(item)];
    // The groups are asked before anything is deleted, because a stored group would otherwise
    // refer to a channel that is gone.
    const std::string gruppen = GruppenMitKanal(nummer, konfiguration_);
    if (!gruppen.empty()) {
        MsgDlg.Zeigen(Tx("Der Kanal kann nicht entfernt werden da er in folgenden Gruppen benutzt wird:") + "\n\r" +
                          gruppen,
                      mtInformation, 0, mbOK);
        return -1;
    }
    KanalLoeschen(nummer, konfiguration_);
    // Deleting a channel makes the stored numbers stale, so they are gathered again before the
    // size is used.
    GewaehlteKanaeleAnzeigen();
    if (GewaehlteKanaele.empty()) return -1;
    // Selects the entry that moved up: removing item 2 of four gives 2, removing item 3 gives 2 as
    // well. The -1 above stands for an empty list, but also for a refusal.
    return std::min(item, static_cast<int>(GewaehlteKanaele.size()) - 1);
}

bool TScanbus::Umbenennen(int item, const std::string& neuerName) {
    if (item < 0 || static_cast<std::size_t>(item) >= GefundeneKanaele.size()) return false;
    Tobj_Kanalname& kanal = *GefundeneKanaele[static_cast<std::size_t>(item)];
    const std::string alterName = kanal.Name;
    // InGeraetSchreiben sends the object's own name, so the new one has to be set before the write
    // and taken back if that fails.
    kanal.Name = neuerName;
    const int status = kanal.InGeraetSchreiben();
    StatusmeldungZaehler = 3;
    if (status != 0) {
        Melden(Tx("Kanalnamen konnte nicht geschrieben werden!"));
        kanal.Name = alterName;
        return false;
    }
    Melden(Tx("Name wurde erfolgreich geschrieben!"));
    // Only after the device has accepted the name, so a failed write leaves the table's name as it
    // was.
    kanal.InKanaltabelleUebernehmen(konfiguration_.Kanaele, KanalAnzahl(konfiguration_));
    GewaehlteKanaeleAnzeigen();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The device search.

std::string TobjGeraeteListe::ModellName(uint16_t t) {
    // TProgrammierseite::GeraeteAnzeigen compares these texts with the names of the loaded lists,
    // ignoring case. A text changed here would make its devices vanish from that tree unless the
    // list is named alike.
    if (t >= 100 && t <= 199) return "KRP7701";
    if (t >= 200 && t <= 299) return "KRQ7701";
    if (t >= 300 && t <= 399) return "KRX7700";
    if (t >= 400 && t <= 499) return "KRY7701";
    if (t == 500) return "KRV7700";
    if (t == 501) return "KRV7701";
    if (t >= 510 && t <= 599) return "KRV7702";
    if (t >= 600 && t <= 699) return "KRW7701";
    if (t >= 700 && t <= 799) return "KRB7701";
    return "UNDEFINED";
}

TGeraet TobjGeraeteListe::AusKennung(const std::string& kennung, uint8_t busadresse) {
    TGeraet g;
    // Positions count from 1 and include both ends. Until a type number is known, the model is
    // just these three letters.
    g.Modell = Zeichen(kennung, 1, 3);
    g.Name = g.Modell;
    g.Seriennummer = Zeichen(kennung, 14, 19);
    g.BusAdr = busadresse;
    const std::string ziffern = Zeichen(kennung, 7, 9);
    // Guards the conversion, as stoi throws on text without digits. The length test matters too,
    // because all_of is true for an empty text. "250" gives firmware 250, and three digits fit the
    // 16-bit field.
    const bool zahl = ziffern.size() == 3 && std::all_of(ziffern.begin(), ziffern.end(), IstZiffer);
    g.Firmware = zahl ? static_cast<uint16_t>(std::stoi(ziffern)) : 0;
    return g;
}

void TobjGeraeteListe::PnetKennungUebernehmen(TGeraet& g, const std::string& name, uint16_t version, uint16_t typ) {
    // The name comes converted from the device's code page; an erased field holds byte 255 there.
    if (!name.empty() && AnsiNachOem(name).find('\xFF') == std::string::npos) g.Name = name;
    // 0 means the device gave no value, and what came from the identification text stays. Type 250
    // sets Typnummer to 250 and the model to "KRQ7701".
    if (version != 0) g.Firmware = version;
    if (typ != 0) {
        g.Typnummer = typ;
        g.Modell = ModellName(typ);
    }
}

int TobjGeraeteListe::Suchen() {
    auto melden = [this](const std::string& text) {
        if (Statusmeldung) Statusmeldung(text);
    };
    // The result is the number of devices, also after a cancelled search; -1 comes only when the
    // user declines to repeat after a disturbance. Devices found before that remain in Geraete.
    Geraete.clear();
    int status = 0;
    const bool alleGefragt = true;
    for (unsigned a = 1; a <= ScanLetzteAdresse; ++a) {
        const auto adresse = static_cast<uint8_t>(a);
        melden(Format(Tx("Pr\xFC" "fe Busadresse %d..."), static_cast<int>(a)));
        std::string text;
        for (;;) {
            // The same address is asked again as long as the disturbance lasts and the user
            // agrees. Success and a missing device both leave the loop.
            status = GeraetekennungLesen(adresse, text);
            if (!IstStoerung(status)) break;
            if (MsgDlg.Zeigen(StoerungText(adresse, true), mtWarnung, 0, mbYes | mbNo) != idYes)
                return -1;
        }
        if (status == 0 && text.rfind("KR", 0) == 0) {
            TGeraet g = AusKennung(text, adresse);
            std::string name;
            uint16_t wert2 = 0, wert0 = 0;
            // The second read only refines the entry: if it fails, the device is still listed with
            // the values from its identification text.
            if (PnetKennungLesen(adresse, name, wert2, wert0) == 0) PnetKennungUebernehmen(g, name, wert2, wert0);
            melden(Format(Tx("%s an Busadresse %d gefunden"), g.Modell, static_cast<int>(a)));
            Geraete.push_back(std::move(g));
        }
        Warten(0);
        if (Abbruch) {
            status = StatusAbbruch;
            break;
        }
    }
    melden(Tx(ScanEndtext(status, alleGefragt)));
    return static_cast<int>(Geraete.size());
}
