#pragma once
// What the connection dialogs use of a connection object. The connection object itself belongs to
// the communication core; the program hands it to the dialogs through this interface, so that the
// windows hold no protocol logic and can be driven in tests without a device.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "obj_VerbindungsParam.h"

class TF_Verbindungsparameter;

// One route of a bus coupler, as the coupler list shows it.
struct DialogRoute {
    uint8_t Id = 0;
    std::string Name;
};

class DialogConnection {
public:
    virtual ~DialogConnection() = default;

    // The connection file (full path, ending in ".CON").
    virtual std::string Dateiname() const = 0;
    // The parameter object; nullptr when the file names no connection kind.
    virtual TVerbindungsParam* Parameter() = 0;
    // Description for the dialogs (device type, connection kind, address...).
    virtual void Beschreibung(std::string& text) = 0;
    // The device types and connection kinds the parameter dialog offers (bit n = value n).
    virtual void MaskenSetzen(uint8_t geraetetypmaske, uint8_t verbindungsartmaske) = 0;

    // Opens the connection parameter dialog; true when the new parameters were taken over.
    virtual bool ParameterBearbeiten() = 0;
    // Makes the parameter object of the kind chosen in the dialog and lets the dialog write its
    // entries into it (TF_Verbindungsparameter::EingabenSpeichern); false when that failed.
    virtual bool ParameterUebernehmen(TF_Verbindungsparameter& dialog) = 0;

    virtual bool Oeffnen() = 0;
    virtual bool Schliessen() = 0;
    virtual bool IstVerbunden() const = 0;
    virtual bool IstImAufbau() const = 0;
    // Reads the route list of the bus coupler over the open connection; false when it could not.
    virtual bool KopplerlisteLesen(std::vector<DialogRoute>& routen) = 0;
};

// Creates the connection object of a connection file for the connection choice, with handlers that
// do nothing (the choice never opens a connection). It may throw EVerbindungsParamFehler when the
// file holds a value out of range.
using DialogConnectionFactory = std::function<std::unique_ptr<DialogConnection>(const std::string& dateiname)>;

// The factory the program installs at start-up; the choice dialog takes it when it is created.
void DialogConnectionFactorySetzen(DialogConnectionFactory factory);
const DialogConnectionFactory& DialogConnectionFactoryLesen();
