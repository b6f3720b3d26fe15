#include "KRBMAIN.h"
#include "Datenuebertragung.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPrinter>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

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
#include "file_names.h"
#include "program_folder.h"
#include "settings_store_lock.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "blocking_wait.h"
#include "blocking_wait_ui.h"
#include "Konfigurationsdatei.h"
#include "Programmeinstellungen.h"
#include "Scanbus.h"
#include "monitor.h"
#include "form_ParamMonitor.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "obj_ParamInfo.h"
#include "clock.h"
#include "codepages.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "program_folder_lock.h"
#include "qt_text.h"
#include "swtools10.h"
#include "texte.h"
#include "drucker.h"
#include "Form_TagProgDruckAuswahl.h"
#include "standard_error.h"

int TForm1::StartPauseMs = 100;
int TForm1::BeendenPauseMs = 5000;
int TForm1::VerbindungsWartezeitMs = 5000;
int TForm1::UhrRuecklesePauseMs = 2000;

namespace {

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

// The last run's result file was written (a run that could not write it has failed, whatever its
// result code: nobody learns its result).
bool g_ergebnisdateiGeschrieben = true;

}  // namespace

std::string TForm1::Verbindungsname() { return DateinameOhneEndung(Einstellungen.lastconnection); }

bool TForm1::VerbindungsdateiVorhanden() {
    std::error_code ec;
    return Kommunikation && platform::IsRegularFile(platform::NativeName(Kommunikation->Dateiname()));
}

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
// Timers

void TForm1::Timer1Timer() {
    if (MonitorBeschaeftigt) return;
    Timer1->stop();
    StatusBeschaeftigt = true;
    std::string zustand;
    const bool warOnline = GeraetOnline;
    const bool verbunden = Kommunikation && Kommunikation->IstVerbunden();
    if (!verbunden) trennungLaeuft_ = false;
    if (verbunden && !trennungLaeuft_) {
        int fehlerstatus = 0;
        GeraetOnline = GeraeteinfoAuftraegeAuswerten(Geraeteinfo, fehlerstatus);
        const std::string station = Trimmen(Geraeteinfo.Stationsname);
        zustand = GeraetOnline && !station.empty() ? Format(Tx("Verbunden mit %s"), station)
                                                   : Format(Tx("ONLINE: %s"), Verbindungsname());
    } else {
        GeraetOnline = false;
        // A connection file that does not exist is named nowhere: there is no connection to go online.
        zustand = VerbindungsdateiVorhanden() ? Format(Tx("OFFLINE: %s"), Verbindungsname())
                                              : Tx("OFFLINE: keine Verbindung");
        if (warOnline) {
            // The link was lost: the start page no more names a connected controller, and the spin
            // edit, which offline chooses the address, shows the address the program talks to
            // instead of one typed while online and never written.
            L_Verbindung->clear();
            BusadresseZeigen();
        }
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
            // Why the window started empty, until it has a file of its own.
            if (!startHinweis_.empty() && Einstellungen.filename != startHinweisDatei_) startHinweis_.clear();
            dateianzeige_ = ToQString(startHinweis_.empty() ? PfadKuerzen(Einstellungen.filename, 60) : startHinweis_);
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
        // Until this tick the commands could still be chosen: one chosen without a link says why it
        // cannot run and how to connect (NichtVerbundenMelden).
        for (QAction* a : {M_InKRBschreiben, M_AusKRBlesen, M_Monitor, M_Ereignisprotokoll}) a->setEnabled(false);
    }
    if (verbindungsFehlerMerker_.exchange(false)) {
        const int32_t code = verbindungsFehlerCode_;
        // A link that was up and broke off. One that could not be made is reported by the connect
        // command with its cause, whenever this tick comes: one failure, one line.
        if (Kommandozeilenbetrieb && verbindungAufgebaut_) VerbindungsverlustMelden();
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

void TForm1::Speicherfehler(const std::string& dateiname, const std::string& grund) {
    std::string text = Format(Tx("Die Konfiguration konnte nicht in \"%s\" gespeichert werden!"), dateiname);
    if (!grund.empty()) text += "\n" + grund;
    MsgDlg.Zeigen(text, mtFehler, 0, mbOK);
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
        case idYes:
            // The answer to the question about the load in part: the store asks no more.
            if (unvollstaendig_ == Unvollstaendig::Geladen) unvollstaendig_ = Unvollstaendig::Nein;
            unvollstaendigGefragt_ = true;
            canClose = speichern();
            unvollstaendigGefragt_ = false;
            break;
        case idNo: break;
        default: canClose = false;
    }
}

void TForm1::FormDestroy() {
    if (zerstoert_) return;
    zerstoert_ = true;
    Timer1->stop();
    StartTimer->stop();
    // A stop signal that no step has told (it came during the start, or after the last job) ends the
    // result: a run that was stopped never reads as a run that did all it was asked.
    if (Kommandozeilenbetrieb) AnhaltenMelden();
    // Settings that were never read are not written over the stored ones.
    // The settings keep the controller's bus address; the spin edit only proposes a new one.
    if (Kommunikation) {
        // A connection file that does not exist (the default of a start that chose none) is no last
        // connection: the next start asks for one again.
        Einstellungen.lastconnection = VerbindungsdateiVorhanden() ? Kommunikation->Dateiname() : std::string();
        KommunikationFreigeben();
    } else if (einstellungenGelesen_) {
        Einstellungen.lastconnection.clear();
    }
    // A batch run's command line overrides are no settings of the user's: it stores none.
    if (einstellungenGelesen_ && !Kommandozeilenbetrieb && !EinstellungenAblegenImSpeicher()) {
        AddLogLine(Tx("Die Einstellungen konnten nicht gespeichert werden!"));
    }
    EinstellungenRegistryFreigeben();
    SettingsStoreRelease();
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
    int fehler = 0;
    g_ergebnisdateiGeschrieben = ErgebnisdateiSchreiben("", Ergebnis, nullptr, &fehler);
    if (!g_ergebnisdateiGeschrieben) {
        // Whoever started the run learns it only here: the result file was to tell them.
        platform::StandardErrorLine("krbsw: " + Format(Tx("Die Ergebnisdatei \"%s\" konnte nicht geschrieben "
                                                          "werden (%s)!"),
                                                       StandardErgebnisdatei(), SystemfehlerText(fehler)));
    }
    ProgramFolderRelease();
    aboutBox_.reset();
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
        form->Kanalfenster();
    }
    return form;
}

int ProgrammExitStatus() { return Ergebnis.Ergebniscode >= 0 && g_ergebnisdateiGeschrieben ? 0 : 1; }
