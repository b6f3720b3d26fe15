#pragma once
// What the editor pages of the main window share: the question whether pending edits are stored
// before an action leaves the page, the order of the sorted lists, the list label of parameter
// channels and the texts of the "used" counters.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The pages of the main window that the save-changes question knows about.
enum class TEditorseite { Andere, Gruppe, Schaltvorgang, Tagesprogramm, Wochenprogramm, Ausnahmen };

// The store actions the question may run on the shown page; each stores what the page edits and
// leaves its not-stored flag as the store ended.
struct TAblageAktionen {
    // Copies the states of the group grid into GruppenPuffer and stores the group.
    std::function<void()> GruppeAblegen;
    // Stores the edited switching operation.
    std::function<void()> SchaltvorgangAblegen;
    // Stores the edited day program.
    std::function<void()> TagesprogrammAblegen;
};

// The outcome of the question: whether the action may go on, and whether a page button that
// started it must go up again.
struct TAblageErgebnis {
    bool Weiter = true;
    bool KnopfLoesen = false;
};

// Asks on the shown page whether its pending edits are to be stored; stores them (Yes) or drops
// the changed flag (No). At most one question is asked.
TAblageErgebnis AenderungenAblegenFragen(TEditorseite seite, const TAblageAktionen& aktionen);

// True when text a stands before text b in the program's sorted lists: compared with case folded
// and the umlauts and sharp s read as their base letters (ss for sharp s), ties by the folded text,
// then by the bytes.
bool ListentextVor(const std::string& a, const std::string& b);
// The sort key of a list text (case folded, umlauts and sharp s replaced).
std::string ListenSchluessel(const std::string& text);
// The text under which an item stands in a sorted list: a text itself, or an item's Text.
inline const std::string& Listentext(const std::string& text) { return text; }
template <typename Eintrag>
const std::string& Listentext(const Eintrag& eintrag) {
    return eintrag.Text;
}
// Sorts a list of texts or of items with a Text by ListentextVor; equal texts keep their order.
template <typename Eintrag>
void ListeNachTextSortieren(std::vector<Eintrag>& liste) {
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Eintrag& a, const Eintrag& b) { return ListentextVor(Listentext(a), Listentext(b)); });
}
// The position where text is to be inserted into a list sorted that way (behind equal texts).
template <typename Eintrag>
std::size_t ListenPosition(const std::vector<Eintrag>& liste, const std::string& text) {
    const auto platz = std::upper_bound(liste.begin(), liste.end(), text, [](const std::string& t, const Eintrag& e) {
        return ListentextVor(t, Listentext(e));
    });
    return static_cast<std::size_t>(platz - liste.begin());
}
// Inserts the item at that position.
template <typename Eintrag>
void InListeEinfuegen(std::vector<Eintrag>& liste, Eintrag eintrag) {
    const std::size_t platz = ListenPosition(liste, Listentext(eintrag));
    liste.insert(liste.begin() + static_cast<std::ptrdiff_t>(platz), std::move(eintrag));
}

// "[<bus address, three digits>:<model>] <name>".
std::string ListenbezeichnungBilden(const std::string& name, int busadresse, const std::string& modell);
// Removes a leading list label and trims.
std::string ListenbezeichnungEntfernen(const std::string& text);

// "<used> von <capacity> belegt" (translated).
std::string BelegtText(std::size_t belegt, std::size_t kapazitaet);
