// The transfer batch: accessors, result codes, grouping, and block transfers against the simulator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Unit_OBJ_Sockel.h"
#include "sim_connection.h"
#include "test_description.h"

using namespace sim_connection;

namespace {

// A batch with one point of n bytes laid out by hand.
struct Prepared {
    // Sizes the buffer by hand to match the single point, so the accessors work without a
    // connection, a description or a call to Vorbereiten.
    explicit Prepared(uint16_t n) {
        TDatenpunkt& p = batch.DatenpunktHinzufuegen();
        p.Pufferlaenge = n;
        batch.Transferpuffer.assign(n, 0);
        point = &p;
    }
    TSockel batch;
    // Borrowed from the batch, which owns its points.
    TDatenpunkt* point;
};

// A point placed by hand for the grouping rules.
void Place(TSockel& batch, uint16_t bus, uint16_t sw, uint16_t offset, uint16_t length, bool described = true) {
    TDatenpunkt& p = batch.DatenpunktHinzufuegen();
    p.Busadresse = bus;
    p.SWNr = sw;
    p.Offset = offset;
    p.Pufferlaenge = length;
    p.Struktur.LAENGE = length;
    // The data type alone marks a point as undescribed for the grouping; its address and length
    // are filled in either way.
    p.Datentyp = described ? dtBARRAY : dtUnbekannt;
}

// Positions in the sorted batch, with end one past the last, so {0, 2, 14, true} covers points 0
// and 1 over 14 bytes. A group with sent false causes no transfer.
struct Group {
    size_t first, end;
    uint16_t span;
    bool sent;
    bool operator==(const Group&) const = default;
};

std::vector<Group> Groups(TSockel& batch, bool write) {
    // Grouping walks neighbouring points, so the batch has to be in address order first.
    batch.Sortieren();
    std::vector<Group> out;
    for (const auto& g : batch.GruppenBilden(write)) out.push_back({g.Erster, g.Ende, g.Spanne, g.Uebertragen});
    return out;
}

}  // namespace

TEST(Sockel, ValuesAreBigEndianWithTypedAccessors) {
    Prepared p(16);
    TDatenpunkt& d = *p.point;
    d.WordSetzen(0x1234, 0);
    // -2 is stored as FF FE, which the unsigned accessor below reads as 0xFFFE: the accessors
    // share the bytes and differ only in how they read them.
    d.SmallIntSetzen(-2, 2);
    d.LongWordSetzen(0xA1B2C3D4u, 4);
    d.SingleSetzen(1.5f, 8);
    d.ByteSetzen(0x7F, 12);
    EXPECT_EQ(p.batch.Transferpuffer[0], 0x12);
    EXPECT_EQ(p.batch.Transferpuffer[1], 0x34);
    EXPECT_EQ(d.WordHolen(0), 0x1234);
    EXPECT_EQ(d.SmallIntHolen(2), -2);
    EXPECT_EQ(d.WordHolen(2), 0xFFFE);
    EXPECT_EQ(d.LongWordHolen(4), 0xA1B2C3D4u);
    EXPECT_EQ(d.LongIntHolen(4), static_cast<int32_t>(0xA1B2C3D4u));
    EXPECT_EQ(p.batch.Transferpuffer[4], 0xA1);
    EXPECT_EQ(d.SingleHolen(8), 1.5f);
    EXPECT_EQ(d.ByteHolen(12), 0x7F);
    // A signalling NaN reads as 0; a quiet one stays NaN.
    d.LongWordSetzen(0x7F800001u, 8);
    EXPECT_EQ(d.SingleHolen(8), 0.0f);
    d.LongWordSetzen(0x7FC00000u, 8);
    EXPECT_TRUE(std::isnan(d.SingleHolen(8)));
    // Beyond the point's own length is allowed, beyond the buffer is not.
    EXPECT_THROW(d.LongWordHolen(13), std::out_of_range);
    // The buffer's last index is 15. Four bytes from 13 would reach 16, and so would one byte at
    // 16; a negative position is refused as well.
    EXPECT_THROW(d.ByteSetzen(1, 16), std::out_of_range);
    EXPECT_THROW(d.ByteHolen(-1), std::out_of_range);
}

TEST(Sockel, Texts) {
    Prepared p(8);
    // Reading gives "AB C": 0xFF turns into a space, and the 0 ends the text, so the 0x44 behind
    // it is dropped.
    const uint8_t raw[] = {0x41, 0x42, 0xFF, 0x43, 0x00, 0x44};
    std::memcpy(p.batch.Transferpuffer.data(), raw, sizeof raw);
    EXPECT_EQ(p.point->TextHolen(0, 6), "AB C");
    // Too long for the field, so the text is cut to 6 characters and gets no terminating 0.
    p.point->TextSetzen("Pumpe 12", 0, 6);
    EXPECT_EQ(std::string(p.batch.Transferpuffer.begin(), p.batch.Transferpuffer.begin() + 6), "Pumpe ");
    // A short text is padded with spaces to the given length, which overwrites the old rest of the
    // field from position 2 to 7.
    p.point->TextSetzen("ab", 2, 6);
    EXPECT_EQ(std::string(p.batch.Transferpuffer.begin(), p.batch.Transferpuffer.end()), "Puab    ");
    // Six bytes from position 4 would end at 10, past the 8 of the buffer.
    EXPECT_THROW(p.point->TextHolen(4, 6), std::out_of_range);
}

TEST(Sockel, ResultCodes) {
    struct Case {
        int code, result;
    } cases[] = {
        {0, 0},           {-1, -1},         {-2, -2},       {-255, -255},       {-256, 256},
        {-512, 512},      {-255 * 256, 65280}, {-65536, 65536}, {-65536 * 255, 65536 * 255},
        {-21006, -21006}, {-10016, -10016}, {-300, -300},  {-65536 * 256, -65536 * 256}, {-100, -100},
    };
    // A code changes its sign only when it is a value of 1 to 255 times 256, or 1 to 255 times
    // 65536: -512 becomes 512. Others pass unchanged, such as -300, which is no multiple of 256,
    // and -65536 * 256, whose factor is too large.
    for (const auto& c : cases) EXPECT_EQ(TSockel::ErgebnisWandeln(c.code), c.result) << c.code;
}

TEST(Sockel, GroupingRules) {
    {
        // Offsets 0 (2 bytes) and 10 (4 bytes): one 14-byte read, two writes.
        TSockel b;
        // Placed in reverse order on purpose, so that the result depends on the sorting.
        Place(b, 2, 10, 10, 4);
        Place(b, 2, 10, 0, 2);
        EXPECT_EQ(Groups(b, false), (std::vector<Group>{{0, 2, 14, true}}));
        // A read may run across the gap from 2 to 9 and ignore those bytes. A write may not, since
        // it would overwrite device data that no point supplies.
        EXPECT_EQ(Groups(b, true), (std::vector<Group>{{0, 1, 2, true}, {1, 2, 4, true}}));
        EXPECT_EQ(b.Punkte()[0]->Index, 1);  // sorting keeps the indices
    }
    {
        // 30 + 30 bytes would make a 60-byte span: two groups for reading and writing.
        TSockel b;
        // The limit is 56 bytes for one transfer, so adjacent points are still kept apart when
        // their joint span exceeds it.
        Place(b, 2, 11, 0, 30);
        Place(b, 2, 11, 30, 30);
        EXPECT_EQ(Groups(b, false), (std::vector<Group>{{0, 1, 30, true}, {1, 2, 30, true}}));
        EXPECT_EQ(Groups(b, true), (std::vector<Group>{{0, 1, 30, true}, {1, 2, 30, true}}));
    }
    {
        // Other device or softwire number starts a new group; adjacent ones are written together.
        TSockel b;
        Place(b, 2, 10, 0, 2);
        Place(b, 2, 10, 2, 2);
        Place(b, 2, 11, 4, 2);
        Place(b, 3, 10, 4, 2);
        // The first two touch at offset 2 and go out as one 4-byte write. The third and fourth lie
        // at offset 4 but differ in softwire number or device.
        EXPECT_EQ(Groups(b, true), (std::vector<Group>{{0, 2, 4, true}, {2, 3, 2, true}, {3, 4, 2, true}}));
    }
    {
        // An undescribed point (address 0, 56 bytes) joins no group and decides none.
        TSockel b;
        Place(b, 2, 0, 0, 56, false);
        Place(b, 2, 0, 0, 2);
        Place(b, 2, 0, 2, 2);
        // The 56 bytes of the undescribed point neither stretch the span of the two real points
        // nor keep them from forming their own 4-byte group.
        EXPECT_EQ(Groups(b, false), (std::vector<Group>{{0, 1, 56, false}, {1, 3, 4, true}}));
        TSockel c;
        Place(c, 2, 0, 0, 2);
        Place(c, 2, 0, 2, 56, false);
        EXPECT_EQ(Groups(c, false), (std::vector<Group>{{0, 1, 2, true}, {1, 2, 56, false}}));
    }
}

TEST(Sockel, EmptyBatchAndUnaddressablePoints) {
    TSockel b;
    EXPECT_EQ(b.Lesen(), -2);
    EXPECT_EQ(b.Vorbereiten(), -2);
    EXPECT_EQ(b.Schreiben(), -1);
    b.DatenpunktHinzufuegen();  // no connection, no description
    // A batch whose only point cannot be addressed is answered like an empty one.
    EXPECT_EQ(b.Vorbereiten(), -2);
    EXPECT_EQ(b.DatenpunktSuchen(0), b.Punkte()[0].get());
    // The search goes by the index given when a point is added; an index beyond the last gives a
    // null pointer, not an exception.
    EXPECT_EQ(b.DatenpunktSuchen(1), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Against the simulator.

class SockelWire : public ::testing::Test {
protected:
    void SetUp() override {
        description = test_description::Load(dir.path().string());
        ASSERT_TRUE(description);
    }
    // Sets just the device and the parameter key. Softwire number, offset, type and length are
    // filled in from the description when the batch is resolved. The returned reference stays
    // valid while further points are added, as the batch holds each point by pointer.
    TDatenpunkt& Add(SimConnection& s, uint16_t parameter, uint16_t block = 0, uint16_t softwire = 0) {
        TDatenpunkt& p = batch.DatenpunktHinzufuegen();
        p.Verbindung = s.connection.get();
        p.Beschreibung = description.get();
        p.Busadresse = 2;
        p.Parameternummer = parameter;
        p.Blockindex = block;
        p.Softwireindex = softwire;
        return p;
    }
    // The requests after the firmware version read.
    static std::vector<SimConnection::Request> DataRequests(const SimConnection& s) {
        auto r = s.Requests();
        // The firmware version sits at softwire number 1, offset 2. Leaving it out keeps the
        // counts below independent of whether the version had to be read.
        std::erase_if(r, [](const auto& q) { return q.swNr == 1 && q.offset == 2; });
        return r;
    }

    // Members are destroyed in reverse order: the batch goes first, then the description its
    // points refer to, and the folder last.
    krbsw_test::TempDir dir;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> description;
    TSockel batch;
};

TEST_F(SockelWire, ReadsNeighboursInOneRequestAndWritesAdjacentOnesTogether) {
    SimConnection s({"--poke", test_description::kVersionPoke, "--poke", "2:10:0:1234", "--poke", "2:10:10:0A0B0C0D"});
    ASSERT_TRUE(s.ready());
    // Parameter 2 lies at offset 10 and gets index 0, parameter 1 lies at offset 0 and gets index
    // 1. Looking them up by index must still work after the batch has sorted them by address.
    Add(s, 2);
    Add(s, 1);
    ASSERT_EQ(batch.Lesen(), 0);
    EXPECT_EQ(batch.DatenpunktSuchen(1)->WordHolen(0), 0x1234);
    EXPECT_EQ(batch.DatenpunktSuchen(0)->LongWordHolen(0), 0x0A0B0C0Du);
    EXPECT_EQ(batch.DatenpunktSuchen(0)->Firmwareversion, 210);
    auto r = DataRequests(s);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].read);
    EXPECT_EQ(r[0].swNr, 10);
    EXPECT_EQ(r[0].offset, 0);
    // From offset 0 to the end of the 4-byte value at offset 10.
    EXPECT_EQ(r[0].count, 14);

    ASSERT_EQ(batch.Vorbereiten(), 0);
    // Values are set between Vorbereiten, which lays out the buffer, and Schreiben, which sends
    // what is in it.
    batch.DatenpunktSuchen(1)->WordSetzen(0xBEEF, 0);
    batch.DatenpunktSuchen(0)->LongIntSetzen(-1, 0);
    ASSERT_EQ(batch.Schreiben(), 0);
    r = DataRequests(s);
    // The log runs on from the start of the connection: one read, then two writes, because of the
    // gap between the two values.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].offset, 0);
    EXPECT_EQ(r[1].data, (std::vector<uint8_t>{0xBE, 0xEF}));
    EXPECT_EQ(r[2].offset, 10);
    EXPECT_EQ(r[2].data, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(SockelWire, SpansBeyond56BytesAreSplit) {
    SimConnection s({"--poke", test_description::kVersionPoke});
    ASSERT_TRUE(s.ready());
    Add(s, 3);
    Add(s, 4);
    Add(s, 5);
    ASSERT_EQ(batch.Lesen(), 0);
    auto r = DataRequests(s);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(std::make_tuple(r[0].swNr, r[0].offset, r[0].count), std::make_tuple(11, 0, 30));
    EXPECT_EQ(std::make_tuple(r[1].swNr, r[1].offset, r[1].count), std::make_tuple(11, 30, 30));
    // A single point of 100 bytes is longer than one transfer allows and is fetched in pieces of
    // 56 and 44.
    EXPECT_EQ(std::make_tuple(r[2].swNr, r[2].offset, r[2].count), std::make_tuple(12, 0, 56));
    EXPECT_EQ(std::make_tuple(r[3].swNr, r[3].offset, r[3].count), std::make_tuple(12, 56, 44));
    // 30 + 30 + 100 bytes: the points lie in the buffer without gaps.
    EXPECT_EQ(batch.Transferpuffer.size(), 160u);
    // The rule's count of blocks follows every frame the batch sends.
    EXPECT_EQ(batch.RegelBloecke, r.size());
}

TEST_F(SockelWire, UndescribedParameterReadsAsZerosWithoutTraffic) {
    SimConnection s({"--poke", test_description::kVersionPoke, "--poke", "2:10:0:1111"});
    ASSERT_TRUE(s.ready());
    TDatenpunkt& neu = Add(s, 6);  // known from firmware 3.00 only
    Add(s, 1);
    ASSERT_EQ(batch.Lesen(), 0);
    EXPECT_EQ(neu.Datentyp, dtUnbekannt);
    EXPECT_EQ(neu.Pufferlaenge, 56);
    for (int i = 0; i < 56; ++i) EXPECT_EQ(neu.ByteHolen(i), 0);
    auto r = DataRequests(s);
    ASSERT_EQ(r.size(), 1u);
    // Two bytes are those of parameter 1 alone; the undescribed point added nothing to the
    // request.
    EXPECT_EQ(r[0].count, 2);
    ASSERT_EQ(batch.Schreiben(), 0);
    // One read and one write, so writing passes over the undescribed point too.
    EXPECT_EQ(DataRequests(s).size(), 2u);
}

TEST_F(SockelWire, DeviceErrorComesBackPositive) {
    SimConnection s({"--error", "2"});
    ASSERT_TRUE(s.ready());
    // The version is known, so the first request is the data read that fails.
    batch.Versionsliste.push_back({s.connection->Seriennummer(), 2, 210, std::chrono::steady_clock::now()});
    Add(s, 1);
    // Device error 2 arrives as 2 * 256, the positive form that ErgebnisWandeln produces.
    EXPECT_EQ(batch.Lesen(), 512);
    EXPECT_EQ(DataRequests(s).size(), 1u);
}

TEST_F(SockelWire, FirmwareVersionReadOncePerDeviceAndPeriod) {
    SimConnection s(
        {"--controller", "2", "--krp", "5", "--poke", test_description::kVersionPoke, "--poke", "5:1:2:00D2"});
    ASSERT_TRUE(s.ready());
    // Short enough to expire within the test, yet the second Lesen has to follow the first within
    // this time for its count to hold.
    batch.Versionsgueltigkeit = std::chrono::milliseconds(300);
    auto versionReads = [&] {
        size_t n = 0;
        for (const auto& q : s.Requests()) n += q.swNr == 1 && q.offset == 2;
        return n;
    };
    Add(s, 1);
    // Same description, other device: the second bus address needs a version read of its own.
    Add(s, 2).Busadresse = 5;
    ASSERT_EQ(batch.Lesen(), 0);
    EXPECT_EQ(versionReads(), 2u);
    ASSERT_EQ(batch.Lesen(), 0);
    EXPECT_EQ(versionReads(), 2u);
    // Longer than the validity of 300 ms, so both devices are asked again and the count goes from
    // 2 to 4.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    ASSERT_EQ(batch.Lesen(), 0);
    EXPECT_EQ(versionReads(), 4u);

    // A new connection object never takes the versions read through the old one.
    s.Open();
    ASSERT_TRUE(s.ready());
    // The points hold plain pointers to the connection object that Open has replaced, so each must
    // be pointed at the new one before the next transfer.
    for (auto& p : batch.Punkte()) p->Verbindung = s.connection.get();
    ASSERT_EQ(batch.Lesen(), 0);
    EXPECT_EQ(versionReads(), 6u);
}

TEST_F(SockelWire, VersionReadFailureEndsResolving) {
    SimConnection s({"--error", "7"});
    ASSERT_TRUE(s.ready());
    Add(s, 1);
    EXPECT_EQ(batch.Lesen(), 7 * 256);
    // Counts unfiltered requests: the one request is the failed version read, and no data read
    // follows it.
    EXPECT_EQ(s.Requests().size(), 1u);
}

TEST_F(SockelWire, BlockIndexOutsideTheTableIsRefusedBeforeAnyTransfer) {
    SimConnection s({"--poke", test_description::kVersionPoke});
    ASSERT_TRUE(s.ready());
    Add(s, 1);
    // Block index 40 is outside what the description has for parameter 20.
    Add(s, 20, 40);
    EXPECT_EQ(batch.Lesen(), -2);
    // The valid first point is not read either: one point that cannot be resolved stops the whole
    // batch. A version read would not show up in this count.
    EXPECT_EQ(DataRequests(s).size(), 0u);
}
