/*
 * Connects the program's global pointers and settings to objects that live as long as one test.
 * SetUp loads the descriptions and installs the message box and progress hooks; a test then calls
 * Starten with the firmware it needs, which opens the connection the codecs use. Afterwards the
 * test reads the recorded writes, box texts and step count. TearDown detaches the globals again
 * before their targets go away.
 */
#pragma once
// The controller codecs against the simulator: a fixture that starts krbsim with a controller at bus
// address 2, loads the shipped descriptions, answers every message box from a list and counts the
// progress steps; and the channel of a test record.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KRBCOM.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "clock.h"
#include "controller_description.h"
#include "obj_msgdlg.h"
#include "sim_connection.h"
#include "swtools10.h"

namespace controller_test {

using namespace sim_connection;
using Bytes = std::vector<uint8_t>;

inline double Datum(int j, unsigned m, unsigned t) { return static_cast<double>(platform::DaysFromCivil(j, m, t)); }

class Steuerung : public ::testing::Test {
protected:
    // Not called by SetUp, because the firmware differs from test to test. The ASSERT leaves only
    // this function, and does so before Kommunikation is set.
    void Starten(const std::string& firmware, std::vector<std::string> weitere = {}) {
        std::vector<std::string> args = {"--controller", "2", "--firmware", firmware};
        args.insert(args.end(), weitere.begin(), weitere.end());
        verbindung = std::make_unique<SimConnection>(args);
        ASSERT_TRUE(verbindung->ready());
        Kommunikation = verbindung->connection.get();
        Geraeteinfo.Firmwareversion = firmware;
    }

    void SetUp() override {
        krb = controller_test::Laden("KRB7701.CSV");
        krp = controller_test::Laden("KRP7701.CSV");
        krq = controller_test::Laden("KRQ7701.CSV");
        // A failed ASSERT in SetUp keeps the test body from running, so tests can use the three
        // descriptions without checking them.
        ASSERT_TRUE(krb && krp && krq);
        GeraetebeschreibungKRB = krb.get();
        GeraetebeschreibungKRP = krp.get();
        GeraetebeschreibungKRQ = krq.get();
        Sockel = &sockel;
        Einstellungen.krbbusadr = 2;
        Kommandozeilenbetrieb = false;
        Abbruch = false;
        // Short waits keep tests of busy or silent controllers fast.
        KRBCOMZeiten.BelegtWartenMs = 5;
        KRBCOMZeiten.KennungWartenMs = 5;
        KRBCOMZeiten.UhrSperreWartenMs = 5;
        KRBCOMZeiten.QuittungSekunden = 0.3;
        // Queued answers are used up front to back. With two queued, the third box gets its first
        // button, or OK if it offers none.
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            boxen.push_back(a.Text);
            if (antworten.empty()) return a.Knoepfe.empty() ? MsgDlgKnopf::OK : a.Knoepfe.front();
            const MsgDlgKnopf k = antworten.front();
            antworten.erase(antworten.begin());
            return k;
        });
        FortschrittHookSetzen([this] { ++schritte; });
    }

    void TearDown() override {
        // Both hooks capture this, so they must go before the fixture does.
        TobjMsgDlg::AntwortgeberSetzen({});
        FortschrittHookSetzen({});
        // Cleared before verbindung is reset, since it points into that object.
        Kommunikation = nullptr;
        Sockel = nullptr;
        verbindung.reset();
        GeraetebeschreibungKRB = GeraetebeschreibungKRP = GeraetebeschreibungKRQ = nullptr;
    }

    // The data of the writes to softwire number sw (and offset off, when given) in order.
    std::vector<Bytes> Schreibdaten(uint16_t sw, int off = -1) {
        // A negative off matches every offset; otherwise a write counts only if it starts exactly
        // there.
        std::vector<Bytes> d;
        for (const auto& r : verbindung->Requests())
            if (!r.read && r.swNr == sw && (off < 0 || r.offset == off)) d.push_back(r.data);
        return d;
    }
    // Where parameter id lies for the firmware version.
    std::pair<uint16_t, uint16_t> Lage(int id, uint16_t version, uint16_t block = 0, uint16_t sw = 0) {
        // Called for its side effect: it selects the row in krb from which AdresseBerechnen works.
        controller_test::Struktur(*krb, id, version);
        uint16_t swNr = 0, offset = 0;
        EXPECT_TRUE(krb->AdresseBerechnen(block, sw, 0, swNr, offset));
        return {swNr, offset};
    }

    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb, krp, krq;
    TSockel sockel;
    std::unique_ptr<SimConnection> verbindung;
    std::vector<std::string> boxen;
    std::vector<MsgDlgKnopf> antworten;
    int schritte = 0;
};

// Kinds from 253 up get their own description row and version: 253 gives 60, 150 and 210, while
// 252 gives 5, 0 and 0.
inline TKanal Kanal(uint8_t art, const char* name, uint16_t nummer) {
    TKanal k{};
    k.BusAdr = 5;
    k.KRQNr = art;
    k.Name.set(name);
    k.Kanal = nummer;
    k.CSV_ID = art >= 253 ? 60 : 5;
    k.ID = art >= 253 ? 150 : 0;
    k.Version = art >= 253 ? 210 : 0;
    return k;
}

}  // namespace controller_test
