#pragma once
// A process-wide message log: a message of a level (0..31) becomes one line with date and time,
// handed to every receiver that takes that level. The single instance exists from start-up to the
// end of the program.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Takes the lines of the levels in its set (bit n = level n).
class TLogEmpfaenger {
public:
    explicit TLogEmpfaenger(uint32_t stufen) : Stufen(stufen) {}
    virtual ~TLogEmpfaenger() = default;
    virtual void Zeile(const std::string& zeile) = 0;

    uint32_t Stufen;
};

class TLogMessageSystem {
public:
    TLogMessageSystem() = default;
    virtual ~TLogMessageSystem();
    TLogMessageSystem(const TLogMessageSystem&) = delete;
    TLogMessageSystem& operator=(const TLogMessageSystem&) = delete;

    // 0: the current instance (nullptr before creation), 1: the instance, created when missing,
    // 2: forget the instance. Any other code throws std::invalid_argument.
    static TLogMessageSystem* AccessInstance(int anfrage);
    static TLogMessageSystem* Instanz() { return AccessInstance(1); }
    static void InstanzFreigeben();

    // The name of a level: 0-2 "ERROR", 4-6 "WARNING", 7-10 "INFO", 11-19 "INFO1".."INFO9",
    // 20 "DEBUG", else empty.
    static std::string StufenName(int stufe);

    virtual void MeldungMitKennung(const std::string& meldung, const std::string& absender, int stufe, int32_t kennung);
    virtual void Meldung(const std::string& meldung, const std::string& absender, int stufe);

    // Adds a receiver (owned by the log).
    void EmpfaengerHinzufuegen(std::unique_ptr<TLogEmpfaenger> empfaenger);

    // The line of a message at the given date-time, as the two operations build it.
    static std::string ZeileBilden(double datumZeit, const std::string& schwanz);

private:
    void Verteilen(const std::string& zeile, int stufe);

    std::mutex lock_;
    std::vector<std::unique_ptr<TLogEmpfaenger>> empfaenger_;
};
