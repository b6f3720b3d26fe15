#pragma once
// The start window: shown without a border in the middle of the desktop while the main window is
// created, it names the step the start is at.

#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>

#include "objfrmBasis.h"

class TF_Start : public TfrmBasis {
    Q_OBJECT

public:
    explicit TF_Start(QWidget* parent = nullptr);

    void FormShow();
    // Shows the text as the current step and repaints the window at once.
    void StatusSetzen(const std::string& text);
    // "V%s" with the version text.
    void VersionSetzen(const std::string& version);

    QWidget* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel *L_Name = nullptr, *L_Version = nullptr, *L_aktion = nullptr;

    // Receives every step the window shows (tests; empty: nobody).
    static std::function<void(const std::string&)> StatusBeobachter;

    static constexpr int kBreite = 322;
    static constexpr int kHoehe = 314;
};

// The program's picture: a clock face over the bus line, drawn at the given size.
QPixmap Programmbild(int breite, int hoehe);
