#pragma once
// The exception-day page: the ranges of dates on which a day program replaces the week program.
// The edit fields (from and to date, the chosen day program, the explanation), the grid of stored
// ranges (row r shows range r; the table is sorted by from date before every fill), and the checks
// that a new or changed range passes before it is stored.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Konfiguration.h"

// "dddd, d. mmmm yyyy" with the day and month names translated.
std::string LangesDatum(double datum);
// "dd.mm.yyyy".
std::string KurzesDatum(double datum);

class TAusnahmeseite {
public:
    // The grid: one header row and one row for each range the table can hold.
    static constexpr int GitterZeilen = static_cast<int>(MaxAusnahmetage) + 1;
    // The control a refused store wants the focus on.
    enum class TFokus { Keiner, Von, Bis, Tagesprogramme, Erlaeuterung };

    // heute gives the current local date-time (the date part counts).
    explicit TAusnahmeseite(TKonfiguration& konfiguration, std::function<double()> heute = {});

    // DT_von, DT_bis (whole days).
    double Von = 0, Bis = 0;
    // CB_Tagesprogramme: KeineSchalthandlungenText, then the names of day programs 1..count, so
    // that line k stands for day program k; the chosen line (-1: none).
    std::vector<std::string> Tagesprogramme;
    int Tagesprogramm = -1;
    // E_Erlaeuterung.
    std::string Erlaeuterung;
    // SG_Ausnahmen below its header: row r (1-based) shows range r.
    std::vector<std::array<std::string, 4>> Zeilen;
    // The grid's current row (1-based, 0: none).
    int Zeile = 0;
    TFokus Fokus = TFokus::Keiner;

    // The number of stored ranges (at most 365).
    std::size_t Anzahl() const;
    // AusnahmenAnzeigen; unless it only refreshes, the first range is shown and its row is the
    // current one.
    void Anzeigen(bool nurAuffrischen);
    // AusnahmenSortieren: by from date, whole entries moved.
    void Sortieren();
    // AusnahmeZeigen.
    void Zeigen(std::size_t nummer);
    // AusnahmeZuZeile: the range of a grid row, 0 for none.
    std::size_t ZuZeile(int zeile) const;
    // AusnahmeDoppelt: a stored range with exactly these dates and this day program.
    bool Doppelt(uint16_t tagesprogramm, std::size_t& nummer, double von, double bis) const;
    // AusnahmeUeberschneidungen: a line for each stored range but ueberspringen that shares a day
    // with von..bis.
    std::string Ueberschneidungen(std::size_t ueberspringen, double von, double bis) const;
    // AusnahmeAblegen (-1: a new range); true when stored.
    bool Ablegen(int nummer);
    // AusnahmeZeileEntfernen; the fields then show the range marked after it (none: emptied).
    void ZeileEntfernen(int zeile);
    // B_AusnahmeUebernehmenClick and B_ueberschreibenClick without the grid click; true when stored
    // (the caller then shows the current row, ZeileGewaehlt).
    bool NeuerEintrag();
    bool Ueberschreiben();
    // SG_AusnahmenClick after the save-changes question.
    void ZeileGewaehlt();
    // The change handlers of the edit fields; each marks the fields as edited. A finished date (a
    // date picked or stepped) brings the other one along when the from date lies after the to date;
    // a date still being typed leaves the other one alone until it is finished (VonFertig, BisFertig:
    // the field left or Enter pressed; they do nothing when no typed date waits).
    void VonGeaendert(double datum, bool fertig = true);
    void BisGeaendert(double datum, bool fertig = true);
    void VonFertig();
    void BisFertig();
    void TagesprogrammGewaehlt(int zeile);
    void ErlaeuterungGeaendert(const std::string& text);

private:
    double Heute() const;
    // A date typed into the field waits to be finished.
    bool vonOffen_ = false, bisOffen_ = false;
    TKonfiguration& konfiguration_;
    std::function<double()> heute_;
};
