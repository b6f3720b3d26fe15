// Frames of the four framings built and taken apart as pure byte buffers.

#include <gtest/gtest.h>

#include <string>

#include "frame_helpers.h"
#include "obj_Protokoll_KR232.h"
#include "obj_Protokoll_KRH.h"
#include "obj_Protokoll_KRJ.h"
#include "obj_Protokoll_PnetEthernet.h"

using Bytes = std::vector<uint8_t>;
using framing::Antwortart;

namespace {

// Blanks are skipped between bytes, so the two digits of a byte must stand together. A pair that
// does not begin with a hex digit makes std::stoi throw and fails the test.
Bytes Hex(const std::string& text) {
    Bytes b;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        b.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}

// The check byte covers everything passed in, so b has to begin where the framing's sum begins;
// noise put in front of an answer must be added afterwards. b is a copy, and the caller's bytes
// stay as they are.
Bytes MitPruefbyte(Bytes b) {
    b.push_back(framing::Pruefbyte(b.data(), b.size()));
    return b;
}

}  // namespace

TEST(FrameHelpers, TransactionNumbersWrapAfter0xFFFE) {
    EXPECT_EQ(framing::NaechsteTransaktionsnummer(0), 1);
    EXPECT_EQ(framing::NaechsteTransaktionsnummer(0xFFFD), 0xFFFE);
    EXPECT_EQ(framing::NaechsteTransaktionsnummer(0xFFFE), 0);
    // 0xFFFF is not handed out as a number: it is skipped after 0xFFFE and, if passed in, leads
    // back to 0 as well.
    EXPECT_EQ(framing::NaechsteTransaktionsnummer(0xFFFF), 0);
}

TEST(FrameHelpers, PiecesOfAtMost56Bytes) {
    // The piece is the smaller of 56 and what is left: 120 bytes with 112 done leave 8, and a
    // finished transfer gives 0.
    struct Fall {
        uint32_t gesamt, erledigt, stueck;
    } faelle[] = {{100, 0, 56}, {100, 56, 44}, {120, 112, 8}, {56, 0, 56}, {3, 0, 3}, {60, 60, 0}};
    for (const auto& f : faelle) EXPECT_EQ(framing::Stuecklaenge(f.gesamt, f.erledigt), f.stueck);
}

TEST(Kr232Frames, GoldenRequests) {
    // The check byte brings the sum of all bytes to a multiple of 256: here the bytes before it
    // add up to 0xC8 in the low byte, and 0xC8 + 0x38 = 0x100. The offset word is sent when it is
    // not zero; with offset 0 the shorter form is used, as in the next line.
    EXPECT_EQ(kr232::Leseanforderung(1, 2, 2), Hex("FB 81 02 45 00 01 00 02 02 38"));
    EXPECT_EQ(kr232::Leseanforderung(5, 0, 4), Hex("FB 81 02 03 00 05 04 76"));
    const Bytes daten = {0x55, 0xAA};
    const Bytes mit = kr232::Schreibanforderung(5, 0x10, daten.data(), 2);
    EXPECT_EQ(mit, MitPruefbyte(Hex("FB 81 01 46 00 05 00 10 55 AA")));
    const Bytes ohne = kr232::Schreibanforderung(5, 0, daten.data(), 2);
    EXPECT_EQ(ohne, MitPruefbyte(Hex("FB 81 01 04 00 05 55 AA")));
}

namespace {
// Feeds an answer to the reader in the pieces it asks for; returns the final result.
template <class Leser>
Antwortart Einspeisen(Leser& leser, const Bytes& antwort, size_t* verbraucht = nullptr) {
    size_t pos = 0;
    Antwortart ergebnis = Antwortart::Weiter;
    // Stops at the first result other than Weiter, so bytes behind a finished answer are not
    // consumed. If the answer runs out early, the result stays Weiter. The reader must ask for at
    // least one byte while it wants more, or the loop would not advance.
    while (ergebnis == Antwortart::Weiter && pos < antwort.size()) {
        const size_t n = std::min(leser.NaechsteLaenge(), antwort.size() - pos);
        ergebnis = leser.Liefern(antwort.data() + pos, n);
        pos += n;
    }
    if (verbraucht) *verbraucht = pos;
    return ergebnis;
}

// One answer case of a piece framing's reader: the answer it waits for, what it is given, and what
// comes of it (the status counts for a complete answer only).
struct Antwortfall {
    const char* name;
    bool lesen;
    uint8_t n;
    Bytes antwort;
    Antwortart ergebnis;
    uint8_t status;
};

template <class Leser>
void AntwortfaellePruefen(const std::vector<Antwortfall>& faelle) {
    for (const auto& f : faelle) {
        // A fresh reader for every case keeps the state left by one answer from influencing the
        // next.
        Leser leser;
        leser.Beginnen(f.lesen, f.n);
        EXPECT_EQ(Einspeisen(leser, f.antwort), f.ergebnis) << f.name;
        if (f.ergebnis == Antwortart::Fertig) {
            EXPECT_EQ(leser.Status(), f.status) << f.name;
        }
    }
}
}  // namespace

TEST(Kr232Frames, ReadAnswerWithNoiseBefore) {
    kr232::Antwortleser leser;
    leser.Beginnen(true, 2);
    Bytes mitSumme = MitPruefbyte(Hex("81 7F 02 02 12 34"));
    // The noise holds an FB and a 7F but no 81, so no start is recognised in it. The check byte is
    // formed from 81 onwards and leaves the noise out.
    Bytes ganz = Hex("00 FB 7F 55");
    ganz.insert(ganz.end(), mitSumme.begin(), mitSumme.end());
    ASSERT_EQ(Einspeisen(leser, ganz), Antwortart::Fertig);
    EXPECT_EQ(leser.Status(), 0);
    EXPECT_EQ(leser.Daten(), Hex("12 34"));
}

TEST(Kr232Frames, AnswerCases) {
    // Fertig means a whole answer with a matching check byte, and that includes refusals: 0x52
    // carries error 5 in its upper digit and the read operation in the lower. In the last case the
    // sum is 0x4A, so B6 would be right and 00 is reported as a checksum error.
    AntwortfaellePruefen<kr232::Antwortleser>({
        {"write ok", false, 2, MitPruefbyte(Hex("81 7F 01 00")), Antwortart::Fertig, 0},
        {"busy read", true, 2, MitPruefbyte(Hex("81 7F 12 00")), Antwortart::Fertig, kr232::kBelegt},
        {"device error 5", true, 2, MitPruefbyte(Hex("81 7F 52 00")), Antwortart::Fertig, 5},
        {"bad checksum", true, 2, Hex("81 7F 02 02 12 34 00"), Antwortart::Pruefsummenfehler, 0},
    });
}

// A whole answer to another request (the other operation, or another length) is read to its end and
// given as another request's, so that it is counted; the reader then waits for the request's own.
// Noise that only looks like the start of one is skipped as before.
TEST(Kr232Frames, AnAnswerToAnotherRequestIsReadWholeAndDoesNotFit) {
    const Bytes gut = MitPruefbyte(Hex("81 7F 02 02 AB CD"));
    struct Fall {
        const char* name;
        bool lesen;
        Bytes fremd;
    } faelle[] = {
        {"a write's answer while a read waits", true, MitPruefbyte(Hex("81 7F 01 00"))},
        {"a read answer of three bytes while one of two waits", true, MitPruefbyte(Hex("81 7F 02 03 01 02 03"))},
        {"a read answer while a write waits", false, MitPruefbyte(Hex("81 7F 02 02 AB CD"))},
        {"a busy read answer while a write waits", false, MitPruefbyte(Hex("81 7F 12 00"))},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        kr232::Antwortleser leser;
        leser.Beginnen(f.lesen, 2);
        size_t verbraucht = 0;
        EXPECT_EQ(Einspeisen(leser, f.fremd, &verbraucht), Antwortart::Fremd);
        // The foreign answer must be consumed to its last byte. Bytes left over would stand in
        // front of the request's own answer.
        EXPECT_EQ(verbraucht, f.fremd.size());
        // Waiting is started again with the same request, after which its own answer must be
        // accepted as if nothing had come before.
        leser.Beginnen(f.lesen, 2);
        const Bytes eigene = f.lesen ? gut : MitPruefbyte(Hex("81 7F 01 00"));
        ASSERT_EQ(Einspeisen(leser, eigene), Antwortart::Fertig);
        if (f.lesen) {
            EXPECT_EQ(leser.Daten(), Hex("AB CD"));
        }
    }
    // A false start whose "data" do not check: skipped, and the answer after it counts.
    kr232::Antwortleser leser;
    leser.Beginnen(true, 2);
    // The header announces five data bytes where two are expected. They and the check byte are all
    // 00, but the sum 0x07 would need F9. Since length and check both fail to match, this counts
    // as noise and reading goes on, whereas a wrong check byte on an answer of the expected length
    // ends with Pruefsummenfehler.
    Bytes ganz = Hex("81 7F 02 05 00 00 00 00 00 00");
    ganz.insert(ganz.end(), gut.begin(), gut.end());
    ASSERT_EQ(Einspeisen(leser, ganz), Antwortart::Fertig);
    EXPECT_EQ(leser.Daten(), Hex("AB CD"));
}

TEST(Kr232Frames, DeliveryWithoutPendingAnswerIsRefused) {
    kr232::Antwortleser leser;
    const uint8_t b = 0x81;
    // Without Beginnen there is no request to match, so even a valid first byte is turned down and
    // the reader stays at stage 0.
    EXPECT_EQ(leser.Liefern(&b, 1), Antwortart::Unpassend);
    EXPECT_EQ(leser.Stufe(), 0);
}

TEST(KrhFrames, GoldenRequests) {
    // The first byte counts the bytes between itself and the check byte: 7 with an offset word, 5
    // without. As in the KR232 framing, an offset of 0 is left out and all bytes add up to a
    // multiple of 256.
    EXPECT_EQ(krh::Leseanforderung(2, 1, 2, 2), Hex("07 02 12 00 01 00 02 02 E0"));
    EXPECT_EQ(krh::Leseanforderung(2, 5, 0, 4), Hex("05 02 02 00 05 04 EE"));
    const Bytes daten = {0x55, 0xAA};
    EXPECT_EQ(krh::Schreibanforderung(2, 5, 0, daten.data(), 2), Hex("06 02 01 00 05 55 AA F3"));
    EXPECT_EQ(krh::Schreibanforderung(2, 5, 0x38, daten.data(), 2), MitPruefbyte(Hex("08 02 11 00 05 00 38 55 AA")));
}

TEST(KrhFrames, AnswerCases) {
    // A good answer must bring exactly the number of data bytes asked for; one too short or too
    // long is Unpassend. A refusal consists of the status byte alone and is still Fertig. "00 00"
    // has a matching check byte, but length 0 leaves no room for a status.
    AntwortfaellePruefen<krh::Antwortleser>({
        {"read ok", true, 2, MitPruefbyte(Hex("03 00 12 34")), Antwortart::Fertig, 0},
        {"read busy", true, 2, MitPruefbyte(Hex("01 1F")), Antwortart::Fertig, krh::kBelegt},
        {"read error", true, 2, MitPruefbyte(Hex("01 07")), Antwortart::Fertig, 7},
        {"read short ok answer", true, 4, MitPruefbyte(Hex("02 00 12")), Antwortart::Unpassend, 0},
        {"read long ok answer", true, 1, MitPruefbyte(Hex("03 00 12 34")), Antwortart::Unpassend, 0},
        {"read zero length", true, 2, Hex("00 00"), Antwortart::Unpassend, 0},
        // A good answer without data is a write's: another request's, which leaves the read waiting.
        {"a write's answer while a read waits", true, 2, MitPruefbyte(Hex("01 00")), Antwortart::Fremd, 0},
        {"read bad checksum", true, 2, Hex("03 00 12 34 00"), Antwortart::Pruefsummenfehler, 0},
        {"write ok", false, 2, MitPruefbyte(Hex("01 00")), Antwortart::Fertig, 0},
        {"write busy", false, 2, MitPruefbyte(Hex("01 1F")), Antwortart::Fertig, krh::kBelegt},
        {"write bad checksum", false, 2, Hex("01 00 00"), Antwortart::Pruefsummenfehler, 0},
    });
    // The case table compares result and status, so the data bytes are checked here: length,
    // status and check byte must not be among them.
    krh::Antwortleser leser;
    leser.Beginnen(true, 2);
    ASSERT_EQ(Einspeisen(leser, MitPruefbyte(Hex("03 00 12 34"))), Antwortart::Fertig);
    EXPECT_EQ(leser.Daten(), Hex("12 34"));
}

TEST(KrjFrames, GoldenReadRequest) {
    // Numbers are sent low byte first, unlike in the KR232 and KRH frames. The first byte is the
    // total length, 0x29 = 41 = 27 + 14. The last six bytes are the check, and its first byte is
    // the sum of what precedes it: 0x29 + 0x20 + 2 + 1 + 2 + 2 = 0x50.
    Bytes erwartet = Hex("29 20 02");
    erwartet.resize(27, 0);
    const Bytes rest = Hex("01 00 00 00 02 00 02 00 50 00 00 00 08 00");
    erwartet.insert(erwartet.end(), rest.begin(), rest.end());
    ASSERT_EQ(erwartet.size(), krj::kLeseLaenge);
    EXPECT_EQ(krj::Leseanforderung(2, 1, 2, 2), erwartet);
}

TEST(KrjFrames, WriteRequestIsPaddedTo97Bytes) {
    const Bytes daten = {1, 2, 3};
    const Bytes f = krj::Schreibanforderung(2, 0x0102, 0x0304, daten.data(), 3);
    ASSERT_EQ(f.size(), krj::kSchreibLaenge);
    EXPECT_EQ(f[0], 97);
    EXPECT_EQ(f[1], 0x21);
    EXPECT_EQ(f[27], 0x02);
    EXPECT_EQ(f[28], 0x01);
    EXPECT_EQ(f[31], 0x04);
    EXPECT_EQ(f[33], 3);
    EXPECT_EQ(f[35], 1);
    EXPECT_EQ(f[37], 3);
    // The data field runs from byte 35 to 90, which is 56 bytes, the largest piece. Unused places
    // must be zero, and the six check bytes fill 91 to 96, so the frame is 97 bytes long whatever
    // the data length.
    for (size_t i = 38; i <= 90; ++i) EXPECT_EQ(f[i], 0) << i;
    EXPECT_TRUE(krj::PruefungStimmt(f.data(), f.size()));
}

TEST(KrjFrames, CommandFrame) {
    const Bytes nutz = {0xAA, 0x01};
    const Bytes f = krj::Befehlsrahmen(0x33, nutz.data(), 2);
    // Length and command byte, two bytes of payload, six check bytes. There is no padding here, so
    // the first byte follows the payload's size.
    ASSERT_EQ(f.size(), 2u + 2u + 6u);
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 0x33);
    EXPECT_TRUE(krj::PruefungStimmt(f.data(), f.size()));
}

namespace {
// Four bytes plus the six of the check make the ten that the first byte announces. The error code
// is set before the check is appended, so the check matches for every code.
Bytes Quittung(uint8_t fehler) {
    Bytes q = {10, 0, 0, fehler};
    krj::PruefungAnhaengen(q);
    return q;
}
}  // namespace

TEST(KrjFrames, AcknowledgementCases) {
    EXPECT_EQ(krj::QuittungAuswerten(Quittung(0).data(), 10), 0);
    EXPECT_EQ(krj::QuittungAuswerten(Quittung(0x81).data(), 10), -65536);
    EXPECT_EQ(krj::QuittungAuswerten(Quittung(0xFF).data(), 10), -0x7B * 65536);
    EXPECT_EQ(krj::QuittungAuswerten(Quittung(0x84).data(), 10), -30);
    Bytes kaputt = Quittung(0);
    // One flipped bit in the last check byte gives -3. With only nine bytes the same buffer gives
    // -30, so the length is judged before the check. -30 also stands for device code 0x84 and does
    // not by itself mean a short answer.
    kaputt[9] ^= 1;
    EXPECT_EQ(krj::QuittungAuswerten(kaputt.data(), 10), -3);
    EXPECT_EQ(krj::QuittungAuswerten(kaputt.data(), 9), -30);
}

TEST(KrjFrames, PnetAnswerCases) {
    Bytes a(63, 0);
    a[3] = 0x12;
    Bytes ok = a;
    krj::PruefungAnhaengen(ok);
    auto e = krj::PnetAntwortAuswerten(ok.data(), ok.size());
    EXPECT_EQ(e.fehler, 0);
    EXPECT_TRUE(e.ok);

    Bytes belegt = a;
    // The status is set before the check is appended. The other way round the frame would count as
    // damaged and the busy status could not be tested.
    belegt[61] = krj::kBelegt;
    krj::PruefungAnhaengen(belegt);
    e = krj::PnetAntwortAuswerten(belegt.data(), belegt.size());
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.status, krj::kBelegt);

    Bytes kaputt = ok;
    kaputt[68] ^= 0x40;
    EXPECT_EQ(krj::PnetAntwortAuswerten(kaputt.data(), kaputt.size()).fehler, -3);
    // 63 bytes plus six for the check make 69. One byte less is refused with -30, although the
    // bytes present are all correct.
    EXPECT_EQ(krj::PnetAntwortAuswerten(ok.data(), 68).fehler, -30);
}

TEST(KrjFrames, CommandAnswerCheck) {
    Bytes f = {12, 0, 0x07, 1, 2, 3};
    krj::PruefungAnhaengen(f);
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(krj::BefehlsantwortLaenge(f.data()), 12);
    // The answer is taken in two parts: three head bytes, from which the total length is read, and
    // then the rest. The check spans both, so the head has to be kept until the rest has arrived.
    EXPECT_TRUE(krj::BefehlsantwortStimmt(f.data(), f.data() + 3, f.size() - 3));
    f[4] ^= 1;
    EXPECT_FALSE(krj::BefehlsantwortStimmt(f.data(), f.data() + 3, f.size() - 3));
}

TEST(GatewayFrames, GoldenRequests) {
    // Transaction, service and length are words, high byte first. The length counts the bytes
    // after it, here 9, and no check byte follows. An offset is sent even when it is zero, as the
    // shown frames with fixed fields keep their size.
    EXPECT_EQ(gateway::PnetLeseanforderung(0x0102, 16, 0, 2, 1, 2, 2),
              Hex("01 02 00 10 00 09 00 02 12 00 01 00 02 00 02"));
    EXPECT_EQ(gateway::Kopplerauftrag(5, 258, {}), Hex("00 05 00 20 00 02 01 02"));
    EXPECT_EQ(gateway::PnetSchreibanforderung(7, 16, 3, 2, 1, 2, {0xAB}),
              Hex("00 07 00 10 00 08 03 02 11 00 01 00 02 AB"));
    EXPECT_EQ(gateway::PLMasterLeseanforderung(1, 16, 0, 4, 0x12, 9, 0x0A0B, 3),
              Hex("00 01 00 10 00 08 00 04 12 09 0A 0B 00 03"));
    EXPECT_EQ(gateway::MBusLeseanforderung(1, 16, 5, 6, 7), Hex("00 01 00 10 00 04 05 06 07 00"));
    EXPECT_EQ(gateway::ModbusLeseanforderung(1, 16, 1, 2, 3, 0x0405, 0x0607),
              Hex("00 01 00 10 00 07 01 02 03 04 05 06 07"));
}

TEST(GatewayFrames, GoldenAnswers) {
    gateway::Empfangspuffer puffer;
    // Two answers in one delivery. The length includes the status byte: 3 is the status and two
    // data bytes, 1 is a status alone. NaechsteAntwort takes one answer out per call and returns
    // false once the buffer has none left.
    const Bytes a = Hex("01 02 00 10 00 03 00 12 34 01 02 00 10 00 01 1F");
    puffer.Anhaengen(a.data(), a.size());
    gateway::Antwort antwort;
    ASSERT_TRUE(puffer.NaechsteAntwort(antwort));
    EXPECT_EQ(antwort.transaktion, 0x0102);
    EXPECT_EQ(antwort.dienst, 16);
    EXPECT_EQ(antwort.status, 0);
    EXPECT_EQ(antwort.daten, Hex("12 34"));
    ASSERT_TRUE(puffer.NaechsteAntwort(antwort));
    EXPECT_EQ(antwort.status, gateway::kBelegt1);
    EXPECT_TRUE(antwort.daten.empty());
    EXPECT_FALSE(puffer.NaechsteAntwort(antwort));
}

TEST(GatewayFrames, AnswerSplitAcrossReadsByteByByte) {
    gateway::Empfangspuffer puffer;
    const Bytes a = Hex("00 09 00 10 00 04 00 AA BB CC");
    gateway::Antwort antwort;
    // The loop stops one byte short of the ten. Until the last byte arrives, every call must
    // return false and keep what is buffered, even once the head is complete.
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        puffer.Anhaengen(&a[i], 1);
        EXPECT_FALSE(puffer.NaechsteAntwort(antwort));
    }
    puffer.Anhaengen(&a.back(), 1);
    ASSERT_TRUE(puffer.NaechsteAntwort(antwort));
    EXPECT_EQ(antwort.daten, Hex("AA BB CC"));
    EXPECT_EQ(puffer.Gepuffert(), 0u);
}

TEST(GatewayFrames, ImpossibleLengthDropsTheBuffer) {
    // Length 0 has no room for the status byte, and 0xFFFF would keep the reader waiting while
    // later answers were swallowed as data.
    for (const char* kaputt : {"00 01 00 10 00 00 00", "00 01 00 10 FF FF 00 00"}) {
        gateway::Empfangspuffer puffer;
        const Bytes a = Hex(kaputt);
        puffer.Anhaengen(a.data(), a.size());
        gateway::Antwort antwort;
        EXPECT_FALSE(puffer.NaechsteAntwort(antwort)) << kaputt;
        EXPECT_EQ(puffer.Gepuffert(), 0u) << kaputt;
        // Counts the drop, not the bytes: the two buffers hold 7 and 8 bytes and both give 1.
        EXPECT_EQ(puffer.Verworfen(), 1u) << kaputt;
        const Bytes gut = Hex("00 02 00 10 00 01 00");
        // With the buffer emptied, the next delivery is read from its first byte as a new head, so
        // one bad length does not disturb the answers after it.
        puffer.Anhaengen(gut.data(), gut.size());
        ASSERT_TRUE(puffer.NaechsteAntwort(antwort)) << kaputt;
        EXPECT_EQ(antwort.transaktion, 2);
    }
}
