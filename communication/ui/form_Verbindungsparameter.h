#pragma once
// The connection parameter dialog: the kind of device a connection reaches, the connection kind and
// the values of that kind, one page per kind, the bus-coupler list of a device behind a bus coupler
// and the start of the modem set-up program. The connection object opens it for one editing:
// it sets the fields below, calls ParameterAnzeigen and shows it modally; after OK it makes the
// parameter object of the chosen kind (GewaehlteVerbindungsart) and lets EingabenSpeichern write
// the entries into it.
//
// Showing a page only reads the connection file; the file is written only when the entries are
// taken over (OK, or reading the coupler list, which a cancel undoes).

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog_helpers.h"
#include "inifile.h"
#include "obj_VerbindungsParam.h"

class DialogConnection;

class TF_Verbindungsparameter : public KrkomFormBase {
    Q_OBJECT

public:
    explicit TF_Verbindungsparameter(QWidget* parent = nullptr);

    // Set by the connection object before ParameterAnzeigen.
    uint8_t GespeicherterGeraetetyp = gtUNDEFINED;
    TVerbindungsParam* Parameter = nullptr;  // not owned
    DialogConnection* Verbindung = nullptr;  // not owned
    platform::IniFile* Ini = nullptr;        // not owned
    uint8_t Geraetetypmaske = 127;
    uint8_t Verbindungsartmaske = 31;

    // The modem set-up program in the program folder.
    static constexpr const char* kModemProgramm = "Dialprep.exe";
    // How much longer than the connection's open time-out reading the coupler list waits for the
    // connection to come up.
    static std::chrono::milliseconds AufbauZugabe;

    // Loads the page of the parameter object's kind from the object in memory.
    void ParameterAnzeigen();
    // Writes the entries into p (the new parameter object of the chosen kind, which the dialog
    // edits from now on) and writes p into the connection file. False when writing failed.
    bool EingabenSpeichern(TVerbindungsParam& p);

    TVerbindungsart VerbindungsartDesParameters() const;
    uint8_t GewaehlterGeraetetyp() const;
    TVerbindungsart GewaehlteVerbindungsart() const;
    uint8_t GewaehlterKoppler() const;

    // The command line of the modem set-up program for a device type.
    std::vector<std::string> ModemProgrammParameter() const;
    // The modem set-up program's path, or empty when it is not there.
    static std::string ModemProgrammPfad();

    // Event handlers.
    void FormShow();
    void CB_GeraetChange();
    void CB_VerbindungsartChange();
    void C_DFUvonWindowsBenutzenClick();
    // True when the dialog may close with OK (entries valid); otherwise the invalid field has the focus.
    bool B_OKClick();
    void B_AbbruchClick();
    void B_ReadBKlistClick();
    void SB_ModemKonfigClick();

    void SeiteZeigen(TVerbindungsart art);
    void KopplerlisteAnzeigen();
    void DfueFelderSchalten();
    void VerbindungsartenFuellen(uint8_t geraetetyp);

    // Controls.
    QLabel* L_Geraet;
    QComboBox* CB_Geraet;
    QLabel* L_Verbindungsweg;
    QComboBox* CB_Verbindungsart;
    QTabWidget* PC_VerbindungsConfig;
    QWidget* TS_RS232;
    QLabel* L_ComNr;
    QComboBox* CB_ComNr;
    QWidget* TS_RAS;
    QCheckBox* C_DFUvonWindowsBenutzen;
    QLabel* L_RAS_Verbindungsname;
    QComboBox* CB_RAS_Verbindungsname;
    QLabel* L_RAS_TelefonNr;
    QLineEdit* E_RAS_TelefonNr;
    QLabel* L_RAS_Benutzername;
    QLineEdit* E_RAS_Benutzername;
    QLabel* L_RAS_Passwort;
    QLineEdit* E_RAS_Passwort;
    QLabel* L_RAS_IPAdresse;
    QLineEdit* E_RAS_IPAdresse;
    QLabel* L_RAS_MaxConnectTime;
    QSpinBox* SE_RAS_MaxConnectTime;
    QLabel* L_RAS_MaxConnectTimeEinheit;
    QWidget* TS_TAPI;
    QLabel* L_Modem;
    QComboBox* CB_Modem;
    QLabel* L_TelefonNr;
    QLineEdit* E_TelefonNr;
    QLabel* L_TAPIHilfe;
    QToolButton* SB_ModemKonfig;
    QWidget* TS_COMSERVER;
    QLabel* L_ComserverPort;
    QComboBox* CB_ComserverPort;
    QLabel* L_COMSRV_IPAdresse;
    QLineEdit* E_COMSRV_IPAdresse;
    QWidget* TS_ETHER;
    QLabel* L_Ethernet_IPAdresse;
    QLineEdit* E_Ethernet_IPAdresse;
    QFrame* P_Buskoppler;
    QLabel* L_Buskoppler;
    QLabel* L_BuskopplerID;
    QComboBox* CB_KRUVIP_Koppler;
    QPushButton* B_ReadBKlist;
    QPushButton* B_OK;
    QPushButton* B_Abbruch;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DfueListeLaden();
    void ModemListeLaden();
    void SeiteFuellen(TVerbindungsart art, TVerbindungsParam& p, bool mitSpinEdit);
    bool IPAdresseOK(QLineEdit* edit);
    QWidget* Seite(TVerbindungsart art) const;
    void GeraeteFuellen();
};
