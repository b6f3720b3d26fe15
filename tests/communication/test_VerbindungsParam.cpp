/*
 * Checks how the parameter classes of the connection kinds read a connection file, fill in
 * defaults, build their open texts and time-outs, and write keys back. The fixture pairs a
 * temporary folder with one IniFile object; a test puts keys into it, constructs a parameter
 * object, which reads in its constructor, and compares fields or texts. Writing goes the other
 * way: Schreiben on the object, then Get or Content on the file. The tests without the fixture
 * cover free functions for addresses, modem lists and baud rates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "IP_tools.h"
#include "KRKOM_var.h"
#include "Modems.h"
#include "SW_TAPI.h"
#include "inifile.h"
#include "obj_Param_COMSERVER.h"
#include "obj_Param_ETHERNET.h"
#include "obj_Param_RAS.h"
#include "obj_Param_RS232.h"
#include "obj_Param_TAPI.h"
#include "obj_msgdlg.h"
#include "swtools10.h"
#include "test_support.h"

using namespace krbsw_test;

namespace {

// The members are initialised in the order they are declared, so dir must come before name and
// name before ini. The file itself does not exist until something is written through ini or
// writeFile.
struct ConnectionFile : ::testing::Test {
    TempDir dir;
    std::string name = dir.file("TEST.CON");
    platform::IniFile ini{name};

    void Put(const std::string& key, const std::string& value) {
        ASSERT_EQ(ini.WriteString(kVerbindungsSektion, key, value), 0);
    }
    // The fallback text tells an absent key from one that is present but empty; the password and
    // coupler tests depend on that difference.
    std::string Get(const std::string& key) { return ini.ReadString(kVerbindungsSektion, key, "<missing>"); }
    std::string Content() {
        const auto bytes = readFile(name);
        return {bytes.begin(), bytes.end()};
    }
};

}  // namespace

// Reading a connection file writes nothing into it: the defaults of missing keys hold in memory, and
// only writing the parameters (the parameter dialog's OK) puts the kind's keys into the file.
TEST_F(ConnectionFile, ReadingWritesNothingAndWritingPutsTheRequiredKeys) {
    TParam_RS232 neu(ini);
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(neu.Geraetetyp, gtUNDEFINED);
    EXPECT_EQ(neu.ComNr, 1);
    EXPECT_EQ(neu.Flusskontrolle, "RTSCTS");
    EXPECT_EQ(neu.Rahmen, "8N1");
    EXPECT_EQ(neu.Baudrate, "19200");
    EXPECT_TRUE(neu.Schreiben());
    // The exact text fixes three things at once: the order of the keys, the CRLF line ends, and
    // that baud rate, frame and flow control stay out of the file although the object holds values
    // for them.
    EXPECT_EQ(Content(), "[KRKOM-CONFIGURATION]\r\nDevicetype=UNDEFINED\r\nConnectiontype=RS232\r\nRS232_ComNo=1\r\n");

    // A file as a user keeps it: LF ends, a comment, no end after its last line, keys missing.
    const std::string vonHand = "; Halle 3\n[KRKOM-CONFIGURATION]\nConnectiontype=RS232\n\nRS232_Baudrate=38400";
    // Replaces the file behind the open ini object. The 38400 below is found only if ini takes the
    // new content from disk and not something kept from the write before.
    writeFile(name, vonHand);
    TParam_RS232 gelesen(ini);
    EXPECT_EQ(gelesen.Baudrate, "38400");
    TParam_RAS ras(ini);
    TParam_TAPI tapi(ini);
    TParam_COMSERVER server(ini);
    TParam_ETHERNET ether(ini);
    EXPECT_EQ(ether.IPAdresse, "");
    EXPECT_EQ(Content(), vonHand);
}

TEST_F(ConnectionFile, BaudRateByDeviceTypeAndFile) {
    // Reading happens in the constructor, so a new object is built after a change of the file.
    // With no baud rate there the device type decides, 9600 for KRJ and 19200 for KRH; once
    // RS232_Baudrate is set, its 38400 wins.
    Put("RS232_ComNo", "2");
    Put("Devicetype", "KRJ");
    EXPECT_EQ(TParam_RS232(ini).OeffnungsText(), "ASYNC/COM:2, speed=9600, frame=8N1, flow=RTSCTS");
    Put("Devicetype", "KRH");
    EXPECT_EQ(TParam_RS232(ini).OeffnungsText(), "ASYNC/COM:2, speed=19200, frame=8N1, flow=RTSCTS");
    Put("RS232_Baudrate", "38400");
    TParam_RS232 param(ini);
    EXPECT_EQ(param.OeffnungsText(), "ASYNC/COM:2, speed=38400, frame=8N1, flow=RTSCTS");
    // Both fields are changed in memory before one write: the device type reaches the file, the
    // baud rate does not, so the 38400 put in by hand survives.
    param.Geraetetyp = gtKRJ;
    param.Baudrate = "9600";
    param.Schreiben();
    EXPECT_EQ(Get("RS232_Baudrate"), "38400");  // never written
    EXPECT_EQ(Get("Devicetype"), "KRJ");
    // Key words are compared with their case; anything else is no device type.
    Put("Devicetype", "krh");
    EXPECT_EQ(TParam_RS232(ini).Geraetetyp, gtUNDEFINED);
}

// The keys of several kinds pile up in one file during this test, and a kind takes what belongs to
// it. Devicetype stays KR232 throughout, which replaces the flow setting by fixed DTR and RTS
// states in the serial text but not in that of the COM server.
TEST_F(ConnectionFile, DocumentedOpenTexts) {
    Put("Devicetype", "KR232");
    Put("RS232_ComNo", "3");
    Put("RS232_Frame", "8E1");
    EXPECT_EQ(TParam_RS232(ini).OeffnungsText(), "ASYNC/COM:3, speed=19200, frame=8E1, DTR=ON, RTS=OFF");

    // Leading zeros are dropped and the fields stay decimal: 010 becomes 10, not the octal 8.
    Put("ETHER_IP_Adresse", "192.168.001.010");
    Put("ETHER_PortNr", "8010");
    EXPECT_EQ(TParam_ETHERNET(ini).OeffnungsText(), "STXETX,blocksize=8192/TCP:8010/SOCKET:192.168.1.10");

    Put("COMSRV_IPAddress", "10.0.0.07");
    Put("COMSRV_ComNo", "3");
    Put("COMSRV_Flow", "NONE");
    TParam_COMSERVER comserver(ini);
    EXPECT_EQ(comserver.OeffnungsText(), "ASYNC/WTCOMSRV:3:10.0.0.7, speed=19200, frame=8N1, flow=NONE");
    EXPECT_NE(comserver.Beschreibung().find("Port C"), std::string::npos);

    Put("TAPI_Modem", "USB Modem");
    Put("TAPI_TelephoneNo", "0049301234");
    EXPECT_EQ(TParam_TAPI(ini).OeffnungsText(), "TAPI:\"0049301234\", DIRECTADDRESS=ON, DEVICENAME=\"USB Modem\"");

    Put("RAS_TelephoneNo", "0301234");
    Put("RAS_IPAddress", "10.1.2.3");
    TParam_RAS ras(ini);
    EXPECT_EQ(ras.OeffnungsText(),
              "STXETX/TCP:8000/RAS, PHONENO=\"0301234\", IPADDRESS=\"10.1.2.3\", USER=\"TARVO\", PASSWD=\"QELVA\"");
    // An entry name takes precedence: the open text then has that name in place of number,
    // address, user and password, and the telephone number, though still in the file, disappears
    // from the description too.
    Put("RAS_Connectionname", "Werk Nord");
    TParam_RAS named(ini);
    EXPECT_EQ(named.OeffnungsText(), "STXETX/TCP:8000/RAS:\"Werk Nord\"");
    EXPECT_NE(named.Beschreibung().find("Werk Nord"), std::string::npos);
    EXPECT_EQ(named.Beschreibung().find("0301234"), std::string::npos);
}

TEST_F(ConnectionFile, Descriptions) {
    Put("Devicetype", "KRH");
    Put("RS232_ComNo", "4");
    EXPECT_EQ(TParam_RS232(ini).Beschreibung(),
              "Ger\xE4" "tetyp: KRH/KRB\n\rVerbindungsart: RS232-Verbindung, COM4");
    Put("Devicetype", "KRUV");
    Put("ETHER_IP_Adresse", "192.168.001.010");
    EXPECT_EQ(TParam_ETHERNET(ini).Beschreibung(),
              "Ger\xE4" "tetyp: KRUV 7750\n\rVerbindungsart: Ethernet-Verbindung\n\r"
              "IP-Adresse des KR-Ger\xE4" "tes: 192.168.001.010");
}

TEST_F(ConnectionFile, TimeoutsByKindAndDeviceType) {
    Put("Devicetype", "KR232");
    // A zero in the file counts as not set, so the defaults of the kinds must appear. The three
    // arrays below follow the order of kinds.
    Put("OpenTimeout", "0");
    std::unique_ptr<TVerbindungsParam> kinds[] = {
        std::make_unique<TParam_RAS>(ini), std::make_unique<TParam_TAPI>(ini), std::make_unique<TParam_ETHERNET>(ini),
        std::make_unique<TParam_RS232>(ini), std::make_unique<TParam_COMSERVER>(ini)};
    const int32_t open[] = {90000, 60000, 30000, 10000, 10000};
    const int32_t disconnect[] = {10000, 10000, 10000, 5000, 10000};
    const int32_t answer[] = {200, 1000, 200, 200, 5000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kinds[i]->OpenTimeout(), open[i]) << i;
        EXPECT_EQ(kinds[i]->DisconnectTimeout(), disconnect[i]) << i;
        EXPECT_EQ(kinds[i]->ReadWriteTimeout(), answer[i]) << i;
    }
    Put("OpenTimeout", "15000");
    Put("ReadWriteTimeout", "700");
    for (auto& kind : kinds) {
        kind->Lesen();
        EXPECT_EQ(kind->OpenTimeout(), 15000);
        EXPECT_EQ(kind->ReadWriteTimeout(), 700);
    }
    // The answer time-out by device type, serial connection.
    const std::pair<const char*, int32_t> serial[] = {{"KRJ", 2500}, {"KRH", 500}, {"KRP", 500}, {"KR232", 200},
                                                      {"KRUV", 2000}, {"KRUVBK", 2000}, {"KRNPN", 2000},
                                                      {"UNDEFINED", 4000}};
    // The 700 from above has to go first, because a value in the file would win over the defaults
    // that this loop compares.
    ini.DeleteKey(kVerbindungsSektion, "ReadWriteTimeout");
    for (const auto& [typ, ms] : serial) {
        Put("Devicetype", typ);
        EXPECT_EQ(TParam_RS232(ini).ReadWriteTimeout(), ms) << typ;
    }
}

// Every kind's default time-outs, the answer time-out for every device type, in one table; a time-out
// set in the file wins over each of them.
TEST_F(ConnectionFile, DefaultTimeoutsOfEveryKindAndDeviceType) {
    const char* const typen[] = {"KRJ", "KRH", "KRP", "KR232", "KRUV", "KRUVBK", "KRNPN", "UNDEFINED"};
    // One row per kind and one column per device type. A row left too short after a new type is
    // added would be filled up with 0.
    struct Vorgabe {
        int32_t oeffnen, trennen;
        int32_t antwort[std::size(typen)];  // in the order of typen
    };
    // In the order of the kinds below.
    const Vorgabe vorgaben[] = {
        {90000, 10000, {5000, 800, 800, 200, 8000, 8000, 8000, 8000}},          // dial-up
        {60000, 10000, {3000, 1000, 1000, 1000, 2000, 2000, 2000, 10000}},      // modem
        {30000, 10000, {5000, 800, 800, 200, 10000, 10000, 10000, 10000}},      // TCP
        {10000, 5000, {2500, 500, 500, 200, 2000, 2000, 2000, 4000}},           // serial
        {10000, 10000, {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}},       // COM server
    };
    // Every key that each kind requires, so that creating them writes nothing.
    const std::string vollstaendig =
        "RAS_Connectionname=\r\nRAS_TelephoneNo=\r\nRAS_IPAddress=0.0.0.0\r\nRAS_Username=\r\nRAS_Password=\r\n"
        "MaxConnectTime=0\r\nTAPI_Modem=\r\nTAPI_TelephoneNo=\r\nETHER_IP_Adresse=0.0.0.0\r\nRS232_ComNo=1\r\n"
        "COMSRV_ComNo=1\r\nCOMSRV_IPAddress=0.0.0.0\r\n";
    for (std::size_t t = 0; t < std::size(typen); ++t) {
        SCOPED_TRACE(typen[t]);
        const std::string kopf = std::string("[KRKOM-CONFIGURATION]\r\nDevicetype=") + typen[t] + "\r\n" + vollstaendig;
        krbsw_test::writeFile(name, kopf);
        std::unique_ptr<TVerbindungsParam> arten[] = {
            std::make_unique<TParam_RAS>(ini), std::make_unique<TParam_TAPI>(ini),
            std::make_unique<TParam_ETHERNET>(ini), std::make_unique<TParam_RS232>(ini),
            std::make_unique<TParam_COMSERVER>(ini)};
        // The kind picks the row and the device type the column: for KR232, t is 3, and the serial
        // kind, a is 3, gives an answer time-out of 200.
        for (std::size_t a = 0; a < std::size(arten); ++a) {
            EXPECT_EQ(arten[a]->OpenTimeout(), vorgaben[a].oeffnen) << a;
            EXPECT_EQ(arten[a]->DisconnectTimeout(), vorgaben[a].trennen) << a;
            EXPECT_EQ(arten[a]->ReadWriteTimeout(), vorgaben[a].antwort[t]) << a;
            // No late bound given: the connection's default.
            EXPECT_EQ(arten[a]->Spaetgrenze, 0u) << a;
        }
        // Rewrites the whole file with the time-outs appended to the same section. The values 1,
        // 2, 3 and 7 differ from the defaults and from one another, which would expose swapped
        // keys.
        krbsw_test::writeFile(name, kopf + "OpenTimeout=1\r\nDisconnectTimeout=2\r\nReadWriteTimeout=3\r\n"
                                           "LateAnswerTimeouts=7\r\n");
        for (auto& art : arten) {
            art->Lesen();
            EXPECT_EQ(art->OpenTimeout(), 1);
            EXPECT_EQ(art->DisconnectTimeout(), 2);
            EXPECT_EQ(art->ReadWriteTimeout(), 3);
            EXPECT_EQ(art->Spaetgrenze, 7u);
        }
    }
}

TEST_F(ConnectionFile, CouplerIdOnlyForDevicesBehindACoupler) {
    Put("KRUVIP_CouplerId", "300");  // out of range, but not read for this device type
    Put("Devicetype", "KRUV");
    Put("ETHER_IP_Adresse", "10.0.0.1");
    TParam_ETHERNET param(ini);
    EXPECT_EQ(param.KopplerId, 0);
    // Removes the key so that Get can tell whether Schreiben puts it back. The 9 held in memory
    // must not reach the file for a KRUV.
    ini.DeleteKey(kVerbindungsSektion, "KRUVIP_CouplerId");
    param.KopplerId = 9;
    param.Schreiben();
    EXPECT_EQ(Get("KRUVIP_CouplerId"), "<missing>");
    Put("Devicetype", "KRUVBK");
    Put("KRUVIP_CouplerId", "12");
    TParam_ETHERNET coupler(ini);
    EXPECT_EQ(coupler.KopplerId, 12);
    coupler.KopplerId = 13;
    coupler.Schreiben();
    EXPECT_EQ(Get("KRUVIP_CouplerId"), "13");
}

TEST_F(ConnectionFile, ValueOutOfRangeFailsWithAClearReport) {
    // Key, value and the kind that reads the key. Several numbers sit just outside their range,
    // such as 256 for a COM number or 65536 for a port, so a shifted limit shows up.
    const std::tuple<const char*, const char*, const char*> faelle[] = {
        {"OpenTimeout", "-1", "RS232"},       {"ReadWriteTimeout", "-5", "ETHER"}, {"RS232_ComNo", "256", "RS232"},
        {"COMSRV_ComNo", "-1", "COMSERVER"},  {"ETHER_PortNr", "65536", "ETHER"}, {"RAS_PortNr", "70000", "RAS"},
        {"MaxConnectTime", "65536", "RAS"},   {"LateAnswerTimeouts", "1001", "RS232"},
        {"LateAnswerTimeouts", "-1", "ETHER"},
        // A value that is there but is no number, or no address where the kind reaches its device
        // by address, fails as well: read leniently it would take the default port 8000 or the
        // address 0.0.0.0 (this machine), and so reach another device.
        {"ETHER_PortNr", "", "ETHER"},        {"ETHER_PortNr", "99999999999999", "ETHER"},
        {"ETHER_PortNr", "acht", "ETHER"},    {"ETHER_PortNr", "8000x", "ETHER"},  {"ETHER_PortNr", "-", "ETHER"},
        {"RS232_ComNo", "eins", "RS232"},     {"OpenTimeout", "1e3", "RS232"},     {"COMSRV_ComNo", "A", "COMSERVER"},
        {"ETHER_IP_Adresse", "a.b.c.d", "ETHER"}, {"ETHER_IP_Adresse", "Steuerung", "ETHER"},
        {"ETHER_IP_Adresse", "10.0.0", "ETHER"},  {"ETHER_IP_Adresse", "10.0.0.300", "ETHER"},
        {"ETHER_IP_Adresse", "10.0.0.x", "ETHER"}, {"ETHER_IP_Adresse", "10.0.0.99999999999", "ETHER"},
        {"ETHER_IP_Adresse", "", "ETHER"},        {"COMSRV_IPAddress", "server.local", "COMSERVER"},
        // Exactly four fields: a mistyped 192.168.1.1.20 (meant .120) would reach 192.168.1.1.
        {"ETHER_IP_Adresse", "127.0.0.1.5", "ETHER"}, {"ETHER_IP_Adresse", "192.168.1.1.20", "ETHER"},
        {"ETHER_IP_Adresse", "10.0.0.1.", "ETHER"},   {"COMSRV_IPAddress", "10.0.0.1.5", "COMSERVER"},
    };
    for (const auto& [key, value, kind] : faelle) {
        SCOPED_TRACE(std::string(key) + "=" + value);
        TempDir own;
        platform::IniFile file(own.file("BAD.CON"));
        file.WriteString(kVerbindungsSektion, key, value);
        try {
            const std::string k = kind;
            // The objects need a name: TParam_RS232(file); as a statement would declare a new
            // variable called file instead of reading the one above.
            if (k == "RS232") TParam_RS232 p(file);
            else if (k == "ETHER") TParam_ETHERNET p(file);
            else if (k == "COMSERVER") TParam_COMSERVER p(file);
            else TParam_RAS p(file);
            ADD_FAILURE() << key << "=" << value << " was accepted";
        } catch (const EVerbindungsParamFehler& e) {
            const std::string text = e.what();
            // The report must quote the key and the value and name the file, so that a user can
            // find the line; an empty value appears as a bare pair of quotes.
            EXPECT_NE(text.find(std::string("\"") + key + "\""), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("\"") + value + "\""), std::string::npos) << text;
            EXPECT_NE(text.find(own.file("BAD.CON")), std::string::npos) << text;
        }
    }
    // Devicetype 5 reads the coupler id and checks it.
    Put("Devicetype", "KRUVBK");
    Put("KRUVIP_CouplerId", "256");
    EXPECT_THROW(TParam_ETHERNET p(ini), EVerbindungsParamFehler);
}

// Missing keys keep their defaults, but a missing address stays empty: no default names a device.
// Addresses in their usual forms are read as written.
TEST_F(ConnectionFile, MissingKeysKeepTheirDefaultsAndAddressesTheirUsualForms) {
    TParam_ETHERNET ohne(ini);
    EXPECT_EQ(ohne.PortNr, 8000);
    EXPECT_EQ(ohne.IPAdresse, "");
    TParam_COMSERVER server(ini);
    EXPECT_EQ(server.IPAdresse, "");
    // Blanks around the fields are tolerated. The port is given in hexadecimal: 0x1F41 is 4096 +
    // 3840 + 64 + 1 = 8001.
    const std::pair<const char*, const char*> gut[] = {{"192.168.001.010", "192.168.1.10"}, {" 10 . 0 .0. 7", "10.0.0.7"}};
    for (const auto& [adresse, normiert] : gut) {
        Put("ETHER_IP_Adresse", adresse);
        Put("ETHER_PortNr", "0x1F41");
        TParam_ETHERNET p(ini);
        EXPECT_EQ(p.OeffnungsText(), std::string("STXETX,blocksize=8192/TCP:8001/SOCKET:") + normiert) << adresse;
    }
}

TEST_F(ConnectionFile, PasswordRoundTrip) {
    // A missing password reads as "QELVA", whose scrambled form begins with a zero byte.
    TParam_RAS fresh(ini);
    EXPECT_EQ(fresh.Passwort, "QELVA");
    EXPECT_TRUE(fresh.Schreiben());
    // The plain key ends up as empty text because of the leading zero byte, yet the password must
    // still come back, so a reader cannot take an empty RAS_Password for an empty password.
    EXPECT_EQ(Get("RAS_Password"), "");
    EXPECT_EQ(TParam_RAS(ini).Passwort, "QELVA");

    // The scrambling is an XOR with the key, character by character. Choosing key[i] ^ c as
    // character i therefore yields c in the scrambled text, and key[i] itself yields zero; stored
    // raw, such bytes would break a file made of lines.
    const std::string key = kPasswortSchluessel;
    const std::string passwords[] = {
        "geheim", "", std::string(32, 'x'),
        std::string(1, static_cast<char>(key[0] ^ '\r')) + "ab",                // scrambles to a carriage return
        std::string("a") + static_cast<char>(key[1] ^ '\n') + "b",                // ... to a line feed
        std::string("ab") + key[2] + "cd",                                       // ... to a zero byte inside
        "Umlaut \xE4\xF6\xFC",
    };
    for (const std::string& password : passwords) {
        TParam_RAS param(ini);
        param.Passwort = password;
        EXPECT_TRUE(param.Schreiben());
        EXPECT_EQ(TParam_RAS(ini).Passwort, password);
        // The file stays a file of lines.
        EXPECT_EQ(Content().find('\0'), std::string::npos);
    }
    // A file written elsewhere holds the scrambled text only.
    ini.DeleteKey(kVerbindungsSektion, "RAS_PasswordHex");
    std::string scrambled;
    ASSERT_TRUE(TextXor("abc", scrambled, key));
    Put("RAS_Password", scrambled);
    EXPECT_EQ(TParam_RAS(ini).Passwort, "abc");
    // Too long: nothing stored, the old password stays, the write reports failure.
    TParam_RAS param(ini);
    param.Passwort = std::string(33, 'y');
    EXPECT_FALSE(param.Schreiben());
    EXPECT_EQ(TParam_RAS(ini).Passwort, "abc");
}

TEST_F(ConnectionFile, EachKindWritesItsKeys) {
    TParam_RAS ras(ini);
    EXPECT_TRUE(ras.Schreiben());
    EXPECT_EQ(Get("Connectiontype"), "RAS");
    // Being present is enough here, even with empty text. The default port stays out of the file,
    // so a later read takes the default again.
    for (const char* k : {"RAS_Connectionname", "RAS_TelephoneNo", "RAS_IPAddress", "RAS_Username", "RAS_Password",
                          "RAS_PasswordHex", "MaxConnectTime"})
        EXPECT_NE(Get(k), "<missing>") << k;
    EXPECT_EQ(Get("RAS_PortNr"), "<missing>");
    EXPECT_EQ(Get("RAS_Username"), "TARVO");
    EXPECT_EQ(Get("RAS_IPAddress"), "0.0.0.0");

    TempDir other;
    platform::IniFile file(other.file("E.CON"));
    TParam_ETHERNET ether(file);
    ether.IPAdresse = "10.0.0.1";
    EXPECT_TRUE(ether.Schreiben());
    EXPECT_EQ(file.ReadString(kVerbindungsSektion, "Connectiontype", ""), "ETHER");
    EXPECT_EQ(file.ReadString(kVerbindungsSektion, "ETHER_IP_Adresse", ""), "10.0.0.1");
    EXPECT_FALSE(file.ValueExists(kVerbindungsSektion, "ETHER_PortNr"));
    EXPECT_EQ(ether.PortNr, 8000);
}

// Bad input has two different results: a wrong number of fields or a field such as 300 gives an
// empty text, while letters count as 0 and give 0.0.0.0. A caller therefore cannot take a
// non-empty result as proof of a valid address.
TEST(IPAdressen, Normalisation) {
    const std::pair<const char*, const char*> faelle[] = {
        {"192.168.001.010", "192.168.1.10"}, {"10.0.0", ""}, {"10.0.0.300", ""}, {"1.2.3.4.5", ""}, {"1.2.3.4.", ""},
        {" 1. 2 .3.4", "1.2.3.4"},          {"", ""},       {"a.b.c.d", "0.0.0.0"},
    };
    for (const auto& [in, out] : faelle) EXPECT_EQ(TVerbindungsParam::IPAdresseNormieren(in), out) << in;
}

TEST(IPAdressen, CheckOfAnEditedAddress) {
    std::vector<std::string> shown;
    // Answers message boxes in place of a user and records their text. The lambda refers to shown,
    // so it has to be removed again before that list goes out of scope.
    TobjMsgDlg::AntwortgeberSetzen([&](const MsgDlgAnfrage& a) {
        shown.push_back(a.Text);
        return MsgDlgKnopf::OK;
    });
    // An accepted address is rewritten in place in its short form; a refused one stays as typed,
    // so the user can correct it, and causes one message.
    std::string text = "010.001.1.1";
    EXPECT_TRUE(IPAdressePruefen(text, KRKOMSprache));
    EXPECT_EQ(text, "10.1.1.1");
    EXPECT_TRUE(shown.empty());
    // Exactly four fields, and 0.0.0.0 names no device.
    const char* const schlecht[] = {"010.1.1.300", "1.2.3", "1.x.3.4", "", "1.2.3.4.5", "192.168.1.1.20", "1.2.3.4.",
                                    "0.0.0.0", "000.0.00.0"};
    for (const char* bad : schlecht) {
        text = bad;
        EXPECT_FALSE(IPAdressePruefen(text, KRKOMSprache)) << bad;
        EXPECT_EQ(text, bad);
    }
    ASSERT_EQ(shown.size(), std::size(schlecht));
    EXPECT_EQ(shown[0], "Die eingegeben IP-Adresse ist ung\xFC" "ltig! Bitte korrigieren Sie die Eingabe!");
    TobjMsgDlg::AntwortgeberSetzen(nullptr);
    EXPECT_EQ(IPAdresseText(192, 168, 0, 1), "192.168.0.1");
}

// A case holds the text so far, the key pressed and the character let through, with 0 for a
// swallowed key. A comma turns into a dot, a second dot in a row and a fourth dot are dropped, and
// backspace passes unchanged.
TEST(IPAdressen, KeyFilter) {
    const std::tuple<const char*, char, char> faelle[] = {
        {"192", ',', '.'}, {"192", '.', '.'}, {"192.", '.', 0},   {"1.2.3.4", '.', 0}, {"1.2.3", '.', '.'}, {"1.2.3", '4', '4'},
        {"", 'a', 0},      {"1", '\b', '\b'}, {"1.2.3.4", '-', 0}, {"", '.', '.'},
    };
    for (const auto& [text, taste, erwartet] : faelle)
        EXPECT_EQ(IPAdresseTaste(text, taste), erwartet) << text << " + " << taste;
}

TEST(DialUpAndModems, ListsAreEmptyOnLinux) {
    // The two readers treat the list differently when there is nothing to read: DfueEintraegeLesen
    // leaves it alone, ModemListeLesen empties it. The entry put in beforehand makes that visible.
    std::vector<std::string> liste = {"kept"};
    EXPECT_FALSE(DfueEintraegeLesen(liste));
    EXPECT_EQ(liste, std::vector<std::string>{"kept"});
    EXPECT_EQ(ModemListeLesen(liste), 0);
    EXPECT_TRUE(liste.empty());
    std::vector<std::string> gefiltert;
    // The return value is the number of entries left. WAN entries go regardless of case, cable
    // entries go too, and the rest keep their order.
    EXPECT_EQ(ModemListeFiltern({"USB Modem", "WAN Miniport (PPTP)", "Parallel cable", "wan x",
                                 "Standardkommunikationskabel", "Fax"},
                                gefiltert),
              2);
    EXPECT_EQ(gefiltert, (std::vector<std::string>{"USB Modem", "Fax"}));
}

TEST(StandardBaudrates, ByDeviceType) {
    for (uint8_t t = 0; t <= 7; ++t) EXPECT_EQ(StandardBaudrate(t), t == 0 || t == 2 ? "9600" : "19200");
}
