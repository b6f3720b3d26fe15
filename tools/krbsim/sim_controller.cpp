/*
 * Makes simulated bus devices behave like a controller with its KRP and KRQ slaves, driven by
 * settings parsed from command line options. Vorbelegen fills the device memories; after that
 * Lesen, Schreiben and OhneGeraet decide how a request is answered. Nearly all state lives in
 * device memory, at places that Adresse works out from the loaded descriptions. A handshake value
 * written by a client queues an event in faellig_, and Erledigen carries out due events at the
 * start of each later read or write, so a polling client sees the result appear.
 */
#include "sim_controller.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "clock.h"

namespace krbsim {

namespace {

// Parameter numbers of the controller.
constexpr int kStationsname = 21;
// Handshake parameter: a client writes 85 and the event resets it to 0.
constexpr int kBereit = 30;
constexpr int kBusadresse = 40;
constexpr int kKennung = 42;
constexpr int kUhr = 50;
constexpr int kModell = 60;
constexpr int kFirmware = 61;
constexpr int kPcVersion = 62;
constexpr int kKennzahl = 90;
// The lock takes 85 as a request and shows 21845 once granted; writing 0 frees it. 101 and 103
// work the other way round: the client writes 21845 and the controller answers with 0.
constexpr int kSperre = 100;
constexpr int kUebernahme = 101;
constexpr int kAusgabequittung = 103;
constexpr int kLesesperre = 104;
constexpr int kKanalzustand = 130;
constexpr int kHandschaltung = 140;
constexpr int kAktivesProfil = 150;
// A write here is only noted; the profile changes when the handshake on 103 is carried out.
constexpr int kProfilbefehl = 151;
constexpr int kAuftraegeLoeschen = 305;
constexpr int kOffeneAuftraege = 306;
// KRP parameters.
constexpr int kKrpModule = 121;
constexpr int kKrpZeitmaster = 128;
// Where every device keeps its type and firmware version (read without a description).
constexpr uint16_t kTypSWNr = 1, kTypOffset = 0, kVersionOffset = 2;
constexpr uint16_t kNameSWNr = 2;
// An internal event: the lock held from the start is freed.
constexpr uint16_t kSperreFreigeben = 1000;

// 0x5555, stored as two equal bytes in a two-byte location.
constexpr uint16_t kGesperrt = 21845;
constexpr uint8_t kAnfordern = 85;
constexpr uint8_t kFehlerBelegt = 31;

// Accepts a decimal number only if the whole text is used up and the value is at most max. strtoul
// reports overflow through errno alone and never clears it, hence the reset before the call. A
// leading minus is turned away first because strtoul would wrap it to a large positive value. On
// false, wert may already have been changed.
bool Zahl(const std::string& text, unsigned long max, unsigned long& wert) {
    if (text.empty() || text[0] == '-') return false;
    char* ende = nullptr;
    errno = 0;
    wert = std::strtoul(text.c_str(), &ende, 10);
    return *ende == '\0' && errno == 0 && wert <= max;
}

// Cuts text that is too long and pads short text with blanks, so the result has exactly laenge
// bytes and overwrites the whole field.
std::vector<uint8_t> TextBytes(const std::string& text, size_t laenge) {
    std::vector<uint8_t> b(laenge, ' ');
    for (size_t i = 0; i < text.size() && i < laenge; ++i) b[i] = static_cast<uint8_t>(text[i]);
    return b;
}

}  // namespace

// The options listed here are the ones SteuerungsOptionLesen compares against, so a new option has
// to be added in both places.
const char* const kSteuerungsHilfe =
    "Controller behaviour:\n"
    "  --firmware V       firmware version, e.g. 2.18 (default); selects the description rows\n"
    "  --pc-version TEXT  the PC program version the controller requires (default 1.00)\n"
    "  --serial NNNNNN    serial number in the identification (default 123456)\n"
    "  --station NAME     station name (default KRB-SIM)\n"
    "  --model NAME       model text of parameter 60 (default KRB7701)\n"
    "  --access-code NNNN access code (default: the last four digits of the serial number,\n"
    "                     so that a batch write with SERNO= of that serial number passes)\n"
    "  --krp-modules N    further modules of every KRP slave (default 0)\n"
    "  --type ADDR:N      type number at softwire 1 of the device at ADDR (defaults by kind:\n"
    "                     controller 701, KRP 101, KRQ 201)\n"
    "  --name ADDR:TEXT   device name at softwire 2 of the device at ADDR (default none)\n"
    "  --empty-error E    bus addresses without a device answer with device error E, as the\n"
    "                     controller reports a device that does not answer (default 1); 0: they\n"
    "                     stay silent and the request times out\n"
    "  --handshake-delay MS  answer the handshakes on 30, 100, 101 and 103 MS ms late\n"
    "  --refuse-handshake P[,P...]  never complete the handshake of these parameters\n"
    "  --hold-lock MS     the lock (100) stands at 21845 for MS ms from the start\n"
    "  --busy-lock N      answer the first N writes to 100 or 101 with the busy error 31\n"
    "  --read-lock-in-lock  the read lock (104 := 21845) shows as 21845 in the lock (100) until\n"
    "                     100 := 0 is written, and no write lock is granted while it stands\n"
    "  --refuse-write ADDR:P[:E]  refuse every write reaching parameter P of the device at bus\n"
    "                     address ADDR with device error E (default 2); the memory stays as it was\n"
    "  --silent-after-write ADDR:P  once a write reaching parameter P of the device at bus\n"
    "                     address ADDR has been answered, answer nothing more (the link stays)\n";

// The result only tells whether the option is known. A known option with a bad value also returns
// true and reports through fehler, so a caller has to look at both. fehler is not cleared on
// success.
bool SteuerungsOptionLesen(const std::string& option, const std::string& wert, Steuerungseinstellungen& e,
                           std::string& fehler) {
    unsigned long n = 0;
    auto ungueltig = [&]() {
        fehler = "invalid value for " + option + ": \"" + wert + "\"";
        return true;
    };
    if (option == "--firmware") {
        const size_t punkt = wert.find('.');
        unsigned long haupt = 0, neben = 0;
        // Exactly two digits must follow the dot: "2.18" has its dot at 1 and length 4 = 1 + 3 and
        // becomes 218, while "2.5" is refused because it could be read as 2.05 or 2.50.
        if (punkt == std::string::npos || wert.size() != punkt + 3 || !Zahl(wert.substr(0, punkt), 99, haupt) ||
            !Zahl(wert.substr(punkt + 1), 99, neben))
            return ungueltig();
        e.firmware = static_cast<uint16_t>(haupt * 100 + neben);
    } else if (option == "--pc-version") {
        e.pcVersion = wert;
    } else if (option == "--serial") {
        if (wert.size() != 6) return ungueltig();
        e.seriennummer = wert;
    } else if (option == "--station") {
        e.stationsname = wert;
    } else if (option == "--model") {
        e.modell = wert;
    } else if (option == "--access-code") {
        if (wert.size() != 4) return ungueltig();
        e.kennzahl = wert;
    } else if (option == "--krp-modules") {
        if (!Zahl(wert, 15, n)) return ungueltig();
        e.krpModule = static_cast<uint8_t>(n);
    } else if (option == "--handshake-delay") {
        if (!Zahl(wert, 600000, n)) return ungueltig();
        e.verzoegerung = std::chrono::milliseconds(n);
    } else if (option == "--refuse-handshake") {
        size_t start = 0;
        // Using <= lets an empty last entry reach Zahl and be refused, so "" and "100," are
        // invalid. For "100,101" the starts are 0 and 4, and then 8, which is past the length of 7
        // and ends the loop. Entries before a bad one are already in the set.
        while (start <= wert.size()) {
            const size_t komma = std::min(wert.find(',', start), wert.size());
            if (!Zahl(wert.substr(start, komma - start), 65535, n)) return ungueltig();
            e.verweigert.insert(static_cast<uint16_t>(n));
            start = komma + 1;
        }
    } else if (option == "--read-lock-in-lock") {
        // A plain switch; wert is ignored.
        e.lesesperreIn100 = true;
    } else if (option == "--hold-lock") {
        if (!Zahl(wert, 600000, n)) return ungueltig();
        e.sperreGehalten = std::chrono::milliseconds(n);
    } else if (option == "--refuse-write") {
        const size_t erster = wert.find(':');
        // Without a first colon this stays npos too. In "12:130:5" the colons are at 2 and 6, so
        // the parameter is the 6 - 2 - 1 = 3 characters "130" and the last part is the error
        // number. Without the second colon the parameter runs to the end and the error stays 2.
        const size_t zweiter = erster == std::string::npos ? erster : wert.find(':', erster + 1);
        unsigned long adresse = 0, parameter = 0, fehlernummer = 2;
        if (erster == std::string::npos || !Zahl(wert.substr(0, erster), 255, adresse) || adresse == 0 ||
            !Zahl(wert.substr(erster + 1, zweiter == std::string::npos ? std::string::npos : zweiter - erster - 1), 65535,
                  parameter) ||
            parameter == 0 || (zweiter != std::string::npos && (!Zahl(wert.substr(zweiter + 1), 255, fehlernummer) || fehlernummer == 0)))
            return ungueltig();
        // A parameter of 0 means that no refusal is set, which is why the check above does not let
        // 0 through.
        e.schreibsperreAdresse = static_cast<uint8_t>(adresse);
        e.schreibsperreParameter = static_cast<uint16_t>(parameter);
        e.schreibsperreFehler = static_cast<uint8_t>(fehlernummer);
    } else if (option == "--silent-after-write") {
        const size_t doppelpunkt = wert.find(':');
        unsigned long adresse = 0, parameter = 0;
        if (doppelpunkt == std::string::npos || !Zahl(wert.substr(0, doppelpunkt), 255, adresse) || adresse == 0 ||
            !Zahl(wert.substr(doppelpunkt + 1), 65535, parameter) || parameter == 0)
            return ungueltig();
        e.stummAdresse = static_cast<uint8_t>(adresse);
        e.stummParameter = static_cast<uint16_t>(parameter);
    } else if (option == "--type" || option == "--name") {
        const size_t doppelpunkt = wert.find(':');
        unsigned long adresse = 0;
        if (doppelpunkt == std::string::npos || !Zahl(wert.substr(0, doppelpunkt), 255, adresse) || adresse == 0)
            return ungueltig();
        const std::string rest = wert.substr(doppelpunkt + 1);
        if (option == "--name") {
            if (rest.size() > 25) return ungueltig();
            e.namen[static_cast<uint8_t>(adresse)] = rest;
        } else {
            if (!Zahl(rest, 65535, n)) return ungueltig();
            e.typen[static_cast<uint8_t>(adresse)] = static_cast<uint16_t>(n);
        }
    } else if (option == "--empty-error") {
        if (!Zahl(wert, 255, n)) return ungueltig();
        e.leerFehler = static_cast<uint8_t>(n);
    } else if (option == "--busy-lock") {
        if (!Zahl(wert, 1u << 30, n)) return ungueltig();
        e.sperreBelegt = static_cast<unsigned>(n);
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------

Steuerungsverhalten::Steuerungsverhalten(Steuerungseinstellungen einstellungen, const std::string& ordner)
    : e_(std::move(einstellungen)) {
    // Loads one description table. A failure leaves a null pointer, and address lookups for that
    // kind of device then find nothing. Only the first failure is kept in fehler_, later ones do
    // not replace it.
    auto laden = [&](const char* datei) {
        auto d = std::make_unique<TCSV_PNET_GeraeteKlasse>(ordner, datei);
        if (!d->TabelleLaden()) {
            if (fehler_.empty()) fehler_ = std::string("cannot load the description ") + datei + " from \"" + ordner + "\"";
            d.reset();
        }
        return d;
    };
    krb_ = laden("KRB7701.CSV");
    krp_ = laden("KRP7701.CSV");
    krq_ = laden("KRQ7701.CSV");
    // Until this time no lock request is granted. With a hold time of 0 it has passed as soon as
    // the first request comes in.
    sperreFrei_ = Uhr::now() + e_.sperreGehalten;
}

Steuerungsverhalten::~Steuerungsverhalten() = default;

// Kinds other than KRP and KRQ use the controller's description. The result is null if that table
// did not load.
TCSV_PNET_GeraeteKlasse* Steuerungsverhalten::Beschreibung(Geraeteart art) const {
    switch (art) {
    case Geraeteart::KRP:
        return krp_.get();
    case Geraeteart::KRQ:
        return krq_.get();
    default:
        return krb_.get();
    }
}

// Caches the lookup, including the answer that a parameter does not exist, so the table is
// searched once per key. The firmware is not part of the key; changing e_.firmware after the first
// lookup would leave stale addresses here.
std::optional<Steuerungsverhalten::Stelle> Steuerungsverhalten::Adresse(Geraeteart art, int id, uint16_t block,
                                                                        uint16_t softwire, uint16_t element) const {
    const Adressschluessel schluessel{art, id, block, softwire, element};
    if (auto it = adressen_.find(schluessel); it != adressen_.end()) return it->second;
    std::optional<Stelle> s = AdresseNachschlagen(art, id, block, softwire, element);
    adressen_.emplace(schluessel, s);
    return s;
}

std::optional<Steuerungsverhalten::Stelle> Steuerungsverhalten::AdresseNachschlagen(Geraeteart art, int id,
                                                                                    uint16_t block, uint16_t softwire,
                                                                                    uint16_t element) const {
    TCSV_PNET_GeraeteKlasse* d = Beschreibung(art);
    if (!d) return std::nullopt;
    // The description object is shared by all lookups of its kind and keeps the last selection, so
    // ID, SUB_ID and Version must all be set before StrukturLesen picks the row.
    d->ID = id;
    d->SUB_ID = 0;
    d->Version = e_.firmware;
    if (!d->StrukturLesen()) return std::nullopt;
    Stelle s;
    if (!d->AdresseBerechnen(block, softwire, element, s.swNr, s.offset)) return std::nullopt;
    // Element 0 stands for the whole structure, elements count from 1. An element past the end
    // counts as not found.
    if (element == 0) s.laenge = d->Struktur.LAENGE;
    else if (element <= d->Struktur.Elemente.size()) s.laenge = d->Struktur.Elemente[element - 1].LAENGE;
    else return std::nullopt;
    return s;
}

// Reads a value with its high byte first, or a single byte if the location is only one byte long.
// A failed read gives 0, which the callers cannot tell from a stored 0.
uint16_t Steuerungsverhalten::Wort(Geraet& g, const Stelle& s) const {
    std::vector<uint8_t> b;
    const uint16_t n = s.laenge >= 2 ? 2 : 1;
    if (Bus::Lesen(g, s.swNr, s.offset, n, b) != 0) return 0;
    return n == 2 ? static_cast<uint16_t>(b[0] << 8 | b[1]) : b[0];
}

std::optional<uint16_t> Steuerungsverhalten::Sperre(Geraet& g) const {
    const auto s = Adresse(Geraeteart::Steuerung, kSperre);
    return s ? std::optional<uint16_t>(Wort(g, *s)) : std::nullopt;
}

std::optional<uint16_t> Steuerungsverhalten::Lesesperre(Geraet& g) const {
    const auto s = Adresse(Geraeteart::Steuerung, kLesesperre);
    return s ? std::optional<uint16_t>(Wort(g, *s)) : std::nullopt;
}

// Counterpart of Wort: high byte first, and a one-byte location receives the low byte only.
void Steuerungsverhalten::WortSetzen(Geraet& g, const Stelle& s, uint16_t wert) {
    if (s.laenge >= 2) Bus::Schreiben(g, s.swNr, s.offset, {static_cast<uint8_t>(wert >> 8), static_cast<uint8_t>(wert)});
    else Bus::Schreiben(g, s.swNr, s.offset, {static_cast<uint8_t>(wert)});
}

// Tells whether a request touches at least one byte of a location, so a block access spanning
// several parameters triggers each of them. Both ranges are half open: a read of 4 bytes from
// offset 10 covers 10 to 13 and hits a location of 4 bytes at 12, since 10 < 16 and 12 < 14. The
// sums are 32 bits wide so that they do not wrap at the top of the offsets.
bool Steuerungsverhalten::Trifft(const Anfrage& a, const std::optional<Stelle>& s) const {
    if (!s || a.swNr != s->swNr) return false;
    const uint32_t anfang = a.offset;
    const uint32_t ende = anfang + (a.art == Anfrage::Art::Schreiben ? a.daten.size() : a.anzahl);
    return anfang < uint32_t{s->offset} + s->laenge && s->offset < ende;
}

// Gives each device on the bus its starting memory. The values go straight to Bus::Schreiben and
// so do not set off the reactions in Schreiben. It has to run before requests are served, or it
// would overwrite what clients have written.
void Steuerungsverhalten::Vorbelegen(Bus& bus) {
    const auto kennung = Adresse(Geraeteart::Steuerung, kKennung);
    for (unsigned adresse = 1; adresse < 256; ++adresse) {
        Geraet* g = bus.Suchen(static_cast<uint8_t>(adresse));
        if (!g) continue;
        const char* wort = g->art == Geraeteart::KRP ? "KRP770" : g->art == Geraeteart::KRQ ? "KRQ770" : "KRB770";
        char seriennummer[8];
        // Slaves get a number built from their bus address, so that identifications differ:
        // address 7 becomes 100007.
        std::snprintf(seriennummer, sizeof seriennummer, "%06u", 100000u + adresse);
        const std::string sn = g->art == Geraeteart::Steuerung ? e_.seriennummer : std::string(seriennummer);
        char text[32];
        // Firmware 218 and serial number 123456 give "KRB770218 SN 123456" for the controller.
        std::snprintf(text, sizeof text, "%s%03u SN %s", wort, e_.firmware % 1000u, sn.c_str());
        // Every kind of device gets its identification at the controller's location, because
        // OhneGeraet searches all devices there.
        if (kennung) Bus::Schreiben(*g, kennung->swNr, kennung->offset, TextBytes(text, kennung->laenge));
        uint16_t typ = g->art == Geraeteart::KRP ? e_.typKRP : g->art == Geraeteart::KRQ ? e_.typKRQ : e_.typSteuerung;
        if (auto t = e_.typen.find(g->adresse); t != e_.typen.end()) typ = t->second;
        // Type and firmware lie next to each other, high byte first, and are written together:
        // type 701 with firmware 218 gives the bytes 2, 189, 0, 218.
        Bus::Schreiben(*g, kTypSWNr, kTypOffset,
                       {static_cast<uint8_t>(typ >> 8), static_cast<uint8_t>(typ),
                        static_cast<uint8_t>(e_.firmware >> 8), static_cast<uint8_t>(e_.firmware)});
        if (auto n = e_.namen.find(g->adresse); n != e_.namen.end())
            Bus::Schreiben(*g, kNameSWNr, 0, TextBytes(n->second, n->second.size()));
        if (auto s = Adresse(g->art, kBusadresse)) Bus::Schreiben(*g, s->swNr, s->offset, {g->adresse});

        if (g->art == Geraeteart::KRP) {
            if (auto s = Adresse(Geraeteart::KRP, kKrpModule)) Bus::Schreiben(*g, s->swNr, s->offset, {e_.krpModule});
            if (auto s = Adresse(Geraeteart::KRP, kKrpZeitmaster)) Bus::Schreiben(*g, s->swNr, s->offset, {0});
            continue;
        }
        if (g->art != Geraeteart::Steuerung) continue;
        // The states and manual commands of all 250 channel positions exist from the start.
        for (int id : {kKanalzustand, kHandschaltung})
            if (auto s = Adresse(Geraeteart::Steuerung, id, 249))
                Bus::Schreiben(*g, s->swNr, s->offset, std::vector<uint8_t>(s->laenge, 0));
        char version[8];
        // The two-digit padding keeps 205 as "2.05" instead of "2.5".
        std::snprintf(version, sizeof version, "%u.%02u", e_.firmware / 100u, e_.firmware % 100u);
        const std::string& nummer = e_.seriennummer;
        // Without an explicit access code the last four characters of the serial number serve:
        // "123456" gives "3456". A number of four characters or fewer is used whole.
        const std::string kennzahl =
            !e_.kennzahl.empty() ? e_.kennzahl : nummer.substr(nummer.size() > 4 ? nummer.size() - 4 : 0);
        const std::pair<int, std::string> texte[] = {{kModell, e_.modell},
                                                     {kFirmware, version},
                                                     {kPcVersion, e_.pcVersion},
                                                     {kStationsname, e_.stationsname},
                                                     {kKennzahl, kennzahl}};
        for (const auto& [id, wert] : texte)
            if (auto s = Adresse(Geraeteart::Steuerung, id)) Bus::Schreiben(*g, s->swNr, s->offset, TextBytes(wert, s->laenge));
        // The lock shows as held from the start, and the event frees it at the same sperreFrei_
        // that holds back requests in Ausfuehren.
        if (e_.sperreGehalten.count() > 0) {
            if (auto s = Adresse(Geraeteart::Steuerung, kSperre)) WortSetzen(*g, *s, kGesperrt);
            faellig_.push_back({sperreFrei_, g->adresse, kSperreFreigeben});
        }
    }
}

// ---------------------------------------------------------------------------------------------------

void Steuerungsverhalten::Planen(uint8_t adresse, uint16_t parameter) {
    // A refused handshake never gets an event, so the value the client wrote stays in memory and
    // its polling runs out.
    if (e_.verweigert.count(parameter)) return;
    // Even with a delay of 0 the event is not run within the current write but at the next
    // Erledigen, so the answer to the write comes before the handshake completes.
    faellig_.push_back({Uhr::now() + e_.verzoegerung, adresse, parameter});
}

// Takes the due events out of the queue before running any, because Ausfuehren may append to
// faellig_ while it works. Due events run in the order they were queued. An event put back by
// Ausfuehren waits for the next call.
void Steuerungsverhalten::Erledigen(Bus& bus) {
    const auto jetzt = Uhr::now();
    std::vector<Faellig> jetztFaellig;
    std::erase_if(faellig_, [&](const Faellig& f) {
        if (f.wann > jetzt) return false;
        jetztFaellig.push_back(f);
        return true;
    });
    for (const Faellig& f : jetztFaellig) Ausfuehren(bus, f.adresse, f.parameter);
}

// Carries out one event. The device is looked up by address again, and the event lapses if none is
// found there now.
void Steuerungsverhalten::Ausfuehren(Bus& bus, uint8_t adresse, uint16_t parameter) {
    Geraet* g = bus.Suchen(adresse);
    if (!g) return;
    auto stelle = [&](int id) { return Adresse(Geraeteart::Steuerung, id); };
    switch (parameter) {
    case kBereit:
        if (auto s = stelle(kBereit)) WortSetzen(*g, *s, 0);
        break;
    case kSperre:
        // The request is granted unless the lock is held, or a read lock stands.
        if (Uhr::now() < sperreFrei_) {
            // Put back for the moment the hold ends, so the client's request is kept and needs no
            // repeat.
            faellig_.push_back({sperreFrei_, adresse, kSperre});
            break;
        }
        if (lesesperre_) {
            // The end of a read lock depends on the client and has no known time, so the request
            // is tried again 10 ms later.
            faellig_.push_back({Uhr::now() + std::chrono::milliseconds(10), adresse, kSperre});
            break;
        }
        // The client may have withdrawn its request with 0, or a read lock may have overwritten it
        // while the event waited. Only a lock still at 85 is granted, which also makes a duplicate
        // event harmless.
        if (auto s = stelle(kSperre); s && Wort(*g, *s) == kAnfordern) {
            WortSetzen(*g, *s, kGesperrt);
            ++sperrenGewaehrt_;
            if (Protokoll) Protokoll("= lock granted");
        }
        break;
    // Frees the lock only if it still reads 21845. A request of 85 written during the hold
    // therefore survives and is granted by its own event.
    case kSperreFreigeben:
        // A read lock shown in 100 stays shown.
        if (auto s = stelle(kSperre); s && Wort(*g, *s) == kGesperrt && !lesesperre_) WortSetzen(*g, *s, 0);
        break;
    case kUebernahme:
        // The configuration is taken over; the lock is freed (a read lock shown in 100 stays shown).
        if (auto s = stelle(kUebernahme)) WortSetzen(*g, *s, 0);
        if (auto s = stelle(kSperre)) WortSetzen(*g, *s, lesesperre_ ? kGesperrt : 0);
        break;
    // The commands run before 103 returns to 0, so a client that sees the 0 can read channel
    // states that are already up to date.
    case kAusgabequittung:
        HandbefehleAusfuehren(*g);
        if (auto s = stelle(kAusgabequittung)) WortSetzen(*g, *s, 0);
        break;
    default:
        break;
    }
}

// Applies the manual commands and the profile command collected since the last handshake on 103.
// The command bytes are read only now, so if a position was written several times the last value
// counts.
void Steuerungsverhalten::HandbefehleAusfuehren(Geraet& g) {
    // From firmware 2.11 on, bytes 1 to 3 of the state are maintained as well.
    const bool mitModus = e_.firmware >= 211;
    for (uint16_t position : offeneHandbefehle_) {
        const auto befehl = Adresse(Geraeteart::Steuerung, kHandschaltung, position);
        const auto zustand = Adresse(Geraeteart::Steuerung, kKanalzustand, position);
        if (!befehl || !zustand) continue;
        std::vector<uint8_t> b, z;
        if (Bus::Lesen(g, befehl->swNr, befehl->offset, befehl->laenge, b) != 0 ||
            Bus::Lesen(g, zustand->swNr, zustand->offset, zustand->laenge, z) != 0 || b.empty() || z.empty())
            continue;
        const uint8_t gewollt = b[0] >> 4;  // 1 on, 2 off, 4 regulated, 0 back to the schedule
        uint8_t slave = z[0] & 0x0F;
        if (gewollt == 1) slave = 1;
        else if (gewollt == 2) slave = 2;
        else if (gewollt == 4) slave = 4;
        // The high half holds the command, the low half the resulting state. Command 1 gives 0x11.
        // Command 0 keeps the low half, so 0x22 becomes 0x02 and the channel stays as it was
        // switched.
        z[0] = static_cast<uint8_t>((gewollt << 4) | slave);
        if (mitModus && b.size() >= 4 && z.size() >= 4) {
            z[1] = gewollt == 0 ? 0 : 1;
            z[2] = b[2];
            z[3] = b[3];
        }
        Bus::Schreiben(g, zustand->swNr, zustand->offset, z);
    }
    offeneHandbefehle_.clear();
    if (profilOffen_) {
        profilOffen_ = false;
        const auto befehl = Adresse(Geraeteart::Steuerung, kProfilbefehl);
        const auto aktiv = Adresse(Geraeteart::Steuerung, kAktivesProfil);
        std::vector<uint8_t> b, a;
        // Only the low half of the active profile is replaced: 0x31 with command 2 becomes 0x32.
        // Commands above 4 are dropped without an error.
        if (befehl && aktiv && Bus::Lesen(g, befehl->swNr, befehl->offset, 1, b) == 0 &&
            Bus::Lesen(g, aktiv->swNr, aktiv->offset, 1, a) == 0 && b[0] <= 4)
            Bus::Schreiben(g, aktiv->swNr, aktiv->offset, {static_cast<uint8_t>((a[0] & 0xF0) | b[0])});
    }
}

// ---------------------------------------------------------------------------------------------------

std::vector<uint8_t> Steuerungsverhalten::UhrBytes() const {
    // The simulated clock is local time plus an offset in seconds, so it keeps running after being
    // set. The date value counts days, with the time of day as its fraction.
    const double jetzt = platform::LocalNowDateTime() + static_cast<double>(uhrVersatz_.count()) / 86400.0;
    const double tage = std::floor(jetzt);
    long sekunden = std::lround((jetzt - tage) * 86400.0);
    long t = static_cast<long>(tage);
    // Rounding can reach a full day: half a second or less before midnight gives 86400, which must
    // become 00:00:00 of the next day and not hour 24.
    if (sekunden >= 86400) {
        sekunden -= 86400;
        ++t;
    }
    int jahr;
    unsigned monat, tag;
    platform::CivilFromDays(t, jahr, monat, tag);
    // Day number 2 gives 1 and day number 0 gives 6. Adding 7 keeps the remainder positive for
    // negative day numbers.
    const long wochentag = ((t % 7) + 7 + 5) % 7 + 1;  // 1 = Monday
    return {static_cast<uint8_t>(sekunden % 60), static_cast<uint8_t>(sekunden / 60 % 60),
            static_cast<uint8_t>(sekunden / 3600), static_cast<uint8_t>(wochentag),
            static_cast<uint8_t>(tag),            static_cast<uint8_t>(monat),
            static_cast<uint8_t>(jahr % 100)};
}

// Takes the byte order of UhrBytes and stores only the difference from local time. The weekday in
// b[3] is ignored, since it follows from the date. Short data or an impossible month or day leaves
// the clock unchanged.
void Steuerungsverhalten::UhrStellen(const std::vector<uint8_t>& b) {
    if (b.size() < 7 || b[5] < 1 || b[5] > 12 || b[4] < 1 || b[4] > 31) return;
    // Two-digit years turn over after 80: 80 means 2080, 81 means 1981.
    const int jahr = b[6] <= 80 ? 2000 + b[6] : 1900 + b[6];
    const double ziel = static_cast<double>(platform::DaysFromCivil(jahr, b[5], b[4])) +
                        (b[2] * 3600.0 + b[1] * 60.0 + b[0]) / 86400.0;
    uhrVersatz_ = std::chrono::seconds(std::lround((ziel - platform::LocalNowDateTime()) * 86400.0));
}

// Due events run first, so that this read already shows their effect. A read touching the clock
// first refreshes its bytes in memory, from which the request is then served.
bool Steuerungsverhalten::Lesen(Bus& bus, Geraet& g, const Anfrage& a, Ergebnis&) {
    Erledigen(bus);
    if (g.art == Geraeteart::Steuerung) {
        const auto uhr = Adresse(Geraeteart::Steuerung, kUhr);
        if (Trifft(a, uhr)) Bus::Schreiben(g, uhr->swNr, uhr->offset, UhrBytes());
    }
    return false;  // served from memory
}

// Returns true when the request is settled here, with the result in e, and false to leave the
// write to the bus. The injected errors come first because they must leave the memory untouched.
bool Steuerungsverhalten::Schreiben(Bus& bus, Geraet& g, const Anfrage& a, Ergebnis& e) {
    Erledigen(bus);
    if (e_.schreibsperreParameter != 0 && g.adresse == e_.schreibsperreAdresse &&
        Trifft(a, Adresse(g.art, e_.schreibsperreParameter))) {
        e.fehler = e_.schreibsperreFehler;
        return true;
    }
    // Checked after the refusal, so a refused write does not silence the link. This write itself
    // still goes on and is answered.
    if (e_.stummParameter != 0 && g.adresse == e_.stummAdresse && Trifft(a, Adresse(g.art, e_.stummParameter)))
        stumm_ = true;
    if (g.art != Geraeteart::Steuerung) return false;
    auto stelle = [&](int id) { return Adresse(Geraeteart::Steuerung, id); };
    const auto sperre = stelle(kSperre), uebernahme = stelle(kUebernahme);
    // A write covering both 100 and 101 uses up one busy answer, not two.
    if (e_.sperreBelegt > 0 && (Trifft(a, sperre) || Trifft(a, uebernahme))) {
        --e_.sperreBelegt;
        e.fehler = kFehlerBelegt;
        return true;
    }
    // The data is stored before the reactions, because they read the parameters back from memory.
    // That way they see the complete value even if the write covers only part of a parameter or
    // several at once.
    e.fehler = Bus::Schreiben(g, a.swNr, a.offset, a.daten);
    if (e.fehler != 0) return true;

    if (const auto s = stelle(kBereit); Trifft(a, s) && Wort(g, *s) == kAnfordern)
        Planen(g.adresse, kBereit);
    if (Trifft(a, sperre)) {
        const uint16_t wert = Wort(g, *sperre);
        if (Protokoll) Protokoll("= lock := " + std::to_string(wert));
        if (wert == kAnfordern) {
            if (Protokoll) Protokoll("= lock requested");
            Planen(g.adresse, kSperre);
        }
        // Freeing the lock ends the read lock as well and clears 104, whether or not the read lock
        // is shown in 100. It comes before the check of 104 below, so one write that sets 100 to 0
        // and 104 to 21845 leaves no read lock.
        if (wert == 0) {
            if (const auto lese = stelle(kLesesperre)) WortSetzen(g, *lese, 0);
            if (lesesperre_ && Protokoll) Protokoll("= read lock freed");
            lesesperre_ = false;
        }
    }
    if (const auto lese = stelle(kLesesperre); Trifft(a, lese) && Protokoll)
        Protokoll("= read lock := " + std::to_string(Wort(g, *lese)));
    if (const auto lese = stelle(kLesesperre);
        e_.lesesperreIn100 && Trifft(a, lese) && Wort(g, *lese) == kGesperrt && sperre) {
        // The read lock shows in the lock.
        if (!lesesperre_ && Protokoll) Protokoll("= read lock shown in the lock");
        // From here on requests on 100 are put off until a 0 is written there. The next line also
        // overwrites a waiting 85, so that request is lost and has to be made again.
        lesesperre_ = true;
        WortSetzen(g, *sperre, kGesperrt);
    }
    if (Trifft(a, uebernahme) && Wort(g, *uebernahme) == kGesperrt) Planen(g.adresse, kUebernahme);
    if (const auto s = stelle(kAusgabequittung); Trifft(a, s) && Wort(g, *s) == kGesperrt)
        Planen(g.adresse, kAusgabequittung);
    if (Trifft(a, stelle(kProfilbefehl))) profilOffen_ = true;
    // Clearing the pending parametrising jobs leaves none.
    if (const auto offen = stelle(kOffeneAuftraege); Trifft(a, stelle(kAuftraegeLoeschen)) && offen)
        WortSetzen(g, *offen, 0);
    if (const auto erste = Adresse(Geraeteart::Steuerung, kHandschaltung, 0),
        zweite = Adresse(Geraeteart::Steuerung, kHandschaltung, 1);
        erste && zweite && a.swNr == erste->swNr && zweite->offset > erste->offset) {
        // The distance between positions comes from the addresses of the first two. The check
        // above that the second lies higher keeps it from being 0 in the division.
        const unsigned abstand = zweite->offset - erste->offset;
        for (size_t i = 0; i < a.daten.size(); ++i) {
            const unsigned stelleImSpeicher = a.offset + i;
            if (stelleImSpeicher < erste->offset) continue;
            // With positions starting at offset 100 and 4 bytes apart, offset 109 gives 9 / 4 = 2,
            // the third position. Bytes in a gap between two positions are skipped by the
            // remainder test.
            const unsigned position = (stelleImSpeicher - erste->offset) / abstand;
            if ((stelleImSpeicher - erste->offset) % abstand < erste->laenge) offeneHandbefehle_.insert(static_cast<uint16_t>(position));
        }
    }
    // The whole clock is read back, so a write of some of its bytes is combined with the rest as
    // last stored.
    if (const auto uhr = stelle(kUhr); Trifft(a, uhr)) {
        std::vector<uint8_t> b;
        if (Bus::Lesen(g, uhr->swNr, uhr->offset, uhr->laenge, b) == 0) UhrStellen(b);
    }
    if (const auto s = stelle(kBusadresse); Trifft(a, s)) {
        std::vector<uint8_t> b;
        // The device moves at once and answers at the new address from the next request on. An
        // address of 0 or one already in use leaves it where it is.
        if (Bus::Lesen(g, s->swNr, s->offset, 1, b) == 0 && b[0] != 0 && !bus.Suchen(b[0])) g.adresse = b[0];
    }
    return true;
}

// Handles requests for which no device was found. False leaves the request without an answer, true
// answers it with the error in e.
bool Steuerungsverhalten::OhneGeraet(Bus& bus, const Anfrage& a, Ergebnis& e) {
    // Node 126: a device whose identification matches takes the new bus address.
    constexpr uint8_t kKennungsknoten = 126;
    const auto adresse = Adresse(Geraeteart::Steuerung, kBusadresse);
    const auto kennung = Adresse(Geraeteart::Steuerung, kKennung);
    if (a.knoten != kKennungsknoten) {
        if (e_.leerFehler == 0 || !a.mitKnoten) return false;
        e.fehler = e_.leerFehler;
        return true;
    }
    // Only a write that starts exactly at the bus address parameter counts. Byte 0 is the new
    // address, bytes 1 and 2 are not looked at, and the identification starts at byte 3, hence at
    // least 4 bytes.
    if (a.art != Anfrage::Art::Schreiben || !adresse || !kennung ||
        a.swNr != adresse->swNr || a.offset != adresse->offset || a.daten.size() < 4)
        return false;
    const uint8_t neu = a.daten[0];
    const std::vector<uint8_t> gesucht(a.daten.begin() + 3, a.daten.end());
    for (unsigned alt = 1; alt < 256; ++alt) {
        Geraet* g = bus.Suchen(static_cast<uint8_t>(alt));
        std::vector<uint8_t> text;
        if (!g || Bus::Lesen(*g, kennung->swNr, kennung->offset, kennung->laenge, text) != 0) continue;
        // Comparing only as many characters as were sent makes this a prefix match, so the padding
        // blanks may be left out. If several devices match, the one with the lowest address is
        // taken.
        text.resize(std::min(text.size(), gesucht.size()));
        if (text != gesucht || gesucht.size() > kennung->laenge) continue;
        // Address 0 and an address held by another device are refused with error 2; a device may
        // be given the address it already has.
        if (neu == 0 || (neu != alt && bus.Suchen(neu))) {
            e.fehler = 2;
            return true;
        }
        g->adresse = neu;
        Bus::Schreiben(*g, adresse->swNr, adresse->offset, {neu});
        return true;
    }
    return false;
}

}  // namespace krbsim
