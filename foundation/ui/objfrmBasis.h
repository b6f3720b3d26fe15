#pragma once
// The base of every window of the program. When the window has built its controls it calls
// FormCreate: the window's caption and the texts of all its controls are translated into the
// current language, and the window is centred on the screen. A window that wants its stored
// position calls PositionLaden after FormCreate; its position is then written back to the registry
// when it is destroyed (key "\Software\TARVO\krbsw\<objectName>" of the current user).

#include <QDialog>
#include <memory>
#include <string>

#include "objTxtSprache.h"

class TfrmBasis : public QDialog {
    Q_OBJECT

public:
    explicit TfrmBasis(QWidget* parent = nullptr);
    ~TfrmBasis() override;

    // Translation of all texts, then the position.
    void FormCreate();
    // Writes the position back when it was restored. Runs from the destructor.
    void FormDestroy();

    // Restores the stored position and size (or centres the window) by the reachability rules, and
    // sets the position-restored flag.
    void PositionLaden();
    // Writes Left, Top, width and Height of the window into its registry key.
    void PositionSpeichern();

    bool PositionWiederhergestellt() const { return positionWiederhergestellt_; }

    // Translates the texts of obj and of the objects it owns, in creation order (used by FormCreate
    // for the whole window).
    static void TexteUebersetzen(QObject* obj, TTxtSprache& sprache);

    // The registry key of the window's position.
    std::string PositionsSchluessel() const;

    // The smallest extent a restored window keeps inside the screen.
    static constexpr int kMindestsichtbar = 50;
    // Off in a run without a display: its windows stand nowhere, and what they would store would
    // misplace the next windowed start.
    static inline bool PositionenSpeichern = true;

protected:
    virtual std::unique_ptr<TTxtSprache> SpracheErzeugen();
    // True when the user can resize the window (its minimum and maximum size differ).
    virtual bool IstGroessenveraenderbar() const;

private:
    void Zentrieren();
    bool positionWiederhergestellt_ = false;
    bool zerstoert_ = false;
};
