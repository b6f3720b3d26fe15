// The answer parsers of the four framings (RS232 adapter, KRH master, KRJ master, TCP gateway).
//
// Input: a framing byte, a mode byte, the request (read or write, softwire, offset, count) and then
// either a byte stream or the data of an answer.
// - Stream mode: the bytes are fed to the framing's answer evaluation as the port hands them over
//   (the serial readers get exactly the length they ask for; the gateway's reassembly gets the
//   stream in pieces whose lengths the input chooses).
// - Round-trip mode: the request the program builds is taken apart by the simulated device, whose
//   answer (carrying the input's data, perhaps damaged) goes through the same evaluation.
//
// Invariants: the evaluation never completes a read with data it did not receive (the data are the
// requested count and lie in the received bytes as one piece); an answer with a wrong check never
// counts as good; the device reads the program's request back field for field and an undamaged
// answer gives back exactly the device's data; the gateway's buffer stays bounded.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame_helpers.h"
#include "fuzz_support.h"
#include "obj_Protokoll_KR232.h"
#include "obj_Protokoll_KRH.h"
#include "obj_Protokoll_KRJ.h"
#include "obj_Protokoll_PnetEthernet.h"
#include "sim_framing.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool Contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

struct Request {
    bool lesen;
    uint8_t knoten;
    uint16_t swNr, offset;
    uint8_t n;  // 1..56
};

Request TakeRequest(fuzz::Reader& in) {
    Request r;
    const uint8_t flags = in.byte();
    r.lesen = (flags & 1) != 0;
    r.knoten = in.byte();
    r.swNr = in.word();
    r.offset = flags & 2 ? in.word() : 0;
    r.n = static_cast<uint8_t>(1 + in.byte() % framing::kStueckGroesse);
    return r;
}

// A serial reader fed as its protocol feeds it. Returns the result of the last delivery and the
// bytes delivered; stops at a complete answer, a damaged one, or the end of the stream.
template <class Reader>
framing::Antwortart Serial(Reader& reader, const Request& r, std::string_view stream, Bytes& delivered) {
    reader.Beginnen(r.lesen, r.n);
    framing::Antwortart art = framing::Antwortart::Weiter;
    std::size_t pos = 0;
    for (int steps = 0; steps < 100000; ++steps) {
        const std::size_t want = reader.NaechsteLaenge();
        FUZZ_CHECK(want > 0 && want <= 512);
        if (stream.size() - pos < want) break;
        const auto* p = reinterpret_cast<const uint8_t*>(stream.data() + pos);
        delivered.insert(delivered.end(), p, p + want);
        pos += want;
        art = reader.Liefern(p, want);
        if (art != framing::Antwortart::Weiter) break;
    }
    return art;
}

template <class Reader>
void CheckSerial(Reader& reader, const Request& r, framing::Antwortart art, const Bytes& delivered) {
    if (art != framing::Antwortart::Fertig) return;
    if (r.lesen && reader.Status() == 0) {
        FUZZ_CHECK(reader.Daten().size() == r.n);
        FUZZ_CHECK(Contains(delivered, reader.Daten()));
    }
}

void Gateway(fuzz::Reader& in, const Bytes* expected) {
    gateway::Empfangspuffer buffer;
    Bytes delivered;
    std::size_t answers = 0;
    while (!in.empty()) {
        const std::size_t piece = 1 + in.byte() % 64;
        const std::string_view s = in.bytes(piece);
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        buffer.Anhaengen(p, s.size());
        delivered.insert(delivered.end(), p, p + s.size());
        gateway::Antwort a;
        while (buffer.NaechsteAntwort(a)) {
            ++answers;
            // The answer as it stood in the stream: header, status, data.
            Bytes frame = gateway::Kopf(a.transaktion, a.dienst, static_cast<uint16_t>(1 + a.daten.size()));
            frame.push_back(a.status);
            frame.insert(frame.end(), a.daten.begin(), a.daten.end());
            FUZZ_CHECK(Contains(delivered, frame));
            if (expected) FUZZ_CHECK(a.daten == *expected);
        }
        FUZZ_CHECK(buffer.Gepuffert() < gateway::kKopfLaenge + gateway::kGroessteAntwortLaenge);
    }
    if (expected) FUZZ_CHECK(answers == 1);
}

void Krj(std::string_view stream, const Request& r, const Bytes* expected) {
    const auto* p = reinterpret_cast<const uint8_t*>(stream.data());
    const std::size_t n = stream.size();
    // The acknowledgement, then the answer frame.
    const std::size_t q = std::min(n, krj::kQuittungLaenge);
    const int32_t quittung = krj::QuittungAuswerten(p, q);
    if (quittung == 0) FUZZ_CHECK(q == krj::kQuittungLaenge && krj::PruefungStimmt(p, q));
    if (expected) FUZZ_CHECK(quittung == 0);
    const std::size_t a = std::min(n - q, krj::kAntwortLaenge);
    const krj::PnetAntwort antwort = krj::PnetAntwortAuswerten(p + q, a);
    if (antwort.ok) {
        FUZZ_CHECK(antwort.fehler == 0 && a == krj::kAntwortLaenge && krj::PruefungStimmt(p + q, a));
        if (expected && r.lesen)
            FUZZ_CHECK(std::equal(expected->begin(), expected->end(), p + q + krj::kAntwortDatenBeginn));
    }
    if (expected) FUZZ_CHECK(antwort.ok);
    // A command answer: its announced length, then the rest.
    if (n - q >= 3) {
        const uint16_t L = krj::BefehlsantwortLaenge(p + q);
        if (L >= krj::kMinBefehlsantwort && n - q >= L) {
            if (krj::BefehlsantwortStimmt(p + q, p + q + 3, L - 3)) FUZZ_CHECK(krj::PruefungStimmt(p + q, L));
        }
    }
}

// The request the program sends, as the device takes it apart.
Bytes ProgramRequest(krbsim::Framing f, const Request& r, const Bytes& data) {
    switch (f) {
        case krbsim::Framing::RS232:
            return r.lesen ? kr232::Leseanforderung(r.swNr, r.offset, r.n)
                           : kr232::Schreibanforderung(r.swNr, r.offset, data.data(), r.n);
        case krbsim::Framing::KRH:
            return r.lesen ? krh::Leseanforderung(r.knoten, r.swNr, r.offset, r.n)
                           : krh::Schreibanforderung(r.knoten, r.swNr, r.offset, data.data(), r.n);
        case krbsim::Framing::KRJ:
            return r.lesen ? krj::Leseanforderung(r.knoten, r.swNr, r.offset, r.n)
                           : krj::Schreibanforderung(r.knoten, r.swNr, r.offset, data.data(), r.n);
        default:
            return r.lesen ? gateway::PnetLeseanforderung(7, 1, r.knoten, r.knoten, r.swNr, r.offset, r.n)
                           : gateway::PnetSchreibanforderung(7, 1, r.knoten, r.knoten, r.swNr, r.offset, data);
    }
}

void RoundTrip(krbsim::Framing f, const Request& r, fuzz::Reader& in, uint8_t mode) {
    Bytes data(r.n);
    for (auto& b : data) b = in.byte();
    const Bytes request = ProgramRequest(f, r, data);
    const krbsim::Zerlegung z = krbsim::Zerlegen(f, request.data(), request.size());
    FUZZ_CHECK(z.art == krbsim::Zerlegung::Art::Anfrage && z.laenge == request.size());
    const krbsim::Anfrage& a = z.anfrage;
    FUZZ_CHECK(a.art == (r.lesen ? krbsim::Anfrage::Art::Lesen : krbsim::Anfrage::Art::Schreiben));
    FUZZ_CHECK(a.swNr == r.swNr && a.offset == r.offset && a.anzahl == r.n);
    if (f != krbsim::Framing::RS232) FUZZ_CHECK(a.knoten == r.knoten);
    if (!r.lesen) FUZZ_CHECK(a.daten == data);

    krbsim::Ergebnis e;
    e.belegt = (mode & 0x10) != 0;
    e.fehler = mode & 0x20 ? static_cast<uint8_t>(1 + in.byte() % 200) : 0;
    if (r.lesen) e.daten = data;
    Bytes answer = krbsim::Antwort(f, a, e);
    const bool damaged = (mode & 0x40) != 0;
    if (damaged) krbsim::Verfaelschen(f, answer);
    const bool good = !damaged && !e.belegt && e.fehler == 0;
    const std::string_view stream(reinterpret_cast<const char*>(answer.data()), answer.size());

    switch (f) {
        case krbsim::Framing::RS232:
        case krbsim::Framing::KRH: {
            Bytes delivered;
            framing::Antwortart art;
            uint8_t status;
            Bytes got;
            if (f == krbsim::Framing::RS232) {
                kr232::Antwortleser reader;
                art = Serial(reader, r, stream, delivered);
                CheckSerial(reader, r, art, delivered);
                status = reader.Status();
                got = reader.Daten();
            } else {
                krh::Antwortleser reader;
                art = Serial(reader, r, stream, delivered);
                CheckSerial(reader, r, art, delivered);
                status = reader.Status();
                got = reader.Daten();
            }
            if (damaged) FUZZ_CHECK(!(art == framing::Antwortart::Fertig && status == 0));
            if (good) {
                FUZZ_CHECK(art == framing::Antwortart::Fertig && status == 0);
                if (r.lesen) FUZZ_CHECK(got == data);
            }
            break;
        }
        case krbsim::Framing::KRJ: {
            if (good) Krj(stream, r, r.lesen ? &data : nullptr);
            else Krj(stream, r, nullptr);
            // The protocol's reader of a P-NET answer: acknowledgement, then the answer frame.
            krj::PnetLeser reader;
            Bytes delivered;
            const framing::Antwortart art = Serial(reader, r, stream, delivered);
            CheckSerial(reader, r, art, delivered);
            if (damaged) FUZZ_CHECK(!(art == framing::Antwortart::Fertig && reader.Status() == 0));
            if (good) {
                FUZZ_CHECK(art == framing::Antwortart::Fertig && reader.Status() == 0);
                if (r.lesen) FUZZ_CHECK(reader.Daten() == data);
            }
            break;
        }
        default: {
            // Pieces of 1..64 bytes chosen by the input, the answer's bytes as the stream.
            std::string pieces;
            for (std::size_t i = 0; i < answer.size();) {
                const std::size_t n = std::min<std::size_t>(1 + in.byte() % 64, answer.size() - i);
                pieces += static_cast<char>(n - 1);
                pieces.append(reinterpret_cast<const char*>(answer.data() + i), n);
                i += n;
            }
            fuzz::Reader stream2(reinterpret_cast<const uint8_t*>(pieces.data()), pieces.size());
            Gateway(stream2, good && r.lesen ? &data : nullptr);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const auto f = static_cast<krbsim::Framing>(in.byte() % 4);
    const uint8_t mode = in.byte();
    const Request r = TakeRequest(in);
    if (mode & 1) {
        RoundTrip(f, r, in, mode);
        return 0;
    }
    switch (f) {
        case krbsim::Framing::RS232: {
            kr232::Antwortleser reader;
            Bytes delivered;
            CheckSerial(reader, r, Serial(reader, r, in.rest(), delivered), delivered);
            break;
        }
        case krbsim::Framing::KRH: {
            krh::Antwortleser reader;
            Bytes delivered;
            CheckSerial(reader, r, Serial(reader, r, in.rest(), delivered), delivered);
            break;
        }
        case krbsim::Framing::KRJ: {
            const std::string_view rest = in.rest();
            Krj(rest, r, nullptr);
            krj::PnetLeser reader;
            Bytes delivered;
            CheckSerial(reader, r, Serial(reader, r, rest, delivered), delivered);
            break;
        }
        default: Gateway(in, nullptr); break;
    }
    return 0;
}
