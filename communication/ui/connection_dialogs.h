#pragma once
// The connection object as the connection dialogs see it, and the dialogs as the connection object
// opens them: an adapter from TVerbindung to DialogConnection, the parameter dialog behind
// TVerbindungsparameterDialog, and the implementation of TVerbindungsDialoge that the windowed
// program installs at start-up (InstallConnectionDialogs), together with the connection choice's
// factory of connection objects.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialog_connection.h"
#include "form_Abwahl.h"
#include "form_Verbindungsparameter.h"
#include "obj_Verbindung.h"

// A TVerbindung behind the dialogs' interface; it owns the connection object or only refers to it.
class ConnectionAdapter : public DialogConnection {
public:
    explicit ConnectionAdapter(TVerbindung& verbindung) : verbindung_(verbindung) {}
    explicit ConnectionAdapter(std::unique_ptr<TVerbindung> verbindung)
        : besitz_(std::move(verbindung)), verbindung_(*besitz_) {}

    TVerbindung& Verbindung() { return verbindung_; }

    std::string Dateiname() const override { return verbindung_.Dateiname(); }
    TVerbindungsParam* Parameter() override { return verbindung_.Parameter(); }
    void Beschreibung(std::string& text) override { verbindung_.Beschreibung(text); }
    void MaskenSetzen(uint8_t geraetetypmaske, uint8_t verbindungsartmaske) override;
    bool ParameterBearbeiten() override { return verbindung_.ParameterBearbeiten(); }
    bool ParameterUebernehmen(TF_Verbindungsparameter& dialog) override;
    bool Oeffnen() override { return verbindung_.Oeffnen(); }
    bool Schliessen() override { return verbindung_.Schliessen(); }
    bool IstVerbunden() const override { return verbindung_.IstVerbunden(); }
    bool IstImAufbau() const override { return verbindung_.IstImAufbau(); }
    // The bus coupler's route list, read over the open connection.
    bool KopplerlisteLesen(std::vector<DialogRoute>& routen) override;

private:
    std::unique_ptr<TVerbindung> besitz_;
    TVerbindung& verbindung_;
};

// TF_Verbindungsparameter as the connection object drives it. With an owned window it is the
// dialog of one editing; without, it wraps a window that is already open (reading the coupler list
// takes the entries over while the dialog stays open).
class ParameterDialogAdapter : public TVerbindungsparameterDialog {
public:
    // A new window on the connection, its parameter object, its file and the masks.
    ParameterDialogAdapter(TVerbindung& verbindung, TVerbindungsParam* parameter, platform::IniFile& datei,
                           uint8_t geraetetypmaske, uint8_t verbindungsartmaske);
    explicit ParameterDialogAdapter(TF_Verbindungsparameter& fenster) : fenster_(fenster) {}

    bool Ausfuehren() override;
    TVerbindungsart GewaehlteVerbindungsart() const override { return fenster_.GewaehlteVerbindungsart(); }
    void ParameterSchreiben(TVerbindungsParam& parameter) override { fenster_.EingabenSpeichern(parameter); }

    TF_Verbindungsparameter& Fenster() { return fenster_; }

private:
    std::unique_ptr<TF_Verbindungsparameter> besitz_;
    std::unique_ptr<ConnectionAdapter> verbindung_;
    TF_Verbindungsparameter& fenster_;
};

// The dialogs of the connection side for the windowed program. The hang-up question arrives on the
// communication library's thread; it is posted to the GUI thread, where the countdown runs modally
// and its answer goes back to the connection object. A question for a connection object that has
// gone meanwhile is dropped, and a countdown still open for it is closed without touching it.
class ConnectionDialogs : public TVerbindungsDialoge {
public:
    ConnectionDialogs() = default;
    ~ConnectionDialogs() override;

    std::unique_ptr<TVerbindungsparameterDialog> ParameterDialogErzeugen(TVerbindung& verbindung,
                                                                         TVerbindungsParam* parameter,
                                                                         platform::IniFile& datei,
                                                                         uint8_t geraetetypmaske,
                                                                         uint8_t verbindungsartmaske) override;
    void AbwahlAnzeigen(TVerbindung& verbindung, int64_t minuten) override;
    void SanduhrSetzen(bool an) override;
    void VerbindungFreigegeben(TVerbindung& verbindung) override;

    // The countdown open right now, or nullptr (GUI thread).
    TF_Abwahl* OffeneAbwahl() const { return offen_; }

private:
    using Schluessel = std::pair<const TVerbindung*, uint64_t>;
    void AbwahlAusfuehren(TVerbindung& verbindung, Schluessel schluessel, int64_t minuten);
    bool Lebt(const Schluessel& schluessel);

    // Receives the questions posted to the GUI thread; questions still pending go with it.
    QObject empfaenger_;
    std::mutex sperre_;
    std::set<Schluessel> lebend_;  // connection objects with a question pending or shown
    QPointer<TF_Abwahl> offen_;
    Schluessel offenFuer_{nullptr, 0};
};

// The connection choice's factory: a connection object on the file, with handlers that do nothing
// (the choice never opens a connection for work).
std::unique_ptr<DialogConnection> ConnectionForChoice(const std::string& dateiname);

// Installs the connection dialogs into the connection objects and the factory into the connection
// choice; the program calls it once at start-up, on the GUI thread. Returns the installed dialogs.
ConnectionDialogs& InstallConnectionDialogs();
// Removes both again.
void UninstallConnectionDialogs();
