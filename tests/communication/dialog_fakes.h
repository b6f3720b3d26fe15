#pragma once
// Stand-ins for the connection dialog tests: a connection object over a connection file that reads
// and writes its parameters like the real one and simulates opening, plus helpers that drive modal
// dialogs, answer message boxes and read lists.

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_connection.h"
#include "dialog_helpers.h"
#include "form_Verbindungsname.h"
#include "form_Verbindungsparameter.h"
#include "inifile.h"
#include "obj_msgdlg.h"
#include "qt_text.h"

// A connection object for the dialogs, without a device.
class TestVerbindung : public DialogConnection {
public:
    explicit TestVerbindung(std::string datei) : datei_(std::move(datei)), ini_(datei_) {
        const std::string art = ini_.ReadString(kVerbindungsSektion, "Connectiontype", "RS232");
        const char* const woerter[] = {"RAS", "TAPI", "COMSERVER", "RS232", "ETHER"};
        for (TVerbindungsart a = 0; a < 5; ++a)
            if (art == woerter[a]) parameter_ = ParameterObjektErzeugen(a, ini_);
    }

    std::string Dateiname() const override { return datei_; }
    TVerbindungsParam* Parameter() override { return parameter_.get(); }
    void Beschreibung(std::string& text) override { text = parameter_ ? parameter_->Beschreibung() : ""; }
    void MaskenSetzen(uint8_t g, uint8_t v) override {
        Geraetetypmaske = g;
        Verbindungsartmaske = v;
    }
    bool ParameterBearbeiten() override {
        TF_Verbindungsparameter dialog;
        dialog.Verbindung = this;
        dialog.Parameter = parameter_.get();
        dialog.Ini = &ini_;
        dialog.Geraetetypmaske = Geraetetypmaske;
        dialog.Verbindungsartmaske = Verbindungsartmaske;
        dialog.ParameterAnzeigen();
        return dialog.exec() == QDialog::Accepted && ParameterUebernehmen(dialog);
    }
    bool ParameterUebernehmen(TF_Verbindungsparameter& dialog) override {
        ++uebernommen;
        std::unique_ptr<TVerbindungsParam> neu = ParameterObjektErzeugen(dialog.GewaehlteVerbindungsart(), ini_);
        if (!neu) return false;
        dialog.EingabenSpeichern(*neu);
        parameter_ = std::move(neu);
        return true;
    }
    bool Oeffnen() override {
        ++geoeffnet;
        imAufbau = true;
        return true;
    }
    bool Schliessen() override {
        ++geschlossen;
        imAufbau = false;
        verbunden = false;
        return true;
    }
    bool IstVerbunden() const override { return verbunden; }
    bool IstImAufbau() const override {
        // Comes up after aufbauAbfragen questions; never when that is negative.
        if (imAufbau && aufbauAbfragen >= 0 && ++abfragen > aufbauAbfragen) {
            imAufbau = false;
            verbunden = true;
        }
        return imAufbau;
    }
    bool KopplerlisteLesen(std::vector<DialogRoute>& r) override {
        r = routen;
        return !routen.empty();
    }

    platform::IniFile& Ini() { return ini_; }

    uint8_t Geraetetypmaske = 127;
    uint8_t Verbindungsartmaske = 31;
    int uebernommen = 0, geoeffnet = 0, geschlossen = 0;
    mutable bool imAufbau = false;
    mutable bool verbunden = false;
    int aufbauAbfragen = 3;
    mutable int abfragen = 0;
    std::vector<DialogRoute> routen;

private:
    std::string datei_;
    platform::IniFile ini_;
    std::unique_ptr<TVerbindungsParam> parameter_;
};

// Runs fn on the next modal dialog of kind T that opens (waits for it up to five seconds).
template <class T>
void ModalBedienen(std::function<void(T*)> fn) {
    auto* timer = new QTimer;
    auto versuche = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, versuche] {
        T* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w && ++*versuche < 500) return;
        timer->stop();
        timer->deleteLater();
        if (w) fn(w);
    });
    timer->start(10);
}

// Answers the next name dialog with name (an empty name cancels); returns the name it offered, and
// its caption in *titel when given.
inline std::shared_ptr<std::string> NameEingeben(const std::string& name, std::shared_ptr<std::string> titel = nullptr) {
    auto angeboten = std::make_shared<std::string>("<no dialog>");
    ModalBedienen<TForm_Verbindung>([=](TForm_Verbindung* d) {
        *angeboten = d->Name();
        if (titel) *titel = FromQString(d->windowTitle());
        if (name.empty()) {
            QTest::mouseClick(d->B_Abbrechen, Qt::LeftButton);
            return;
        }
        d->NameSetzen(name);
        QTest::mouseClick(d->B_OK, Qt::LeftButton);
    });
    return angeboten;
}

// Answers the next parameter dialog with a KRN 7750-PN over TCP at that address, and OK.
inline void TcpVerbindungEingeben(const std::string& adresse) {
    ModalBedienen<TF_Verbindungsparameter>([adresse](TF_Verbindungsparameter* p) {
        p->CB_Geraet->setCurrentIndex(p->CB_Geraet->findData(gtKRNPN));
        p->CB_GeraetChange();
        p->E_Ethernet_IPAdresse->setText(ToQString(adresse));
        QTest::mouseClick(p->B_OK, Qt::LeftButton);
    });
}

// The entries of a list box.
inline std::vector<std::string> Liste(const QListWidget* lb) {
    std::vector<std::string> e;
    for (int i = 0; i < lb->count(); ++i) e.push_back(FromQString(lb->item(i)->text()));
    return e;
}

// Records every message box and answers it with its default button.
struct Meldungen {
    std::vector<std::string> texte;
    Meldungen() {
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            texte.push_back(a.Text);
            return a.Knoepfe.empty() ? MsgDlgKnopf::OK : a.Knoepfe.front();
        });
    }
    ~Meldungen() { TobjMsgDlg::AntwortgeberSetzen({}); }
};
