/*
 * Turns received bytes into timed answers. Input is collected by client and cut into requests; a
 * request then passes a chain of fault decisions, runs against the installed behaviour or plain
 * memory, and leaves as zero or more Sendung entries. The request counter, the fault budgets, the
 * random generator and the dropped state are shared by all clients, so results depend on the order
 * in which input arrives. The order of the steps matters too, because a request that ends early
 * leaves the later budgets unspent.
 */
#include "sim_server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace krbsim {

std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string s;
    // Room for a space, two digits and the terminating zero.
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

// The generator is seeded from the member fehler_, since the parameter has been moved from by
// then; this needs fehler_ to stay declared before zufall_ in the class.
Simulator::Simulator(Framing framing, Bus bus, Fehlerbild fehler, std::vector<Route> routen)
    : framing_(framing),
      bus_(std::move(bus)),
      fehler_(std::move(fehler)),
      routen_(std::move(routen)),
      zufall_(fehler_.zufallsstart) {
    // Indexes are added in rising order, so each list is sorted, as the binary searches in
    // EntlangSpaet need.
    for (std::size_t i = 0; i < fehler_.entlang.size(); ++i) entlangStellen_[fehler_.entlang[i]].push_back(i);
}

bool VerzoegerungAusText(const std::string& text, Verzoegerung& v) {
    // strtoul would skip leading spaces and accept a sign, turning "-1" into a huge number, so
    // these are refused beforehand.
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    const bool zeitlimits = text.back() == 't';
    const std::string zahl = zeitlimits ? text.substr(0, text.size() - 1) : text;
    if (zahl.empty()) return false;
    char* ende = nullptr;
    errno = 0;
    const double wert = zeitlimits ? std::strtod(zahl.c_str(), &ende) : static_cast<double>(std::strtoul(zahl.c_str(), &ende, 10));
    // The negated comparison also refuses NaN, which strtod can return. "2.5t" gives 2.5
    // time-outs, while "2.5" fails because strtoul stops at the point.
    if (*ende != '\0' || errno != 0 || !(wert >= 0) || wert > (zeitlimits ? 1000.0 : 600000.0)) return false;
    v = {wert, zeitlimits};
    return true;
}

unsigned Simulator::Zeitlimit(const Anfrage& a) const {
    if (framing_ != Framing::RS232) return fehler_.antwortzeit;
    // With antwortzeit 1000, a read of 50 bytes has 1000 + 20 * 50 = 2000 ms, and so has a write
    // that follows it.
    return fehler_.antwortzeit + 20u * (a.art == Anfrage::Art::Lesen ? a.anzahl : letzteLeseanzahl_);
}

// Remembers the request under way by key and data, and steps through its delays while the same
// request keeps coming. With the delays 500 and 1000, the first sending gets 500, the second 1000,
// and the third again 1000, because the index stops at the last entry. A different request ends
// the series and may start its own, looked up by its request number.
std::optional<Verzoegerung> Simulator::SpaetWiederholt(const Anfrage& a, const std::string& schluessel) {
    const std::string anfrage = schluessel + " " + HexText(a.daten);
    if (wiederholt_ && wiederholt_->first == anfrage) {
        const auto& v = wiederholt_->second;
        return v[std::min(wiederholtSendungen_++, v.size() - 1)];
    }
    wiederholt_.reset();
    const auto plan = fehler_.spaetWiederholt.find(anfragen_);
    if (plan == fehler_.spaetWiederholt.end() || plan->second.empty()) return std::nullopt;
    wiederholt_.emplace(anfrage, plan->second);
    wiederholtSendungen_ = 1;
    return plan->second.front();
}

std::string Schluessel(const Anfrage& a) {
    // The order must match Anfrage::Art, whose value is the index.
    static const char* const kArten[] = {"read", "write", "service", "command", "other"};
    std::string s = kArten[static_cast<int>(a.art)];
    // 256 lies outside the range of a node address, so a request without a node never shares a key
    // with one that names a node.
    for (unsigned v : {unsigned(a.zielknoten), a.mitKnoten ? unsigned(a.knoten) : 256u, unsigned(a.swNr),
                       unsigned(a.offset), unsigned(a.anzahl), unsigned(a.dienst), unsigned(a.code), unsigned(a.befehl)})
        s += " " + std::to_string(v);
    return s;
}

bool Simulator::EntlangSpaet(const std::string& schluessel) {
    const std::vector<std::string>& entlang = fehler_.entlang;
    std::size_t& i = entlangNaechste_;
    const auto stellen = entlangStellen_.find(schluessel);
    if (i >= entlang.size() || stellen == entlangStellen_.end()) return false;
    std::size_t gefunden = entlang.size();
    // The exact next request is tested before the look back, so a request that the other run
    // itself sent twice in a row still moves forward instead of passing for a repetition.
    if (entlang[i] == schluessel) {
        gefunden = i;
    } else {
        // A repetition of a recent request is no step forward; otherwise a request found a little
        // ahead means this run left out the ones between.
        const std::vector<std::size_t>& st = stellen->second;
        // The look back stops at index 0; with i = 300 it covers the indexes 44 to 299.
        const auto ab = std::lower_bound(st.begin(), st.end(), i > kEntlangRueckblick ? i - kEntlangRueckblick : 0);
        const bool wiederholt = ab != st.end() && *ab < i;
        const auto voraus = std::lower_bound(st.begin(), st.end(), i);
        if (!wiederholt && voraus != st.end() && *voraus <= i + kEntlangVorausblick) {
            // With i = 10 and the request found at index 12, two are counted as left out, and i
            // becomes 13.
            entlangAusgelassen_ += static_cast<unsigned>(*voraus - i);
            gefunden = *voraus;
        }
    }
    // The place along the other run stays as it was, so an unknown or repeated request does not
    // disturb the requests after it.
    if (gefunden == entlang.size()) return false;
    i = gefunden + 1;
    // Index 12 is position 13: the index after the match equals the match's position counted from
    // 1.
    const unsigned position = static_cast<unsigned>(i);
    if (!std::binary_search(fehler_.entlangSpaet.begin(), fehler_.entlangSpaet.end(), position)) return false;
    entlangVerspaetet_.push_back(position);
    return true;
}

std::vector<Sendung> Simulator::Empfangen(const uint8_t* p, size_t n, int client) {
    std::vector<Sendung> aus;
    std::vector<uint8_t>& eingang = eingang_[client];
    eingang.insert(eingang.end(), p, p + n);
    size_t pos = 0;
    while (pos < eingang.size()) {
        // Both outcomes below advance only by z.laenge, so Zerlegen must give a length above 0
        // there or the loop would not end.
        const Zerlegung z = Zerlegen(framing_, eingang.data() + pos, eingang.size() - pos);
        if (z.art == Zerlegung::Art::Mehr) break;
        if (z.art == Zerlegung::Art::Verwerfen) {
            Log("! skipped " + HexText({eingang.begin() + static_cast<long>(pos),
                                         eingang.begin() + static_cast<long>(pos + z.laenge)}));
            pos += z.laenge;
            continue;
        }
        const std::vector<uint8_t> rahmen(eingang.begin() + static_cast<long>(pos),
                                          eingang.begin() + static_cast<long>(pos + z.laenge));
        pos += z.laenge;
        Bearbeiten(z.anfrage, rahmen, aus);
    }
    // Removes only what was consumed; the start of an unfinished frame waits for this client's
    // next bytes.
    eingang.erase(eingang.begin(), eingang.begin() + static_cast<long>(pos));
    return aus;
}

void Simulator::Bearbeiten(const Anfrage& a, const std::vector<uint8_t>& rahmen, std::vector<Sendung>& aus) {
    // This counter, running over all clients, is the number that the fault sets and maps refer to.
    // It rises before any fault is decided, so lost requests keep their number.
    ++anfragen_;
    // Leaves before the key is recorded, so Aufgezeichnet() does not hold this request although it
    // was counted.
    if (fehler_.anfrageVerlorenBei.count(anfragen_)) {
        Log("! request lost " + HexText(rahmen));
        return;
    }
    Log("> " + HexText(rahmen));
    const std::string schluessel = Schluessel(a);
    if (aufzeichnen_) aufgezeichnet_.push_back(schluessel);
    // Asked before the faults below can end the request, so a sending lost there still uses up its
    // delay, and a different request still ends the series.
    const std::optional<Verzoegerung> wiederholtSpaet = SpaetWiederholt(a, schluessel);
    const unsigned zeitlimit = Zeitlimit(a);
    if (a.art == Anfrage::Art::Lesen) letzteLeseanzahl_ = a.anzahl;
    // Once dropped, nothing more is answered.
    const bool amKnoten = fehler_.trennenBei >= 0 &&
                          (getrennt_ || ((a.art == Anfrage::Art::Lesen || a.art == Anfrage::Art::Schreiben) &&
                                         a.mitKnoten && a.knoten == fehler_.trennenBei));
    // The order to drop is given once. Later requests end here without a word, on a new connection
    // too, since neither getrennt_ nor antworten_ is ever set back.
    if ((fehler_.trennenNach != 0 && antworten_ >= fehler_.trennenNach) || amKnoten) {
        if (!getrennt_) {
            Log("! connection dropped");
            getrennt_ = true;
            aus.push_back({{}, true});
        }
        return;
    }
    // Counted over every request, like the lost ones below; the delay falls on its answer, if it has one.
    bool spaet = !fehler_.entlang.empty() && EntlangSpaet(schluessel);
    // With verspaetetAb = 2 and verspaetet = 3, of the requests that get this far the first two
    // only count down, and the third to fifth are late.
    if (fehler_.verspaetetAb > 0) {
        --fehler_.verspaetetAb;
    } else if (fehler_.verspaetet > 0) {
        --fehler_.verspaetet;
        spaet = true;
    }
    if (fehler_.verlorenAb > 0) {
        --fehler_.verlorenAb;
    } else if (fehler_.verloren > 0) {
        --fehler_.verloren;
        Log("! request lost");
        return;
    }
    const bool antwortVerloren = fehler_.antwortVerlorenBei.count(anfragen_) > 0;
    // One draw per request, whatever it meets, so that a seed gives the same faults on every run.
    std::optional<krbsim::Zufallsfehler> zufall;
    if (fehler_.zufallsrate > 0) {
        const double wurf = std::uniform_real_distribution<double>(0, 100)(zufall_);
        // The kind is drawn even when no fault follows, so what is taken from the generator does
        // not depend on the outcome.
        const auto art = static_cast<krbsim::Zufallsfehler>(zufall_() % kZufallsfehlerArten);
        if (wurf < fehler_.zufallsrate) zufall = art;
    }
    if (zufall == krbsim::Zufallsfehler::Verloren) {
        ++zufallsfehler_[static_cast<std::size_t>(*zufall)];
        Log("! request lost (random)");
        return;
    }
    // Unlike the planned drops, this one leaves getrennt_ alone, so requests on a new connection
    // are answered again.
    if (zufall == krbsim::Zufallsfehler::Getrennt) {
        ++zufallsfehler_[static_cast<std::size_t>(*zufall)];
        Log("! connection dropped (random)");
        aus.push_back({{}, true});
        return;
    }
    // Only a device that is there can be busy; the master acknowledges every command.
    if (zufall == krbsim::Zufallsfehler::Belegt) {
        const bool pnet = a.art == Anfrage::Art::Lesen || a.art == Anfrage::Art::Schreiben;
        const bool da = pnet ? (a.mitKnoten ? bus_.Suchen(a.knoten) : bus_.Erstes()) != nullptr
                             : a.art != Anfrage::Art::Befehl;
        // Cleared before anything is counted; the request then runs as usual.
        if (!da) zufall.reset();
    }
    bool stumm = false;
    Ergebnis e;
    // A random "busy" bypasses Ausfuehren, so a write is not made and the budgets there are not
    // spent.
    if (zufall == krbsim::Zufallsfehler::Belegt)
        e.belegt = true;
    else
        e = Ausfuehren(a, stumm);
    // Tested after Ausfuehren, so a write whose answer is lost has still changed the memory.
    if (antwortVerloren && !stumm) {
        Log("! answer lost");
        return;
    }
    if (stumm) {
        Log(verhalten_ && verhalten_->Stumm() ? "! no answer (silent)" : "! no device at this address");
        return;
    }
    std::vector<uint8_t> antwort = Antwort(framing_, a, e);
    // A value of 1.5 time-outs at a time-out of 2000 ms gives 3000 ms; a plain value is taken as
    // milliseconds. Fractions are cut off.
    const auto ms = [&](const Verzoegerung& v) {
        return static_cast<unsigned>(v.zeitlimits ? v.wert * zeitlimit : v.wert);
    };
    // The delays replace one another rather than add up: the last source below that applies to the
    // request wins.
    unsigned verzoegerung = a.art == Anfrage::Art::Schreiben ? fehler_.schreibverzoegerung : 0;
    if (spaet) {
        verzoegerung = ms(fehler_.zufallsverzoegerung);
        Log("! answer late");
    }
    if (const auto bei = fehler_.spaetBei.find(anfragen_); bei != fehler_.spaetBei.end()) {
        verzoegerung = ms(bei->second);
        Log("! answer late");
    }
    if (wiederholtSpaet) {
        verzoegerung = ms(*wiederholtSpaet);
        Log("! answer late (every sending)");
    }
    bool ueberholbar = false;
    if (const auto bei = fehler_.haltenBei.find(anfragen_); bei != fehler_.haltenBei.end()) {
        verzoegerung = ms(bei->second);
        ueberholbar = true;
        Log("! answer held back");
    }
    if (zufall) {
        // Corrupted, busy and late faults are counted only here, once there is an answer to carry
        // them.
        ++zufallsfehler_[static_cast<std::size_t>(*zufall)];
        if (zufall == krbsim::Zufallsfehler::Verfaelscht) {
            Verfaelschen(framing_, antwort);
            Log("! check corrupted (random)");
        } else if (zufall == krbsim::Zufallsfehler::Belegt) {
            Log("! busy (random)");
        } else {
            verzoegerung = ms(fehler_.zufallsverzoegerung);
            Log("! answer late (random)");
        }
    }
    if (fehler_.verfaelscht > 0) {
        --fehler_.verfaelscht;
        Verfaelschen(framing_, antwort);
        Log("! check corrupted");
    }
    // Put in front after the corrupting steps, so Verfaelschen gets the bare answer with its
    // header at the start.
    if (!fehler_.rauschen.empty()) antwort.insert(antwort.begin(), fehler_.rauschen.begin(), fehler_.rauschen.end());
    // A read that reached a place set to change: the memory changes now, after its answer was made.
    if (a.art == Anfrage::Art::Lesen && !e.belegt && e.fehler == 0) {
        for (Fehlerbild::Aenderung& n : fehler_.nachLesen) {
            Geraet* g = a.mitKnoten ? bus_.Suchen(a.knoten) : bus_.Erstes();
            // The changed place must lie within the bytes read: a read of 4 bytes at offset 10
            // sets off a change at 13, but not one at 14.
            if (n.erledigt || !g || g->adresse != n.adresse || a.swNr != n.swNr || a.offset > n.offset ||
                a.offset + a.anzahl <= n.offset)
                continue;
            n.erledigt = true;
            // Goes straight to plain memory, so an installed behaviour is not told of the change.
            Bus::Schreiben(*g, n.swNr, n.offset, n.bytes);
            Log("! memory changed after a read");
        }
    }
    unsigned nachAnfrage = 0;
    if (const auto bei = fehler_.haltenAnfragen.find(anfragen_); bei != fehler_.haltenAnfragen.end()) {
        // Turned into an absolute request number: request 5 held for 2 more requests waits until
        // number 7 has come.
        nachAnfrage = anfragen_ + bei->second;
        ueberholbar = true;
        Log("! answer held back for " + std::to_string(bei->second) + " requests");
    }
    Log("< " + HexText(antwort));
    ++antworten_;
    // The answer is copied, since the second sending below may still need it. A haltenBisSperre of
    // 0 matches nothing, as the numbers start at 1.
    aus.push_back({antwort, false, verzoegerung, anfragen_ == fehler_.haltenBisSperre, ueberholbar, nachAnfrage});
    if (const auto bei = fehler_.doppeltBei.find(anfragen_); bei != fehler_.doppeltBei.end()) {
        Log("! answer twice");
        // The copy's delay is added to that of the answer itself, and the copy does not count in
        // antworten_.
        aus.push_back({std::move(antwort), false, verzoegerung + ms(bei->second), false, true});
    }
    // With trennenNach = 3, the drop is placed behind the third answer at once, without waiting
    // for a fourth request.
    if (fehler_.trennenNach != 0 && antworten_ >= fehler_.trennenNach && !getrennt_) {
        Log("! connection dropped");
        getrennt_ = true;
        aus.push_back({{}, true});
    }
}

// The order decides which budget a request spends. Silence and a missing device come first and
// spend none; then refusal, busy and device error each return before memory or behaviour is
// reached, so a write answered that way is not made.
Ergebnis Simulator::Ausfuehren(const Anfrage& a, bool& stumm) {
    Ergebnis e;
    if (verhalten_ && verhalten_->Stumm()) {
        stumm = true;
        return e;
    }
    Geraet* g = nullptr;
    const bool pnet = a.art == Anfrage::Art::Lesen || a.art == Anfrage::Art::Schreiben;
    if (pnet) {
        g = a.mitKnoten ? bus_.Suchen(a.knoten) : bus_.Erstes();
        if (!g) {
            if (verhalten_ && verhalten_->OhneGeraet(bus_, a, e)) return e;
            stumm = true;
            return e;
        }
    }
    if (framing_ == Framing::KRJ && fehler_.ablehnungAnzahl > 0) {
        --fehler_.ablehnungAnzahl;
        e.ablehnung = fehler_.ablehnung;
        return e;
    }
    if (fehler_.belegt > 0) {
        --fehler_.belegt;
        e.belegt = true;
        return e;
    }
    if (fehler_.belegtBei.count(anfragen_) != 0) {
        Log("! busy");
        e.belegt = true;
        return e;
    }
    if (fehler_.fehlerAnzahl > 0) {
        --fehler_.fehlerAnzahl;
        e.fehler = fehler_.fehler;
        return e;
    }
    switch (a.art) {
    case Anfrage::Art::Lesen:
        // The installed behaviour is asked first; when it declines, plain memory answers and sets
        // the error number.
        if (!verhalten_ || !verhalten_->Lesen(bus_, *g, a, e))
            e.fehler = Bus::Lesen(*g, a.swNr, a.offset, a.anzahl, e.daten);
        break;
    case Anfrage::Art::Schreiben:
        if (!verhalten_ || !verhalten_->Schreiben(bus_, *g, a, e))
            e.fehler = Bus::Schreiben(*g, a.swNr, a.offset, a.daten);
        break;
    case Anfrage::Art::Kopplerdienst:
        if (a.code != kRoutenliste) {
            e.fehler = 1;
            break;
        }
        for (const Route& r : routen_) {
            // Each route takes 63 bytes: the id, up to 40 bytes of name, and zeros. Id 1 with
            // "KRB" fills four bytes and leaves 59 zeros; a longer name is cut.
            std::vector<uint8_t> eintrag(63, 0);
            eintrag[0] = r.id;
            for (size_t i = 0; i < r.name.size() && i < 40; ++i) eintrag[1 + i] = static_cast<uint8_t>(r.name[i]);
            e.daten.insert(e.daten.end(), eintrag.begin(), eintrag.end());
        }
        break;
    case Anfrage::Art::Befehl:
        break;  // the master acknowledges every command and echoes its payload
    case Anfrage::Art::Sonstige:
        e.fehler = 2;  // no PL master, M-Bus or Modbus behind the simulated gateway
        break;
    }
    return e;
}

}  // namespace krbsim
