// The main window's menu "D&rucken": the printouts of the configuration, each through the print
// dialog into one print job, with its status texts in the first panel of the status bar.

#include <QPrintDialog>
#include <QPrinter>

#include "Form_TagProgDruckAuswahl.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Modal.h"
#include "drucker.h"
#include "obj_msgdlg.h"
#include "print_canvas_qt.h"
#include "qt_text.h"
#include "safe_file.h"

namespace {

TDruckDialogAnzeige g_druckDialog;

QAction* Druckeintrag(QMenu* menu, const char* name, const char* text) {
    QAction* a = menu->addAction(ToQString(text));
    a->setObjectName(name);
    return a;
}

}  // namespace

void TForm1::DruckDialogSetzen(TDruckDialogAnzeige anzeige) { g_druckDialog = std::move(anzeige); }

void TForm1::DruckmenueAnlegen() {
    M_KanallisteDrucken = Druckeintrag(M_Drucken, "M_KanallisteDrucken", "Schalt&kanalliste drucken");
    M_ListeDerProgrammierbarenParameterdrucken =
        Druckeintrag(M_Drucken, "M_ListeDerProgrammierbarenParameterdrucken", "&Parameterkanalliste drucken");
    M_GruppenllisteDrucken = Druckeintrag(M_Drucken, "M_GruppenllisteDrucken", "&Gruppenliste drucken");
    M_Schaltvorgangslistedrucken =
        Druckeintrag(M_Drucken, "M_Schaltvorgangslistedrucken", "&Schaltvorgangsliste drucken");
    M_Tagesprogrammlistedrucken = Druckeintrag(M_Drucken, "M_Tagesprogrammlistedrucken", "&Tagesprogrammliste drucken");
    M_TagesprogrammlisteMitKanaelendrucken = Druckeintrag(M_Drucken, "M_TagesprogrammlisteMitKanaelendrucken",
                                                          "Tagesprogramliste mit Kan\xE4len drucken");
    M_Wochenprogrammlistedrucken =
        Druckeintrag(M_Drucken, "M_Wochenprogrammlistedrucken", "&Wochenprogrammliste drucken");
    M_Ausnahmenlistedrucken = Druckeintrag(M_Drucken, "M_Ausnahmenlistedrucken", "&Ausnahmenliste drucken");
    M_Drucken->addSeparator();
    M_AllesDrucken = Druckeintrag(M_Drucken, "M_AllesDrucken", "Alles &drucken");
    M_Drucken->addSeparator();
    connect(M_KanallisteDrucken, &QAction::triggered, this, [this] { M_KanallisteDruckenClick(); });
    connect(M_ListeDerProgrammierbarenParameterdrucken, &QAction::triggered, this,
            [this] { M_ListeDerProgrammierbarenParameterdruckenClick(); });
    connect(M_GruppenllisteDrucken, &QAction::triggered, this, [this] { M_GruppenllisteDruckenClick(); });
    connect(M_Schaltvorgangslistedrucken, &QAction::triggered, this, [this] { M_SchaltvorgangslistedruckenClick(); });
    for (QAction* a : {M_Tagesprogrammlistedrucken, M_TagesprogrammlisteMitKanaelendrucken})
        connect(a, &QAction::triggered, this, [this, a] { M_TagesprogrammlistedruckenClick(a); });
    connect(M_Wochenprogrammlistedrucken, &QAction::triggered, this, [this] { M_WochenprogrammlistedruckenClick(); });
    connect(M_Ausnahmenlistedrucken, &QAction::triggered, this, [this] { M_AusnahmenlistedruckenClick(); });
    connect(M_AllesDrucken, &QAction::triggered, this, [this] { M_AllesDruckenClick(); });
}

TF_TagProgDruckAuswahl& TForm1::Druckauswahl() {
    if (F_TagProgDruckAuswahl == nullptr) F_TagProgDruckAuswahl = new TF_TagProgDruckAuswahl(this);
    return *F_TagProgDruckAuswahl;
}

void TForm1::Drucken(const std::string& status, const std::function<void()>& listen) {
    if (!drucker_) drucker_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    bool bestaetigt = false;
    if (g_druckDialog) {
        bestaetigt = g_druckDialog(*drucker_);
    } else {
        QPrintDialog dialog(drucker_.get(), this);
        bestaetigt = dialog.exec() == QDialog::Accepted;
    }
    if (!bestaetigt) return;
    platform::QtPrintCanvas flaeche(*drucker_);
    // A file the user made read-only is not printed over (the system would let root do it).
    const QString datei = drucker_->outputFormat() == QPrinter::PdfFormat ? drucker_->outputFileName() : QString();
    if ((!datei.isEmpty() && platform::IsWriteProtected(FromQString(datei))) || !DruckBeginnen(flaeche)) {
        MsgDlg.Zeigen(Tx("Der Druckauftrag konnte nicht gestartet werden!"), mtFehler, 0, mbOK);
        return;
    }
    Panels[0]->setText(ToQString(status));
    Panels[0]->repaint();
    ZeileAnfang();
    listen();
    Panels[0]->setText(ToQString(Tx("Ausdruck abgeschlossen!")));
    DruckBeenden();
}

void TForm1::M_KanallisteDruckenClick() {
    if (!OffeneAenderungenAblegen(M_KanallisteDrucken)) return;
    if (!SchaltkanaeleVorhanden(Konfiguration)) {
        MsgDlg.Zeigen(Tx("In der aktuell geladenen Konfiguration sind keine Schaltkan\xE4le definiert!"),
                      mtInformation, 0, mbOK);
        return;
    }
    Drucken(Tx("Kanalliste wird gedruckt..."), [] { KanallisteDrucken(Konfiguration); });
}

void TForm1::M_ListeDerProgrammierbarenParameterdruckenClick() {
    if (!OffeneAenderungenAblegen(M_ListeDerProgrammierbarenParameterdrucken)) return;
    if (!ParameterkanaeleVorhanden(Konfiguration)) {
        MsgDlg.Zeigen(Tx("In der aktuell geladenen Konfiguration sind keine Parameterkan\xE4le definiert!"),
                      mtInformation, 0, mbOK);
        return;
    }
    Drucken(Tx("Liste der programmierbaren Parameter wird gedruckt..."),
            [] { ParameterkanallisteDrucken(Konfiguration); });
}

void TForm1::M_GruppenllisteDruckenClick() {
    if (!OffeneAenderungenAblegen(M_GruppenllisteDrucken)) return;
    Drucken(Tx("Gruppenliste wird gedruckt..."), [] { GruppenlisteDrucken(Konfiguration); });
}

void TForm1::M_SchaltvorgangslistedruckenClick() {
    if (!OffeneAenderungenAblegen(M_Schaltvorgangslistedrucken)) return;
    Drucken(Tx("Schaltvorgangsliste wird gedruckt..."), [] { SchaltvorgangslisteDrucken(Konfiguration); });
}

void TForm1::M_TagesprogrammlistedruckenClick(QObject* sender) {
    if (!OffeneAenderungenAblegen(sender)) return;
    if (sender != M_TagesprogrammlisteMitKanaelendrucken) {
        Drucken(Tx("Tagesprogrammliste wird gedruckt..."), [] { TagesprogrammlisteDrucken(Konfiguration); });
        return;
    }
    TF_TagProgDruckAuswahl& auswahl = Druckauswahl();
    std::vector<std::string> namen;
    const std::size_t anzahl = TagesprogrammAnzahl(Konfiguration);
    for (std::size_t i = 1; i <= anzahl; ++i) namen.push_back(Konfiguration.Tagesprogramme.nr(i).Name.str());
    auswahl.NamenSetzen(namen);
    if (ModalAusfuehren(auswahl) != QDialog::Accepted) return;
    Drucken(Tx("Tagesprogrammliste wird gedruckt..."), [&auswahl] {
        TagesprogrammlisteMitKanaelenDrucken(Konfiguration,
                                             [&auswahl](const std::string& name) { return auswahl.Gewaehlt(name); });
    });
}

void TForm1::M_WochenprogrammlistedruckenClick() {
    if (!OffeneAenderungenAblegen(M_Wochenprogrammlistedrucken)) return;
    Drucken(Tx("Wochenprogrammliste wird gedruckt..."),
            [] { WochenprogrammDrucken(Konfiguration.Wochenprogramme.Eintraege[0], Konfiguration); });
}

void TForm1::M_AusnahmenlistedruckenClick() {
    if (!OffeneAenderungenAblegen(M_Ausnahmenlistedrucken)) return;
    Drucken(Tx("Ausnahmetabelle wird gedruckt..."), [] { AusnahmelisteDrucken(Konfiguration); });
}

void TForm1::M_AllesDruckenClick() {
    if (!OffeneAenderungenAblegen(M_AllesDrucken)) return;
    Drucken(Tx("KRB-Konfiguration wird gedruckt..."), [] { KonfigurationDrucken(Konfiguration); });
}
