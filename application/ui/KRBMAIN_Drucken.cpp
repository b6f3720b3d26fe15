// The main window's menu "D&rucken": the printouts of the configuration, each through the print
// dialog into one print job, with its status texts in the first panel of the status bar.

#include <QBuffer>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "Form_TagProgDruckAuswahl.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Modal.h"
#include "drucker.h"
#include "file_names.h"
#include "obj_msgdlg.h"
#include "print_canvas_qt.h"
#include "qt_text.h"
#include "safe_file.h"
#include "swtools10.h"

namespace {

// Each menu entry takes the same path: its click handler lets OffeneAenderungenAblegen settle open
// edits, stops if that refuses, and hands Drucken a status text and a closure that prints from the
// global Konfiguration. Drucken asks for the printer, through QPrintDialog or through the function
// kept in g_druckDialog, opens the job, runs the closure, ends the job and reports the outcome. A
// PDF job is painted into memory by TPdfAusgabe and written to its file only after the job has
// ended whole. The printer object in drucker_ is shared by all printouts.
TDruckDialogAnzeige g_druckDialog;

// The menu owns the new action, so the pointer handed back is only borrowed and must not be
// deleted by the form.
QAction* Druckeintrag(QMenu* menu, const char* name, const char* text) {
    QAction* a = menu->addAction(ToQString(text));
    a->setObjectName(name);
    return a;
}

}  // namespace

// An empty function brings back the normal QPrintDialog, because Drucken tests it before the call.
// A set one gets the printer to configure and returns whether the user confirmed.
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
    // Both daily programme entries share one handler, so each connection captures its own action
    // by value and passes it on as the sender that decides the variant.
    for (QAction* a : {M_Tagesprogrammlistedrucken, M_TagesprogrammlisteMitKanaelendrucken})
        connect(a, &QAction::triggered, this, [this, a] { M_TagesprogrammlistedruckenClick(a); });
    connect(M_Wochenprogrammlistedrucken, &QAction::triggered, this, [this] { M_WochenprogrammlistedruckenClick(); });
    connect(M_Ausnahmenlistedrucken, &QAction::triggered, this, [this] { M_AusnahmenlistedruckenClick(); });
    connect(M_AllesDrucken, &QAction::triggered, this, [this] { M_AllesDruckenClick(); });
}

// The dialog is made at the first use and reused afterwards, so a caller must fill in the current
// names each time before showing it.
TF_TagProgDruckAuswahl& TForm1::Druckauswahl() {
    if (F_TagProgDruckAuswahl == nullptr) F_TagProgDruckAuswahl = new TF_TagProgDruckAuswahl(this);
    return *F_TagProgDruckAuswahl;
}

namespace {

// A printout into a PDF file is made in memory and stored through the safe save, so that a write
// that fails (a full disk) leaves the old file whole and is told, never a PDF cut short as done.
class TPdfAusgabe {
public:
    // The PDF file of the printer's job; empty when it prints on paper.
    static QString Datei(const QPrinter& drucker) {
        // A PDF printer without a file name also gives an empty string here, and Drucken then
        // paints on the printer itself.
        return drucker.outputFormat() == QPrinter::PdfFormat ? drucker.outputFileName() : QString();
    }
    // The writer takes the page layout and the resolution of the print dialog's printer.
    explicit TPdfAusgabe(const QPrinter& drucker) : schreiber_(&puffer_) {
        // The writer got only the buffer's address so far; the buffer must be open, and layout and
        // resolution set, before painting on the writer begins.
        puffer_.open(QIODevice::WriteOnly);
        schreiber_.setPageLayout(drucker.pageLayout());
        schreiber_.setResolution(drucker.resolution());
        schreiber_.setPdfVersion(drucker.pdfVersion());
        schreiber_.setTitle(drucker.docName());
        if (!drucker.creator().isEmpty()) schreiber_.setCreator(drucker.creator());
    }
    QPdfWriter& Geraet() { return schreiber_; }
    // Stores the finished document: 0, or the error of the step that failed.
    int Speichern(const std::string& datei) const {
        const QByteArray& pdf = puffer_.data();
        // The document ends with its end-of-file mark; without it the job did not end whole.
        if (!pdf.trimmed().endsWith("%%EOF")) return EIO;
        // The result is 0 or an error number, the same kind of value as the EIO above, so Drucken
        // can turn either into text with SystemfehlerText.
        return platform::WriteFileSafely(datei, pdf.constData(), static_cast<std::size_t>(pdf.size()));
    }

private:
    // Must stay declared before schreiber_: the writer holds its address, and members are
    // destroyed in reverse order, so the buffer outlives the writer.
    QBuffer puffer_;
    QPdfWriter schreiber_;
};

}  // namespace

void TForm1::Drucken(const std::string& status, const std::function<void()>& listen) {
    // Made at the first printout and kept, so that the next dialog starts from the printer and
    // settings chosen last.
    if (!drucker_) drucker_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    bool bestaetigt = false;
    if (g_druckDialog) {
        bestaetigt = g_druckDialog(*drucker_);
    } else {
        QPrintDialog dialog(drucker_.get(), this);
        bestaetigt = dialog.exec() == QDialog::Accepted;
    }
    // A cancelled dialog ends here without a message, before the status bar is touched.
    if (!bestaetigt) return;
    const QString pdfDatei = TPdfAusgabe::Datei(*drucker_);
    std::optional<std::string> datei;
    if (!pdfDatei.isEmpty()) {
        // The conversion can fail; then the user is told about the unusable name and no job is
        // begun.
        datei = FileNameFromQString(pdfDatei);
        if (!datei) {
            UnbrauchbarerDateiname(pdfDatei);
            return;
        }
    }
    // Declared before the canvas, which refers to its writer, so that it is also destroyed after
    // the canvas.
    std::optional<TPdfAusgabe> pdf;
    if (datei) pdf.emplace(*drucker_);
    // The cast gives both branches the common base QPagedPaintDevice. With a PDF file the printer
    // itself is never painted on, so it does not touch the chosen file.
    platform::QtPrintCanvas flaeche(pdf ? static_cast<QPagedPaintDevice&>(pdf->Geraet()) : *drucker_);
    // A file the user made read-only is not printed over (the system would let root do it), nor is a
    // file in a folder that is not there.
    const auto ordnerDa = [](const std::string& name) {
        // With the error code is_directory does not throw; a folder that cannot be examined counts
        // as missing.
        std::error_code fehler;
        const std::filesystem::path ordner = std::filesystem::path(platform::NativeName(name).path()).parent_path();
        // A bare "liste.pdf" has an empty parent path and is accepted, relative to the current
        // folder; "/a/liste.pdf" requires that "/a" is a folder.
        return ordner.empty() || std::filesystem::is_directory(ordner, fehler);
    };
    // Paper jobs have no file name and always count as startable. The test stands before
    // DruckBeginnen, so a refused file leaves no open job to end.
    const bool startbar = !datei || (!platform::IsWriteProtected(*datei) && ordnerDa(*datei));
    if (!startbar || !DruckBeginnen(flaeche)) {
        MsgDlg.Zeigen(Tx("Der Druckauftrag konnte nicht gestartet werden!"), mtFehler, 0, mbOK);
        return;
    }
    Panels[0]->setText(ToQString(status));
    // The printout runs in this thread without returning to the event loop, so the status text has
    // to be painted at once to be seen meanwhile.
    Panels[0]->repaint();
    ZeileAnfang();
    listen();
    // The job is ended before anything is stored, since the PDF is complete only then. If ending
    // fails, Speichern is skipped and the old file is not touched.
    int fehler = DruckBeenden() ? 0 : EIO;
    if (fehler == 0 && pdf) fehler = pdf->Speichern(*datei);
    if (fehler == 0) {
        Panels[0]->setText(ToQString(Tx("Ausdruck abgeschlossen!")));
        return;
    }
    Panels[0]->setText(ToQString(Tx("Ausdruck fehlgeschlagen!")));
    // Only a PDF job has a file and a system error worth naming; for paper the EIO is just a mark
    // of failure.
    if (datei)
        MsgDlg.Zeigen(Format(Tx("Der Ausdruck konnte nicht in \"%s\" gespeichert werden: %s\n"
                                "Die bisherige Datei bleibt erhalten."),
                             *datei, SystemfehlerText(fehler)),
                      mtFehler, 0, mbOK);
    else
        MsgDlg.Zeigen(Tx("Der Druckauftrag ist fehlgeschlagen!"), mtFehler, 0, mbOK);
}

void TForm1::M_KanallisteDruckenClick() {
    if (!OffeneAenderungenAblegen(M_KanallisteDrucken)) return;
    // Checked after the open edits are settled, because taking them over can change which channels
    // exist.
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
    // nr counts from 1: with three programmes the loop reads nr(1), nr(2) and nr(3).
    for (std::size_t i = 1; i <= anzahl; ++i) namen.push_back(Konfiguration.Tagesprogramme.nr(i).Name.str());
    auswahl.NamenSetzen(namen);
    // The selection comes before the print dialog, so cancelling it ends the command without the
    // printer being asked for.
    if (ModalAusfuehren(auswahl) != QDialog::Accepted) return;
    // Capturing by reference works because Drucken runs the closure before it returns and the
    // dialog stays in its member.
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

// The whole configuration goes through one Drucken call and therefore has one dialog, one job or
// PDF file and one closing status.
void TForm1::M_AllesDruckenClick() {
    if (!OffeneAenderungenAblegen(M_AllesDrucken)) return;
    Drucken(Tx("KRB-Konfiguration wird gedruckt..."), [] { KonfigurationDrucken(Konfiguration); });
}
