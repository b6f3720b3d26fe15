#pragma once
// The lookup list of the enhanced edit without its window: the settings, which entries match the
// typed text, what a choice puts into the edit, the list keys, the history of entered texts, and
// the stored state (edit text and history) in an INI file or the registry store.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExtEdit.h"

namespace components {

class TLookupSettings {
public:
    std::vector<std::string> DisplayList;
    std::vector<std::string> ValueList;  // optional values parallel to DisplayList
    int DisplayCount = 4;
    TColor Color = clWindow;
    bool Enabled = false;
    bool CaseSensitive = false;
    bool History = false;
    bool Multi = false;
    char Separator = ';';

    int NumChars() const { return numChars_; }
    void setNumChars(int n) {
        if (n > 0) numChars_ = n;
    }

private:
    int numChars_ = 2;
};

class TPersistence {
public:
    bool Enable = false;
    std::string Key;      // INI file path (empty: the program's INI file) or registry key path
    std::string Section;
    TPersistenceLocation Location = TPersistenceLocation::plInifile;
};

// The part of the value that the lookup matches: the whole value, or with Multi the part after
// the last separator; offset is the number of characters before that part.
struct LookupTyped {
    std::string typed;
    int offset = 0;
};
LookupTyped LookupTypedText(const std::string& value, const TLookupSettings& lookup);

struct LookupMatch {
    std::string text;
    int index = 0;  // index of the entry in DisplayList
};
// The entries of DisplayList that start with typed, sorted without regard to case.
std::vector<LookupMatch> LookupMatches(const TLookupSettings& lookup, const std::string& typed);

// The text a choice stands for: the parallel value when ValueList has one, else the entry.
std::string LookupChosenText(const TLookupSettings& lookup, const LookupMatch& match);
// The new value after choosing chosen (with Multi: appended after the last separator, and the
// separator added).
std::string LookupNewValue(const TLookupSettings& lookup, const std::string& value, const std::string& chosen);

// The selected row after a list key (Home, End, PageUp, PageDown, Up, Down).
int LookupNavigate(int index, int count, EditKey key, int displayCount);

// Adds the trimmed value to DisplayList when it is not empty and not yet there; true when added.
bool AddToHistory(TLookupSettings& lookup, const std::string& value);

// A store of named string values in sections: the program's INI file or the registry store.
class HistoryStore {
public:
    virtual ~HistoryStore() = default;
    virtual std::optional<std::string> read(const std::string& section, const std::string& name) = 0;
    virtual void write(const std::string& section, const std::string& name, const std::string& value) = 0;
    virtual void remove(const std::string& section, const std::string& name) = 0;
    // Makes the writes lasting; false with a message when that failed.
    virtual bool commit(std::string& error) = 0;
};

// Writes the edit's window text under name and, with Lookup.Enabled and History, the history:
// LOOKUPCOUNT, LOOKUPDISPL<i> and LOOKUPVAL<i>; keys of an older, longer history are deleted.
void SaveEditState(HistoryStore& store, const std::string& section, const std::string& name,
                   const std::string& windowText, const TLookupSettings& lookup);

// Reads the history (only when the store holds LOOKUPCOUNT: then both lists are replaced, entry i
// and value i going to slot i) and returns the stored window text, or nothing when it is missing
// or the "@" marker.
std::optional<std::string> RestoreEditState(HistoryStore& store, const std::string& section,
                                            const std::string& name, TLookupSettings& lookup);

// The store that Persistence names; an empty INI key becomes the program's INI file (and stays
// so in Key).
std::unique_ptr<HistoryStore> OpenHistoryStore(TPersistence& persistence);

}  // namespace components
