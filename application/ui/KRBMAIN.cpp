#include "KRBMAIN.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QListWidget>
#include <QTreeWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "Editorseiten.h"
#include "Form_Aboutbox.h"
#include "Form_Logfile.h"
#include "Form_Start.h"
#include "Gruppenseite.h"
#include "Hilfe.h"
#include "Hilfedatei.h"
#include "Schaltvorgangsseite.h"
#include "Tagesprogrammseite.h"
#include "Wochenprogrammseite.h"
#include "Ausnahmeseite.h"
#include "schltinf.h"
#include "KRBCOM.h"
#include "KRBScan.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kennzahl.h"
#include "Modal.h"
#include "Unit_OBJ_Sockel.h"
#include "vrbeing.h"
#include "form_Verbindungswahl.h"
#include "progress.h"
#include "program_folder.h"
#include "KRBCSV.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "blocking_wait.h"
#include "blocking_wait_ui.h"
#include "KommandozeileAuswerten.h"
#include "Konfigurationsdatei.h"
#include "Programmeinstellungen.h"
#include "Scanbus.h"
#include "monitor.h"
#include "form_ParamMonitor.h"
#include "Unit_obj_TCSV_Basisklasse.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "obj_ParamInfo.h"
#include "clock.h"
#include "file_lookup.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "program_folder_lock.h"
#include "qt_text.h"
#include "swtools10.h"
#include "texte.h"
#include "drucker.h"
#include "Form_TagProgDruckAuswahl.h"

int TForm1::StartPauseMs = 100;
int TForm1::BeendenPauseMs = 5000;
int TForm1::VerbindungsWartezeitMs = 5000;
int TForm1::UhrRuecklesePauseMs = 2000;

namespace {

TDateiDialogAnzeige g_dateiDialog;

std::string Tx(const char* text) { return Sprache.Uebersetzen(text); }

QToolButton* Knopf(QWidget* parent, const char* name, const char* text, bool umschaltbar = true) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(ToQString(text));
    b->setCheckable(umschaltbar);
    return b;
}

QWidget* Seite(QTabWidget* seiten, const char* name) {
    auto* w = new QWidget(seiten);
    w->setObjectName(name);
    seiten->addTab(w, ToQString(name));
    return w;
}

QAction* Eintrag(QMenu* menu, const char* name, const char* text) {
    QAction* a = menu->addAction(ToQString(text));
    a->setObjectName(name);
    return a;
}

// The connection file's name without folder and extension, for the status bar.
std::string Verbindungsname() { return DateinameOhneEndung(Einstellungen.lastconnection); }

}  // namespace

void TForm1::DateiDialogSetzen(TDateiDialogAnzeige anzeige) { g_dateiDialog = std::move(anzeige); }

TForm1::TForm1(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("Form1");
    setWindowTitle(ToQString("System Timer-Konfigurationssoftware"));
    FortschrittHinweiseHookSetzen([] { FortschrittHinweiseZuweisen(); });
    ControlsAnlegen();
    // While the program waits for the controller without processing window messages, the window is
    // painted and its clock runs; it takes no input but the clicks on the cancel buttons, and no
    // timer runs.
    BlockingWaitHandlingInstall();
    BlockingWaitPainterSet([this] { UhrZeigen(); });
    BlockingWaitCancelControl(B_ScanAbbrechen);
    BlockingWaitCancelControl(B_BusScanAbbruch);
    // The controller's identification shows in the start page.
    VerbindungstextHookSetzen([this](const std::string& text) { L_Verbindung->setText(ToQString(text)); });
    FormCreate();
}

TForm1::~TForm1() {
    BlockingWaitPainterSet({});
    VerbindungstextHookSetzen({});
    // Focus changes while the window's controls go away are no more the pages' concern.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    paramMonitor_.reset();
    FormDestroy();
    if (Form6 != nullptr && Form6->parent() == this) Form6 = nullptr;
    if (Form5 != nullptr && Form5->parent() == this) Form5 = nullptr;
    if (F_TagProgDruckAuswahl != nullptr && F_TagProgDruckAuswahl->parent() == this) F_TagProgDruckAuswahl = nullptr;
}

void TForm1::ControlsAnlegen() {
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    M_Datei = MainMenu->addMenu(ToQString("&Datei"));
    M_Datei->setObjectName("M_Datei");
    M_Neu = Eintrag(M_Datei, "M_Neu", "&Neu");
    M_Laden = Eintrag(M_Datei, "M_Laden", "&Laden...");
    M_Speichern = Eintrag(M_Datei, "M_Speichern", "&Speichern");
    M_Speichernunter = Eintrag(M_Datei, "M_Speichernunter", "Speichern &unter...");
    M_Datei->addSeparator();
    M_Beenden = Eintrag(M_Datei, "M_Beenden", "&Beenden");
    M_Konfiguration = MainMenu->addMenu(ToQString("&Konfiguration"));
    M_Konfiguration->setObjectName("M_Konfiguration");
    M_Neuerstellen = Eintrag(M_Konfiguration, "M_Neuerstellen", "&Neu erstellen");
    M_InKRBschreiben = Eintrag(M_Konfiguration, "M_InKRBschreiben", "In KRB s&chreiben");
    M_AusKRBlesen = Eintrag(M_Konfiguration, "M_AusKRBlesen", "Aus KRB &lesen");
    M_Monitore = MainMenu->addMenu(ToQString("&Monitor"));
    M_Monitore->setObjectName("M_Monitore");
    QMenu* monitore = M_Monitore->addMenu(ToQString("&Monitor"));
    monitore->setObjectName("M_MonitorMenue");
    M_Monitor = monitore->menuAction();
    M_Monitor->setObjectName("M_Monitor");
    M_SchaltkanalMonitor = Eintrag(monitore, "M_SchaltkanalMonitor", "&Schaltkan\xE4le");
    M_ParameterMonitor = Eintrag(monitore, "M_ParameterMonitor", "&Programmierbare Parameter");
    M_Drucken = MainMenu->addMenu(ToQString("D&rucken"));
    M_Drucken->setObjectName("M_Drucken");
    DruckmenueAnlegen();
    M_Ereignisprotokoll = Eintrag(M_Drucken, "M_Ereignisprotokoll", "&Ereignisprotokoll in Editor anzeigen");
    M_Einstellungen = MainMenu->addMenu(ToQString("&Einstellungen"));
    M_Einstellungen->setObjectName("M_Einstellungen");
    M_Verbindung = Eintrag(M_Einstellungen, "M_Verbindung", "&Verbindung");
    M_Online = Eintrag(M_Einstellungen, "M_Online", "&Verbinden");
    M_Programm = Eintrag(M_Einstellungen, "M_Programm", "&Programm");
    M_KRB7701 = Eintrag(M_Einstellungen, "M_KRB7701", "&KRB");
    M_Hilfe = MainMenu->addMenu(ToQString("&Hilfe"));
    M_Hilfe->setObjectName("M_Hilfe");
    // F1 opens the help of the page shown (HilfetasteEinrichten); this item opens the contents.
    M_Inhalt = Eintrag(M_Hilfe, "M_Inhalt", "&Inhalt");
    M_LogDateianzeigen = Eintrag(M_Hilfe, "M_LogDateianzeigen", "Log-Datei anzeigen");
    M_Versionsinformation = Eintrag(M_Hilfe, "M_Versionsinformation", "&Info anzeigen");
    layout->setMenuBar(MainMenu);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    B_Gruppe = Knopf(ToolBar1, "B_Gruppe", "Schaltgruppe");
    B_Schaltvorgang = Knopf(ToolBar1, "B_Schaltvorgang", "Schaltvorgang");
    B_Tagesprogramm = Knopf(ToolBar1, "B_Tagesprogramm", "Tagesprogramm");
    B_Wochenprogramm = Knopf(ToolBar1, "B_Wochenprogramm", "Wochenprogramm");
    B_Ausnahmen = Knopf(ToolBar1, "B_Ausnahmen", "Ausnahmen");
    B_Online = Knopf(ToolBar1, "B_Online", "Verbinden");
    for (QToolButton* b : {B_Gruppe, B_Schaltvorgang, B_Tagesprogramm, B_Wochenprogramm, B_Ausnahmen, B_Online}) {
        ToolBar1->addWidget(b);
        // Buttons that look like buttons, not like the text of a flat tool bar.
        b->setAutoRaise(false);
    }
    layout->addWidget(ToolBar1);

    Seiten = new QTabWidget(this);
    Seiten->setObjectName("Seiten");
    Seiten->tabBar()->hide();
    Gruppe = Seite(Seiten, "Gruppe");
    Schaltvorgang = Seite(Seiten, "Schaltvorgang");
    Tagesprogramm = Seite(Seiten, "Tagesprogramm");
    Wochenprogramm = Seite(Seiten, "Wochenprogramm");
    Ausnahmen = Seite(Seiten, "Ausnahmen");
    LOGO = Seite(Seiten, "LOGO");
    ProgrammEinstellungen = Seite(Seiten, "ProgrammEinstellungen");
    KRB_Uhrzeit = Seite(Seiten, "KRB_Uhrzeit");
    Scanbus = Seite(Seiten, "Scanbus");
    Programmierung = Seite(Seiten, "Programmierung");
    layout->addWidget(Seiten, 1);

    auto* logo = new QVBoxLayout(LOGO);
    L_Verbindung = new QLabel(LOGO);
    L_Verbindung->setObjectName("L_Verbindung");
    L_Version = new QLabel(LOGO);
    L_Version->setObjectName("L_Version");
    L_Hilfe = new QLabel(ToQString("Hilfe erhalten Sie mit der Taste F1."), LOGO);
    L_Hilfe->setObjectName("L_Hilfe");
    logo->addStretch();
    logo->addWidget(L_Verbindung);
    logo->addWidget(L_Version);
    logo->addWidget(L_Hilfe);

    EinstellungsseiteAnlegen();
    UhrseiteAnlegen();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    const int breiten[3] = {350, 220, 50};
    for (int i = 0; i < 3; ++i) {
        Panels[i] = new QLabel(StatusBar);
        Panels[i]->setObjectName(QString("Panel%1").arg(i));
        Panels[i]->setMinimumWidth(breiten[i]);
        if (i > 0) Panels[i]->setAlignment(Qt::AlignCenter);
        StatusBar->addWidget(Panels[i], i == 0 ? 0 : 0);
    }
    layout->addWidget(StatusBar);

    auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        return t;
    };
    Timer1 = timer("Timer1", 1000);
    StartTimer = timer("StartTimer", StartPauseMs);
    Kennzahltimer = timer("Kennzahltimer", 1000);
    LucaSyncTimer = timer("LucaSyncTimer", 250);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(StartTimer, &QTimer::timeout, this, [this] { StartTimerTimer(); });
    connect(Kennzahltimer, &QTimer::timeout, this, [this] { KennzahltimerTimer(); });
    connect(LucaSyncTimer, &QTimer::timeout, this, [this] { LucaSyncTimerTimer(); });
    Kennzahltimer->start();
    LucaSyncTimer->start();

    connect(M_Neu, &QAction::triggered, this, [this] { M_NeuClick(); });
    connect(M_Laden, &QAction::triggered, this, [this] { M_LadenClick(); });
    connect(M_Speichern, &QAction::triggered, this, [this] { M_SpeichernClick(); });
    connect(M_Speichernunter, &QAction::triggered, this, [this] { M_SpeichernunterClick(); });
    connect(M_Beenden, &QAction::triggered, this, [this] { M_BeendenClick(); });
    connect(M_Neuerstellen, &QAction::triggered, this, [this] { M_NeuerstellenClick(); });
    connect(M_Verbindung, &QAction::triggered, this, [this] { M_VerbindungClick(); });
    connect(M_Online, &QAction::triggered, this, [this] { B_OnlineClick(); });
    connect(M_InKRBschreiben, &QAction::triggered, this, [this] { M_InKRBschreibenClick(); });
    connect(M_AusKRBlesen, &QAction::triggered, this, [this] { M_AusKRBlesenClick(); });
    connect(B_Online, &QToolButton::clicked, this, [this] { B_OnlineClick(); });
    connect(M_Programm, &QAction::triggered, this, [this] { M_ProgrammClick(); });
    connect(M_KRB7701, &QAction::triggered, this, [this] { M_KRB7701Click(); });
    connect(M_Ereignisprotokoll, &QAction::triggered, this, [this] { M_EreignisprotokollClick(); });
    connect(M_Inhalt, &QAction::triggered, this, [this] { M_InhaltClick(); });
    connect(M_LogDateianzeigen, &QAction::triggered, this, [this] { M_LogDateianzeigenClick(); });
    connect(M_Versionsinformation, &QAction::triggered, this, [this] { M_VersionsinformationClick(); });
    // The user's changes only: where the program shows an address, it blocks the signal.
    connect(SE_MasterNr, &QLineEdit::textChanged, this, [this] {
        if (einstellungenGelesen_) SE_MasterNrChange();
    });
    GruppenseiteAnlegen();
    ScanbusseiteAnlegen();
    ProgrammierseiteAnlegen();
    MonitorAnlegen();
    SchaltvorgangsseiteAnlegen();
    TagesprogrammseiteAnlegen();
    WochenprogrammseiteAnlegen();
    AusnahmeseiteAnlegen();
    // The pages take Enter for themselves: no button of the window is pressed by it.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

// ---------------------------------------------------------------------------------------------------
// Start

bool TForm1::BeschreibungsdateienLaden() {
    struct Datei {
        const char* name;
        const char* meldung;
        TCSV_PNET_GeraeteKlasse** tabelle;
    };
    const Datei dateien[] = {
        {"KRB7701.CSV", "Die Ger\xE4" "tedatei f\xFC" "r den KRB7701 konnte nicht gelesen werden!",
         &GeraetebeschreibungKRB},
        {"KRP7701.CSV", "Die Ger\xE4" "tedatei f\xFC" "r den KRP7701 konnte nicht gelesen werden!",
         &GeraetebeschreibungKRP},
        {"KRQ7701.CSV", "Die Ger\xE4" "tedatei f\xFC" "r den KRQ7701 konnte nicht gelesen werden!",
         &GeraetebeschreibungKRQ},
    };
    for (const Datei& d : dateien) {
        delete *d.tabelle;
        *d.tabelle = nullptr;
        auto tabelle = std::make_unique<TCSV_PNET_GeraeteKlasse>("", d.name);
        if (!tabelle->TabelleLaden()) {
            Ergebnis.Ergebniscode = -1010;
            Ergebnis.Meldung = Tx(d.meldung);
            AddLogLine(Ergebnis.Meldung);
            return false;
        }
        *d.tabelle = tabelle.release();
    }
    return true;
}

bool TForm1::ParameterlistenLaden() {
    const std::string ordner = platform::ProgramFolder();
    std::vector<std::string> namen;
    std::error_code fehler;
    for (std::filesystem::directory_iterator eintrag(ordner, fehler), ende; !fehler && eintrag != ende;
         eintrag.increment(fehler)) {
        const std::string name = eintrag->path().filename().string();
        const std::string gross = Grossbuchstaben(name);
        if (gross.size() >= 6 && gross.compare(0, 2, "KR") == 0 && gross.compare(gross.size() - 4, 4, ".CSV") == 0)
            namen.push_back(name);
    }
    std::sort(namen.begin(), namen.end());
    bool erkannt = false;
    for (const std::string& name : namen) {
        if (!IstBeschreibungsdatei(ordner + "/" + name)) continue;
        erkannt = true;
        if (startfenster_) {
            startfenster_->StatusSetzen(
                Format(Tx("Parameterliste f\xFC" "r %s wird geladen..."), Grossbuchstaben(name)));
        }
        auto& liste = ParamInfoListen.emplace_back(std::make_unique<Tobj_ParaminfoList>(ordner, name));
        if (liste->Ladezustand == -1)
            MsgDlg.Zeigen(Format(Tx("Die CSV-Datei \"%s\" konnte nicht gelesen werden!"), Grossbuchstaben(name)),
                          mtFehler, 0, mbOK);
    }
    return erkannt;
}

void TForm1::ParameterlistenFreigeben() { ParamInfoListen.clear(); }

void TForm1::FormCreate() {
    // 1. The command line.
    std::string meldung;
    Ergebnis.Ergebniscode = KommandozeileAuswerten(meldung);
    Ergebnis.Meldung = meldung;
    // 2. The language (the evaluation of the command line has already taken it).
    SpracheNr = static_cast<uint8_t>(Laufsprache());
    try {
        Sprache.SpracheSchreiben(SpracheNr);
    } catch (const std::exception& e) {
        AddLogLine(e.what());
    }
    Sprache.WoerterbuchLaden(true);
    // A batch run, and a failed start that ends like one, holds the program folder until its result
    // file is written, so that runs sharing the folder take turns with its log and result files.
    if (Kommandozeilenbetrieb || Ergebnis.Ergebniscode < 0) ProgramFolderTake();
    // 3. Translated texts.
    TfrmBasis::FormCreate();
    // 4.
    static const char* const tage[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                                        "Samstag"};
    for (int i = 0; i < 7; ++i) Wochentagsnamen[i] = Tx(tage[i]).substr(0, 12);
    KeineSchalthandlungenText = Tx("_Keine Schalthandlungen_");
    Ergebnis.Start = platform::LocalNowDateTime();
    Dezimaltrenner = DezimaltrennzeichenLesen();
    // 5.
    StartTimer->stop();
    StatusmeldungZaehler = -1;
    L_Verbindung->clear();
    // 6. The version from the about box.
    aboutBox_ = std::make_unique<TF_AboutBox>(this);
    std::string datum;
    aboutBox_->Produktversion(VersionsText);
    aboutBox_->Dateidatum(datum);
    VersionsZeile = Format(Tx("KRB-SW V %s vom %s f\xFC" "r KRB ab V%s!"), VersionsText, datum, "2.00");
    // 7. The start window; the log window receives the program's log lines and keeps the log file.
    startfenster_ = std::make_unique<TF_Start>();
    startfenster_->VersionSetzen(VersionsText);
    startfenster_->StatusSetzen(Tx("Ger\xE4" "tedateien werden gelesen..."));
    logfenster_ = std::make_unique<TF_LogFile>();
    LogfensterAnmelden(logfenster_.get());
    // 8. The device description tables; the first that fails ends the start.
    bool weiter = BeschreibungsdateienLaden();
    if (weiter) {
        // 9. The programmable-parameter descriptions, which parameter channels need.
        ParameterlistenLaden();
        // 10.
        startfenster_->StatusSetzen(Tx("Letzte Konfiguration wird geladen..."));
        Abbruch = false;
        HauptfensterHinweiseZuweisen();
        // 11. The settings.
        EinstellungenStarten();
        einstellungenGelesen_ = true;
        HauptfensterHinweiseZuweisen();
        // 12.
        if (Einstellungen.storewindowpos) PositionLaden();
        HinweiseSchalten(Einstellungen.hint);
        // 13.
        HilfedateiErmitteln(SpracheNr, Hilfedatei);
        HilfetasteEinrichten();
        // 14. A rejected command line.
        if (Ergebnis.Ergebniscode < 0) {
            AddLogLine(Ergebnis.Meldung);
            Kommandozeilenbetrieb = true;
            weiter = false;
        }
    }
    if (weiter) {
        // 15. The command line overrides the settings.
        if (!Ergebnis.Meldung.empty()) AddLogLine(Ergebnis.Meldung);
        if (Kommandozeilenbetrieb) logfenster_->BeiEintragZeigen = true;
        // A LOAD: section without FILE= keeps the last file (an empty name could never be stored).
        if (KommandozeileLaden && !KommandozeileDatei.empty()) Einstellungen.filename = KommandozeileDatei;
        if (!KommandozeileVerbindung.empty()) Einstellungen.lastconnection = KommandozeileVerbindung;
        if (KommandozeileBusadresse != 0) {
            Einstellungen.krbbusadr = KommandozeileBusadresse;
            Einstellungen.busscan = false;
        }
        // 16. The serial component of the last connection; without one, the user chooses (never
        // in batch mode: nobody could answer).
        if (!Einstellungen.lastconnection.empty()) {
            KommunikationErzeugen(Einstellungen.lastconnection);
            if (Kommunikation) Kommunikation->Geraetetypmaske = 99;
        } else if (!Kommandozeilenbetrieb) {
            M_VerbindungClick();
        }
        if (!Kommunikation) KommunikationErzeugen("");
        // 17.
        if (KommandozeileBusadresse != 0) Einstellungen.krbbusadr = KommandozeileBusadresse;
        if (KommandozeileKopplerId != 0 && Kommunikation) Kommunikation->KopplerIdSetzen(KommandozeileKopplerId);
        // 18.
        GeraeteinfoAuftraegeAnlegen();
        // 19.-21. The last configuration file.
        const std::string datei = Einstellungen.filename;
        struct stat st {};
        const bool vorhanden = !datei.empty() && ::stat(datei.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        TLadeluecken luecken;
        if (!vorhanden || !DateiLaden(datei, luecken)) {
            KonfigurationLeeren(Konfiguration, true);
            // Nothing may later be stored over a file that did not load.
            if (vorhanden) Einstellungen.filename = StandardKonfigurationsdatei();
            if (KommandozeileLaden && !KommandozeileDatei.empty()) {
                Ergebnis.Meldung = Format(Tx("Die Konfigurationsdatei \"%s\" konnte nicht geladen werden!"), datei);
                Ergebnis.Ergebniscode = -1005;
            }
        } else if (!luecken.Vollstaendig()) {
            unvollstaendig_ = Unvollstaendig::Geladen;
            ladeluecken_ = luecken.Text();
            // A batch write never sends a configuration that loaded only in part: rejected lines, or a
            // CSV file cut short or without a section.
            if (Kommandozeilenbetrieb && KommandozeileSchreiben) {
                JobFehler(-1005, Format(Tx("FEHLER: Die Konfigurationsdatei \"%s\" wurde nicht vollst\xE4" "ndig "
                                           "geladen (%s)! Sie wird nicht in den KRB geschrieben!"),
                                        datei, ladeluecken_));
            }
        }
    }
    // What the start loaded (or the empty configuration) is what closing compares with.
    StandMerken();
    StartBeenden();
}

void TForm1::StandMerken() {
    if (!stand_) stand_ = std::make_unique<TKonfiguration>();
    std::memcpy(static_cast<void*>(stand_.get()), &Konfiguration, sizeof(TKonfiguration));
}

bool TForm1::Unveraendert() const {
    return stand_ && std::memcmp(static_cast<const void*>(stand_.get()), &Konfiguration, sizeof(TKonfiguration)) == 0;
}

void TForm1::StartBeenden() {
    // 22. A failed start ends through the start timer.
    if (Ergebnis.Ergebniscode < 0) {
        logfenster_->show();
        AddLogLine(Tx("KRB-SW wird beendet!"));
        Warten(static_cast<uint32_t>(BeendenPauseMs));
        Kommandozeilenbetrieb = true;
    }
    // 23.
    SE_MasterNr->model().MinValue = 1;
    SE_MasterNr->model().MaxValue = 8;
    {
        const QSignalBlocker sperre(SE_MasterNr);
        SE_MasterNr->setValue(Einstellungen.krbbusadr);
    }
    KanalgitterEinrichten();
    GruppenKanalgitterEinrichten();
    AusnahmegitterEinrichten();
    E_Schaltvorgang->setMaxLength(static_cast<int>(TKurzText<40>::Kapazitaet));
    E_Tagesprogrammname->setMaxLength(static_cast<int>(TKurzText<30>::Kapazitaet));
    E_Erlaeuterung->setMaxLength(static_cast<int>(TKurzText<30>::Kapazitaet));
    DT_Schaltvorgang->setDisplayFormat("HH:mm:ss");
    L_Version->setText(ToQString(VersionsZeile));
    SeiteZeigen(LOGO);
    // 24.
    sockel_ = std::make_unique<TSockel>();
    Sockel = sockel_.get();
    StartTimer->start();
    startfenster_.reset();
}

void TForm1::FormShow() {
    PC_Kanaele_Param->setCurrentWidget(TS_Schaltkanaele);
    verbindungGetrenntMerker_ = true;
}

void TForm1::StartTimerTimer() {
    verbindungHergestelltMerker_ = verbindungGetrenntMerker_ = verbindungsFehlerMerker_ = false;
    verbindungsFehlerCode_ = 0;
    StartTimer->stop();
    if (Kommandozeilenbetrieb && Ergebnis.Ergebniscode < 0) {
        close();
        return;
    }
    // A transfer of the start pass closes its window by itself.
    Fortschrittsfenster().AutomatischSchliessen = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!KommandozeileVerbindung.empty()) {
        B_OnlineClick();
        // The refresh tick may still identify an open connection.
        const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(VerbindungsWartezeitMs);
        while (!GeraetOnline && Kommunikation && Kommunikation->IstVerbunden() &&
               std::chrono::steady_clock::now() < ende && !Abbruch) {
            Warten(10);
        }
    }
    if (Einstellungen.lastconnection.empty() && !Kommandozeilenbetrieb) M_VerbindungClick();
    // The refresh tick runs during a transfer's window and may find the queue busy, so whether the
    // controller was reached is taken before the jobs.
    const bool online = GeraetOnline;
    if (online) KommandozeileJobs();
    QApplication::restoreOverrideCursor();
    Fortschrittsfenster().AutomatischSchliessen = false;
    if (Kommandozeilenbetrieb && Ergebnis.Ergebniscode >= 0 && !online) {
        // A batch run that could not reach its controller has failed.
        JobFehler(-3, Format(Tx("FEHLER: Verbindung zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                                "konnte nicht hergestellt werden!"),
                             static_cast<int>(KommandozeileBusadresse), Verbindungsname()));
    }
    // A batch run ends when the last job of the pass is done, whatever its outcome.
    if (Kommandozeilenbetrieb) close();
}

void TForm1::JobFehler(int code, const std::string& meldung) {
    // A later job never hides an earlier failure.
    ErgebnisFehler(Ergebnis, code, meldung);
    AddLogLine(meldung);
}

void TForm1::KommunikationErzeugen(const std::string& dateiname) {
    try {
        Kommunikation = new TKRSER32(
            dateiname, [this](TVerbindung&, int32_t code) { VerbindungsFehler(code); },
            [this](TVerbindung&) { VerbindungHergestellt(); }, [this](TVerbindung&) { VerbindungGetrennt(); });
    } catch (const std::exception& e) {
        Kommunikation = nullptr;
        AddLogLine(e.what());
    }
}

void TForm1::KommunikationFreigeben() {
    if (!Kommunikation) return;
    GeraeteinfoAuftraegeFreigeben();
    if (Kommunikation->IstVerbunden() || Kommunikation->IstImAufbau()) {
        Kommunikation->Schliessen();
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Kommunikation->IstVerbunden() && std::chrono::steady_clock::now() < ende) Warten(10);
    }
    delete Kommunikation;
    Kommunikation = nullptr;
}

void TForm1::M_VerbindungClick() {
    if (Kommandozeilenbetrieb) return;
    TF_Verbindungswahl wahl(this);
    wahl.Programmordner = platform::ProgramFolder() + "/";
    if (Kommunikation) wahl.Verbindungsname = Kommunikation->Dateiname();
    wahl.Geraetetypmaske = 99;
    if (ModalAusfuehren(wahl) != QDialog::Accepted || wahl.Verbindungsname.empty()) return;
    Geraeteinfo.Geraetetyp = 0;
    GeraetOnline = false;
    KommunikationFreigeben();
    KommunikationErzeugen(wahl.Verbindungsname);
    if (Kommunikation) {
        Einstellungen.lastconnection = Kommunikation->Dateiname();
        GeraeteinfoAuftraegeAnlegen();
    }
    SeiteZeigen(LOGO);
    Kennzahlzaehler = 0;
}

void TForm1::B_OnlineClick() {
    // A cancel of an earlier job does not reach this one.
    Abbruch = false;
    L_Verbindung->clear();
    B_Online->setEnabled(false);
    Timer1->stop();
    Kennzahlzaehler = kKennzahlSekunden;
    if (Kommunikation && (Kommunikation->IstVerbunden() || Kommunikation->IstImAufbau())) {
        GeraetOnline = false;
        monitor_->MonitorTimer->stop();
        if (paramMonitor_) paramMonitor_->Timer1->stop();
        Warten(500);
        // The link is still open: the monitor sets the controller's monitor mode back.
        MonitorSchliessen();
        ParamMonitorSchliessen();
        Kommunikation->Schliessen();
    } else {
        verbindungAufgebaut_ = false;
        verbindungsmeldungZaehler_ = -1;
        Panels[1]->setText(ToQString(Tx("Verbindung zum KRB wird hergestellt...")));
        StatusBar->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        GeraetOnline = false;
        if (Kommunikation && Kommunikation->Oeffnen()) {
            // Like the waits for the controller: painted, no input, no timer.
            platform::BlockingWait warten;
            while (Kommunikation->IstImAufbau()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                warten.Idle();
            }
        }
        if (!Kommunikation || !Kommunikation->IstVerbunden()) {
            B_Online->setChecked(false);
            VerbindungsmeldungZeigen(Tx("Fehler beim Verbindungsaufbau"));
        } else {
            if (Einstellungen.busscan) {
                const uint8_t vorher = Einstellungen.krbbusadr;
                Einstellungen.krbbusadr = BusadresseDesKRBSuchen();
                if (Einstellungen.krbbusadr != vorher) {
                    // The identification jobs ask the controller at its address.
                    GeraeteinfoAuftraegeFreigeben();
                    GeraeteinfoAuftraegeAnlegen();
                }
                if (Einstellungen.krbbusadr != 0) {
                    const QSignalBlocker sperre(SE_MasterNr);
                    SE_MasterNr->setValue(Einstellungen.krbbusadr);
                }
            }
            Kommunikation->KnotenVorgabeSetzen(0);
            if (Einstellungen.krbbusadr != 0) {
                GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
                if (GeraetOnline && Seiten->currentWidget() == KRB_Uhrzeit) M_KRB7701Click();
            } else if (!Kommandozeilenbetrieb) {
                MsgDlg.Zeigen(Tx("Kein KRB angeschlossen!"), mtInformation, 0, mbOK);
            }
            if (!GeraetOnline) Kommunikation->Schliessen();
        }
        if (!GeraetOnline && Kommandozeilenbetrieb) {
            JobFehler(-3, Format(Tx("FEHLER: Verbindung zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                                    "konnte nicht hergestellt werden!"),
                                 static_cast<int>(KommandozeileBusadresse), Verbindungsname()));
        }
        QApplication::restoreOverrideCursor();
    }
    B_Online->setEnabled(true);
    Timer1->start();
}

void TForm1::B_writeBusadrClick() {
    UhrLesenGesperrt = true;
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    if (GeraetOnline) {
        // A refused access code leaves the clock read stopped until another page is shown.
        if (!KennzahlPruefen()) return;
        const auto neu = static_cast<uint8_t>(SE_MasterNr->Value());
        if (BusadresseSetzen(neu)) {
            Einstellungen.krbbusadr = neu;
            Geraeteinfo.Busadresse = neu;
            GeraeteinfoAuftraegeFreigeben();
            GeraeteinfoAuftraegeAnlegen();
        } else {
            const QSignalBlocker sperre(SE_MasterNr);
            SE_MasterNr->setValue(Einstellungen.krbbusadr);
        }
    }
    UhrLesenGesperrt = false;
}

void TForm1::SE_MasterNrChange() {
    Kennzahlzaehler = kKennzahlSekunden;
    // Online the new address is written into the controller first (B_writeBusadrClick); until then
    // the program talks to the controller at the address it has.
    if (GeraetOnline) return;
    const int32_t adresse = SE_MasterNr->Value();
    if (adresse >= 1 && adresse <= 8) Einstellungen.krbbusadr = static_cast<uint8_t>(adresse);
}

bool TForm1::KennzahlPruefen() {
    if (Kennzahlzaehler < kKennzahlSekunden) return true;
    std::string gespeichert;
    if (!KennzahlHolen(gespeichert)) return false;
    // Nobody can answer the prompt in a batch run.
    if (Kommandozeilenbetrieb) return false;
    while (true) {
        TForm4 prompt(this);
        prompt.E_Kennzahl->clear();
        if (ModalAusfuehren(prompt) != QDialog::Accepted) return false;
        if (Grossbuchstaben(Trimmen(gespeichert)) == Grossbuchstaben(Trimmen(FromQString(prompt.E_Kennzahl->text())))) {
            Kennzahlzaehler = 0;
            return true;
        }
        if (MsgDlg.Zeigen(Tx("Kennzahl nicht korrekt!"), mtInformation, 0, mbRetry | mbCancel) != idRetry) return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// The jobs of the command line

void TForm1::KommandozeileJobs() {
    if (KommandozeileSchreiben) SchreibJob();
    if (KommandozeileLesen) LeseJob();
    if (KommandozeileUhrzeit) UhrJob();
}

void TForm1::SchreibJob() {
    std::string kennzahl;
    if (!KennzahlHolen(kennzahl)) {
        JobFehler(-1020, Tx("FEHLER: Die Kennzahl konnte nicht vom KRB gelesen werden!"));
        return;
    }
    const std::string& sn = KommandozeileSeriennummer;
    const std::string letzte = Trimmen(sn.size() > 4 ? sn.substr(sn.size() - 4) : sn);
    if (letzte != kennzahl) {
        JobFehler(-1020, Format(Tx("FEHLER: Die \xFC" "bergebene Serien-Nr. %s ist nicht korrekt!"), sn));
        return;
    }
    // The transfer writes its own "OK: "/"FEHLER: " line and code.
    KonfigurationUebertragen(1);
}

void TForm1::LeseJob() {
    Einstellungen.filename = Lesedateiname(Geraeteinfo);
    const bool gelesen = KonfigurationUebertragen(2);
    // A read alone leaves the configuration to the user (save, or autostore on closing); with a
    // write or a clock job on the command line nobody would store it, so it is stored now.
    if (!Kommandozeilenbetrieb) return;
    const int adresse = static_cast<int>(Einstellungen.krbbusadr);
    const TUebertragungsausgang& aus = Fortschrittsfenster().Ausgang;
    if (!gelesen) {
        if (aus.Abgebrochen) {
            JobFehler(-3, Format(Tx("FEHLER: Daten\xFC" "bertragung vom KRB zum PC an Busadresse %d \xFC" "ber "
                                    "Verbindung \"%s\" wurde abgebrochen!"),
                                 adresse, Verbindungsname()));
        } else {
            JobFehler(-1, Format(Tx("FEHLER: Bei der Daten\xFC" "bertragung vom KRB zum PC an Busadresse %d \xFC" "ber "
                                    "Verbindung \"%s\" sind Fehler aufgetreten!"),
                                 adresse, Verbindungsname()));
        }
        return;
    }
    if (!KonfigurationsdateiSpeichern(Einstellungen.filename, Konfiguration)) {
        JobFehler(-1, Format(Tx("FEHLER: Die Konfiguration konnte nicht in \"%s\" gespeichert werden!"),
                             Einstellungen.filename));
        return;
    }
    const std::string zeile = Format(Tx("OK: Die Konfiguration des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                                        "wurde in \"%s\" gespeichert!"),
                                     adresse, Verbindungsname(), Einstellungen.filename);
    if (Ergebnis.Ergebniscode == 0) Ergebnis.Meldung = zeile;
    AddLogLine(zeile);
}

TForm2& TForm1::Fortschrittsfenster() {
    if (!Form2) {
        form2_ = std::make_unique<TForm2>();
        Form2 = form2_.get();
    }
    return *Form2;
}

bool TForm1::KonfigurationUebertragen(uint8_t modus) {
    SeiteZeigen(LOGO);
    Uebertragungsmodus = modus;
    TForm2& fenster = Fortschrittsfenster();
    ModalAusfuehren(fenster);
    const bool ok = fenster.Ausgang.Ergebnis && !fenster.Ausgang.Abgebrochen;
    if (modus == 2) unvollstaendig_ = ok ? Unvollstaendig::Nein : Unvollstaendig::Gelesen;
    return ok;
}

void TForm1::M_InKRBschreibenClick() {
    if (!OffeneAenderungenAblegen(M_InKRBschreiben)) return;
    // What a partly loaded file left out would be missing in the controller too.
    if (unvollstaendig_ == Unvollstaendig::Geladen &&
        MsgDlg.Zeigen(Format(Tx("Die Konfigurationsdatei wurde nicht vollst\xE4" "ndig geladen (%s)!\n"
                                "Trotzdem in den KRB schreiben?"),
                             ladeluecken_),
                      mtWarnung, 0, mbYes | mbNo) != idYes)
        return;
    if (!KennzahlPruefen()) return;
    monitor_->MonitorTimer->stop();
    KonfigurationUebertragen(1);
    if (MonitorAktiv) M_SchaltkanalMonitorClick();
}

void TForm1::M_AusKRBlesenClick() {
    if (!OffeneAenderungenAblegen(M_AusKRBlesen)) return;
    monitor_->MonitorTimer->stop();
    KonfigurationUebertragen(2);
    if (monitor_->isVisible()) monitor_->MonitorTimer->start(TF_SchaltKanalMonitor::AbfrageMs);
}

void TForm1::UhrJob() {
    double soll = KommandozeileZeit;
    if (soll < 1.0) soll = platform::LocalNowDateTime();
    std::string station;
    double alt = 0;
    if (!StationsnameHolen(station) || !GeraeteUhrHolen(alt) || !GeraeteUhrSetzen(soll)) {
        JobFehler(-1007, Tx("FEHLER: Uhrzeit konnte nicht gesetzt werden!"));
        return;
    }
    Warten(static_cast<uint32_t>(UhrRuecklesePauseMs));
    double ist = 0;
    if (!GeraeteUhrHolen(ist)) {
        JobFehler(-1007, Tx("FEHLER: Uhrzeit konnte nicht zur\xFC" "ckgelesen werden!"));
        return;
    }
    // The controller's clock ran on during the pause; two seconds either way are accepted.
    const double pause = UhrRuecklesePauseMs / 86400000.0;
    const double toleranz = 2.0 / 86400.0;
    if (std::fabs(ist - (soll + pause)) <= toleranz) {
        const std::string zeile = Format(Tx("OK: Die Uhr des KRB \"%s\" wurde von %s auf %s ge\xE4" "ndert!"), station,
                                         DatumZeitText(22, alt), DatumZeitText(22, soll));
        // A run with a failed job keeps that job's message with its code.
        if (Ergebnis.Ergebniscode >= 0) Ergebnis.Meldung = zeile;
        AddLogLine(zeile);
        return;
    }
    JobFehler(-1007, Format(Tx("FEHLER: Uhrzeit wurde nicht korrekt gesetzt! Sollzeit: %s ungleich Istzeit: %s!"),
                            DatumZeitText(22, soll), DatumZeitText(22, ist - pause)));
}

// ---------------------------------------------------------------------------------------------------
// Timers

void TForm1::Timer1Timer() {
    if (MonitorBeschaeftigt) return;
    Timer1->stop();
    StatusBeschaeftigt = true;
    std::string zustand;
    if (Kommunikation && Kommunikation->IstVerbunden()) {
        int fehlerstatus = 0;
        GeraetOnline = GeraeteinfoAuftraegeAuswerten(Geraeteinfo, fehlerstatus);
        const std::string station = Trimmen(Geraeteinfo.Stationsname);
        zustand = GeraetOnline && !station.empty() ? Format(Tx("Verbunden mit %s"), station)
                                                   : Format(Tx("ONLINE: %s"), Verbindungsname());
    } else {
        GeraetOnline = false;
        zustand = Format(Tx("OFFLINE: %s"), Verbindungsname());
    }
    // A connection message stays a few ticks before the state shows again.
    if (verbindungsmeldungZaehler_ > 0) {
        --verbindungsmeldungZaehler_;
    } else {
        verbindungsmeldungZaehler_ = -1;
        Panels[1]->setText(ToQString(zustand));
    }
    PageButtons();
    if (Seiten->currentWidget() == Gruppe) {
        B_Edit_Kanaele->setEnabled(!KanalEditiermodus);
        B_Auswahlmodus->setEnabled(KanalEditiermodus);
    }
    if (Seiten->currentWidget() == Scanbus) {
        B_Scan->setEnabled(GeraetOnline);
        B_Umbenennen->setEnabled(!LB_AlleKanaele->selectedItems().isEmpty());
    }
    if (Seiten->currentWidget() == Programmierung) B_ProgGeraeteSuchen->setEnabled(GeraetOnline);
    // The bus address is written only into an identified controller; offline the spin edit chooses
    // the address the program talks to.
    B_writeBusadr->setEnabled(GeraetOnline);
    B_Einstellungen_uebernehmen->setEnabled(EinstellungenGeaendert);
    UhrseiteAktualisieren();
    // A running print job keeps its status texts; a message in panel 0 stays until its ticks are
    // over (one put there without a count of its own gets a few).
    if (!DruckLaeuft()) {
        const QString text = Panels[0]->text();
        if (StatusmeldungZaehler < 0 && !text.isEmpty() && text != dateianzeige_)
            StatusmeldungZaehler = kStatusmeldungTicks;
        if (StatusmeldungZaehler < 0) {
            dateianzeige_ = ToQString(PfadKuerzen(Einstellungen.filename, 60));
            Panels[0]->setText(dateianzeige_);
        }
    }
    UhrZeigen();
    ZaehlerZeigen();
    PlanZaehlerZeigen();
    StatusBeschaeftigt = false;
    Timer1->start();
    if (StatusmeldungZaehler == 0) {
        Panels[0]->clear();
        StatusmeldungZaehler = -1;
    } else if (StatusmeldungZaehler > 0) {
        --StatusmeldungZaehler;
    }
}

void TForm1::UhrZeigen() {
    if (!DruckLaeuft()) Panels[2]->setText(ToQString(DatumZeitText(22, platform::LocalNowDateTime())));
}

void TForm1::VerbindungsmeldungZeigen(const std::string& text) {
    // The panel has one line: the message's line breaks become blanks.
    Panels[1]->setText(ToQString(text).simplified());
    verbindungsmeldungZaehler_ = kVerbindungsmeldungTicks;
}

void TForm1::PageButtons() {
    QWidget* seite = Seiten->currentWidget();
    const std::pair<QWidget*, QToolButton*> paare[] = {{Gruppe, B_Gruppe},
                                                       {Schaltvorgang, B_Schaltvorgang},
                                                       {Tagesprogramm, B_Tagesprogramm},
                                                       {Wochenprogramm, B_Wochenprogramm},
                                                       {Ausnahmen, B_Ausnahmen}};
    for (const auto& [s, b] : paare) b->setChecked(s == seite);
}

void TForm1::SeiteZeigen(QWidget* seite) {
    Seiten->setCurrentWidget(seite);
    PageButtons();
}

QString TForm1::StatusText(int panel) const { return Panels[panel]->text(); }

bool TForm1::OffeneAenderungenAblegen(QObject* sender) {
    QWidget* seite = Seiten->currentWidget();
    TEditorseite editorseite = TEditorseite::Andere;
    if (seite == Gruppe) {
        editorseite = TEditorseite::Gruppe;
        // Tool buttons and menu items take no focus: leaving the grid by them takes it over first.
        if (ImKanalgitter(letzterFokus_) && !kanalseite_->Uebernehmen()) {
            KanalgitterZeigen();
            if (auto* knopf = qobject_cast<QToolButton*>(sender)) knopf->setChecked(false);
            return false;
        }
        gruppenseite_->ZustaendeUebernehmen();
        KanalgitterZeigen();
    }
    if (seite == Schaltvorgang) editorseite = TEditorseite::Schaltvorgang;
    if (seite == Tagesprogramm) editorseite = TEditorseite::Tagesprogramm;
    if (seite == Wochenprogramm) editorseite = TEditorseite::Wochenprogramm;
    if (seite == Ausnahmen) editorseite = TEditorseite::Ausnahmen;
    TAblageAktionen aktionen;
    aktionen.GruppeAblegen = [this] { B_GruppeAblegenClick(); };
    aktionen.SchaltvorgangAblegen = [this] { B_SchaltvorgangAblegenClick(); };
    aktionen.TagesprogrammAblegen = [this] { B_TagesProgAblegenClick(); };
    const TAblageErgebnis ergebnis = AenderungenAblegenFragen(editorseite, aktionen);
    if (ergebnis.KnopfLoesen) {
        if (auto* knopf = qobject_cast<QToolButton*>(sender)) knopf->setChecked(false);
    }
    // The settings page and the programming page: changed options or a pending selection taken over
    // or dropped.
    EinstellungenAblegen();
    AuswahlAblegen();
    return ergebnis.Weiter;
}

void TForm1::SeitenEnter() { PageButtons(); }

void TForm1::SeitenknoepfeLoesen() {
    for (QToolButton* b : {B_Gruppe, B_Schaltvorgang, B_Tagesprogramm, B_Wochenprogramm, B_Ausnahmen})
        b->setChecked(false);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // The window has no key that closes it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TfrmBasis::keyPressEvent(event);
}

void TForm1::KennzahltimerTimer() { ++Kennzahlzaehler; }

void TForm1::VerbindungsFehler(int code) {
    verbindungsFehlerCode_ = code;
    verbindungsFehlerMerker_ = true;
}
void TForm1::VerbindungHergestellt() {
    verbindungAufgebaut_ = true;
    verbindungHergestelltMerker_ = true;
}
void TForm1::VerbindungGetrennt() { verbindungGetrenntMerker_ = true; }

void TForm1::LucaSyncTimerTimer() {
    if (verbindungHergestelltMerker_.exchange(false)) {
        const std::string t = Tx("Trennen");
        B_Online->setText(ToQString(t));
        M_Online->setText(ToQString("&" + t));
        B_Online->setChecked(true);
        for (QAction* a : {M_InKRBschreiben, M_AusKRBlesen, M_Monitor, M_Ereignisprotokoll}) a->setEnabled(true);
    }
    if (verbindungGetrenntMerker_.exchange(false)) {
        const std::string t = Tx("Verbinden");
        B_Online->setText(ToQString(t));
        M_Online->setText(ToQString("&" + t));
        B_Online->setChecked(false);
        for (QAction* a : {M_InKRBschreiben, M_AusKRBlesen, M_Monitor, M_Ereignisprotokoll}) a->setEnabled(false);
    }
    if (verbindungsFehlerMerker_.exchange(false)) {
        const int32_t code = verbindungsFehlerCode_;
        if (Kommandozeilenbetrieb) {
            // What failed: a link that was up and broke off, or one that could not be made.
            JobFehler(-3, verbindungAufgebaut_
                              ? Format(Tx("FEHLER: Die Verbindung \"%s\" wurde unterbrochen!"), Verbindungsname())
                              : Format(Tx("FEHLER: Die Verbindung \"%s\" konnte nicht hergestellt werden!"),
                                       Verbindungsname()));
        }
        if (code == -21006) {
            verbindungGetrenntMerker_ = true;
        } else if (Kommunikation) {
            std::string text;
            if (code == -21001) {
                std::string beschreibung;
                Kommunikation->Beschreibung(beschreibung);
                text = Format(Tx("Die Verbindung zum\n\n%s\n\nkonnte nicht hergestellt werden!"), beschreibung);
            } else {
                Kommunikation->FehlerText(code, text);
            }
            VerbindungsmeldungZeigen(text);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// End

void TForm1::M_BeendenClick() { close(); }

void TForm1::M_VersionsinformationClick() {
    if (!OffeneAenderungenAblegen(M_Versionsinformation)) return;
    SeiteZeigen(LOGO);
    SeitenknoepfeLoesen();
    if (aboutBox_) ModalAusfuehren(*aboutBox_);
}

void TForm1::M_InhaltClick() { HilfeInhaltZeigen(Hilfedatei); }

void TForm1::reject() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        schliessenAngefordert_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::Speicherfehler(const std::string& dateiname) {
    MsgDlg.Zeigen(Format(Tx("Die Konfiguration konnte nicht in \"%s\" gespeichert werden!"), dateiname), mtFehler, 0,
                  mbOK);
}

void TForm1::FormCloseQuery(bool& canClose) {
    canClose = true;
    // Step 2, once the window may close: the channel monitor goes with it.
    struct TMonitorZuletzt {
        TForm1* form;
        bool& schliessen;
        ~TMonitorZuletzt() {
            if (schliessen && form->monitor_ && form->monitor_->isVisible()) {
                Abbruch = true;
                form->monitor_->MonitorTimer->stop();
                form->monitor_->close();
            }
            if (schliessen && form->paramMonitor_ && form->paramMonitor_->isVisible()) {
                Abbruch = true;
                form->ParamMonitorSchliessen();
            }
        }
    } zuletzt{this, canClose};
    if (Kommandozeilenbetrieb || Ergebnis.Ergebniscode < 0) return;
    if (!OffeneAenderungenAblegen(nullptr)) {
        canClose = false;
        return;
    }
    // A configuration as it was loaded, stored or begun is not offered for saving.
    if (unvollstaendig_ == Unvollstaendig::Nein && Unveraendert()) return;
    // A store that failed or a cancelled save dialog keeps the program open; the cancel says so.
    const auto speichern = [this] {
        if (M_SpeichernClick()) return true;
        if (speichernAbgebrochen_)
            MsgDlg.Zeigen(Tx("Die Konfiguration wurde nicht gespeichert. Das Programm bleibt ge\xF6" "ffnet."),
                          mtInformation, 0, mbOK);
        return false;
    };
    if (Einstellungen.autostore && unvollstaendig_ == Unvollstaendig::Nein) {
        canClose = speichern();
        return;
    }
    // After a read that did not end complete, or a load that rejected lines, the record is no
    // complete configuration: it is stored only when the user says so, autostore or not.
    const std::string frage =
        unvollstaendig_ == Unvollstaendig::Gelesen
            ? Tx("Die Konfiguration wurde nicht vollst\xE4" "ndig aus dem KRB gelesen!\n"
                 "Trotzdem vor dem Beenden speichern?")
        : unvollstaendig_ == Unvollstaendig::Geladen
            ? Tx("Die Konfigurationsdatei wurde nicht vollst\xE4" "ndig geladen!\n"
                 "Trotzdem vor dem Beenden speichern?")
            : Tx("Einstellungen vor dem Beenden speichern?");
    switch (MsgDlg.Zeigen(frage, mtFrage, 0, mbYes | mbNo | mbCancel)) {
        case idYes: canClose = speichern(); break;
        case idNo: break;
        default: canClose = false;
    }
}

void TForm1::FormDestroy() {
    if (zerstoert_) return;
    zerstoert_ = true;
    Timer1->stop();
    StartTimer->stop();
    // Settings that were never read are not written over the stored ones.
    // The settings keep the controller's bus address; the spin edit only proposes a new one.
    if (Kommunikation) {
        Einstellungen.lastconnection = Kommunikation->Dateiname();
        KommunikationFreigeben();
    } else if (einstellungenGelesen_) {
        Einstellungen.lastconnection.clear();
    }
    // A batch run's command line overrides are no settings of the user's: it stores none.
    if (einstellungenGelesen_ && !Kommandozeilenbetrieb && !EinstellungenSpeichern()) {
        AddLogLine(Tx("Die Einstellungen konnten nicht gespeichert werden!"));
    }
    EinstellungenRegistryFreigeben();
    Sockel = nullptr;
    sockel_.reset();
    for (TCSV_PNET_GeraeteKlasse** t : {&GeraetebeschreibungKRB, &GeraetebeschreibungKRP, &GeraetebeschreibungKRQ}) {
        delete *t;
        *t = nullptr;
    }
    // The tree's and the selection's descriptions go before the lists whose templates they show.
    if (programmierseite_) {
        programmierseite_->BaumLeeren();
        programmierseite_->Auswahl.clear();
    }
    if (TV_Param) TV_Param->clear();
    ParameterlistenFreigeben();
    LogfensterAnmelden(nullptr);
    logfenster_.reset();
    Ergebnis.Ende = platform::LocalNowDateTime();
    Ergebnis.Logdatei = Logdateiname;
    ErgebnisdateiSchreiben("", Ergebnis);
    ProgramFolderRelease();
    aboutBox_.reset();
}

// ---------------------------------------------------------------------------------------------------
// File commands

bool TForm1::DateiLaden(const std::string& datei, TLadeluecken& luecken) {
    if (!Kommandozeilenbetrieb && logfenster_) logfenster_->ZeilenLeeren();
    const bool ok = KonfigurationsdateiLaden(datei, Konfiguration, luecken);
    if (Kommandozeilenbetrieb) return ok;
    // The CSV reader has logged why a file did not load, and every line it rejected: the log window
    // shows it at once. A load in part is told in a message as well.
    if (!ok && DateiendungGross(datei) == ".CSV") M_LogDateianzeigenClick();
    if (ok && !luecken.Vollstaendig()) {
        M_LogDateianzeigenClick();
        MsgDlg.Zeigen(Format(Tx("Die Konfigurationsdatei \"%s\" wurde nicht vollst\xE4" "ndig geladen (%s)!\n"
                                "Die Meldungen stehen im Logfile."),
                             datei, luecken.Text()),
                      mtWarnung, 0, mbOK);
    }
    return ok;
}

std::optional<std::string> TForm1::DateiDialogZeigen(const TDateiDialog& d) {
    if (Kommandozeilenbetrieb) return std::nullopt;
    if (g_dateiDialog) return g_dateiDialog(d);
    QFileDialog dlg(this, ToQString(d.Titel));
    dlg.setNameFilters({ToQString(Tx("Zeitmasterkonfigurationsdatei (*.KRB)")), ToQString(Tx("CSV-Datei (*.CSV)"))});
    dlg.selectNameFilter(dlg.nameFilters().value(d.FilterIndex - 1));
    dlg.setDefaultSuffix(ToQString(d.Endung.substr(1)));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (d.Speichern) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    dlg.selectFile(ToQString(d.Vorschlag));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return FromQString(dlg.selectedFiles().front());
}

void TForm1::M_NeuClick() {
    if (!OffeneAenderungenAblegen(M_Neu)) return;
    SeiteZeigen(LOGO);
    if (MsgDlg.Zeigen(Tx("Achtung! Die gesamte Konfiguration wird gel\xF6" "scht! Wollen Sie forfahren?"), mtWarnung,
                      0, mbYes | mbNo) != idYes) {
        return;
    }
    Einstellungen.filename = StandardKonfigurationsdatei();
    const bool kanaele = MsgDlg.Zeigen(Tx("Achtung! Soll die Kanaldefinition auch gel\xF6" "scht werden?"), mtFrage, 0,
                                       mbYes | mbNo) == idYes;
    KonfigurationLeeren(Konfiguration, kanaele);
    unvollstaendig_ = Unvollstaendig::Nein;
    B_GruppeClick(M_Neu);
    StandMerken();
}

void TForm1::M_NeuerstellenClick() {
    SeiteZeigen(LOGO);
    if (MsgDlg.Zeigen(Tx("Achtung! Die gesamte Konfiguration wird gel\xF6" "scht! Wollen Sie forfahren?"), mtWarnung,
                      0, mbYes | mbNo) != idYes) {
        return;
    }
    const bool kanaele = MsgDlg.Zeigen(Tx("Achtung! Soll die Kanaldefinition auch gel\xF6" "scht werden?"), mtFrage, 0,
                                       mbYes | mbNo) == idYes;
    KonfigurationLeeren(Konfiguration, kanaele);
    unvollstaendig_ = Unvollstaendig::Nein;
    B_GruppeClick(M_Neuerstellen);
    StandMerken();
}

void TForm1::M_LadenClick() {
    if (!OffeneAenderungenAblegen(M_Laden)) return;
    SeiteZeigen(LOGO);
    TDateiDialog d;
    d.Titel = Tx("Laden der System Timer-Konfigurationsdatei");
    const std::string letzte = Einstellungen.filename;
    const std::string pfad = PfadNormieren(letzte);
    const std::size_t schraeg = pfad.rfind('/');
    d.Vorschlag = (schraeg == std::string::npos ? std::string() : pfad.substr(0, schraeg + 1)) +
                  DateinameOhneEndung(pfad);
    d.Endung = Einstellungen.defaultfileformat == ".CSV" ? ".CSV" : ".KRB";
    d.FilterIndex = d.Endung == ".CSV" ? 2 : 1;
    std::optional<std::string> gewaehlt;
    while (true) {
        gewaehlt = DateiDialogZeigen(d);
        if (!gewaehlt) return;
        std::string name = *gewaehlt;
        if (DateiendungGross(name) == ".CSV" && !IstCsvKonfigurationsdatei(name)) {
            MsgDlg.Zeigen(Format(Tx("\"%s\" ist keine g\xFC" "ltige CSV-Konfigurationsdatei f\xFC" "r das KRB7701!\n"
                                    "Bitte w\xE4" "hlen Sie eine andere Datei!"),
                                 *gewaehlt),
                          mtWarnung, 0, mbOK);
            continue;
        }
        break;
    }
    Einstellungen.filename = *gewaehlt;
    TLadeluecken luecken;
    if (!DateiLaden(*gewaehlt, luecken)) {
        struct stat st {};
        Einstellungen.filename = ::stat(letzte.c_str(), &st) == 0 ? letzte : StandardKonfigurationsdatei();
        // The library reports a .KRB file that does not load itself; a CSV file's reasons are in the
        // log window. Either way the configuration shown is the one before.
        if (DateiendungGross(*gewaehlt) == ".CSV")
            MsgDlg.Zeigen(Format(Tx("Die Konfigurationsdatei \"%s\" konnte nicht geladen werden!\n"
                                    "Die bisherige Konfiguration bleibt erhalten."),
                                 *gewaehlt),
                          mtFehler, 0, mbOK);
    } else {
        unvollstaendig_ = luecken.Vollstaendig() ? Unvollstaendig::Nein : Unvollstaendig::Geladen;
        ladeluecken_ = luecken.Text();
    }
    B_GruppeClick(M_Laden);
    // The page's fill puts the channel table into its order: the file's configuration as shown.
    if (luecken.Vollstaendig()) StandMerken();
}

bool TForm1::M_SpeichernClick() {
    speichernAbgebrochen_ = false;
    if (!OffeneAenderungenAblegen(M_Speichern)) return false;
    if (Einstellungen.filename.empty() || Grossbuchstaben(Einstellungen.filename).find("DEFAULT") != std::string::npos)
        return M_SpeichernunterClick();
    if (KonfigurationsdateiSpeichern(Einstellungen.filename, Konfiguration)) {
        unvollstaendig_ = Unvollstaendig::Nein;
        StandMerken();
        return true;
    }
    Speicherfehler(Einstellungen.filename);
    return false;
}

bool TForm1::M_SpeichernunterClick() {
    speichernAbgebrochen_ = false;
    if (!OffeneAenderungenAblegen(M_Speichernunter)) return false;
    TDateiDialog d;
    d.Speichern = true;
    d.Titel = Tx("Speichern der System Timer-Konfigurationsdatei");
    d.Vorschlag = DateinameMitSeriennummer(Geraeteinfo);
    d.Endung = Einstellungen.defaultfileformat == ".CSV" ? ".CSV" : ".KRB";
    d.FilterIndex = d.Endung == ".CSV" ? 2 : 1;
    std::optional<std::string> gewaehlt;
    while (true) {
        gewaehlt = DateiDialogZeigen(d);
        if (!gewaehlt) {
            speichernAbgebrochen_ = true;
            return false;
        }
        if (IstGeschuetzteBeschreibungsdatei(*gewaehlt)) {
            MsgDlg.Zeigen(Format(Tx("\"%s\" ist der Name einer Ger\xE4" "te-CSV-Datei!\nDiese Dateien d\xFC" "rfen "
                                    "nicht \xFC" "berschrieben werden!\nBitte verwenden Sie einen anderen Namen!"),
                                 *gewaehlt),
                          mtWarnung, 0, mbOK);
            continue;
        }
        break;
    }
    Einstellungen.filename = *gewaehlt;
    if (KonfigurationsdateiSpeichern(*gewaehlt, Konfiguration)) {
        unvollstaendig_ = Unvollstaendig::Nein;
        StandMerken();
        return true;
    }
    Speicherfehler(*gewaehlt);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Program block

std::unique_ptr<TForm1> ProgrammStarten() {
    auto form = std::make_unique<TForm1>();
    form->ParamMonitorAnlegen();
    if (!Abbruch) {
        if (Form6 == nullptr) Form6 = new TForm6(form.get());
        if (F_TagProgDruckAuswahl == nullptr) F_TagProgDruckAuswahl = new TF_TagProgDruckAuswahl(form.get());
        // Its creation switches the refresh tick on.
        if (Form5 == nullptr) Form5 = new TForm5(form.get());
    }
    return form;
}

int ProgrammExitStatus() { return Ergebnis.Ergebniscode >= 0 ? 0 : 1; }
