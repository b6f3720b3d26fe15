#pragma once
// The main window as the window tests of the editor pages start it: in the given language, without
// stored settings, through the program block, the start pass stopped; and a fixture that starts it
// with every message box, modal window and file dialog answered.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Modal.h"
#include "Programmeinstellungen.h"
#include "gruppen_test_support.h"
#include "obj_msgdlg_ui.h"
#include "qt_text.h"
#include "registry.h"

namespace hauptfenster_test {

inline std::unique_ptr<TForm1> Starten(const char* sprache = "/LANGUAGE:GERMAN") {
    TForm1::BeendenPauseMs = 0;
    platform::Registry reg;
    reg.DeleteKey(EinstellungenSchluessel);
    KommandozeileSetzen({"krbsw", sprache});
    KommandozeileInitialisieren();
    KrbvarInitialisieren();
    Kommandozeilenbetrieb = false;
    auto f = ProgrammStarten();
    f->StartTimer->stop();
    return f;
}

// The group page with a new group of one channel and no name, edited.
inline void UnbenannteGruppe(TForm1& f) {
    f.B_GruppeClick(f.B_Gruppe);
    f.B_GruppeCLRClick();
    f.SG_Kanaele->setCurrentCell(0, 0);
    f.B_KanaeleUebernehmenClick();
    ASSERT_EQ(GruppenPuffer.Anzahl.get(), 1);
    ASSERT_TRUE(GruppeGeaendert);
}

// Message boxes as the program shows them to a person: real windows with their own event loop, each
// answered by its default button a moment after it opened. Their texts are kept.
class TEchteMeldungen {
public:
    TEchteMeldungen() {
        TobjMsgDlg::AntwortgeberSetzen({});
        MsgDlgFensterInstallieren();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            texte.push_back(FromQString(box->text()));
            if (QAbstractButton* knopf = box->defaultButton()) knopf->click();
            else box->accept();
        });
        timer_.start();
    }
    ~TEchteMeldungen() { TobjMsgDlg::AnzeigeSetzen({}); }
    bool Gezeigt(const std::string& teil) const {
        for (const std::string& t : texte)
            if (t.find(teil) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> texte;

private:
    QTimer timer_;
};

// The window started for each test: message boxes answered by boxen, modal windows cancelled, file
// dialogs cancelled.
class TFensterTest : public ::testing::Test {
protected:
    explicit TFensterTest(const char* sprache = "/LANGUAGE:GERMAN") : sprache_(sprache) {}
    void SetUp() override {
        boxen.Anmelden();
        ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        TForm1::DateiDialogSetzen([](const TDateiDialog&) -> std::optional<std::string> { return std::nullopt; });
        f = Starten(sprache_);
        boxen.texte.clear();
    }
    void TearDown() override {
        f.reset();
        gruppen_test::TFragen::Abmelden();
        TForm1::DateiDialogSetzen({});
        ModalAnzeigeSetzen({});
    }

    const char* sprache_;
    std::unique_ptr<TForm1> f;
    gruppen_test::TFragen boxen;
};

}  // namespace hauptfenster_test
