#pragma once
// The parameter monitor: one row per parameter channel of the configuration with its live value,
// read again and again over the open connection; behind the access code the user types a new value
// and writes it to the device, orders the controller to synchronise a slave's clock, and sees and
// clears the controller's pending parametrising jobs. The rows' reading and writing lie in
// TParamZeile; this window lays them out and drives them.

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "Parametermonitor.h"
#include "objfrmBasis.h"

// One row: the channel's description with its value and the four controls.
class TParamAnzeige {
public:
    // top in pixels, index the row's position (0-based), nummer the channel's entry number.
    TParamAnzeige(QWidget* flaeche, int top, int index, std::size_t nummer, const QIcon& glyphe);
    ~TParamAnzeige();
    TParamAnzeige(const TParamAnzeige&) = delete;
    TParamAnzeige& operator=(const TParamAnzeige&) = delete;

    TParamZeile Zeile;
    QLabel* P_Bezeichnung = nullptr;
    QLineEdit* E_Wert = nullptr;
    QLabel* L_Einheit = nullptr;
    QToolButton* B_Aendern = nullptr;

    // Reads and shows the value once (nothing while the user types); 0 on success.
    int WertLesen();
    bool Tippt() const { return !E_Wert->isReadOnly(); }
    // Read-only with the button-face colour, or writable with the window colour.
    void Schreibbar(bool ja);
    void Zeigen(int status, const std::string& text);
};

class TF_ParamMonitor : public TfrmBasis {
    Q_OBJECT

public:
    explicit TF_ParamMonitor(QWidget* parent = nullptr);
    ~TF_ParamMonitor() override;

    static constexpr int Breite = 455;
    static constexpr int Mindesthoehe = 170;

    // The main window's access-code check.
    std::function<bool()> KennzahlPruefen;

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void FormClose();
    void B_SchliessenClick();
    void B_AuftraegeClick();
    void AendernClick(int index);
    void WertExit(int index);
    // A typed character: the character to insert, or 0 when dropped.
    char WertKeyPress(int index, char taste);
    // Enter or Escape while typing; true when the key was taken.
    bool WertKeyDown(int index, int taste);

    int StatusZaehler = 0;
    bool LesenAbbrechen = false;
    std::vector<std::unique_ptr<TParamAnzeige>> ParamAnzeigen;
    // Counts the rebuilds of the rows.
    unsigned Generation() const { return generation_; }
    // Rows of an earlier show still kept for a running pass.
    std::size_t AlteZeilen() const { return alteZeilen_.size(); }
    // After each row of a pass, once the messages were handled (tests drive events from here).
    std::function<void()> NachZeile;

    QString Statustext() const { return L_Status->text(); }
    QStatusBar* StatusBar = nullptr;
    QScrollArea* SB_Param = nullptr;
    QWidget* P_ParamMonitor = nullptr;
    QLabel *Label1 = nullptr, *P_Zugriff = nullptr, *P_Auftraege = nullptr;
    QPushButton *B_Auftraege = nullptr, *B_Schliessen = nullptr;
    QTimer* Timer1 = nullptr;

    // The glyph of the change buttons.
    static QIcon Aenderungssymbol();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks a handler that may let messages run; old rows are freed when the last one ends.
    class TImGang {
    public:
        explicit TImGang(TF_ParamMonitor& f) : f_(f) { ++f_.tiefe_; }
        ~TImGang();

    private:
        TF_ParamMonitor& f_;
    };
    TParamAnzeige* Zeile(int index) const;
    bool Tippt() const;
    void Status(const std::string& text, const QColor& farbe);
    bool BeschaeftigtMelden();
    void TypingEnde(TParamAnzeige& z);
    QWidget* flaeche_ = nullptr;
    QLabel* L_Status = nullptr;
    std::vector<std::unique_ptr<TParamAnzeige>> alteZeilen_;
    unsigned generation_ = 0;
    int tiefe_ = 0;
    QIcon glyphe_;
};

// The window of the program, created by the program block.
extern TF_ParamMonitor* F_ParamMonitor;
