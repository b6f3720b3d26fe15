/*
 * Checks the message box without a real window, by putting callbacks in the place of the user
 * interface. A request passes through two pure steps, wanted flags to offered buttons and pressed
 * button to result code, which are tested on their own first. The remaining tests call Zeigen and
 * look at who answered: the display callback, the responder, or the default button. The callbacks
 * and the batch flag are shared by the whole program, so the fixture sets them up before a test
 * and clears them after it.
 */
#include <gtest/gtest.h>

#include "Kommandozeile.h"
#include "obj_msgdlg.h"
#include "test_support.h"

namespace {

using K = MsgDlgKnopf;

// Collects what the message box does: gezeigt holds the requests that reached the display,
// protokoll the lines that were logged instead.
class Meldungsfenster : public ::testing::Test {
protected:
    krbsw_test::TempDir dir;
    // Must stand after dir, because members are initialised in order of declaration and this one
    // reads dir's path.
    krbsw_test::ScopedEnv home{"KRBSW_HOME", dir.path().string()};
    std::vector<std::string> protokoll;
    std::vector<MsgDlgAnfrage> gezeigt;

    void SetUp() override {
        TxtSpracheInitialisieren();
        Kommandozeilenbetrieb = false;
        // The callback keeps a pointer to this fixture, which lives for one test; TearDown has to
        // remove it before the object goes.
        TobjMsgDlg::ProtokollSetzen([this](const std::string& z) { protokoll.push_back(z); });
    }
    void TearDown() override {
        Kommandozeilenbetrieb = false;
        TobjMsgDlg::ProtokollSetzen({});
        TobjMsgDlg::AnzeigeSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
    }
    // A user interface that presses the given button.
    void anzeige(K knopf) {
        TobjMsgDlg::AnzeigeSetzen([this, knopf](const MsgDlgAnfrage& a) {
            gezeigt.push_back(a);
            return knopf;
        });
    }
};

// The offered set is one of a few fixed combinations and need not match the wanted flags. Yes with
// Cancel becomes Yes and No, a lone Cancel becomes OK, and Yes, No and Help together fall back to
// OK and Help.
TEST_F(Meldungsfenster, ButtonRules) {
    struct Fall {
        int gewuenscht;
        std::vector<K> knoepfe;
    };
    const Fall faelle[] = {
        {0, {K::OK}},
        {mbOK, {K::OK}},
        {mbCancel, {K::OK}},
        {mbOK | mbCancel, {K::OK, K::Cancel}},
        {mbYes | mbNo, {K::Yes, K::No}},
        {mbYes | mbCancel, {K::Yes, K::No}},
        {mbRetry | mbCancel, {K::Retry, K::Cancel}},
        {mbOK | mbHelp, {K::OK, K::Help}},
        {mbYes | mbNo | mbHelp, {K::OK, K::Help}},
        {mbCancel | mbRetry | mbIgnore, {K::Abort, K::Retry, K::Ignore}},
        {mbAbort | mbRetry | mbIgnore, {K::OK}},
        {mbYes | mbNo | mbCancel, {K::Yes, K::No, K::Cancel}},
        {mbYes | mbNo | mbCancel | mbHelp | mbRetry | mbIgnore, {K::Yes, K::No, K::Cancel}},
    };
    for (const auto& f : faelle) EXPECT_EQ(TobjMsgDlg::Knopfsatz(f.gewuenscht), f.knoepfe) << f.gewuenscht;
}

// The result depends on the wanted flags as well as on the button. No gives idCancel when Yes and
// Cancel were asked for, since that box offers No in place of Cancel, but idNo when No itself was
// asked for. Help and no button at all give idOK.
TEST_F(Meldungsfenster, ResultMapping) {
    struct Fall {
        K gedrueckt;
        int gewuenscht;
        int ergebnis;
    };
    const Fall faelle[] = {
        {K::OK, mbOK, idOK},
        {K::Cancel, mbOK | mbCancel, idCancel},
        {K::Abort, mbCancel | mbRetry | mbIgnore, idAbort},
        {K::Retry, mbRetry | mbCancel, idRetry},
        {K::Ignore, mbCancel | mbRetry | mbIgnore, idIgnore},
        {K::Yes, mbYes | mbNo, idYes},
        {K::No, mbYes | mbNo, idNo},
        {K::No, mbYes | mbCancel, idCancel},
        {K::No, mbYes | mbNo | mbCancel, idNo},
        {K::Help, mbOK | mbHelp, idOK},
        {K::Keiner, mbYes | mbNo, idOK},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(TobjMsgDlg::Ergebnis(f.gedrueckt, f.gewuenscht), f.ergebnis) << static_cast<int>(f.gedrueckt);
}

// One dialog object is used throughout because the caption carries over from call to call.
TEST_F(Meldungsfenster, KindsGiveIconAndCaptionAndCaptionIsKept) {
    TobjMsgDlg dlg;
    anzeige(K::OK);
    // Kind 4 has no caption of its own, so a new dialog shows the program name.
    EXPECT_EQ(dlg.Zeigen("erste", 4, 0, mbOK), idOK);
    EXPECT_EQ(dlg.Zeigen("Fehlertext", mtFehler, 0, mbOK), idOK);
    EXPECT_EQ(dlg.Zeigen("ohne Art", 9, 0, mbOK), idOK);
    dlg.Zeigen("w", mtWarnung, 0, mbOK);
    dlg.Zeigen("i", mtInformation, 0, mbOK);
    dlg.Zeigen("q", mtFrage, 0, mbYes | mbNo);
    ASSERT_EQ(gezeigt.size(), 6u);
    EXPECT_EQ(gezeigt[0].Titel, "krbsw");
    EXPECT_EQ(gezeigt[0].Symbol, MsgDlgSymbol::Keins);
    EXPECT_EQ(gezeigt[1].Titel, "Fehler");
    EXPECT_EQ(gezeigt[1].Symbol, MsgDlgSymbol::Fehler);
    EXPECT_EQ(gezeigt[1].Text, "Fehlertext");
    // Kind 9 sets no caption either, so the one from the error before it stays, while the icon
    // does not carry over.
    EXPECT_EQ(gezeigt[2].Titel, "Fehler");
    EXPECT_EQ(gezeigt[2].Symbol, MsgDlgSymbol::Keins);
    EXPECT_EQ(gezeigt[3].Titel, "Warnung");
    EXPECT_EQ(gezeigt[4].Titel, "Information");
    EXPECT_EQ(gezeigt[5].Titel, "Best\xE4tigen");
    EXPECT_EQ(gezeigt[5].Symbol, MsgDlgSymbol::Frage);
    // A request that was displayed leaves nothing in the log.
    EXPECT_TRUE(protokoll.empty());
}

TEST_F(Meldungsfenster, CaptionIsTranslated) {
    // The key is the German caption in its single-byte encoding; the lookup compares these bytes.
    GemeinsamesWoerterbuch().Zeilen = {"Best\xE4tigen=Confirm"};
    TobjMsgDlg dlg;
    anzeige(K::Yes);
    EXPECT_EQ(dlg.Zeigen("Sicher?", mtFrage, 0, mbYes | mbNo), idYes);
    EXPECT_EQ(gezeigt.at(0).Titel, "Confirm");
}

TEST_F(Meldungsfenster, BatchModeTakesTheDefaultWithoutWindow) {
    // The display would answer No, so idYes below can come just from the default, the first
    // offered button.
    anzeige(K::No);
    Kommandozeilenbetrieb = true;
    TobjMsgDlg dlg;
    EXPECT_EQ(dlg.Zeigen("Zeitmaster aktivieren?", mtFrage, 0, mbYes | mbNo), idYes);
    EXPECT_EQ(dlg.Zeigen("Nochmal?", mtFehler, 0, mbRetry | mbCancel), idRetry);
    EXPECT_TRUE(gezeigt.empty());
    // The log line is the caption, a colon and the text.
    EXPECT_EQ(protokoll, (std::vector<std::string>{"Best\xE4tigen: Zeitmaster aktivieren?", "Fehler: Nochmal?"}));
}

// With both callbacks set, the responder wins over the display. It sees the offered buttons, its
// answer goes through the usual result mapping, and the request is logged once.
TEST_F(Meldungsfenster, ResponderAnswersInsteadOfAWindow) {
    anzeige(K::OK);
    std::vector<K> angeboten;
    TobjMsgDlg::AntwortgeberSetzen([&](const MsgDlgAnfrage& a) {
        angeboten = a.Knoepfe;
        return K::Cancel;  // the box closed with its close button: its escape button
    });
    TobjMsgDlg dlg;
    EXPECT_EQ(dlg.Zeigen("Verbindung fehlgeschlagen", mtFehler, 0, mbRetry | mbCancel), idCancel);
    EXPECT_EQ(angeboten, (std::vector<K>{K::Retry, K::Cancel}));
    EXPECT_TRUE(gezeigt.empty());
    EXPECT_EQ(protokoll.size(), 1u);
}

// No display is set here, so the first button of the set answers and the question goes to the log.
TEST_F(Meldungsfenster, WithoutUserInterfaceTheDefaultIsTaken) {
    TobjMsgDlg dlg;
    EXPECT_EQ(dlg.Zeigen("Speichern?", mtFrage, 0, mbYes | mbNo | mbCancel), idYes);
    EXPECT_EQ(protokoll.size(), 1u);
}

}  // namespace
