/*
 * Turns a message into one line of time, level name, sender and text, and passes it to the
 * receivers whose level set includes it. Both message operations hold lock_ from reading the clock
 * until the last receiver returns, so lines from several threads neither mix nor overtake one
 * another. A receiver therefore must not log from its own Zeile, as the mutex is not recursive.
 */
#include "objLogMessageSystem.h"

#include <stdexcept>

#include "clock.h"
#include "swtools10.h"

namespace {

TLogMessageSystem* g_instanz = nullptr;

// Creates the instance at start-up and frees it at the end of the program.
struct Lebensdauer {
    Lebensdauer() { TLogMessageSystem::Instanz(); }
    ~Lebensdauer() { TLogMessageSystem::InstanzFreigeben(); }
} g_lebensdauer;

}  // namespace

TLogMessageSystem::~TLogMessageSystem() {
    // An object other than the registered one leaves g_instanz alone.
    if (g_instanz == this) AccessInstance(2);
}

TLogMessageSystem* TLogMessageSystem::AccessInstance(int anfrage) {
    switch (anfrage) {
        case 0: break;
        case 1:
            if (g_instanz == nullptr) g_instanz = new TLogMessageSystem();
            break;
        case 2: g_instanz = nullptr; break;
        default: throw std::invalid_argument(Format("Illegal request %d in AccessInstance", anfrage));
    }
    return g_instanz;
}

// The destructor clears g_instanz, so a second call deletes nullptr, which does nothing.
void TLogMessageSystem::InstanzFreigeben() { delete AccessInstance(0); }

std::string TLogMessageSystem::StufenName(int stufe) {
    if (stufe >= 0 && stufe <= 2) return "ERROR";
    if (stufe >= 4 && stufe <= 6) return "WARNING";
    if (stufe >= 7 && stufe <= 10) return "INFO";
    if (stufe >= 11 && stufe <= 19) return "INFO" + std::to_string(stufe - 10);
    if (stufe == 20) return "DEBUG";
    // Level 3 and levels above 20 have no name, yet Verteilen still hands out their lines up to
    // 31.
    return "";
}

std::string TLogMessageSystem::ZeileBilden(double datumZeit, const std::string& schwanz) {
    return DatumZeitText(3, datumZeit) + schwanz;
}

void TLogMessageSystem::MeldungMitKennung(const std::string& meldung, const std::string& absender, int stufe,
                                          int32_t kennung) {
    std::lock_guard<std::mutex> halt(lock_);
    const std::string schwanz = Format(" %.9s: %s: DS_ID=%d; %s", StufenName(stufe), absender, kennung, meldung);
    Verteilen(ZeileBilden(platform::LocalNowDateTime(), schwanz), stufe);
}

void TLogMessageSystem::Meldung(const std::string& meldung, const std::string& absender, int stufe) {
    std::lock_guard<std::mutex> halt(lock_);
    const std::string schwanz = Format(" %.9s: %s: %s", StufenName(stufe), absender, meldung);
    Verteilen(ZeileBilden(platform::LocalNowDateTime(), schwanz), stufe);
}

void TLogMessageSystem::EmpfaengerHinzufuegen(std::unique_ptr<TLogEmpfaenger> empfaenger) {
    std::lock_guard<std::mutex> halt(lock_);
    empfaenger_.push_back(std::move(empfaenger));
}

void TLogMessageSystem::Verteilen(const std::string& zeile, int stufe) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the check before the loop. Level 4
    // reaches a receiver whose set has 0x10.
    if (stufe < 0 || stufe > 31) return;
    for (const auto& e : empfaenger_)
        if ((e->Stufen >> stufe) & 1u) e->Zeile(zeile);
}
