/*
 * Checks job objects by themselves, with no queue or protocol: constructor defaults, the reading
 * position that moves through the answer bytes, and copying in and out of the data. Each test
 * builds its own jobs, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "obj_Auftrag.h"
#include "obj_Auftrag_KRUVIP.h"
#include "obj_Auftrag_MBUS.h"
#include "obj_Auftrag_Pnet.h"

TEST(Auftrag, NewJobDefaults) {
    TAuftrag job(16);
    EXPECT_EQ(job.Prioritaet, 127);
    EXPECT_EQ(job.Wiederholungen, 2);
    EXPECT_EQ(job.RestVersuche, 2);
    EXPECT_EQ(job.Status, 0);
    EXPECT_EQ(job.Zeitlimit, 0u);
    EXPECT_EQ(job.Dienst, 16);
    EXPECT_TRUE(job.Daten.empty());
    EXPECT_FALSE(job.IstAktiv());
    EXPECT_FALSE(job.IstFehler());
}

TEST(Auftrag, PnetConstructorFillsFields) {
    TAuftrag_Pnet job(16, 9, 3, 200, 12, 40, 5, 1);
    EXPECT_EQ(job.Dienst, 16);
    EXPECT_EQ(job.Zielknoten, 9);
    EXPECT_EQ(job.Knoten, 3);
    EXPECT_EQ(job.SWNr, 200);
    EXPECT_EQ(job.Offset, 12);
    EXPECT_EQ(job.Anzahl, 40);
    EXPECT_EQ(job.Prioritaet, 5);
    EXPECT_EQ(job.Modus, 1);
}

// 0x1203 exceeds a byte, so only its low byte 0x03 stays as the priority.
TEST(Auftrag, KruvipTakesLowByteOfPriority) {
    TAuftrag_KRUVIP job(kKRUVIP_Routenliste, 0x1203);
    EXPECT_EQ(job.Code, 258);
    EXPECT_EQ(job.Prioritaet, 3);
    TAuftrag_MBUS mbus;
    EXPECT_EQ(mbus.Prioritaet, 127);
    EXPECT_EQ(mbus.Adresse, 0);
}

TEST(Auftrag, ByteAndWordReading) {
    TAuftrag job;
    job.Daten = {0x12, 0x34, 0x56};
    // The first byte is the high one, and reading moves the position on by two.
    EXPECT_EQ(job.WortLesen(), 0x1234);
    job.LesepositionSetzen(2);
    EXPECT_EQ(job.ByteLesen(), 0x56);
    EXPECT_EQ(job.WortLesen(), 0);  // only one byte left
    job.LesepositionSetzen(3);
    EXPECT_EQ(job.ByteLesen(), 0);
}

TEST(Auftrag, TextReading) {
    struct Fall {
        TDaten daten;
        uint16_t position, laenge;
        std::string erwartet;
    };
    // 0xFF inside the text reads as a space, 0x00 ends it, and blanks at both ends are dropped.
    // Length 0 means no limit, and a position past the data replaces "old" with an empty text.
    const Fall faelle[] = {
        {{0x41, 0x42, 0xFF, 0x43, 0x00, 0x44}, 0, 0, "AB C"},
        {{0x41, 0x42, 0xFF, 0x43, 0x00, 0x44}, 0, 2, "AB"},
        {{0x20, 0x09, 0x41, 0xFF, 0xFF}, 0, 0, "A"},
        {{0x41, 0x42, 0x43, 0x44}, 1, 2, "BC"},
        {{0x41}, 5, 0, ""},
    };
    for (const Fall& f : faelle) {
        TAuftrag job;
        job.Daten = f.daten;
        job.Leseposition = f.position;
        job.Textlaenge = f.laenge;
        std::string text = "old";
        job.TextLesen(text);
        EXPECT_EQ(text, f.erwartet);
    }
}

TEST(Auftrag, DataCopies) {
    TAuftrag job;
    job.Daten = {1, 2, 3, 4, 5};
    TDaten ziel = {9, 9};
    // Takes three bytes from source index 1 to target index 1, so the target grows from two bytes
    // to four.
    job.DatenHolen(1, 1, ziel, 3);
    EXPECT_EQ(ziel, (TDaten{9, 2, 3, 4}));
    job.DatenHolen(3, 0, ziel, 3);  // asks for more than there is
    EXPECT_TRUE(ziel.empty());

    job.Daten.assign(10, 7);
    job.DatenSetzen(0, 0, TDaten{1, 2, 3, 4}, 3);
    EXPECT_EQ(job.Daten, (TDaten{1, 2, 3}));
    // Source index 2 leaves one byte, 3, for target index 4; the gap at index 3 is filled with 0.
    job.DatenSetzen(2, 4, TDaten{1, 2, 3}, 5);  // only what the source holds from the index
    EXPECT_EQ(job.Daten, (TDaten{1, 2, 3, 0, 3}));
    EXPECT_THROW(job.DatenSetzen(3, 0, TDaten{1, 2, 3}, 1), std::out_of_range);

    job.LaengeSetzen(7);
    EXPECT_EQ(job.Laenge(), 7);
    EXPECT_EQ(job.DatenByte(6), 0);
    job.DatenByteSetzen(6, 0xAA);
    EXPECT_EQ(job.DatenByte(6), 0xAA);
    EXPECT_THROW(job.DatenByte(7), std::out_of_range);
    EXPECT_THROW(job.DatenByteSetzen(-1, 0), std::out_of_range);
}

TEST(Auftrag, Retries) {
    TAuftrag job;
    job.WiederholungenSetzen(4);
    job.VersucheZuruecksetzen();
    job.VersuchVerbrauchen();
    EXPECT_EQ(job.RestVersuche, 3);
}
