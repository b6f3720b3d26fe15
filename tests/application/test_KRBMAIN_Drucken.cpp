// The print menu of the main window offscreen: the commands print PDF files that are read back with
// pdftotext; refusals, the selection window, the cancelled dialog and the status bar.

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../foundation/gui_app.h"
#include "Form_TagProgDruckAuswahl.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Modal.h"
#include "child_process.h"
#include "clock.h"
#include "objTxtSprache.h"
#include "obj_ParamInfo.h"
#include "program_folder.h"
#include "drucker.h"
#include "gruppen_test_support.h"
#include "hauptfenster_test_support.h"
#include "qt_text.h"
#include "std_regex.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

using namespace gruppen_test;
namespace fs = std::filesystem;

// Standard output of the program with these arguments; its standard error is left out.
std::string Ausgabe(const std::string& programm, const std::vector<std::string>& argumente) {
    return krbsw_test::RunToEnd(programm, argumente).out;
}

// Position and text of one printed word, as Woerter reads them back from the PDF.
struct TWort {
    double x, y;
    std::string text;
};

// Fixture that lets the menu commands print for real but puts a lambda in place of the print
// dialog, so each job ends up in the file named by pdf. The tests then judge that file through
// pdftotext and pdfinfo.
class Druckfenster : public hauptfenster_test::TFensterTest {
protected:
    void SetUp() override {
        TFensterTest::SetUp();
        pdf = (dir.path() / "druck.pdf").string();
        // The lambda captures this and reads pdf, abbrechen and seitenformat when a command asks
        // for the printer. A test may therefore change them after SetUp, up to the moment it
        // triggers the command.
        TForm1::DruckDialogSetzen([this](QPrinter& p) {
            ++dialoge;
            // The count rises before the cancel check, so a cancelled dialog counts as shown.
            if (abbrechen) return false;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            p.setPageSize(QPageSize(seitenformat));
            p.setPageOrientation(QPageLayout::Portrait);
            // With zero margins the positions measured in the PDF can be compared with coordinates
            // counted from the paper edge.
            p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
            return true;
        });
        Einstellungen.filename = "/home/krb/anlage.KRB";
        // The one-second tick puts the file name back once a print has ended; on a busy machine it
        // could fire while a test waits for events, before the status is read. Tests tick by hand.
        f->Timer1->stop();
    }
    void TearDown() override {
        // The installed lambda holds a pointer to this fixture, so it has to go before the fixture
        // is destroyed.
        TForm1::DruckDialogSetzen({});
        TFensterTest::TearDown();
    }
    // The text of the PDF, page by page in reading order.
    std::string PdfText() const { return Ausgabe("pdftotext", {"-layout", pdf, "-"}); }
    // The lines of the laid-out text, their columns separated by " | ".
    std::vector<std::string> PdfZeilen() const {
        std::vector<std::string> zeilen;
        // Two or more spaces are taken as a column gap, while a single space stays part of the
        // text: "Licht Halle" followed by a wide gap and "5" becomes "Licht Halle | 5".
        static const std::regex luecke(" {2,}");
        std::string text = PdfText(), z;
        // The added newline flushes a last line that has no line end. pdftotext puts a form feed
        // between pages, so that ends a line too.
        for (char ch : text + "\n") {
            if (ch == '\n' || ch == '\f') {
                // Trimming comes first; otherwise the indentation of a line would turn into a
                // leading " | ". Blank lines are dropped, so indices into the result count lines
                // with text.
                z = std::regex_replace(Trimmen(z), luecke, " | ");
                if (!z.empty()) zeilen.push_back(z);
                z.clear();
            } else {
                z += ch;
            }
        }
        return zeilen;
    }
    // Every word with its top-left corner in 0.1 mm.
    std::vector<TWort> Woerter() const {
        const std::string html = Ausgabe("pdftotext", {"-bbox", pdf, "-"});
        static const std::regex wort(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
        std::vector<TWort> w;
        // pdftotext gives points of 1/72 inch, and an inch is 254 tenths of a millimetre: xMin 72
        // becomes 254. The three capture groups are xMin, yMin and the text.
        for (std::sregex_iterator i(html.begin(), html.end(), wort), e; i != e; ++i)
            w.push_back({std::stod((*i)[1]) * 254 / 72, std::stod((*i)[2]) * 254 / 72, (*i)[3]});
        return w;
    }
    // Finds the first word equal to text, or returns nullptr. The pointer leads into woerter_,
    // which the next call refills, so a result must be used before Wort is called again.
    const TWort* Wort(const std::string& text) const {
        woerter_ = Woerter();
        for (const TWort& w : woerter_)
            if (w.text == text) return &w;
        return nullptr;
    }
    // Reads the number after "Pages:", whose six characters are skipped; stoi passes over the
    // blanks that follow. Without that line, for example when there is no PDF to read, the result
    // is 0.
    int Seiten() const {
        const std::string info = Ausgabe("pdfinfo", {pdf});
        const auto pos = info.find("Pages:");
        return pos == std::string::npos ? 0 : std::stoi(info.substr(pos + 6));
    }
    std::string Panel0() const { return FromQString(f->Panels[0]->text()); }

    krbsw_test::TempDir dir;
    std::string pdf;
    int dialoge = 0;
    bool abbrechen = false;
    QPageSize::PageSizeId seitenformat = QPageSize::A4;
    // Keeps the words alive behind the pointer Wort returns; mutable because Wort is const.
    mutable std::vector<TWort> woerter_;
};

TEST_F(Druckfenster, ChannelListWithItsHeader) {
    KanalAnhaengen(Konfiguration, Kanal(5, 0, 3, "Licht Halle"));
    KanalAnhaengen(Konfiguration, Kanal(12, 255, 1, "Pumpe"));
    f->M_KanallisteDrucken->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string datum = DatumZeitMuster("dd.mm.yyyy", platform::LocalNowDateTime());
    // pdftotext writes UTF-8, so the umlaut is two bytes here, while the message box texts in the
    // other tests are compared with the single byte E4.
    EXPECT_EQ(PdfZeilen(), (std::vector<std::string>{"Verwendete Schaltkan\xC3\xA4le: | Datum: " + datum,
                                                    "Datei: /home/krb/anlage.KRB | Seite: 1",
                                                    "Verbrauchername | Bus-Adresse | Stations-Nr. | Kanal in Station",
                                                    "Licht Halle | 5 | KRP | 3", "Pumpe | 12 | BUS | 1"}))
        << PdfText();
    EXPECT_EQ(Panel0(), "Ausdruck abgeschlossen!");
    // Columns at 40 % and 80 % of A4: 250 + round((R - 250) * p / 100) + 30 with R = 2000.
    const TWort* bus = Wort("Bus-Adresse");
    ASSERT_NE(bus, nullptr);
    // (2000 - 250) * 40 / 100 is 700, and 250 + 700 + 30 gives 980. The tolerance of 3 is 0.3 mm.
    EXPECT_NEAR(bus->x, 980, 3);
    const TWort* kanal = Wort("Kanal");
    ASSERT_NE(kanal, nullptr);
    // The 80 % column: 250 + 1400 + 30.
    EXPECT_NEAR(kanal->x, 1680, 3);
    const TWort* titel = Wort("Verwendete");
    ASSERT_NE(titel, nullptr);
    // Column at 0 %, which leaves 250 + 30.
    EXPECT_NEAR(titel->x, 280, 3);
    // The top of the glyphs lies a little below the point of the text.
    EXPECT_NEAR(titel->y, 130, 10);
    EXPECT_EQ(Seiten(), 1);
}

TEST_F(Druckfenster, ParameterChannelListAndTheTwoRefusals) {
    // The last argument makes this a parameter channel, so the configuration holds no switching
    // channel and the first command must refuse.
    KanalAnhaengen(Konfiguration, Kanal(3, 254, 21, "Sollwert", 2));
    f->M_KanallisteDrucken->trigger();
    EXPECT_TRUE(boxen.Gefragt("keine Schaltkan\xE4le definiert"));
    // The refusal comes before the printer is asked for, so no dialog has been counted.
    EXPECT_EQ(dialoge, 0);
    EXPECT_FALSE(fs::exists(pdf));
    f->M_ListeDerProgrammierbarenParameterdrucken->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_NE(PdfText().find("Sollwert"), std::string::npos);

    KonfigurationLeeren(Konfiguration, true);
    boxen.texte.clear();
    f->M_ListeDerProgrammierbarenParameterdrucken->trigger();
    EXPECT_TRUE(boxen.Gefragt("keine Parameterkan\xE4le definiert"));
    // The one dialog belongs to the successful print above; the second refusal opened none.
    EXPECT_EQ(dialoge, 1);
}

TEST_F(Druckfenster, ParameterChannelRanges) {
    auto liste = std::make_unique<Tobj_ParaminfoList>(platform::ProgramFolder(), "KRP7701.CSV");
    liste->Name = "KRP7701";
    // Drops whatever entries the list may hold after construction, so the ranges depend on the
    // entries added below alone.
    liste->Beschreibungen.clear();
    // Equal limits stand for the full range of the type: 0 and 0 with dtBYTE print as 0 .. 255, 3
    // and 3 with dtINT16 as -32768 .. 32767. Differing limits are printed themselves, with a
    // decimal comma: 60.5 becomes 60,5.
    struct Fall {
        TDatentyp typ;
        double unten, oben;
        const char* einheit;
    } faelle[] = {{dtBYTE, 0, 0, "%"}, {dtINT16, 3, 3, "K"}, {dtSINGLE, -20, 60.5, "s"}};
    int id = 1;
    for (const Fall& fall : faelle) {
        auto p = std::make_unique<TObj_ParamInfo>();
        p->Geraetecode = GeraetecodeKRP;
        p->ID = id;
        p->MAX_VERSION = 65535;
        p->TYP = fall.typ;
        p->UNTER_GRENZE = fall.unten;
        p->OBER_GRENZE = fall.oben;
        p->Einheitentext = fall.einheit;
        p->Langtext = "Langtext " + std::to_string(id);
        liste->Beschreibungen.push_back(std::move(p));
        TKanal k = Kanal(4, 254, 1, ("P" + std::to_string(id)).c_str());
        // CSV_ID and ID tie the channel to the description that carries the same Geraetecode and
        // ID.
        k.CSV_ID = GeraetecodeKRP;
        // The increment belongs in this last use of id, since the description, its long text and
        // the channel name must all carry the same number.
        k.ID = static_cast<uint16_t>(id++);
        KanalAnhaengen(Konfiguration, k);
    }
    // No description has ID 77, so this channel prints its name and address without list name,
    // range or long text.
    TKanal ohne = Kanal(9, 253, 1, "Ohne");
    ohne.CSV_ID = GeraetecodeKRP;
    ohne.ID = 77;
    KanalAnhaengen(Konfiguration, ohne);
    ParamInfoListen.push_back(std::move(liste));
    f->M_ListeDerProgrammierbarenParameterdrucken->trigger();
    // The lists are shared beyond this test, so they are emptied again, and after the print
    // because the range texts come from them.
    ParamInfoListen.clear();
    const std::vector<std::string> zeilen = PdfZeilen();
    // Skips the two header lines and the line of column headings.
    EXPECT_EQ(std::vector<std::string>(zeilen.begin() + 3, zeilen.end()),
              (std::vector<std::string>{"P1 | 4 | KRP7701 | 0 .. 255 %", "Langtext 1", "P2 | 4 | KRP7701 | -32768 .. 32767 K",
                                        "Langtext 2", "P3 | 4 | KRP7701 | -20 .. 60,5 s", "Langtext 3", "Ohne | 9"}))
        << PdfText();
}

TEST_F(Druckfenster, CancelledDialogPrintsNothing) {
    KanalAnhaengen(Konfiguration, Kanal(5, 0, 3, "Licht"));
    abbrechen = true;
    // A marker text: if the cancelled command wrote any status and left it there, the marker would
    // be gone.
    f->Panels[0]->setText("vorher");
    f->M_AllesDrucken->trigger();
    EXPECT_EQ(dialoge, 1);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(Panel0(), "vorher");
    EXPECT_FALSE(DruckLaeuft());
}

TEST_F(Druckfenster, JobThatCannotStartShowsAnError) {
    // The folder "fehlt" does not exist, so the output file cannot be created.
    pdf = (dir.path() / "fehlt" / "druck.pdf").string();
    // The group list is printed even without groups, unlike the channel lists, so an empty
    // configuration gets as far as starting the job.
    f->M_GruppenllisteDrucken->trigger();
    EXPECT_TRUE(boxen.Gefragt("Der Druckauftrag konnte nicht gestartet werden!"));
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(DruckLaeuft());
}

// A PDF file the user made read-only is not printed over, also for root; a link to a PDF file stays a
// link, and the file it points to gets the printout.
TEST_F(Druckfenster, AWriteProtectedPdfFileIsNotPrintedOver) {
    pdf = (dir.path() / "alt.pdf").string();
    krbsw_test::writeFile(pdf, std::string("alter Ausdruck"));
    // Root can open a file for writing despite mode 0444, so a failed open alone would not bring
    // about this refusal.
    ASSERT_EQ(::chmod(pdf.c_str(), 0444), 0);
    boxen.texte.clear();
    f->M_GruppenllisteDrucken->trigger();
    EXPECT_TRUE(boxen.Gefragt("Der Druckauftrag konnte nicht gestartet werden!"));
    const auto b = krbsw_test::readFile(pdf);
    EXPECT_EQ(std::string(b.begin(), b.end()), "alter Ausdruck");
    EXPECT_FALSE(DruckLaeuft());

    ASSERT_EQ(::chmod(pdf.c_str(), 0644), 0);
    const std::string ziel = pdf;
    pdf = (dir.path() / "verweis.pdf").string();
    // The relative target is resolved from the folder of the link, which is also where alt.pdf
    // lies.
    fs::create_symlink("alt.pdf", pdf);
    f->M_GruppenllisteDrucken->trigger();
    EXPECT_TRUE(fs::is_symlink(pdf));
    EXPECT_EQ(Seiten(), 1);
    // Reads the target by its own name: the old text must have given way to a PDF header there,
    // not just behind the link.
    const auto gedruckt = krbsw_test::readFile(ziel);
    EXPECT_EQ(std::string(gedruckt.begin(), gedruckt.begin() + 5), "%PDF-");
}

// A PDF file that cannot be written whole (the disk full after 4096 bytes) is never left cut short
// as a finished printout: the old file stays as it was, no temporary file is left, and the status
// bar and a box say that the printout failed. With room again, the same printout replaces the file.
TEST_F(Druckfenster, APdfFileThatCannotBeWrittenWholeKeepsTheOldFileAndSaysSo) {
    pdf = (dir.path() / "alt.pdf").string();
    krbsw_test::writeFile(pdf, std::string("alter Ausdruck"));
    KanalAnhaengen(Konfiguration, Kanal(5, 0, 3, "Licht Halle"));
    boxen.texte.clear();
    {
        // The limit lasts to the end of this block, so it covers the print but not the checks or
        // the second print.
        const krbsw_test::FileSizeLimit voll(4096);
        f->M_KanallisteDrucken->trigger();
    }
    const auto b = krbsw_test::readFile(pdf);
    // Compared inside EXPECT_TRUE so that a failure reports the size instead of dumping a binary
    // PDF.
    EXPECT_TRUE(std::string(b.begin(), b.end()) == "alter Ausdruck") << "the file holds " << b.size() << " bytes";
    EXPECT_EQ(Panel0(), "Ausdruck fehlgeschlagen!");
    ASSERT_EQ(boxen.texte.size(), 1u);
    // EFBIG is the error a write gets when it would exceed the file size limit, so the box must
    // pass on the system's own reason.
    EXPECT_EQ(boxen.texte[0], "Der Ausdruck konnte nicht in \"" + pdf + "\" gespeichert werden: " +
                                  SystemfehlerText(EFBIG) + "\r\nDie bisherige Datei bleibt erhalten.");
    std::vector<std::string> eintraege;
    for (const auto& e : fs::directory_iterator(dir.path())) eintraege.push_back(e.path().filename().string());
    // The old file being the sole entry shows that no temporary file stayed behind.
    EXPECT_EQ(eintraege, std::vector<std::string>{"alt.pdf"});
    EXPECT_FALSE(DruckLaeuft());

    boxen.texte.clear();
    f->M_KanallisteDrucken->trigger();
    EXPECT_TRUE(boxen.texte.empty());
    EXPECT_EQ(Panel0(), "Ausdruck abgeschlossen!");
    EXPECT_NE(PdfText().find("Licht Halle"), std::string::npos);
}

TEST_F(Druckfenster, DayProgramsWithChannelsThroughTheSelection) {
    KanalAnhaengen(Konfiguration, Kanal(7, 255, 2, "Pumpe"));
    GruppeAnhaengen(Konfiguration, "Alle", {1});
    // The numbers in braces count from 1: this switching operation drives group 1, which holds
    // channel 1, the pump.
    SchaltvorgangAnhaengen(Konfiguration, "Morgens", Uhr(6, 30), {1});
    // Has no groups but activates profile 2, so it prints a profile line where the other prints
    // its channels.
    SchaltvorgangAnhaengen(Konfiguration, "Abends", Uhr(20, 0), {}, 2);
    TagesprogrammAnhaengen(Konfiguration, "Werktag", {1, 2});
    TagesprogrammAnhaengen(Konfiguration, "Feiertag", {2});
    std::vector<std::string> angeboten;
    // Stands in for the user in the selection window: notes the names offered, ticks "Werktag" and
    // presses OK. B_OKClick sets the result that is handed back to the command.
    ModalAnzeigeSetzen([&](QDialog& d) {
        auto& auswahl = dynamic_cast<TF_TagProgDruckAuswahl&>(d);
        for (int i = 0; i < auswahl.CBL_TagProgAuswahl->count(); ++i) {
            angeboten.push_back(FromQString(auswahl.CBL_TagProgAuswahl->item(i)->text()));
            if (auswahl.CBL_TagProgAuswahl->item(i)->text() == "Werktag")
                auswahl.CBL_TagProgAuswahl->item(i)->setCheckState(Qt::Checked);
        }
        auswahl.B_OKClick();
        return d.result();
    });
    f->M_TagesprogrammlisteMitKanaelendrucken->trigger();
    // The names are offered in alphabetical order, although "Werktag" was added first.
    EXPECT_EQ(angeboten, (std::vector<std::string>{"Feiertag", "Werktag"}));
    const std::vector<std::string> zeilen = PdfZeilen();
    // Three header lines and four lines for "Werktag". The check has to stop the test on failure
    // because the indices below reach up to 6.
    ASSERT_EQ(zeilen.size(), 7u) << PdfText();
    EXPECT_EQ(zeilen[3], "Werktag | 06:30:00 | Morgens");
    EXPECT_EQ(zeilen[4], "Busadr. 7, KRQ am Bus , Kanal 2 : | Pumpe | EIN");
    // The program name stands on the first line of its program alone, so the second operation
    // starts with its time.
    EXPECT_EQ(zeilen[5], "20:00:00 | Abends");
    EXPECT_EQ(zeilen[6], "Profil 2 aktiviert");

    // The plain item prints both, without channels.
    fs::remove(pdf);
    // The previous PDF is gone, so the text read below must come from this command. A modal window
    // shown here fails the test and is answered with 0, which is QDialog::Rejected.
    ModalAnzeigeSetzen([](QDialog&) -> int { ADD_FAILURE() << "no selection for the plain list"; return 0; });
    f->M_Tagesprogrammlistedrucken->trigger();
    const std::string schlicht = PdfText();
    EXPECT_NE(schlicht.find("Feiertag"), std::string::npos);
    EXPECT_EQ(schlicht.find("Busadr."), std::string::npos);
}

TEST_F(Druckfenster, SelectionWindowRefusesNothingTicked) {
    TF_TagProgDruckAuswahl auswahl(f.get());
    auswahl.NamenSetzen({"B", "A"});
    EXPECT_EQ(FromQString(auswahl.CBL_TagProgAuswahl->item(0)->text()), "A");
    // Shown first, so that being visible after the refused OK proves that the window stayed open.
    auswahl.show();
    auswahl.B_OKClick();
    EXPECT_TRUE(boxen.Gefragt("Es wurde kein Tagesprogramm zum Drucken ausgew\xE4hlt!"));
    EXPECT_TRUE(auswahl.isVisible());
    auswahl.B_AllesAuswaehlenClick();
    EXPECT_TRUE(auswahl.Gewaehlt("A") && auswahl.Gewaehlt("B"));
    // This button takes all ticks away again.
    auswahl.BitBtn1Click();
    EXPECT_FALSE(auswahl.Gewaehlt("A") || auswahl.Gewaehlt("B"));
    auswahl.B_AllesAuswaehlenClick();
    auswahl.B_OKClick();
    EXPECT_EQ(auswahl.result(), QDialog::Accepted);
}

// The texts panel 0 is painted with.
class TStatusaufzeichnung : public QObject {
public:
    // Records while a command runs, because the closing status text replaces the running one
    // before trigger() returns. Qt drops the filter when this object is destroyed, so a recorder
    // can live for a single command.
    explicit TStatusaufzeichnung(QLabel* panel) : panel_(panel) { panel->installEventFilter(this); }
    std::vector<std::string> texte;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == panel_ && e->type() == QEvent::Paint) {
            const std::string t = FromQString(panel_->text());
            // Repeated paints of an unchanged text are recorded once.
            if (texte.empty() || texte.back() != t) texte.push_back(t);
        }
        // Returning false passes the event on, so the label still paints itself.
        return false;
    }

private:
    QLabel* panel_;
};

TEST_F(Druckfenster, StatusTextsOfTheCommands) {
    KanalAnhaengen(Konfiguration, Kanal(5, 0, 3, "Licht"));
    // Both kinds of channel and a day program must exist, or some of the commands below would
    // refuse instead of printing.
    KanalAnhaengen(Konfiguration, Kanal(3, 254, 21, "Sollwert", 2));
    TagesprogrammAnhaengen(Konfiguration, "Werktag", {});
    ModalAnzeigeSetzen([](QDialog& d) {
        auto& auswahl = dynamic_cast<TF_TagProgDruckAuswahl&>(d);
        auswahl.B_AllesAuswaehlenClick();
        auswahl.B_OKClick();
        return d.result();
    });
    f->show();
    {
        // Panel 0 paints once the window is exposed.
        TStatusaufzeichnung probe(f->Panels[0]);
        // Ends with the first recorded paint; the ten seconds keep a window that is not exposed
        // from hanging the test.
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (probe.texte.empty() && std::chrono::steady_clock::now() < ende) {
            QApplication::processEvents();
            f->Panels[0]->repaint();
        }
        ASSERT_FALSE(probe.texte.empty());
    }
    f->Timer1->stop();  // in case showing the window started it again
    struct Fall {
        QAction* befehl;
        const char* status;
    } faelle[] = {
        {f->M_KanallisteDrucken, "Kanalliste wird gedruckt..."},
        {f->M_ListeDerProgrammierbarenParameterdrucken, "Liste der programmierbaren Parameter wird gedruckt..."},
        {f->M_GruppenllisteDrucken, "Gruppenliste wird gedruckt..."},
        {f->M_Schaltvorgangslistedrucken, "Schaltvorgangsliste wird gedruckt..."},
        {f->M_Tagesprogrammlistedrucken, "Tagesprogrammliste wird gedruckt..."},
        {f->M_TagesprogrammlisteMitKanaelendrucken, "Tagesprogrammliste wird gedruckt..."},
        {f->M_Wochenprogrammlistedrucken, "Wochenprogrammliste wird gedruckt..."},
        {f->M_Ausnahmenlistedrucken, "Ausnahmetabelle wird gedruckt..."},
        {f->M_AllesDrucken, "KRB-Konfiguration wird gedruckt..."},
    };
    for (const Fall& fall : faelle) {
        // Clears the closing text of the previous command, which would otherwise satisfy the last
        // check of this pass.
        f->Panels[0]->setText("-");
        TStatusaufzeichnung aufzeichnung(f->Panels[0]);
        fall.befehl->trigger();
        QApplication::processEvents();
        // A status that was set but not painted before the job ended is missing here, so the
        // command has to repaint the panel while it works.
        EXPECT_NE(std::find(aufzeichnung.texte.begin(), aufzeichnung.texte.end(), fall.status), aufzeichnung.texte.end())
            << fall.status;
        EXPECT_EQ(Panel0(), "Ausdruck abgeschlossen!") << fall.status;
    }
    // One printer dialog for each of the nine commands; the selection window runs through the
    // other hook and is not counted.
    EXPECT_EQ(dialoge, 9);
    EXPECT_TRUE(boxen.texte.empty());
}

TEST_F(Druckfenster, TickLeavesTheStatusAloneDuringAJob) {
    // An A4 page in 0.1 mm. Starting the job directly on a canvas keeps it open while the test
    // ticks by hand.
    platform::RecordingCanvas flaeche(2100, 2970);
    ASSERT_TRUE(DruckBeginnen(flaeche));
    f->Panels[0]->setText("Kanalliste wird gedruckt...");
    f->Panels[2]->setText("x");
    f->Timer1Timer();
    EXPECT_EQ(Panel0(), "Kanalliste wird gedruckt...");
    // The tick leaves the other panel alone as well while a job is open.
    EXPECT_EQ(FromQString(f->Panels[2]->text()), "x");
    DruckBeenden();
    // The job's last status text stays a few ticks; then the file name shows again.
    f->Timer1Timer();
    EXPECT_EQ(Panel0(), "Kanalliste wird gedruckt...");
    // Runs kStatusmeldungTicks + 1 times, on top of the single tick above, so the waiting time has
    // passed for certain.
    for (int i = 0; i <= TForm1::kStatusmeldungTicks; ++i) f->Timer1Timer();
    EXPECT_EQ(Panel0(), "/home/krb/anlage.KRB");
}

TEST_F(Druckfenster, EverythingOnLetter) {
    seitenformat = QPageSize::Letter;
    KanalAnhaengen(Konfiguration, Kanal(5, 0, 3, "Licht"));
    GruppeAnhaengen(Konfiguration, "Gruppe", {1});
    f->M_AllesDrucken->trigger();
    // Six lists, each on a page of its own. There is no parameter channel, and no parameter list
    // is among the titles.
    EXPECT_EQ(Seiten(), 6);
    const std::string text = PdfText();
    std::size_t pos = 0;
    for (const char* titel : {"Verwendete Schaltkan", "Definierte Gruppen:", "Definierte Schaltvorg",
                              "Definierte Tagesprogramme:", "Wochenprogramm:", "Definierte Ausnahmetage:"}) {
        // Searching on from the previous hit checks the order too. After a miss pos is npos, so
        // the titles that follow are reported as missing as well.
        pos = text.find(titel, pos);
        EXPECT_NE(pos, std::string::npos) << titel;
    }
    // Letter is 215.9 mm wide: the 40 % column lies at 250 + round((2059 - 250) * 0.4) + 30.
    const TWort* spalte = Wort("Bus-Adresse");
    ASSERT_NE(spalte, nullptr);
    // The right edge R lies 100 inside the paper: 2159 - 100 = 2059, as 2100 - 100 = 2000 on A4.
    // 1809 * 0.4 is 723.6, rounded to 724, and 250 + 724 + 30 gives 1004.
    EXPECT_NEAR(spalte->x, 1004, 3);
    EXPECT_EQ(Panel0(), "Ausdruck abgeschlossen!");
}

}  // namespace
