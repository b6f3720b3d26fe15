/*
 * Links the connection objects with their Qt dialogs through adapters. A request for the hang-up
 * countdown may come before the dialog can run, so AbwahlAnzeigen enters the connection in lebend_
 * and queues the dialog to the thread of empfaenger_. VerbindungFreigegeben removes the entry and
 * closes the countdown if it is open for that connection. The entry is checked before the dialog
 * opens and again before the answer is delivered, so a released connection is not called.
 * InstallConnectionDialogs and UninstallConnectionDialogs set up and take down the one instance.
 */
#include "connection_dialogs.h"

#include <QApplication>
#include <QMetaObject>

#include "obj_msgdlg.h"

// ---------------------------------------------------------------------------------------------------
// The connection object behind the dialogs' interface.

void ConnectionAdapter::MaskenSetzen(uint8_t geraetetypmaske, uint8_t verbindungsartmaske) {
    verbindung_.Geraetetypmaske = geraetetypmaske;
    verbindung_.Verbindungsartmaske = verbindungsartmaske;
}

bool ConnectionAdapter::ParameterUebernehmen(TF_Verbindungsparameter& dialog) {
    // A temporary adapter around the dialog that is already open; it is needed only for this call.
    ParameterDialogAdapter offen(dialog);
    return verbindung_.ParameterUebernehmen(offen);
}

bool ConnectionAdapter::KopplerlisteLesen(std::vector<DialogRoute>& routen) {
    // Cleared first, so that a false result leaves no routes of an earlier call.
    routen.clear();
    Tobj_KRUVIPVW* liste = verbindung_.Routenliste();
    if (!liste || !liste->Lesen()) return false;
    for (const Tobj_KRUVIPVWEntry& e : liste->Routen()) routen.push_back({e.Id, e.Name});
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The parameter dialog.

ParameterDialogAdapter::ParameterDialogAdapter(TVerbindung& verbindung, TVerbindungsParam* parameter,
                                               platform::IniFile& datei, uint8_t geraetetypmaske,
                                               uint8_t verbindungsartmaske)
    : besitz_(std::make_unique<TF_Verbindungsparameter>()),
      verbindung_(std::make_unique<ConnectionAdapter>(verbindung)),
      fenster_(*besitz_) {
    // The dialog is given the addresses of the adapter and the file. This object owns the adapter;
    // the file belongs to the caller and must outlast the dialog.
    fenster_.Verbindung = verbindung_.get();
    fenster_.Parameter = parameter;
    fenster_.Ini = &datei;
    fenster_.Geraetetypmaske = geraetetypmaske;
    fenster_.Verbindungsartmaske = verbindungsartmaske;
}

bool ParameterDialogAdapter::Ausfuehren() {
    fenster_.ParameterAnzeigen();
    return fenster_.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------------
// The dialogs of the connection side.

namespace {

std::unique_ptr<ConnectionDialogs>& Installiert() {
    static std::unique_ptr<ConnectionDialogs> dialoge;
    return dialoge;
}

}  // namespace

// A countdown still open here is detached from its connection before done ends its event loop.
ConnectionDialogs::~ConnectionDialogs() {
    if (offen_) {
        offen_->Verbindung = nullptr;
        offen_->done(idIgnore);
    }
}

std::unique_ptr<TVerbindungsparameterDialog> ConnectionDialogs::ParameterDialogErzeugen(
    TVerbindung& verbindung, TVerbindungsParam* parameter, platform::IniFile& datei, uint8_t geraetetypmaske,
    uint8_t verbindungsartmaske) {
    return std::make_unique<ParameterDialogAdapter>(verbindung, parameter, datei, geraetetypmaske,
                                                    verbindungsartmaske);
}

void ConnectionDialogs::AbwahlAnzeigen(TVerbindung& verbindung, int64_t minuten) {
    // The serial number is part of the key because a new connection object may get the address of
    // a released one.
    const Schluessel schluessel{&verbindung, verbindung.Seriennummer()};
    {
        std::lock_guard lock(sperre_);
        lebend_.insert(schluessel);
    }
    TVerbindung* v = &verbindung;
    QMetaObject::invokeMethod(
        &empfaenger_,
        [this, v, schluessel, minuten] {
            // The pointer may dangle by now, so it is used only after the key, which holds the
            // serial number taken earlier, is found in lebend_.
            if (Lebt(schluessel)) AbwahlAusfuehren(*v, schluessel, minuten);
        },
        Qt::QueuedConnection);
}

bool ConnectionDialogs::Lebt(const Schluessel& schluessel) {
    std::lock_guard lock(sperre_);
    return lebend_.count(schluessel) != 0;
}

void ConnectionDialogs::AbwahlAusfuehren(TVerbindung& verbindung, Schluessel schluessel, int64_t minuten) {
    ConnectionAdapter adapter(verbindung);
    TF_Abwahl dialog;
    dialog.Verbindung = &adapter;
    dialog.Minuten = static_cast<uint16_t>(minuten);
    offen_ = &dialog;
    offenFuer_ = schluessel;
    const int ergebnis = dialog.exec();
    // The dialog is a local object, so the pointer to it is withdrawn before anything else
    // happens.
    offen_ = nullptr;
    offenFuer_ = {nullptr, 0};
    {
        std::lock_guard lock(sperre_);
        // The connection object went away while the countdown was open: nothing reaches it.
        if (lebend_.erase(schluessel) == 0) return;
    }
    // The lock is already released here, so an answer that leads to VerbindungFreigegeben can take
    // it again.
    verbindung.AbwahlBeantwortet(ergebnis);
}

// Qt stacks override cursors, so each call with true needs one with false.
void ConnectionDialogs::SanduhrSetzen(bool an) {
    if (an) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void ConnectionDialogs::VerbindungFreigegeben(TVerbindung& verbindung) {
    const Schluessel schluessel{&verbindung, verbindung.Seriennummer()};
    {
        std::lock_guard lock(sperre_);
        // Erased before the dialog is closed: when exec then returns, AbwahlAusfuehren finds no
        // entry and drops the result.
        lebend_.erase(schluessel);
    }
    if (offen_ && offenFuer_ == schluessel) {
        offen_->Verbindung = nullptr;
        offen_->done(idIgnore);
    }
}

// ---------------------------------------------------------------------------------------------------
// Installation.

std::unique_ptr<DialogConnection> ConnectionForChoice(const std::string& dateiname) {
    // This connection serves the dialogs only, so its three callbacks do nothing. The adapter
    // takes ownership of it.
    auto verbindung = std::make_unique<TVerbindung>(
        dateiname, [](TVerbindung&, int32_t) {}, [](TVerbindung&) {}, [](TVerbindung&) {});
    return std::make_unique<ConnectionAdapter>(std::move(verbindung));
}

ConnectionDialogs& InstallConnectionDialogs() {
    auto& dialoge = Installiert();
    // A repeated call keeps the existing instance and merely registers it again.
    if (!dialoge) dialoge = std::make_unique<ConnectionDialogs>();
    VerbindungsDialogeSetzen(dialoge.get());
    DialogConnectionFactorySetzen(ConnectionForChoice);
    return *dialoge;
}

void UninstallConnectionDialogs() {
    // Both registrations are withdrawn before the instance is destroyed, so that no pointer to it
    // stays behind.
    VerbindungsDialogeSetzen(nullptr);
    DialogConnectionFactorySetzen({});
    Installiert().reset();
}
