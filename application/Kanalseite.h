#pragma once
// The channel page of the group page: the channel grid SG_Kanaele as cells, the parameter channel
// list LB_ProgParam, the grid's two modes and the take-over of the grid into the channel table.
//
// The grid is a copy of the channel table. Every data row remembers the channel it was filled
// from, so that the take-over carries the group references along with their channels however rows
// were emptied or added, and refuses to drop a channel that a group refers to. The window mirrors
// the cells and forwards the user's keys, clicks and focus changes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kanaltabelle.h"
#include "Konfiguration.h"

// The station byte of a station text; 128 when it names no station.
uint8_t StationAusText(const std::string& text);
inline constexpr uint8_t KeineStation = 128;

// The channel text of a cell: five blanks and the number, empty for 0.
std::string KanalText(int kanal);

class TKanalseite : public TKanalanzeige {
public:
    static constexpr int Spalten = 4;
    static constexpr int MaxZeilen = 252;
    static constexpr int ErsteDatenzeile = 2;

    TKanalseite(TKonfiguration& konfiguration, TGruppe& puffer);

    // The header texts of rows 0 and 1, translated by the dictionary loaded now (the window sets its
    // grid up once the dictionary is loaded).
    void KopfUebersetzen();

    // Cells (column 0..3, row 0..251).
    const std::string& Zelle(int spalte, int zeile) const;
    void ZelleSetzen(int spalte, int zeile, const std::string& text);
    int Zeilenzahl() const { return zeilenzahl_; }
    // The channel a data row was filled from (0: none).
    std::size_t Herkunft(int zeile) const;

    // The current cell.
    int Spalte = 0, Zeile = ErsteDatenzeile;
    // True while the grid selects whole rows (selection mode, or a locked row in editing mode).
    bool Zeilenauswahl = true;
    int GemerkteZeile = -1;
    // The items of LB_ProgParam.
    std::vector<TParameterEintrag> ProgParam;
    // The number of switching and parameter channels of the table.
    std::size_t AnzahlKanaeleUndParameter = 0;

    // Fills the page from the table (the table is sorted first).
    void Fuellen() override;

    // A key typed in the current cell; true when the character is to reach the cell's editor.
    bool TasteGedrueckt(char taste);
    // The range check of a typed bus address (on the key's release).
    void TasteLosgelassen();
    // A cell's text changed by the user's editor, typed or pasted: the bus address's check, then the
    // row checks.
    void TextGeaendert(int spalte, int zeile, const std::string& text);
    // Enter, cursor up or down, or Tab in column 3: the row checks.
    void ZeileVerlassen();
    // The row checks of the current row.
    void Zeilenpruefungen();
    // May the cursor move to that cell (editing mode)? False puts it back on the remembered row.
    bool ZelleWaehlen(int spalte, int zeile);
    // Popup menus of columns 2 and 3; false when they are not offered on the current cell.
    bool StationsmenueErlaubt() const;
    bool KanalmenueErlaubt() const;
    bool HoheKanaeleErlaubt() const;  // channels 5-8 offered
    void StationGewaehlt(int tag);
    void KanalGewaehlt(int tag);

    void EditiermodusStarten();
    void AuswahlmodusStarten();

    // Takes the grid over into the channel table; false (table unchanged) when refused. Afterwards
    // the current row is the one that shows the channel it showed before.
    bool Uebernehmen();
    // Deletes the channel of the current row when no group uses it and the user confirms the
    // question that names it.
    bool ZeileLoeschen();
    // Delete in editing mode: empties an incomplete row (after the question when it shows a channel
    // of the table); false when the current row is complete, locked or empty.
    bool UnvollstaendigeZeileLeeren();
    // A row that holds something but lacks its bus address, station or channel: the take-over
    // refuses it, so nothing the user typed is dropped.
    bool ZeileUnvollstaendig(int zeile) const;
    // An incomplete row that a refused take-over pointed out; it stays marked until it is mended
    // or emptied.
    bool ZeileMarkiert(int zeile) const;
    // Adds the channel of the current row to the group being edited; true when added.
    bool KanalZurGruppe();

    // The channel of a row when its cells still show that channel; 0 otherwise.
    std::size_t KanalnummerDerZeile(int zeile) const;
    // The row's channel is referenced by a stored group or the group being edited.
    bool ZeileGesperrt(int zeile) const;
    bool KanalDerZeileInGruppe(int zeile) const;
    std::string GruppenMitKanalDerZeile(int zeile) const;
    // Cells of the current row may be changed by keys and menus.
    bool ZeileBearbeitbar() const;
    // Built name of an unnamed filled row.
    std::string GebildeterName(int zeile) const;
    bool ZeileGefuellt(int zeile) const;

private:
    bool KanalDoppeltMelden();
    bool BusadresseBelegtMelden();
    // The bus-address cell of a data row: "Ungültige Eingabe!" or the range message, and the cell
    // emptied, when it is not empty and no number of 1 to 125.
    void BusadressePruefen(int zeile);
    // The take-over's rule for a bus-address cell: empty, as filled, or a number of 9 to 125; else
    // the message that says why, and false.
    bool BusadresseUebernehmbar(int zeile, bool melden) const;
    // The row that now shows the channel the current row showed before a take-over.
    void ZeileNachUebernahme(const TKanal* kanal);
    // The question before a channel of the table is deleted, naming it; true for Yes.
    bool LoeschenBestaetigt(std::size_t kanal) const;
    // Reports that a group refers to the channel, which therefore cannot go; false when none does.
    bool KanalBenutztMelden(std::size_t kanal) const;
    void Sperre();
    void ZeileLeeren(int zeile);

    TKonfiguration& konfiguration_;
    TGruppe& puffer_;
    int zeilenzahl_ = MaxZeilen;
    std::array<std::array<std::string, Spalten>, MaxZeilen> zellen_{};
    std::array<std::size_t, MaxZeilen> herkunft_{};
    // The bus-address and station texts and the station byte as the last fill wrote them.
    std::array<std::string, MaxZeilen> gefuellteAdresse_{}, gefuellteStation_{};
    std::array<uint8_t, MaxZeilen> gefuellterStationsbyte_{};
    std::array<bool, MaxZeilen> markiert_{};
};
