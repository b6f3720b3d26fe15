// The connection object: its file, the remembered last connection, parameters and protocol, the
// hang-up timer, error texts, the route list, and synchronous jobs against the simulator.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "KRKOM_var.h"
#include "Kommandozeile.h"
#include "inifile.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_Param_ETHERNET.h"
#include "obj_Verbindung.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "sim_connection.h"
#include "test_support.h"

using namespace sim_connection;
namespace fs = std::filesystem;

namespace {

// The trailing slash lets a test append a bare file name and compare the result with the full path
// that Dateiname() returns.
std::string Folder() { return krbsw_test::programFolder().string() + "/"; }

// Collects the message boxes shown meanwhile.
class Messages {
public:
    // Both hooks are static, so one recorder works at a time: a second instance would take them
    // over, and destroying either clears them for both. Each box is answered with the first button
    // it offers.
    Messages() {
        TobjMsgDlg::ProtokollSetzen([this](const std::string& t) { texts.push_back(t); });
        TobjMsgDlg::AntwortgeberSetzen([](const MsgDlgAnfrage& a) { return a.Knoepfe.front(); });
    }
    // The text hook has captured this object's address, so it must be taken out before the object
    // ends; a box shown later would otherwise write into a dead vector.
    ~Messages() {
        TobjMsgDlg::ProtokollSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
    }
    // Texts in the order the boxes were shown, filled without a lock.
    std::vector<std::string> texts;
};

// An error handler that does nothing. It is not the same as passing nullptr: with no handler a
// connection has no protocol, and the tests that expect a connection to be remembered on
// destruction pass this one.
TVerbindungsFehlerEreignis NoError() {
    return [](TVerbindung&, int32_t) {};
}

// Takes the bytes unchanged, so a comparison also notices altered line ends, a lost byte-order
// mark or an added key.
std::string ReadText(const std::string& path) {
    const auto b = krbsw_test::readFile(path);
    return {b.begin(), b.end()};
}

// Takes the place of the user interface: it answers the parameter dialog at once with fixed
// Ethernet values and notes each hang-up question. It is installed through a raw pointer, so each
// test must reset that pointer to nullptr before its local object ends.
class RecordingDialogs : public TVerbindungsDialoge {
public:
    struct Dialog : TVerbindungsparameterDialog {
        bool Ausfuehren() override { return true; }
        TVerbindungsart GewaehlteVerbindungsart() const override { return vaETHERNET; }
        // The cast to a reference throws std::bad_cast for any other parameter kind. It therefore
        // depends on GewaehlteVerbindungsart() answering vaETHERNET, so that Ethernet parameters
        // are passed in here.
        void ParameterSchreiben(TVerbindungsParam& p) override {
            auto& e = dynamic_cast<TParam_ETHERNET&>(p);
            e.IPAdresse = "10.1.2.3";
            e.Geraetetyp = gtKRNPN;
            e.Schreiben();
        }
    };
    // Each call makes a fresh dialog, and the caller owns it.
    std::unique_ptr<TVerbindungsparameterDialog> ParameterDialogErzeugen(TVerbindung&, TVerbindungsParam*,
                                                                         platform::IniFile&, uint8_t,
                                                                         uint8_t) override {
        return std::make_unique<Dialog>();
    }
    // Called on the library's thread.
    void AbwahlAnzeigen(TVerbindung&, int64_t minuten) override {
        // The test thread polls Count() while this call appends, so both sides take the same
        // mutex.
        std::lock_guard lock(mutex);
        asked.push_back(minuten);
    }
    void SanduhrSetzen(bool) override {}
    size_t Count() {
        std::lock_guard lock(mutex);
        return asked.size();
    }
    // Needs at least one entry, since front() of an empty vector is undefined; call it after
    // Count() has been seen above zero.
    int64_t First() {
        std::lock_guard lock(mutex);
        return asked.front();
    }
    // Guards asked, which the library's thread fills and the test thread reads.
    std::mutex mutex;
    std::vector<int64_t> asked;
};

}  // namespace

// Covers how a given name becomes a path: a bare name gets the program folder and ".CON", an
// existing file is matched whatever its case and keeps its own spelling, and a name with no file
// gets the extension in capitals.
TEST(Verbindung, FileNamesGetFolderAndExtension) {
    // ".CON" is recognised without regard to case, and an existing file is found so as well.
    krbsw_test::writeFile(Folder() + "klein.con", "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\n");
    krbsw_test::writeFile(Folder() + "ANLAGE.CON", "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\n");
    // "KLEIN" ends at "klein.con" because that file exists, while "ZWEITE.con" has no file to
    // match and so becomes "ZWEITE.CON".
    struct Case {
        std::string given, expected;
    } cases[] = {
        {"ANLAGE", Folder() + "ANLAGE.CON"},
        {"ANLAGE.CON", Folder() + "ANLAGE.CON"},
        {"anlage.con", Folder() + "ANLAGE.CON"},
        {"ZWEITE.con", Folder() + "ZWEITE.CON"},
        {"klein.con", Folder() + "klein.con"},
        {"KLEIN", Folder() + "klein.con"},
    };
    for (const auto& c : cases) {
        TVerbindung v(c.given, nullptr, nullptr, nullptr);
        EXPECT_EQ(v.Dateiname(), c.expected) << c.given;
        // Opening a name makes no file.
        EXPECT_EQ(fs::exists(c.expected), c.expected != Folder() + "ZWEITE.CON") << c.given;
    }
    // A name that brings its own folder stays there: only the extension is added, and Ordner()
    // ends with a slash.
    krbsw_test::TempDir other;
    TVerbindung v(other.file("X"), nullptr, nullptr, nullptr);
    EXPECT_EQ(v.Dateiname(), other.file("X.CON"));
    EXPECT_EQ(v.Ordner(), other.path().string() + "/");
}

TEST(Verbindung, EmptyNameTakesTheRememberedConnection) {
    // The remembered connection is read from this file. Removing it makes sure that an entry left
    // by an earlier test does not decide the first result, which has to be the default KRKOM.CON.
    fs::remove(platform::ProgramPathWithExtension(".INI"));
    {
        TVerbindung v("", nullptr, nullptr, nullptr);
        EXPECT_EQ(v.Dateiname(), Folder() + "KRKOM.CON");
    }
    {
        // Freed with an error handler, a connection inside the program folder is remembered.
        TVerbindung v("PLANT", NoError(), nullptr, nullptr);
    }
    EXPECT_EQ(TVerbindung::LetzteVerbindungLesen(), Folder() + "PLANT.CON");
    TVerbindung v("", nullptr, nullptr, nullptr);
    EXPECT_EQ(v.Dateiname(), Folder() + "PLANT.CON");
    // A connection outside the program folder is freed with a handler too, yet it must not
    // displace PLANT.CON as the remembered one.
    krbsw_test::TempDir other;
    { TVerbindung aussen(other.file("OUT"), NoError(), nullptr, nullptr); }
    EXPECT_EQ(TVerbindung::LetzteVerbindungLesen(), Folder() + "PLANT.CON");
}

TEST(Verbindung, UnwritableFileFallsBackToTheDefaultWithAMessage) {
    Messages m;
    // The parent folder does not exist, so the file can be neither opened nor created there.
    TVerbindung v("/nonexistent-folder/sub/X.CON", nullptr, nullptr, nullptr);
    EXPECT_EQ(v.Dateiname(), Folder() + "KRKOM.CON");
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_NE(m.texts[0].find("Die Verbindungskonfigurationsdatei \"/nonexistent-folder/sub/X.CON\" konnte nicht "
                              "angelegt werden!"),
              std::string::npos)
        << m.texts[0];
    EXPECT_NE(m.texts[0].find("Es wird die Standardverbindungsdatei \"KRKOM.CON\" im Programmverzeichnis angelegt!"),
              std::string::npos);
}

// A connection file that exists but cannot be read: the window's object takes the default file after
// a box and says which it replaced; a batch run's never takes another file, shows no box, and names
// the file and the reason as the cause that keeps it from connecting.
TEST(Verbindung, AFileThatCannotBeReadIsReplacedOnlyOutsideABatchRun) {
    krbsw_test::TempDir dir;
    const std::string datei = dir.file("GESPERRT.CON");
    krbsw_test::writeFile(datei, "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                 "ETHER_IP_Adresse=10.0.0.1\r\n");
    // With no mode bits set the file exists but an ordinary user cannot open it, which is a
    // different case from a missing file.
    fs::permissions(datei, fs::perms::none);
    for (const bool stapel : {false, true}) {
        SCOPED_TRACE(stapel ? "batch run" : "window");
        Messages m;
        // The flag is global and must be set before the constructor runs, because that is where
        // the choice between the default file and a refusal is made. It goes back to false right
        // after construction, so the checks below run outside batch mode.
        Kommandozeilenbetrieb = stapel;
        std::unique_ptr<TVerbindung> v;
        {
            // Root reads files whatever their mode bits say, so the test goes on only if Held() is
            // true. The guard covers just the construction, in which the file is read; the
            // connection is kept by pointer so that it outlives this scope.
            const krbsw_test::ModesApply modi;
            ASSERT_TRUE(modi.Held());
            v = std::make_unique<TVerbindung>(datei, NoError(), nullptr, nullptr);
        }
        Kommandozeilenbetrieb = false;
        if (!stapel) {
            EXPECT_EQ(v->Dateiname(), Folder() + "KRKOM.CON");
            // The path that was asked for stays available after the switch to the default, so a
            // caller can say which file was replaced.
            EXPECT_EQ(v->Ersetzt(), datei);
            ASSERT_EQ(m.texts.size(), 1u);
            EXPECT_NE(m.texts[0].find("\"" + datei + "\" konnte nicht angelegt werden!"), std::string::npos) << m.texts[0];
            continue;
        }
        EXPECT_EQ(v->Dateiname(), datei);
        EXPECT_EQ(v->Ersetzt(), "");
        // The streamed text is evaluated only if the expectation fails. At that point texts has an
        // element, so front() is valid.
        EXPECT_TRUE(m.texts.empty()) << m.texts.front();
        EXPECT_FALSE(v->Parameter());
        EXPECT_FALSE(v->Oeffnen());
        EXPECT_EQ(v->Verbindungsfehler(),
                  "Die Verbindungsdatei \"" + datei + "\" kann nicht gelesen werden (Zugriff verweigert).");
    }
}

TEST(Verbindung, WriteProtectedFileIsReadAsItIsAndNoOtherFileIsUsed) {
    // The default connection file holds another device: taking it would reach that device.
    const std::string standard = Folder() + "KRKOM.CON";
    krbsw_test::writeFile(standard, "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                    "ETHER_IP_Adresse=10.9.9.9\r\n");
    const std::string standardVorher = ReadText(standard);
    krbsw_test::TempDir dir;
    // Both bodies must give the same opening text. The second lacks Devicetype, so its default has
    // to be applied in memory only.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"complete", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\nETHER_PortNr=8123\r\n"},
        // Keys it lacks are taken at their defaults without being written.
        {"incomplete", "Connectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\nETHER_PortNr=8123\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string datei = dir.file(std::string(c.name) + ".CON");
        krbsw_test::writeFile(datei, "[KRKOM-CONFIGURATION]\r\n" + c.body);
        fs::permissions(datei, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::string vorher = ReadText(datei);
        // Declared before the connection and so destroyed after it; boxes shown during the
        // connection's destructor are recorded as well.
        Messages m;
        {
            // The inner scope ends the connection before the file is compared, so a write made on
            // destruction would be noticed too.
            TVerbindung v(datei, NoError(), nullptr, nullptr);
            EXPECT_EQ(v.Dateiname(), datei);
            EXPECT_TRUE(m.texts.empty()) << m.texts.front();
            ASSERT_TRUE(v.Parameter());
            EXPECT_EQ(v.Parameter()->OeffnungsText(), "STXETX,blocksize=8192/TCP:8123/SOCKET:10.0.0.1");
        }
        EXPECT_EQ(ReadText(datei), vorher);
    }
    EXPECT_EQ(ReadText(standard), standardVorher);
    // The tests share the program folder, and a default file left behind would be picked up by
    // others that expect none.
    fs::remove(standard);
}

// With no error handler the parameters can still be read and shown, but nothing can be opened or
// sent.
TEST(Verbindung, WithoutErrorHandlerItReadsItsFileButHasNoProtocol) {
    const std::string datei = WriteConnectionFile("NEU.CON", "Connectiontype=RS232\r\n");
    TVerbindung v("NEU", nullptr, nullptr, nullptr);
    EXPECT_FALSE(v.Protokoll());
    EXPECT_FALSE(v.IstVerbunden());
    EXPECT_FALSE(v.Oeffnen());
    ASSERT_TRUE(v.Parameter());
    EXPECT_EQ(v.Verbindungsart(), vaRS232);
    // Only Connectiontype is in the file, so port 1, 19200 baud, 8N1 and RTS/CTS all come from
    // defaults.
    EXPECT_EQ(v.Parameter()->OeffnungsText(), "ASYNC/COM:1, speed=19200, frame=8N1, flow=RTSCTS");
    // The defaults of the keys it lacks are not written into it.
    EXPECT_EQ(ReadText(datei), "[KRKOM-CONFIGURATION]\r\nConnectiontype=RS232\r\n");
    // A job given to a connection with no protocol is turned away with the code for a closed
    // connection.
    TAuftrag_Pnet job(16);
    EXPECT_EQ(v.AuftragAusfuehren(job), kAuftragVerbindungZu);
}

// A connection file that does not name a device is refused, with a message naming file and key:
// no parameters, no protocol, nothing opened, and the file stays as it was (no default written into
// it, no second section). A file saved with a UTF-8 byte-order mark is read like any other.
TEST(Verbindung, ConnectionFileThatNamesNoDeviceIsRefusedAndLeftAsItIs) {
    // The mark comes directly before the opening bracket of the section, so a reader that did not
    // skip it would miss the section header.
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        std::string genannt;  // what the message names beside the file; empty: the file is good
    } cases[] = {
        {"GUT", bom + "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n", ""},
        {"OHNEART", bom + "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nETHER_IP_Adresse=10.0.0.1\r\n",
         "fehlt der Schl\xFC" "ssel \"Connectiontype\""},
        {"FREMD", "[KRKOM-CONFIGURATION]\nConnectiontype=MODEM\n", "\"MODEM\""},
        {"OHNEADRESSE", "; Halle\n[KRKOM-CONFIGURATION]\nDevicetype=KRNPN\nConnectiontype=ETHER\nETHER_PortNr=8000",
         "fehlt der Schl\xFC" "ssel \"ETHER_IP_Adresse\""},
        {"NULL", "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=0.0.0.0\r\n",
         "\"0.0.0.0\" des Schl\xFC" "ssels \"ETHER_IP_Adresse\""},
        {"FUENF", "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1.5\r\n",
         "\"127.0.0.1.5\" des Schl\xFC" "ssels \"ETHER_IP_Adresse\""},
        {"SERVER", "[KRKOM-CONFIGURATION]\r\nConnectiontype=COMSERVER\r\nCOMSRV_ComNo=2\r\n",
         "fehlt der Schl\xFC" "ssel \"COMSRV_IPAddress\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string datei = Folder() + c.name + ".CON";
        krbsw_test::writeFile(datei, c.text);
        Messages m;
        // Counts calls of the error handler. A refused file is reported by a box and through
        // Verbindungsfehler(), not through the handler, so the count has to stay at zero.
        std::atomic<int> fehler{0};
        TVerbindung v(c.name, [&](TVerbindung&, int32_t) { ++fehler; }, nullptr, nullptr);
        if (c.genannt.empty()) {
            EXPECT_TRUE(m.texts.empty());
            ASSERT_TRUE(v.Parameter());
            // Port 8000 is the default, as the file gives none.
            EXPECT_EQ(v.Parameter()->OeffnungsText(), "STXETX,blocksize=8192/TCP:8000/SOCKET:10.0.0.1");
            EXPECT_EQ(v.Verbindungsfehler(), "");
        } else {
            EXPECT_FALSE(v.Parameter());
            EXPECT_FALSE(v.Protokoll());
            // With no parameters there is no kind to report, and 5 is returned in its place. Code
            // that uses the kind must be ready for this value.
            EXPECT_EQ(v.Verbindungsart(), 5);
            EXPECT_FALSE(v.Oeffnen());
            ASSERT_EQ(m.texts.size(), 1u);
            EXPECT_NE(m.texts[0].find(c.genannt), std::string::npos) << m.texts[0];
            EXPECT_NE(m.texts[0].find("\"" + datei + "\""), std::string::npos) << m.texts[0];
            // The box contains the same reason that Verbindungsfehler() keeps, so both places tell
            // the user the same thing.
            EXPECT_NE(m.texts[0].find(v.Verbindungsfehler()), std::string::npos);
            EXPECT_EQ(fehler, 0);
        }
        EXPECT_EQ(ReadText(datei), c.text);
    }
    // A file that is not there: no parameters and no message (a connection without a file, as on a
    // first start), and no file made.
    Messages m;
    // A missing file also leaves a reason in Verbindungsfehler(), but shows no box, unlike a file
    // with bad content.
    TVerbindung fehlt("FEHLT", NoError(), nullptr, nullptr);
    EXPECT_FALSE(fehlt.Parameter());
    EXPECT_TRUE(m.texts.empty());
    EXPECT_FALSE(fs::exists(Folder() + "FEHLT.CON"));
    EXPECT_EQ(fehlt.Verbindungsfehler(), "Die Verbindungsdatei \"" + Folder() + "FEHLT.CON\" ist nicht vorhanden.");
}

TEST(Verbindung, UnknownConnectionKindOrBadValueLeavesNoParameters) {
    Messages m;
    WriteConnectionFile("ODD.CON", "Connectiontype=MODEM\r\n");
    TVerbindung odd("ODD", NoError(), nullptr, nullptr);
    EXPECT_EQ(odd.Verbindungsart(), 5);
    EXPECT_FALSE(odd.Parameter());
    EXPECT_FALSE(odd.Protokoll());
    // Drops the box about MODEM, so that the count below concerns the second file only.
    m.texts.clear();

    // 70000 is above 65535, the highest TCP port. The address is missing as well, yet a single box
    // appears, and it names the port key.
    WriteConnectionFile("BAD.CON", "Connectiontype=ETHER\r\nETHER_PortNr=70000\r\n");
    TVerbindung bad("BAD", NoError(), nullptr, nullptr);
    EXPECT_FALSE(bad.Parameter());
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_NE(m.texts[0].find("ETHER_PortNr"), std::string::npos);
    EXPECT_NE(m.texts[0].find(bad.Verbindungsfehler()), std::string::npos);
}

TEST(Verbindung, ErrorTexts) {
    TVerbindung v("TEXTE", nullptr, nullptr, nullptr);
    struct Case {
        int32_t code;
        // The texts are single-byte (Latin-1) strings, not UTF-8: \xE4 is one character. Comparing
        // them with UTF-8 literals would fail.
        std::string text;
    } cases[] = {
        {0, ""},
        {-21006, "Verbindung abgebrochen!"},
        {-21004, "Kein W\xE4" "hlton!"},
        {-21003, "Wahlsperre aktiv!"},
        {-21002, "Adresse existiert nicht!"},
        {-21001, "Keine Antwort!"},
        {-21000, "Gegenstelle besetzt!"},
        {-10016, "Verbindungsaufbau nicht m\xF6" "glich!"},
        {-8, "Das Trennen der Verbindung wurde nicht ordnungsgem\xE4\xDF abgeschlossen!"},
        {-21005, "Fehler -21005!"},
        {512, "Fehler 512!"},
    };
    for (const auto& c : cases) {
        // Starts with other content to show that the text is replaced in each case; for code 0 it
        // must come back empty. Code -21005 lies between known codes but has no text of its own,
        // so it gets the general "Fehler" form with its number.
        std::string text = "old";
        v.FehlerText(c.code, text);
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(Verbindung, DialUpAndModemConnectionsSayThatTheyCannotBeMadeOnLinux) {
    struct Case {
        const char* name;
        const char* body;
        // The literals are split after the hex escapes because an escape takes in every hex digit
        // that follows: "\xFCber" would read the b and the e as part of the number.
        std::string text;
    } cases[] = {
        {"DFUE", "Devicetype=KRUV\r\nConnectiontype=RAS\r\nRAS_IPAddress=10.0.0.1\r\n",
         "Verbindungen \xFC" "ber das DF\xDC" "-Netzwerk (RAS) sind unter Linux nicht m\xF6" "glich!"},
        {"MODEM", "Devicetype=KRH\r\nConnectiontype=TAPI\r\nTAPI_TelephoneNo=0711\r\n",
         "Verbindungen \xFC" "ber ein Modem (TAPI) sind unter Linux nicht m\xF6" "glich!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteConnectionFile(std::string(c.name) + ".CON", c.body);
        // Atomic because the handler may run on another thread while WaitFor polls. Zero means
        // that no error has arrived yet.
        std::atomic<int32_t> code{0};
        TVerbindung v(c.name, [&](TVerbindung&, int32_t k) { code = k; }, nullptr, nullptr);
        // The library refuses the kind; the error the owner gets carries the text that says why.
        EXPECT_FALSE(v.Oeffnen());
        ASSERT_TRUE(WaitFor([&] { return code != 0; }, 2s));
        EXPECT_EQ(code, -10016);
        std::string text;
        // The same code -10016 gives the general "Verbindungsaufbau nicht möglich!" in the
        // ErrorTexts test. Here the kind of connection decides the text, so FehlerText must be
        // asked on the object that failed.
        v.FehlerText(code, text);
        EXPECT_EQ(text, c.text);
    }
}

// Each entry takes 63 bytes: the id at 0, the name from 1 to 40, a 12-character text from 41, two
// words at 53 and 55, and a 6-character text from 57. Two entries fill 126 of the 130 bytes, and
// the 4 left over must not become a third route.
TEST(Verbindung, RouteAnswerOf130BytesGivesTwoRoutes) {
    TVerbindung v("KOPPLER", NoError(), nullptr, nullptr);
    TAuftrag answer(0);
    TDaten d(130, 0);
    d[0] = 3;
    const std::string name = "  Halle Nord";
    std::copy(name.begin(), name.end(), d.begin() + 1);
    // Puts a 0xFF right after the 12 characters of the name, followed by an X. The expected "Halle
    // Nord X" shows that leading spaces are removed, 0xFF becomes a space and the zero bytes after
    // it are left out.
    d[1 + 12] = 0xFF;
    d[1 + 13] = 'X';
    std::copy_n("ABCDEFGHIJKLMNOP", 12, d.begin() + 41);
    // Words are stored high byte first: 0x12 and 0x34 give 0x1234, and the bytes 0 and 7 at 55 and
    // 56 give 7.
    d[53] = 0x12;
    d[54] = 0x34;
    d[56] = 0x07;
    std::copy_n("ZZZZZZ", 6, d.begin() + 57);
    d[63] = 9;
    std::copy_n("Keller", 6, d.begin() + 64);
    answer.DatenSetzen(0, 0, d, 130);
    // The list belongs to the connection, so the reference is good only as long as v lives.
    Tobj_KRUVIPVW& routes = *v.Routenliste();
    routes.Auswerten(answer);
    ASSERT_EQ(routes.Routen().size(), 2u);
    const auto& r = routes.Routen()[0];
    EXPECT_EQ(r.Id, 3);
    EXPECT_EQ(r.Name, "Halle Nord X");
    EXPECT_EQ(r.Text12, "ABCDEFGHIJKL");
    EXPECT_EQ(r.Wort1, 0x1234);
    EXPECT_EQ(r.Wort2, 7);
    EXPECT_EQ(r.Text6, "ZZZZZZ");
    std::string text;
    routes.RoutenName(9, text);
    EXPECT_EQ(text, "Keller");
    // An id that is not in the list empties the text; without that, "Keller" from the call before
    // would remain.
    routes.RoutenName(4, text);
    EXPECT_EQ(text, "");
}

// The connect and disconnect events are called directly, because a dial-up line cannot be opened
// under Linux. Each one starts or stops the timer as a real connection would.
TEST(Verbindung, DialUpHangUpTimer) {
    RecordingDialogs dialogs;
    VerbindungsDialogeSetzen(&dialogs);
    WriteConnectionFile("DFUE.CON", "Connectiontype=RAS\r\nMaxConnectTime=65535\r\n");
    TVerbindung v("DFUE", NoError(), nullptr, nullptr);
    EXPECT_TRUE(v.IstDFUe());
    // The longest hang-up time is kept whole (beyond 32-bit signed milliseconds).
    v.OnVerbunden();
    // 65535 minutes are 3,932,100,000 ms, above the signed 32-bit limit of 2,147,483,647. The
    // factor is widened before multiplying so that the expected value does not overflow either.
    EXPECT_EQ(v.AbwahlIntervall(), int64_t{65535} * 60000);
    EXPECT_TRUE(v.AbwahlTimerAktiv());
    v.OnGetrennt();
    EXPECT_FALSE(v.AbwahlTimerAktiv());

    WriteConnectionFile("DFUE15.CON", "Connectiontype=RAS\r\nMaxConnectTime=15\r\n");
    TVerbindung kurz("DFUE15", NoError(), nullptr, nullptr);
    // Shortens the minute to 2 ms, so the 15 minutes pass in about 30 ms. The question must still
    // give the time as 15 minutes, since the unit changes only the waiting.
    kurz.AbwahlMinute = std::chrono::milliseconds(2);
    kurz.OnVerbunden();
    ASSERT_TRUE(WaitFor([&] { return dialogs.Count() > 0; }, 5s));
    EXPECT_EQ(dialogs.First(), 15);
    // The timer stops once it has asked, so no second question comes while the first is
    // unanswered.
    EXPECT_FALSE(kurz.AbwahlTimerAktiv());
    // Ignoring the question starts the time again, which is why a second question follows; idOK
    // below leaves the timer off.
    kurz.AbwahlBeantwortet(idIgnore);
    ASSERT_TRUE(WaitFor([&] { return dialogs.Count() >= 2; }, 5s));
    kurz.AbwahlBeantwortet(idOK);
    EXPECT_FALSE(kurz.AbwahlTimerAktiv());
    VerbindungsDialogeSetzen(nullptr);

    // Zero means no limit: the line is never hung up, and the timer is not even started.
    WriteConnectionFile("DFUE0.CON", "Connectiontype=RAS\r\nMaxConnectTime=0\r\n");
    TVerbindung nie("DFUE0", NoError(), nullptr, nullptr);
    nie.OnVerbunden();
    EXPECT_FALSE(nie.AbwahlTimerAktiv());
}

TEST(Verbindung, ParameterDialogRebuildsParametersAndProtocol) {
    RecordingDialogs dialogs;
    TVerbindung v("UMBAU", NoError(), nullptr, nullptr);
    EXPECT_FALSE(v.ParameterBearbeiten());  // no dialogs installed
    VerbindungsDialogeSetzen(&dialogs);
    // The connection had no file and no parameters before. The accepted dialog supplies the kind
    // and the address, and the protocol is built anew from them.
    EXPECT_TRUE(v.ParameterBearbeiten());
    VerbindungsDialogeSetzen(nullptr);
    EXPECT_EQ(v.Verbindungsart(), vaETHERNET);
    ASSERT_TRUE(v.Protokoll());
    EXPECT_EQ(v.Protokoll()->Parameter()->OeffnungsText(), "STXETX,blocksize=8192/TCP:8000/SOCKET:10.1.2.3");
    EXPECT_EQ(v.Protokoll()->Parameter()->Geraetetyp(), gtKRNPN);
    // Opens the file again from disk to show that the choice was saved and not just kept in the
    // object.
    const platform::IniFile ini(v.Dateiname());
    EXPECT_EQ(ini.ReadString("KRKOM-CONFIGURATION", "Connectiontype", ""), "ETHER");
}

// ---------------------------------------------------------------------------------------------------
// Against the simulator.

TEST(VerbindungWire, ConnectRunAndClose) {
    SimConnection s({"--poke", "2:7:4:A1A2A3"});
    ASSERT_TRUE(s.ready()) << s.sim->readyLine();
    EXPECT_EQ(s.connects, 1);
    // The 2, 7 and 4 match the place filled by the --poke option, and the 3 asks for the three
    // bytes stored there.
    TAuftrag_Pnet job(16, 0, 2, 7, 4, 3, 10, 0);
    EXPECT_EQ(s.connection->AuftragAusfuehren(job), 0);
    EXPECT_EQ(job.Daten, (TDaten{0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(job.Leseposition, 0);
    // The job is a local object that ends with the test, so it must have left the queue by the
    // time the call returns.
    EXPECT_FALSE(s.connection->IstEingereiht(job));
    s.Close();
    EXPECT_EQ(s.disconnects, 1);
}

// A connection file whose port or address cannot be read reaches no device: read leniently, the
// address "a.b.c.d" would become 0.0.0.0, which is this machine, and so the simulator here.
TEST(VerbindungWire, BadPortOrAddressMakesNoConnectionAndNamesTheKey) {
    // TCP port 0 lets the system choose a free port, which port() then gives. The simulator runs
    // so that a value read too leniently would really connect and be caught.
    krbsw_test::KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--controller", "2"});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const std::string port = std::to_string(sim.port());
    // The real port followed by "x" would reach the simulator if digits were read only up to the
    // first wrong character; the 14-digit value does not fit into 32 bits.
    const std::pair<std::string, std::string> cases[] = {
        {"ETHER_IP_Adresse", "a.b.c.d"}, {"ETHER_IP_Adresse", "localhost"}, {"ETHER_PortNr", port + "x"},
        {"ETHER_PortNr", "99999999999999"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key + "=" + value);
        std::string body = "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + port +
                           "\r\nOpenTimeout=2000\r\n";
        // Replaces one whole "key=value" up to its line end and leaves the other keys valid, so
        // the box can only be about the changed one. The key must be in the body and be followed
        // by CR LF, otherwise find() returns npos.
        body.replace(body.find(key + "="), body.find("\r\n", body.find(key + "=")) - body.find(key + "="),
                     key + "=" + value);
        WriteConnectionFile("FALSCH.CON", body);
        Messages m;
        std::atomic<int> connects{0};
        TKRSER32 v("FALSCH", NoError(), [&](TVerbindung&) { ++connects; }, nullptr);
        EXPECT_FALSE(v.Parameter());
        EXPECT_FALSE(v.Oeffnen());
        // That something does not happen cannot be waited for, so a wrong connection is given 200
        // ms to show up before the checks.
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(v.IstVerbunden());
        EXPECT_EQ(connects, 0);
        ASSERT_EQ(m.texts.size(), 1u);
        EXPECT_NE(m.texts[0].find("\"" + key + "\""), std::string::npos) << m.texts[0];
        EXPECT_NE(m.texts[0].find("\"" + value + "\""), std::string::npos) << m.texts[0];
        EXPECT_NE(m.texts[0].find("FALSCH.CON"), std::string::npos) << m.texts[0];
    }
}

TEST(VerbindungWire, GivesUpWhenTheJobIsNotSentInTimePlusOneSecond) {
    // A serial framing sends one job at a time: while the first waits for its late answer, the
    // second cannot go out.
    krbsw_test::KrbsimProcess sim({"--framing", "krh", "--pty", "--delay", "2500"});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    // Maps COM1 to the simulator's pseudo-terminal and must be written before the connection opens
    // port 1. Flow control is set to NONE below because a pseudo-terminal has no RTS and CTS
    // lines.
    krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"), "[COMPORTS]\r\nCOM1=" + sim.ptyPath() + "\r\n");
    WriteConnectionFile("KRH.CON", "Devicetype=KRH\r\nConnectiontype=RS232\r\nRS232_ComNo=1\r\nRS232_Flow=NONE\r\n");
    TVerbindung v("KRH", NoError(), nullptr, nullptr);
    ASSERT_TRUE(v.Oeffnen());
    ASSERT_TRUE(WaitFor([&] { return v.IstVerbunden(); }, 5s));

    TAuftrag_Pnet first(16, 0, 2, 1, 0, 2, 10, 0);
    // Longer than the simulator's delay of 2500 ms, so the first job succeeds although it blocks
    // the line.
    first.Zeitlimit = 4000;
    // Starts at 1 so that the final 0 can only come from the finished call.
    std::atomic<int> firstResult{1};
    std::thread t([&] { firstResult = v.AuftragAusfuehren(first); });
    // The second job may be handed over only once the first is on the line; otherwise the second
    // could be sent first and would not be held up.
    ASSERT_TRUE(WaitFor([&] { return first.Status == kAuftragGesendet; }, 5s));

    TAuftrag_Pnet second(16, 0, 2, 1, 0, 2, 10, 0);
    second.Zeitlimit = 200;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(v.AuftragAusfuehren(second), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 200 ms of job time plus the second of grace give the lower bound of 1200 ms. The upper bound
    // lies below the 2500 ms delay, which shows that the call gave up and did not just wait for
    // the line to become free.
    EXPECT_GE(waited, 1200ms);
    EXPECT_LT(waited, 2400ms);
    // Joining first makes sure that the result is final and that no thread still uses the local
    // job.
    t.join();
    EXPECT_EQ(firstResult, 0);
    // The job may leave the queue a little after the call returns, so this is polled. It has to be
    // out before the test ends, because second is destroyed before the connection.
    EXPECT_TRUE(WaitFor([&] { return !v.IstEingereiht(second); }, 2s));
    v.Schliessen();
}

// Every sending of the serial component's first read is answered late, so the read is given up.
// Before the next read goes out the framing waits until those late answers have come, each
// accounted for a sending of the read given up; the next read gets its own answer, and no answer
// is left that could not be accounted for.
TEST(VerbindungWire, ReadAfterAGivenUpOneGetsItsOwnAnswer) {
    constexpr int kAntwortzeit = 400;
    // Three waits of 400 ms make 1200 ms, so an answer delayed by 1270 ms arrives after the read
    // has been given up.
    const int spaet = 3 * kAntwortzeit + 70;
    krbsw_test::KrbsimProcess sim({"--framing", "krh", "--pty", "--poke", "2:40:0:11223344", "--late", "3",
                                   "--fault-delay", std::to_string(spaet)});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"), "[COMPORTS]\r\nCOM1=" + sim.ptyPath() + "\r\n");
    WriteConnectionFile("KRH.CON", "Devicetype=KRH\r\nConnectiontype=RS232\r\nRS232_ComNo=1\r\nRS232_Flow=NONE\r\n"
                                   "ReadWriteTimeout=" + std::to_string(kAntwortzeit) + "\r\n");
    TKRSER32 k("KRH", NoError(), nullptr, nullptr);
    ASSERT_TRUE(k.Oeffnen());
    ASSERT_TRUE(WaitFor([&] { return k.IstVerbunden(); }, 5s));
    uint8_t puffer[2] = {0, 0};
    EXPECT_EQ(k.PnetLesen(2, 40, 0, 2, puffer, 2, 0), kAuftragKeineAntwort);
    // Reads from offset 2, where 33 44 is stored. The late answers carry 11 22 from offset 0, so
    // an answer given to the wrong read would show in the buffer.
    EXPECT_EQ(k.PnetLesen(2, 40, 2, 2, puffer, 2, 0), 0);
    EXPECT_EQ(puffer[0], 0x33);
    EXPECT_EQ(puffer[1], 0x44);
    // The late answers were each accounted for a sending of the read given up.
    EXPECT_EQ(k.LeitungBeobachten(), 0);
    // Zero here means that no late answer was left without a sending it belongs to.
    EXPECT_EQ(k.UnzuordenbareAntworten(), 0u);
    k.Schliessen();
}

TEST(VerbindungWire, RetriedJobIsWaitedForAndSentOnce) {
    // The first request gets no answer: the queue sends the job again after its time-out, and the
    // caller collects that answer instead of reporting the unfinished job as done.
    SimConnection s({"--lose", "1", "--poke", "2:3:0:0102"});
    ASSERT_TRUE(s.ready());
    TAuftrag_Pnet job(16, 0, 2, 3, 0, 2, 10, 0);
    // Short, so that the repeat after the lost request comes quickly.
    job.Zeitlimit = 150;
    EXPECT_EQ(s.connection->AuftragAusfuehren(job), 0);
    EXPECT_EQ(job.Daten, (TDaten{1, 2}));
    // Two requests reached the simulator for one job: the one it left unanswered and the repeat.
    EXPECT_EQ(s.Requests().size(), 2u);

    TAuftrag_Pnet write(16, 0, 2, 3, 0, 0, 10, 1);
    write.DatenSetzen(0, 0, TDaten{9}, 1);
    write.Zeitlimit = 150;
    EXPECT_EQ(s.connection->AuftragAusfuehren(write), 0);
    // The write adds exactly one request to the two before. A repeated write would make it four.
    EXPECT_EQ(s.Requests().size(), 3u);
}

TEST(VerbindungWire, CouplerDescriptionNamesTheRoute) {
    SimConnection s({"--route", "3:Halle", "--route", "7:Keller"}, "KRUVBK", "KRUVIP_CouplerId=7\r\n");
    ASSERT_TRUE(s.sim->ready());
    // Closes the helper's own connection first, so that the description has to open one itself to
    // fetch the routes.
    s.Close();
    TVerbindung v(s.file, NoError(), nullptr, nullptr);
    std::string text;
    // Asking for the description connects, reads the route list and looks up coupler id 7 from the
    // file, which gives "Keller".
    v.Beschreibung(text);
    EXPECT_NE(text.find("\rBuskoppler: Keller"), std::string::npos) << text;
    ASSERT_EQ(v.Routenliste()->Routen().size(), 2u);
    // The connection opened for the route list is hung up again.
    EXPECT_TRUE(WaitFor([&] { return !v.IstVerbunden(); }, 3s));

    // Without routes the coupler id stands in.
    TVerbindung ohne(WriteConnectionFile("OHNE.CON", "Devicetype=KRUVBK\r\nConnectiontype=ETHER\r\n"
                                                      "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=1\r\n"
                                                      "KRUVIP_CouplerId=4\r\nOpenTimeout=300\r\n"),
                     NoError(), nullptr, nullptr);
    // Limits the wait for a connection that will not come about, as nothing is expected to listen
    // on port 1; the description then shows the id from the file.
    ohne.KopplerAufbauWartezeit = 300ms;
    ohne.Beschreibung(text);
    EXPECT_NE(text.find("\rBuskoppler: ID=4"), std::string::npos) << text;
}
