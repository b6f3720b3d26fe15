/*
 * Turns the event ring's command-line options into settings, then builds the ring in the
 * controller's memory from them. Filling lays out zeroed banks first, writes the generated entries
 * into them, and last stores the six descriptor parameters, since the write pointer among them
 * results from the entries. Capacity and slot addresses both treat the banks as one continuous run
 * of bytes, cut into entries of equal size.
 */
#include "sim_event_ring.h"

#include <cstdlib>

#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"

namespace krbsim {

namespace {

// Accepts plain decimal numbers up to maximum. The minus sign is refused explicitly because
// strtoul would wrap a negative number into a large positive one. wert may be changed even when
// the result is false.
bool Zahl(const std::string& text, unsigned long maximum, unsigned long& wert) {
    if (text.empty()) return false;
    char* ende = nullptr;
    wert = std::strtoul(text.c_str(), &ende, 10);
    return *ende == '\0' && wert <= maximum && text[0] != '-';
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one, so the result is
// never empty. Zahl then refuses the empty parts.
std::vector<std::string> Teile(const std::string& text) {
    std::vector<std::string> t;
    std::string s;
    for (char c : text) {
        if (c == ',') {
            t.push_back(s);
            s.clear();
        } else {
            s += c;
        }
    }
    t.push_back(s);
    return t;
}

void Wort(std::vector<uint8_t>& b, size_t pos, uint16_t w) {
    b[pos] = static_cast<uint8_t>(w >> 8);
    b[pos + 1] = static_cast<uint8_t>(w);
}

// The controller's firmware the description rows are selected for.
constexpr uint16_t kVersion = 218;

}  // namespace

const char* const kEreignisringHilfe =
    "Event ring of the controller (laid out by default, as --event-ring gives it, without entries):\n"
    "  --event-ring SIZE,FIRST,LAST,LASTOFFSET   entry size and banks (default 16,4000,4001,65535)\n"
    "  --events N[,START]  write N generated entries from slot START (default 1) on, wrapping at\n"
    "                      the end of the ring; the write pointer follows the last one\n"
    "  --event-numbers A,B,...   event numbers of the entries, repeated (default: every event row)\n";

bool EreignisringOptionLesen(const std::string& option, const std::string& wert, Ereignisringeinstellungen& e,
                             std::string& fehler) {
    const std::vector<std::string> t = Teile(wert);
    unsigned long a = 0, b = 0, c = 0, d = 0;
    if (option == "--event-ring") {
        if (t.size() != 4 || !Zahl(t[0], 255, a) || !Zahl(t[1], 65535, b) || !Zahl(t[2], 65535, c) ||
            !Zahl(t[3], 65535, d) || c < b)
            fehler = "--event-ring wants SIZE,FIRST,LAST,LASTOFFSET (FIRST <= LAST)";
        // The settings are overwritten even when fehler was set above, so a caller has to look at
        // fehler before using them.
        e.groesse = static_cast<unsigned>(a);
        e.ersteBank = static_cast<uint16_t>(b);
        e.letzteBank = static_cast<uint16_t>(c);
        e.letzterOffset = static_cast<uint16_t>(d);
    } else if (option == "--events") {
        // The limit 0xFFFFFF on both numbers keeps start + count well inside 32 bits when the
        // slots are computed.
        if (t.empty() || t.size() > 2 || !Zahl(t[0], 0xFFFFFFu, a) || (t.size() == 2 && !Zahl(t[1], 0xFFFFFFu, b)))
            fehler = "--events wants N[,START]";
        e.anzahl = static_cast<uint32_t>(a);
        e.start = t.size() == 2 ? static_cast<uint32_t>(b) : 1;
    } else if (option == "--event-numbers") {
        e.nummern.clear();
        for (const std::string& s : t) {
            if (!Zahl(s, 65535, a)) {
                fehler = "--event-numbers wants numbers separated by commas";
                break;
            }
            e.nummern.push_back(static_cast<uint16_t>(a));
        }
    } else {
        return false;
    }
    // Any recognised option switches the ring on, not just --event-ring.
    e.aktiv = true;
    return true;
}

// The last bank counts letzterOffset + 1 bytes, every earlier one 65536. The defaults give (65536
// + 65536) / 16 = 8192 slots; a remainder too short for an entry is dropped. The sum is 64-bit
// because the full bank range reaches 65536 * 65536 bytes.
uint32_t EreignisringKapazitaet(const Ereignisringeinstellungen& e) {
    if (e.groesse == 0 || e.letzteBank < e.ersteBank) return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(e.letzteBank - e.ersteBank) * 65536 + e.letzterOffset + 1) /
                                 e.groesse);
}

// A description that fails to load leaves the memory untouched, but a missing descriptor parameter
// is noticed only after the banks and entries have been written.
bool EreignisringFuellen(Geraet& steuerung, const Ereignisringeinstellungen& e, const std::string& beschreibungsordner,
                         std::string& fehler) {
    TCSV_PNET_GeraeteKlasse krb(beschreibungsordner, "KRB7701.CSV");
    if (!krb.TabelleLaden()) {
        fehler = "the controller's description KRB7701.CSV cannot be loaded from \"" + beschreibungsordner + "\"";
        return false;
    }
    // Event rows have no bus address, so only the device table's columns are read for them.
    const auto zeile = [&](int id, bool mitAdresse) {
        krb.ID = id;
        krb.SUB_ID = 0;
        krb.Version = kVersion;
        // The qualified call bypasses the derived class's own reading. After success the row's
        // columns stand in krb until the next call.
        return mitAdresse ? krb.EintragLesen() : krb.TCSV_GeraeteKlasse::EintragLesen();
    };

    // The banks, each as long as the ring uses it.
    for (uint32_t bank = e.ersteBank; bank <= e.letzteBank; ++bank) {
        // bank counts in 32 bits so that the loop also ends when the last bank is 65535.
        const size_t laenge = bank == e.letzteBank ? size_t{e.letzterOffset} + 1 : 65536;
        steuerung.speicher[static_cast<uint16_t>(bank)].assign(laenge, 0);
    }

    const uint32_t kapazitaet = EreignisringKapazitaet(e);
    const auto stelle = [&](uint32_t slot, uint16_t& bank, uint16_t& offset) {
        // With 16-byte entries, slot 4096 starts at byte 65536, which is offset 0 of the second
        // bank.
        const uint64_t pos = static_cast<uint64_t>(slot) * e.groesse;
        bank = static_cast<uint16_t>(e.ersteBank + pos / 65536);
        offset = static_cast<uint16_t>(pos % 65536);
    };
    uint32_t schreibIndex = 0;
    // Six bytes are the least an entry needs for time and number. An empty number list would make
    // the modulo below divide by zero.
    if (kapazitaet > 0 && e.groesse >= 6 && !e.nummern.empty() && e.anzahl > 0) {
        for (uint32_t k = 0; k < e.anzahl; ++k) {
            const uint16_t nummer = e.nummern[k % e.nummern.size()];
            std::vector<uint8_t> eintrag(e.groesse, 0);
            const uint32_t zeit = 0x20000000u + k;
            for (int i = 0; i < 4; ++i) eintrag[i] = static_cast<uint8_t>(zeit >> (24 - 8 * i));
            Wort(eintrag, 4, nummer);
            for (size_t j = 6; j < eintrag.size(); ++j) eintrag[j] = static_cast<uint8_t>(j - 5);
            // The four words fill bytes 6 to 13, hence the minimum of 14. Shorter entries and
            // numbers without a row keep the counting bytes.
            if (zeile(nummer, false) && krb.TYP == dtERRTXT01 && eintrag.size() >= 14) {
                Wort(eintrag, 6, 250);
                Wort(eintrag, 8, 0);
                Wort(eintrag, 10, 0);
                Wort(eintrag, 12, 0);
            }
            uint16_t bank, offset;
            // More entries than slots wrap around, and later ones overwrite earlier ones.
            stelle((e.start + k) % kapazitaet, bank, offset);
            // An entry may run over the end of its bank into the next one.
            for (size_t i = 0; i < eintrag.size(); ++i) {
                // With 20-byte entries, slot 3276 starts at 65520: 16 bytes fit and the last four
                // go to offsets 0 to 3 of the next bank.
                uint32_t o = offset + static_cast<uint32_t>(i);
                uint16_t b = bank;
                if (o > 65535) {
                    o -= 65536;
                    ++b;
                }
                auto& speicher = steuerung.speicher[b];
                if (o < speicher.size()) speicher[o] = eintrag[i];
            }
        }
        // The write pointer marks the entry written last.
        schreibIndex = (e.start + e.anzahl - 1) % kapazitaet;
    }

    uint16_t schreibBank = e.ersteBank, schreibOffset = 0;
    if (kapazitaet > 0) stelle(schreibIndex, schreibBank, schreibOffset);
    // The order must match parameters 250 to 255, as the index is added to 250 below.
    const uint16_t werte[6] = {static_cast<uint16_t>(e.groesse), schreibBank, schreibOffset,
                               e.ersteBank,                      e.letzteBank, e.letzterOffset};
    for (int i = 0; i < 6; ++i) {
        if (!zeile(250 + i, true)) {
            fehler = "the controller's description has no parameter " + std::to_string(250 + i);
            return false;
        }
        std::vector<uint8_t> bytes;
        if (krb.LAENGE == 1) {
            bytes.push_back(static_cast<uint8_t>(werte[i]));
        } else {
            // Longer parameters hold the value right-aligned behind zeros: 4001 in four bytes
            // becomes 00 00 0F A1.
            bytes.assign(krb.LAENGE, 0);
            if (krb.LAENGE >= 2) Wort(bytes, krb.LAENGE - 2, werte[i]);
        }
        Bus::Schreiben(steuerung, krb.SWNO, krb.OFFSET, bytes);
    }
    return true;
}

}  // namespace krbsim
