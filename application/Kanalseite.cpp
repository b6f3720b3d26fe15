/*
 * Keeps the channel grid as text cells between the channel table and the window. Fuellen sorts the
 * table, copies switching channels into rows and parameter channels into a list, and notes for
 * each row its source number and the texts it wrote. Keys, menus and the cell editor change cells
 * and then run the row checks, which work on the current Zeile and Spalte. Uebernehmen validates
 * the rows, rebuilds the table, converts the group references and fills the grid again. The source
 * numbers are positions in the table, so changing the table's order calls for a new Fuellen.
 */
#include "Kanalseite.h"

#include <algorithm>
#include <optional>

#include "Editorseiten.h"
#include "Gruppentabelle.h"
#include "KRBVAR.h"
#include "Kanaltabelle.h"
#include "case_fold.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

namespace {

// The number of a trimmed cell; false when it is empty or no number.
bool ZahlDerZelle(const std::string& zelle, int& wert) {
    const std::string t = Trimmen(zelle);
    // Nine digits at most keep std::stoi inside the range of int: 999999999 fits, while ten digits
    // could make it throw. On failure wert keeps the value the caller gave it.
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (!IstZiffer(c)) return false;
    wert = std::stoi(t);
    return true;
}

bool Leer(const std::string& zelle) { return Trimmen(zelle).empty(); }

}  // namespace

// The texts are tested in turn and a later match replaces an earlier one. For KRQ the two
// characters from position 3 are read, so "KRQ 7" gives 7 by way of the trimmed " 7", and "KRQ10"
// gives 10.
uint8_t StationAusText(const std::string& text) {
    int ergebnis = KeineStation;
    if (text.find("KRP") != std::string::npos) ergebnis = 0;
    if (text.find("KRQ") != std::string::npos) {
        int n = 0;
        ergebnis = text.size() >= 4 && ZahlDerZelle(text.substr(3, 2), n) && n <= 255 ? n : KeineStation;
    }
    if (text.find("BUS") != std::string::npos) ergebnis = KanalartKRQamBus;
    return static_cast<uint8_t>(ergebnis);
}

std::string KanalText(int kanal) { return kanal == 0 ? std::string() : "     " + std::to_string(kanal); }

TKanalseite::TKanalseite(TKonfiguration& konfiguration, TGruppe& puffer)
    : konfiguration_(konfiguration), puffer_(puffer) {}

void TKanalseite::KopfUebersetzen() {
    zellen_[1][0] = Tx("Kanalbezeichnung");
    zellen_[0][1] = Tx(" Bus ");
    zellen_[1][1] = Tx(" Adr.");
    zellen_[0][2] = Tx(" Sta-");
    zellen_[1][2] = Tx(" tion");
    zellen_[0][3] = Tx("Kanal");
    zellen_[1][3] = Tx("  Nr.");
}

const std::string& TKanalseite::Zelle(int spalte, int zeile) const {
    // The result is a reference, so a position outside the grid needs an empty string that
    // outlives the call.
    static const std::string leer;
    if (spalte < 0 || spalte >= Spalten || zeile < 0 || zeile >= MaxZeilen) return leer;
    return zellen_[zeile][spalte];
}

void TKanalseite::ZelleSetzen(int spalte, int zeile, const std::string& text) {
    if (spalte < 0 || spalte >= Spalten || zeile < 0 || zeile >= MaxZeilen) return;
    zellen_[zeile][spalte] = text;
}

std::size_t TKanalseite::Herkunft(int zeile) const {
    return zeile >= ErsteDatenzeile && zeile < MaxZeilen ? herkunft_[zeile] : 0;
}

void TKanalseite::Fuellen() {
    // Parameter channels share the table's places with switching channels, so each one takes a row
    // from the grid: with 10 of them 242 rows remain, the data rows being 2 to 241.
    zeilenzahl_ = MaxZeilen - static_cast<int>(std::min<std::size_t>(ParameterkanaeleZaehlen(), MaxKanaele));
    const std::size_t anzahl = KanalAnzahl(konfiguration_);
    // Sorting has to come first, because the loop below stores table positions in herkunft_ and
    // they must be those of the sorted order.
    KanaltabelleSortieren(konfiguration_.Kanaele, anzahl);
    AnzahlKanaeleUndParameter = anzahl;
    ProgParam.clear();
    int zeile = ErsteDatenzeile;
    for (std::size_t i = 1; i <= anzahl; ++i) {
        const TKanal& k = konfiguration_.Kanaele.nr(i);
        if (IstParameterkanal(k.KRQNr)) {
            TParameterEintrag e;
            e.Info = ParameterbeschreibungZuKanal(k);
            e.Text = ListenbezeichnungBilden(e.Info->Name, e.Info->Busadresse, e.Info->GeraetetypName());
            ProgParam.push_back(std::move(e));
        } else if (zeile < MaxZeilen) {
            zellen_[zeile] = {k.Name.str(), std::to_string(k.BusAdr), StationText(k.KRQNr), KanalText(k.Kanal.get())};
            herkunft_[zeile] = i;
            gefuellteAdresse_[zeile] = zellen_[zeile][1];
            gefuellteStation_[zeile] = zellen_[zeile][2];
            // The station byte is kept beside its text because StationAusText gives 128 for a text
            // it does not know. As long as the text is unchanged, the original byte is used
            // instead of one read back from the text.
            gefuellterStationsbyte_[zeile] = k.KRQNr;
            ++zeile;
        }
    }
    markiert_ = {};
    // The rows after the last channel are wiped together with their source data, so that a table
    // that has become shorter leaves no earlier channel behind.
    for (; zeile < MaxZeilen; ++zeile) {
        zellen_[zeile] = {};
        herkunft_[zeile] = 0;
        gefuellteAdresse_[zeile].clear();
        gefuellteStation_[zeile].clear();
        gefuellterStationsbyte_[zeile] = KeineStation;
    }
}

// The name is not required here, since the take-over builds one for a row without it.
bool TKanalseite::ZeileGefuellt(int zeile) const {
    return zeile >= ErsteDatenzeile && zeile < MaxZeilen && !Leer(zellen_[zeile][1]) && !Leer(zellen_[zeile][2]) &&
           !Leer(zellen_[zeile][3]);
}

// The address, station and channel cells are compared with the table entry the row came from. Once
// one of them is edited to another value the result is 0, so deleting or adding to a group cannot
// hit a channel the row no longer shows. A changed name does not matter.
std::size_t TKanalseite::KanalnummerDerZeile(int zeile) const {
    const std::size_t n = Herkunft(zeile);
    if (n == 0 || n > KanalAnzahl(konfiguration_)) return 0;
    const TKanal& k = konfiguration_.Kanaele.nr(n);
    int bus = 0, kanal = 0;
    if (!ZahlDerZelle(zellen_[zeile][1], bus) || !ZahlDerZelle(zellen_[zeile][3], kanal)) return 0;
    const std::string& station = zellen_[zeile][2];
    const uint8_t byte = station == gefuellteStation_[zeile] ? gefuellterStationsbyte_[zeile] : StationAusText(station);
    return bus == k.BusAdr && byte == k.KRQNr && kanal == k.Kanal.get() ? n : 0;
}

bool TKanalseite::KanalDerZeileInGruppe(int zeile) const {
    // The source number is used without comparing the cells, so a row stays locked by its original
    // channel whatever its cells hold now.
    const std::size_t n = Herkunft(zeile);
    return n != 0 && KanalnummerInGruppe(n, puffer_);
}

std::string TKanalseite::GruppenMitKanalDerZeile(int zeile) const {
    const std::size_t n = Herkunft(zeile);
    return n == 0 ? std::string() : GruppenMitKanal(n, konfiguration_);
}

bool TKanalseite::ZeileGesperrt(int zeile) const {
    return KanalDerZeileInGruppe(zeile) || !GruppenMitKanalDerZeile(zeile).empty();
}

bool TKanalseite::ZeileBearbeitbar() const {
    return KanalEditiermodus && Zeile >= ErsteDatenzeile && Zeile < zeilenzahl_ && !ZeileGesperrt(Zeile);
}

// Zeilenauswahl is derived from the mode and the current row, so code that changes the mode, or
// the row in editing mode, has to call this afterwards.
void TKanalseite::Sperre() { Zeilenauswahl = !KanalEditiermodus || ZeileGesperrt(Zeile); }

// Column 1 passes digits and backspace on to the cell's editor and column 0 passes everything.
// Columns 2 and 3 write the complete cell text themselves and return false, so the typed character
// does not appear in the cell as well.
bool TKanalseite::TasteGedrueckt(char taste) {
    if (!ZeileBearbeitbar()) return false;
    auto& zeile = zellen_[Zeile];
    switch (Spalte) {
        case 1: return IstZiffer(taste) || taste == '\b';
        case 2: {
            if (taste == '0') {
                zeile[2] = "KRQ10";
            } else if (taste >= '1' && taste <= '9') {
                // The blank keeps the number at the two characters StationAusText reads: key 7
                // gives "KRQ 7", just as key 0 gives "KRQ10".
                zeile[2] = std::string("KRQ ") + taste;
            } else if (taste == 'B' || taste == 'b') {
                zeile[2] = "BUS";
            } else if (taste == 'E' || taste == 'e') {
                zeile[2] = "KRP";
                int kanal = 0;
                // A KRP has channels 1 to 4 only. A channel 6 entered for another station becomes
                // 4 when the station changes to KRP, and a cell without a number is emptied.
                if (!ZahlDerZelle(zeile[3], kanal)) {
                    zeile[3].clear();
                } else if (kanal > 4) {
                    zeile[3] = KanalText(4);
                }
            } else {
                return false;
            }
            Zeilenpruefungen();
            return false;
        }
        case 3: {
            // Digits above the station's highest channel are ignored: with KRP in column 2, key 5
            // leaves the channel cell as it was.
            const char hoechster = Trimmen(zeile[2]) == "KRP" ? '4' : '8';
            if (taste >= '1' && taste <= hoechster) {
                zeile[3] = KanalText(taste - '0');
                Zeilenpruefungen();
            }
            return false;
        }
        default: return true;
    }
}

void TKanalseite::TasteLosgelassen() {
    if (Spalte != 1 || Zeile < ErsteDatenzeile || Zeile >= MaxZeilen) return;
    // The check runs on each key release, so while 126 is being typed, 1 and 12 pass and the third
    // digit empties the cell.
    BusadressePruefen(Zeile);
}

void TKanalseite::BusadressePruefen(int zeile) {
    std::string& zelle = zellen_[zeile][1];
    if (Leer(zelle)) return;
    int wert = 0;
    // A number of more than nine digits also fails here and gets the message for invalid input,
    // not the one for the range.
    if (!ZahlDerZelle(zelle, wert)) {
        MsgDlg.Zeigen(Tx("Ung\xFCltige Eingabe!"), mtInformation, 0, mbOK);
        zelle.clear();
    } else if (wert < 1 || wert > 125) {
        MsgDlg.Zeigen(Tx("Die Bus-Adresse mu\xDF zwischen 1 und 125 liegen!"), mtInformation, 0, mbOK);
        zelle.clear();
    }
}

void TKanalseite::TextGeaendert(int spalte, int zeile, const std::string& text) {
    if (zeile < ErsteDatenzeile || zeile >= MaxZeilen || spalte < 0 || spalte >= Spalten) return;
    zellen_[zeile][spalte] = text;
    // The row checks look at the current cell, so it has to be moved to the edited one before they
    // run.
    Spalte = spalte;
    Zeile = zeile;
    // Typed or pasted, a bus address passes the same check; one that was refused has no row to check.
    if (spalte == 1) {
        BusadressePruefen(zeile);
        if (Leer(zellen_[zeile][1]) && !Leer(text)) return;
    }
    Zeilenpruefungen();
}

void TKanalseite::ZeileVerlassen() { Zeilenpruefungen(); }

// The order matters: when the duplicate check strikes, it empties the station cell, and the
// address check then returns at once because the station is missing. The user gets one message
// instead of two.
void TKanalseite::Zeilenpruefungen() {
    KanalDoppeltMelden();
    BusadresseBelegtMelden();
}

// Compares the current row with all other data rows. Address and channel are compared as numbers
// and the station as trimmed text, so blanks around an entry do not hide a duplicate. The row
// needs all three entries, and with the name column current nothing is checked.
bool TKanalseite::KanalDoppeltMelden() {
    if (Spalte < 1 || Spalte > 3 || Zeile < ErsteDatenzeile || Zeile >= MaxZeilen) return false;
    auto& z = zellen_[Zeile];
    int bus = 0, kanal = 0;
    if (!ZahlDerZelle(z[1], bus) || Leer(z[2]) || !ZahlDerZelle(z[3], kanal)) return false;
    const std::string station = Trimmen(z[2]);
    for (int r = ErsteDatenzeile; r < MaxZeilen; ++r) {
        if (r == Zeile) continue;
        int b = 0, k = 0;
        if (!ZahlDerZelle(zellen_[r][1], b) || !ZahlDerZelle(zellen_[r][3], k)) continue;
        if (b == bus && k == kanal && Trimmen(zellen_[r][2]) == station) {
            MsgDlg.Zeigen(Format(Tx("Der Kanal %s im %s (%s) existiert schon!"), Trimmen(z[3]), station, Trimmen(z[1])),
                          mtWarnung, 0, mbOK);
            // The bus address stays, so only station and channel have to be entered again.
            z[2].clear();
            z[3].clear();
            return true;
        }
    }
    return false;
}

// An address may be shared by several KRQ stations but not by a BUS device and a KRQ or KRP. With
// "KRQ 3" at address 12, another row may hold "KRQ 4" at 12, while "BUS" at 12 is refused and its
// whole row emptied.
bool TKanalseite::BusadresseBelegtMelden() {
    if (Spalte < 1 || Spalte > 3 || Zeile < ErsteDatenzeile || Zeile >= MaxZeilen) return false;
    auto& z = zellen_[Zeile];
    if (Leer(z[1])) return false;
    const std::string bus = Trimmen(z[1]);
    const std::string station = Trimmen(z[2]);
    if (station.empty()) return false;
    for (int r = ErsteDatenzeile; r < MaxZeilen; ++r) {
        if (r == Zeile || Trimmen(zellen_[r][1]) != bus) continue;
        const std::string andere = Trimmen(zellen_[r][2]);
        if (andere.empty()) continue;
        const bool konflikt = (station == "BUS" && andere.find("KR") != std::string::npos) ||
                              (andere == "BUS" && station.find("KR") != std::string::npos);
        if (konflikt) {
            MsgDlg.Zeigen(Format(Tx("Ein anderes Ger\xE4t verwendet bereits die Busadresse %s!"), bus), mtWarnung, 0,
                          mbOK);
            ZeileLeeren(Zeile);
            return true;
        }
    }
    return false;
}

// Only the cells are emptied. herkunft_ keeps its number, so a channel typed into this row later
// still counts as the row's former one when the take-over converts the group references.
void TKanalseite::ZeileLeeren(int zeile) {
    for (std::string& z : zellen_[zeile]) z.clear();
}

bool TKanalseite::BusadresseUebernehmbar(int zeile, bool melden) const {
    const std::string& zelle = zellen_[zeile][1];
    // An address that still reads as it was filled passes whatever its value. A channel stored
    // with address 3 can therefore stay, while typing 3 over a 12 is refused.
    if (Leer(zelle) || zelle == gefuellteAdresse_[zeile]) return true;
    int wert = 0;
    const bool zahl = ZahlDerZelle(zelle, wert);
    if (zahl && wert >= 9 && wert <= 125) return true;
    if (melden) {
        if (zahl && wert > 125)
            MsgDlg.Zeigen(Tx("Die Bus-Adresse mu\xDF zwischen 1 und 125 liegen!"), mtInformation, 0, mbOK);
        else
            MsgDlg.Zeigen(Tx("Die Busadresse mu\xDF gr\xF6\xDF" "er als 9 sein!"), mtWarnung, 0, mbOK);
    }
    return false;
}

// Any single entry makes a row incomplete, even a name alone. A completely empty row is not, and
// neither are rows from zeilenzahl_ on, which the take-over does not read.
bool TKanalseite::ZeileUnvollstaendig(int zeile) const {
    if (zeile < ErsteDatenzeile || zeile >= zeilenzahl_ || ZeileGefuellt(zeile)) return false;
    for (const std::string& zelle : zellen_[zeile])
        if (!Leer(zelle)) return true;
    return false;
}

bool TKanalseite::ZeileMarkiert(int zeile) const {
    // The stored mark counts only while the row is incomplete, so completing the row hides it
    // without resetting markiert_.
    return zeile >= ErsteDatenzeile && zeile < MaxZeilen && markiert_[zeile] && ZeileUnvollstaendig(zeile);
}

bool TKanalseite::ZelleWaehlen(int spalte, int zeile) {
    if (!KanalEditiermodus) {
        Spalte = spalte;
        Zeile = zeile;
        return true;
    }
    // The row being left is checked, not the one being entered. Moving within the same row is
    // free, and a refusal puts the cursor on the address cell of the remembered row.
    const int alt = GemerkteZeile;
    if (alt >= ErsteDatenzeile && alt < MaxZeilen && zeile != alt && !BusadresseUebernehmbar(alt, true)) {
        Zeile = alt;
        Spalte = 1;
        Sperre();
        return false;
    }
    GemerkteZeile = zeile;
    Spalte = spalte;
    Zeile = zeile;
    Sperre();
    return true;
}

bool TKanalseite::StationsmenueErlaubt() const { return Spalte == 2 && ZeileBearbeitbar(); }
bool TKanalseite::KanalmenueErlaubt() const { return Spalte == 3 && ZeileBearbeitbar(); }
bool TKanalseite::HoheKanaeleErlaubt() const { return Trimmen(zellen_[Zeile < MaxZeilen ? Zeile : 0][2]) != "KRP"; }

void TKanalseite::StationGewaehlt(int tag) {
    if (!ZeileBearbeitbar()) return;
    zellen_[Zeile][2] = StationText(static_cast<uint8_t>(tag));
    // The row checks skip column 0, so the column is set to the cell just written before they run.
    Spalte = 2;
    Zeilenpruefungen();
}

void TKanalseite::KanalGewaehlt(int tag) {
    if (!ZeileBearbeitbar() || tag < 1 || tag > (HoheKanaeleErlaubt() ? 8 : 4)) return;
    zellen_[Zeile][3] = KanalText(tag);
    Spalte = 3;
    Zeilenpruefungen();
}

void TKanalseite::EditiermodusStarten() {
    KanalEditiermodus = true;
    // No row has been left yet, so the first ZelleWaehlen moves without an address check.
    GemerkteZeile = -1;
    Zeile = ErsteDatenzeile;
    Sperre();
}

void TKanalseite::AuswahlmodusStarten() {
    KanalEditiermodus = false;
    Sperre();
}

// For address 12, station "KRQ 3" and channel 4 the untranslated name is "Kanal 4 im KRQ 3 (12)".
std::string TKanalseite::GebildeterName(int zeile) const {
    const auto& z = zellen_[zeile];
    return Tx("Kanal") + " " + Trimmen(z[3]) + Tx(" im ") + Trimmen(z[2]) + " (" + Trimmen(z[1]) + ")";
}

// Everything that can refuse comes before the first write to the table, so a false result leaves
// table and group references as they were. New checks belong above the switch to selection mode.
bool TKanalseite::Uebernehmen() {
    // A refusal keeps the grid in editing mode, so that the user can mend what it points out.
    const auto verweigern = [this](int zeile, int spalte) {
        KanalEditiermodus = true;
        Zeile = zeile;
        Spalte = spalte;
        // With the refused row remembered, ZelleWaehlen checks its address again before the cursor
        // may leave it.
        GemerkteZeile = zeile;
        Sperre();
        return false;
    };
    // 1. Typed bus addresses below 9 or above 125.
    for (int r = ErsteDatenzeile; r < zeilenzahl_; ++r)
        if (!BusadresseUebernehmbar(r, true)) return verweigern(r, 1);
    // Rows that hold something but are no channel are not dropped: the user mends or empties them.
    for (int r = ErsteDatenzeile; r < zeilenzahl_; ++r) {
        if (!ZeileUnvollstaendig(r)) continue;
        markiert_[r] = true;
        MsgDlg.Zeigen(Tx("Die markierte Zeile der Kanaltabelle ist unvollst\xE4ndig!\n"
                         "Bitte geben Sie Busadresse, Station und Kanal an\n"
                         "oder leeren Sie die Zeile mit der Taste Entf."),
                      mtWarnung, 0, mbOK);
        // The cursor goes to the first missing entry. When address and station are there, only the
        // channel can be lacking.
        const int spalte = Leer(zellen_[r][1]) ? 1 : Leer(zellen_[r][2]) ? 2 : 3;
        return verweigern(r, spalte);
    }
    // The rows that become switching channels, and the names they will carry.
    const std::size_t alt = KanalAnzahl(konfiguration_);
    // Parameter channels have no grid row, so their old numbers are collected here; otherwise the
    // rebuild from the rows would lose them.
    std::vector<std::size_t> parameter;
    for (std::size_t i = 1; i <= alt; ++i)
        if (IstParameterkanal(konfiguration_.Kanaele.nr(i).KRQNr)) parameter.push_back(i);
    std::vector<int> zeilen;
    // The parameter channels are counted in, so that rows and parameter channels together do not
    // exceed MaxKanaele.
    for (int r = ErsteDatenzeile; r < zeilenzahl_ && zeilen.size() + parameter.size() < MaxKanaele; ++r)
        if (ZeileGefuellt(r)) zeilen.push_back(r);
    std::vector<std::string> namen;
    for (int r : zeilen) {
        const std::string name = Trimmen(zellen_[r][0]);
        namen.push_back(name.empty() ? GebildeterName(r) : name);
    }
    // Each name is compared with all the others, without regard to case or surrounding blanks. Of
    // "Licht" and "licht" the earlier row gets the counter and the later one keeps its name.
    // Counting starts from ursprung each time, so counters do not pile up on one another.
    for (std::size_t i = 0; i < namen.size(); ++i) {
        const std::string ursprung = namen[i];
        const auto vergeben = [&](const std::string& kandidat) {
            for (std::size_t j = 0; j < namen.size(); ++j)
                if (j != i && platform::EqualsIgnoringCase1252(Trimmen(namen[j]), Trimmen(kandidat))) return true;
            return false;
        };
        for (int zaehler = 1; vergeben(namen[i]); ++zaehler) namen[i] = NameMitZaehler(ursprung, zaehler);
    }

    // Old number -> new number; channels of no row are dropped.
    std::vector<std::size_t> neueNummer(alt + 1, 0);
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        const std::size_t h = herkunft_[zeilen[i]];
        // Rows typed in by the user have source 0 and so replace no old channel.
        if (h >= 1 && h <= alt) neueNummer[h] = i + 1;
    }
    for (std::size_t j = 0; j < parameter.size(); ++j) neueNummer[parameter[j]] = zeilen.size() + j + 1;
    // A channel that would vanish must not be used by a group. The first one that is gets reported
    // and stops the take-over, with the grid still in its present mode.
    for (std::size_t i = 1; i <= alt; ++i)
        if (neueNummer[i] == 0 && KanalBenutztMelden(i)) return false;

    // 2. Selection mode.
    KanalEditiermodus = false;
    // 3.-5. The new table: the rows' channels, then the parameter channels in their order.
    std::vector<TKanal> neu;
    // The new table is built aside, because writing in place could overwrite a channel that a
    // later row still has to copy.
    neu.reserve(zeilen.size() + parameter.size());
    std::optional<TKanal> aktuell;
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        const int r = zeilen[i];
        const std::size_t h = herkunft_[r];
        // Starting from the old channel carries over the fields that have no cell; a newly typed
        // row starts from a default TKanal.
        TKanal k = h >= 1 && h <= alt ? konfiguration_.Kanaele.nr(h) : TKanal{};
        zellen_[r][0] = namen[i];
        int bus = 0, kanal = 0;
        ZahlDerZelle(zellen_[r][1], bus);
        ZahlDerZelle(zellen_[r][3], kanal);
        const std::string& station = zellen_[r][2];
        k.Name.set(Trimmen(namen[i]).substr(0, KanalnameLaenge));
        k.BusAdr = static_cast<uint8_t>(bus);
        k.KRQNr = station == gefuellteStation_[r] ? gefuellterStationsbyte_[r] : StationAusText(station);
        k.Kanal = static_cast<uint16_t>(kanal);
        // These fields are zeroed for every channel taken from a row, changed or not. Parameter
        // channels are copied whole and keep theirs.
        k.Offs = 0;
        k.CSV_ID = 0;
        k.ID = 0;
        k.Version = 0;
        neu.push_back(k);
        // A copy is kept instead of a number, since the position may change when Fuellen sorts the
        // table.
        if (r == Zeile) aktuell = k;
    }
    for (std::size_t p : parameter) neu.push_back(konfiguration_.Kanaele.nr(p));
    for (std::size_t i = 0; i < neu.size(); ++i) konfiguration_.Kanaele.nr(i + 1) = neu[i];
    // Places beyond the new end are cleared: going from 10 channels to 8 empties numbers 9 and 10.
    for (std::size_t i = neu.size() + 1; i <= alt; ++i) KanalLeeren(konfiguration_.Kanaele.nr(i));
    konfiguration_.Kanaele.Anzahl = static_cast<uint16_t>(neu.size());
    AnzahlKanaeleUndParameter = neu.size();
    // neueNummer describes the order just written, so the references have to be converted before
    // Fuellen sorts the table again.
    GruppenKanalnummernAnpassen(neueNummer, konfiguration_, &puffer_);
    // 6. The table is sorted again: the cursor goes with its channel.
    Fuellen();
    ZeileNachUebernahme(aktuell ? &*aktuell : nullptr);
    Sperre();
    return true;
}

void TKanalseite::ZeileNachUebernahme(const TKanal* kanal) {
    int ersteLeere = ErsteDatenzeile;
    while (ersteLeere < zeilenzahl_ - 1 && herkunft_[ersteLeere] != 0) ++ersteLeere;
    if (kanal != nullptr) {
        // Fuellen writes the channels without gaps from the first data row, so the search can end
        // at ersteLeere. The channel is recognised by address, station byte, channel number and
        // name together.
        for (int r = ErsteDatenzeile; r < ersteLeere; ++r) {
            const TKanal& k = konfiguration_.Kanaele.nr(herkunft_[r]);
            if (k.BusAdr == kanal->BusAdr && k.KRQNr == kanal->KRQNr && k.Kanal.get() == kanal->Kanal.get() &&
                k.Name.str() == kanal->Name.str()) {
                Zeile = r;
                return;
            }
        }
    }
    // A row that showed no channel shows none afterwards either.
    if (Zeile < ersteLeere) Zeile = ersteLeere;
}

bool TKanalseite::KanalBenutztMelden(std::size_t kanal) const {
    // The group being edited is looked at first and the stored groups after it, so one message is
    // shown even if both use the channel.
    if (KanalnummerInGruppe(kanal, puffer_)) {
        MsgDlg.Zeigen(Tx("Der Kanal kann nicht entfernt werden da er in der aktuellen Gruppen benutzt wird!"),
                      mtInformation, 0, mbOK);
        return true;
    }
    const std::string gruppen = GruppenMitKanal(kanal, konfiguration_);
    if (gruppen.empty()) return false;
    MsgDlg.Zeigen(Tx("Der Kanal kann nicht entfernt werden da er in folgenden Gruppen benutzt wird:") + "\n\r" + gruppen,
                  mtInformation, 0, mbOK);
    return true;
}

bool TKanalseite::ZeileLoeschen() {
    const std::size_t n = KanalnummerDerZeile(Zeile);
    // The group check comes before the question, so the user is not asked about a channel that
    // cannot go.
    if (n == 0 || KanalBenutztMelden(n)) return false;
    if (!LoeschenBestaetigt(n)) return false;
    KanalLoeschen(n, konfiguration_);
    // Deleting changes the table the source numbers point into, so the rows must be filled anew.
    Fuellen();
    return true;
}

bool TKanalseite::LoeschenBestaetigt(std::size_t kanal) const {
    const std::string name = Trimmen(konfiguration_.Kanaele.nr(kanal).Name.str());
    return MsgDlg.Zeigen(Format(Tx("Soll der Kanal \"%s\" gel\xF6scht werden?"), name), mtFrage, 0, mbYes | mbNo) ==
           idYes;
}

bool TKanalseite::UnvollstaendigeZeileLeeren() {
    if (!ZeileBearbeitbar() || !ZeileUnvollstaendig(Zeile)) return false;
    // A row filled from the table shows one of its channels: it goes only when the user says so.
    const std::size_t h = Herkunft(Zeile);
    // The table itself is not touched here. The channel goes only with the next Uebernehmen, which
    // checks the groups once more.
    if (h >= 1 && h <= KanalAnzahl(konfiguration_) && !LoeschenBestaetigt(h)) return false;
    ZeileLeeren(Zeile);
    markiert_[Zeile] = false;
    return true;
}

bool TKanalseite::KanalZurGruppe() {
    // An edited row whose cells no longer match its channel gives 0, so it has to be taken over
    // before it can be added to the group.
    const std::size_t n = KanalnummerDerZeile(Zeile);
    if (n == 0 || !KanalZurGruppeHinzufuegen(n, puffer_, konfiguration_)) return false;
    GruppeGeaendert = true;
    return true;
}
