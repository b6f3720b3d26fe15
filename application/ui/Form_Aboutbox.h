#pragma once
// The about box: product, description, version and date of the program, with its own translator.
// The main window takes its version text and the program file's date from it.

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "UVersion.h"
#include "objfrmBasis.h"

class TF_AboutBox : public TfrmBasis {
    Q_OBJECT

public:
    explicit TF_AboutBox(QWidget* parent = nullptr);
    ~TF_AboutBox() override;

    void FormCreate();
    void FormDestroy();
    // Fills the labels (every text through the box's translator) and fixes the height.
    void FormShow();

    void Produktname(std::string& text) const;
    void Beschreibung(std::string& text) const;
    void Produktversion(std::string& text) const;
    // The program file's modification date, dd.mm.yyyy.
    void Dateidatum(std::string& text) const;

    QWidget* P_About = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel *L_Productname = nullptr, *L_Describtion = nullptr, *L_Version = nullptr, *L_Filedate = nullptr,
           *L_Zusatztext = nullptr, *Comments = nullptr;
    QTreeWidget* LV_DLLs = nullptr;
    QPushButton* B_OK = nullptr;

    // 0 alpha test, 1 beta test, 2 release.
    uint8_t Freigabestatus = 2;

    static constexpr int kBreite = 370;
    static constexpr int kHoehe = 260;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string Tr(const std::string& text) const;
    std::unique_ptr<uversion::TVersion> version_;
    std::unique_ptr<TTxtSprache> sprache_;
    bool zerstoert_ = false;
};
