#pragma once
// The main window of the program: status bar, tool bar, menu, the pages, the four timers that drive
// the program's life, the configuration file commands, and the start and end of a run (batch runs
// included).

#include <atomic>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/ExtSpin.h"
#include "objfrmBasis.h"
#include "Gruppenparameter.h"
#include "Konfigurationsdatei.h"
#include "Programmierseite.h"

// A file dialog of the main window: what it proposes, and (when not cancelled) the chosen name.
struct TDateiDialog {
    bool Speichern = false;
    std::string Titel;
    std::string Vorschlag;  // folder and name
    std::string Endung;     // default extension, ".KRB" or ".CSV"
    int FilterIndex = 1;    // 1 ".KRB", 2 ".CSV"
};
using TDateiDialogAnzeige = std::function<std::optional<std::string>(const TDateiDialog&)>;

class TF_LogFile;
struct TLadeluecken;
class TSockel;
class TForm2;
class TF_Start;
class TF_AboutBox;
class TKanalseite;
class TGruppenseite;
class TScanbus;
class TF_SchaltKanalMonitor;
class TSchaltvorgangsseite;
class TTagesprogrammseite;
class TWochenprogrammseite;
class TAusnahmeseite;
class TForm5;
class TF_ParamMonitor;
class TProgrammierseite;
class TGruppenparameter;
class TObj_ParamInfo;
class QTreeWidget;
struct TSchaltvorgang;
struct TKonfiguration;
class QTableWidget;
class QGroupBox;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QListWidget;
class QLineEdit;
class QDateEdit;
class QComboBox;
class QDragMoveEvent;
class QPrinter;
class TF_TagProgDruckAuswahl;

// The print dialog of the main window: sets up the printer; false when cancelled.
using TDruckDialogAnzeige = std::function<bool(QPrinter&)>;

class TForm1 : public TfrmBasis {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Life cycle.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    // The programmable-parameter description lists of the program folder's "KR*.CSV" description
    // files (start-up), one slot of ParamInfoListen each; a file whose table does not load is
    // reported and keeps an empty list. True when at least one file was recognised.
    bool ParameterlistenLaden();
    // Frees every list (end).
    void ParameterlistenFreigeben();

    // Timers.
    void Timer1Timer();
    void StartTimerTimer();
    void KennzahltimerTimer();
    void LucaSyncTimerTimer();

    // Menu commands.
    void M_BeendenClick();
    void M_NeuClick();
    void M_NeuerstellenClick();
    void M_LadenClick();
    // True when the configuration was stored (a store that went through the save dialog included).
    bool M_SpeichernClick();
    bool M_SpeichernunterClick();

    // Connect or disconnect.
    void B_OnlineClick();
    // The connection choice; an accepted choice replaces Kommunikation.
    void M_VerbindungClick();
    // Writes the spin edit's bus address into the controller (identified at its current address).
    void B_writeBusadrClick();
    // The spin edit's bus address changed: offline it becomes the controller's bus address of the
    // settings, the one the program talks to; online it is the address to be written, and the
    // settings keep the controller's until the write succeeded. The access code is asked again.
    void SE_MasterNrChange();
    // The spin edit shows the settings' bus address (without counting as a change of it).
    void BusadresseZeigen();
    // The access-code check before a write of the user; false refuses the write.
    bool KennzahlPruefen();
    // The jobs of the command line (write, read, clock), run by the start timer once online.
    void KommandozeileJobs();
    // The two transfer commands: the configuration to the controller (behind the access code) and
    // from it, each through the progress window.
    void M_InKRBschreibenClick();
    void M_AusKRBlesenClick();

    // Version and help.
    void M_VersionsinformationClick();
    void M_InhaltClick();
    void M_LogDateianzeigenClick();
    TF_AboutBox* AboutBox() const { return aboutBox_.get(); }
    // The start window while the window is created (nullptr afterwards).
    TF_Start* Startfenster() const { return startfenster_.get(); }
    // The help file of the application and of this window.
    std::string Hilfedatei;

    // The printouts (menu "D&rucken").
    void M_KanallisteDruckenClick();
    void M_ListeDerProgrammierbarenParameterdruckenClick();
    void M_GruppenllisteDruckenClick();
    void M_SchaltvorgangslistedruckenClick();
    // Both day-program items; the item that sent the click decides whether the channels are printed.
    void M_TagesprogrammlistedruckenClick(QObject* sender);
    void M_WochenprogrammlistedruckenClick();
    void M_AusnahmenlistedruckenClick();
    void M_AllesDruckenClick();
    // The print dialog (tests install their own; an empty function restores the window's).
    static void DruckDialogSetzen(TDruckDialogAnzeige anzeige);
    // The selection window of the day-program list with channels (made here when the program block
    // made none).
    TF_TagProgDruckAuswahl& Druckauswahl();
    QAction *M_KanallisteDrucken = nullptr, *M_ListeDerProgrammierbarenParameterdrucken = nullptr,
            *M_GruppenllisteDrucken = nullptr, *M_Schaltvorgangslistedrucken = nullptr,
            *M_Tagesprogrammlistedrucken = nullptr, *M_TagesprogrammlisteMitKanaelendrucken = nullptr,
            *M_Wochenprogrammlistedrucken = nullptr, *M_Ausnahmenlistedrucken = nullptr, *M_AllesDrucken = nullptr;

    // The settings page.
    void M_ProgrammClick();
    void EinstellungenAnzeigen();
    void EinstellungenUebernehmen();
    // Takes the page's options over and stores them; false (the button stays enabled) when they
    // could not be stored.
    bool B_Einstellungen_uebernehmenClick();
    void CB_AllgemeineEinstellungenClick();
    // The settings page's step of the save-changes prompt: changed options on the shown settings
    // page are taken over or dropped after a question. True (the prompt goes on).
    bool EinstellungenAblegen();
    // Hints on or off for the whole application (aqua background, hidden after 20 s).
    void HinweiseSchalten(bool an);
    void HinweiseNeuZuweisen();

    // The controller's settings and clock page.
    void M_KRB7701Click();
    void B_RefreshClick();
    // Both clock buttons; pcZeit: the PC's time first (B_KRBaufPC_Zeit).
    void B_UhrSetzenClick(bool pcZeit);
    void B_KRBNameClick();
    void B_WriteWinSomClick();
    void CB_WinterSommerEINClick();
    void CB_FunkuhrAktivClick();
    void B_resetClick();
    // Leaving the clock group: a read stopped until the page is left goes on.
    void GB_KRBUhrzeitExit();
    // The clock page's date or time holds a value the user gave that no command has taken yet (the
    // fields' own state): no read of the controller's clock writes into them until a command that
    // takes them has ended, Escape gives it up, or the page is left or read anew.
    bool UhrEingabeOffen() const;
    // A command refused or cancelled, or a read of the clock that failed, stopped the clock read
    // until the page is left or read anew, the clock group is left, or a later command ends.
    bool UhrLesenStehtBisSeitenwechsel() const { return uhrSeitenhalt_.has_value(); }
    // The radio clock's five flags (active, serial link, reception, synchronised, summer time).
    void FunkuhrStatusAnzeigen(const std::array<bool, 5>& flags, bool gelesen);
    // Steps of the refresh tick for the clock page (online or not).
    void UhrseiteAktualisieren();
    // The event log into a text file in the program folder, opened with the desktop's application.
    void M_EreignisprotokollClick();
    // The page's controller access is refused while another one runs; true then (with a status text).
    bool SteuerungBeschaeftigtMelden();
    // A command that needs the controller while the link is down: the status bar and a box say so
    // and how to connect; true then (the command does not run).
    bool NichtVerbundenMelden();
    // The wait after a clock write (tests shorten it).
    static int UhrSchreibpauseMs;
    // The blink of P_lesen around the clock read.
    static int LeseanzeigeMs;

    // The connection callbacks; they only set flags, which LucaSyncTimerTimer applies.
    void VerbindungsFehler(int code);
    void VerbindungHergestellt();
    void VerbindungGetrennt();

    // The file dialogs (tests install their own; an empty function restores the window).
    static void DateiDialogSetzen(TDateiDialogAnzeige anzeige);
    // The pause between the creation of the window and the start pass (tests shorten it).
    static int StartPauseMs;
    // The pause of a failed start before the program closes (tests shorten it).
    static int BeendenPauseMs;
    // How long the start waits for the connection of the command line (tests shorten it).
    static int VerbindungsWartezeitMs;
    // The pause between setting the controller's clock and reading it back (tests shorten it).
    static int UhrRuecklesePauseMs;
    // Seconds without a correct access code after which it is asked for again.
    static constexpr int kKennzahlSekunden = 180;
    // Refresh ticks during which a message stays in the status bar: one of the connection in panel
    // 1, one put into panel 0 without a count of its own.
    static constexpr int kVerbindungsmeldungTicks = 5;
    static constexpr int kStatusmeldungTicks = 5;

    // Shows a page and holds its tool button down (the five editor pages), or releases them all.
    void SeiteZeigen(QWidget* seite);

    // The editor pages. The question whether pending edits of the shown page are stored; false
    // when the action that asks must not go on (a page button that started it goes up again).
    bool OffeneAenderungenAblegen(QObject* sender);
    void B_GruppeClick(QObject* sender);
    void M_SchaltGruppedefinierenClick();
    void SeitenEnter();
    void SeitenknoepfeLoesen();
    void KanalgitterEinrichten();
    void GruppenKanalgitterEinrichten();

    // The group page (KRBMAIN_Gruppe.cpp).
    void GruppenseiteLaden();
    void PC_Kanaele_ParamChange();
    void SG_KanaeleExit();
    void SG_KanaeleDblClick();
    void B_Edit_KanaeleClick();
    void B_AuswahlmodusClick();
    void B_KanaeleUebernehmenClick();
    void B_KanalLoeschenClick();
    void PM_KRQNrClick(QAction* item);
    void PM_KanalClick(QAction* item);
    void B_GruppeAblegenClick();
    void LB_GruppenClick();
    void E_GruppennameChange();
    void B_KanaeleEntfernenClick();
    void B_GruppeEntfernenClick();
    void B_GruppeCLRClick();
    void B_GruppebildenClick();
    void ZustandClick(QAction* item);
    void SG_GruppenKanaeleExit();
    // The parameter tab of the group page (KRBMAIN_Gruppe.cpp).
    void LB_ProgParamClick();
    void LB_GruppenParamClick();
    void LB_GruppenParamEnter();
    void LB_ProgParamEnter();
    void B_GruppenParamUebernehmenClick();
    void B_ParamInGruppeEntfernenClick();
    void B_ParameterloeschenClick();
    TGruppenparameter& Gruppenparameter() { return *gruppenparameter_; }

    // The programming page (KRBMAIN_Programmierung.cpp).
    void B_ParameterErmittelnClick();
    void B_ProgrammierungClick();
    void ProgrammierungEnter();
    void B_ProgrammierbareParameterAnzeigenClick();
    void B_ProgGeraeteSuchenClick();
    void B_BusScanAbbruchClick();
    void TV_ParamChange();
    void TV_ParamEnter();
    void TV_ParamDblClick();
    void B_ProgParamUebernehmenClick();
    void LB_SelectedParamClick();
    void B_ProgParamEntfernenClick();
    void B_AuswahlUebernehmenClick();
    // The save-changes prompt's step for a pending selection on the shown programming page.
    bool AuswahlAblegen();
    TProgrammierseite& Programmierseite() { return *programmierseite_; }
    // The description of the tree's selected node, nullptr when none.
    const TObj_ParamInfo* GewaehlterKnoten() const;
    // Fills TV_Param from the page's tree.
    void BaumZeigen();
    QTreeWidget* TV_Param = nullptr;
    QPushButton *B_ProgrammierbareParameterAnzeigen = nullptr, *B_ProgGeraeteSuchen = nullptr,
                *B_BusScanAbbruch = nullptr, *B_ProgParamEntfernen = nullptr, *B_ProgParamUebernehmen = nullptr,
                *B_AuswahlUebernehmen = nullptr, *B_ParameterErmitteln = nullptr, *B_Parameterloeschen = nullptr;
    QListWidget* LB_SelectedParam = nullptr;
    QLineEdit *E_Bezeichnung = nullptr, *E_BusAdr = nullptr, *E_SWNr = nullptr, *E_Offset = nullptr;
    QLabel* L_Hinttext = nullptr;

    // The parameter monitor (KRBMAIN_Monitor.cpp).
    void M_ParameterMonitorClick();
    void ParamMonitorSchliessen();
    void ParamMonitorAnlegen();
    TF_ParamMonitor& ParamMonitor() { return *paramMonitor_; }
    QAction* M_ParameterMonitor = nullptr;
    // The channel monitor (KRBMAIN_Monitor.cpp): opening, and closing or pausing it around the
    // main window's own device operations.
    void M_SchaltkanalMonitorClick();
    void MonitorSchliessen();
    TF_SchaltKanalMonitor& Monitor() { return *monitor_; }
    QAction* M_SchaltkanalMonitor = nullptr;

    // The bus-scan page (KRBMAIN_Scanbus.cpp).
    void B_KanaeleSuchenClick();
    void B_ScanClick();
    void B_ScanAbbrechenClick();
    void ScanbusEnter();
    void B_UmbenennenClick();
    void B_KanaluebernehmenClick();
    void B_KanalEntfernenClick();
    void B_ZurueckClick();
    TScanbus& Scanbusseite() { return *scanbus_; }
    // The switching-operation page (KRBMAIN_Schaltvorgang.cpp).
    void B_SchaltvorgangClick(QObject* sender);
    void M_SchaltvorgangdefinierenClick();
    void SchaltvorgangsseiteLaden();
    void SchaltvorgangslisteFuellen();
    void B_SchaltvorgangAblegenClick();
    void LB_SchaltvorgaengeClick();
    void B_SchaltvorgangEntfernenClick();
    void B_GruppeUebernehmenClick();
    void B_defGruppeEntfernenClick();
    void R_GruppenClick();
    void R_ProfilClick();
    void DT_SchaltvorgangChange();
    void E_SchaltvorgangChange();
    void SE_ProfilChange();
    void B_SchaltvorgangCLRClick();
    void B_VerbraucherlisteClick();
    void SchaltvorgangExit();
    void DT_SchaltvorgangEnter();
    void R_ProfilEnter();
    // The channel window: the lines of an operation, and of the operation in the editor.
    void SchaltvorgangKanaeleAnzeigen(const TSchaltvorgang& schaltvorgang);
    void EditorSchaltvorgangKanaeleAnzeigen();
    // The channel window of the program (made here when the program block made none).
    TForm5& Kanalfenster();
    // Hides a channel window that is shown.
    void KanalfensterSchliessen();
    // Fills a shown channel window again with the editor's operation; false when none is shown.
    bool KanalfensterAuffrischen();
    TSchaltvorgangsseite& Schaltvorgangsseite() { return *schaltvorgangsseite_; }

    // The day-program page (KRBMAIN_Tagesprogramm.cpp).
    void B_TagesprogrammClick(QObject* sender);
    void M_TagesprogrammdefinierenClick();
    void TagesprogrammseiteLaden();
    void B_TagesProgAblegenClick();
    void LB_TagesprogrammeClick();
    void E_TagesprogrammnameChange();
    void B_SchaltvorgangUebernehmenClick();
    void B_entferne_SchaltvorgangClick();
    void B_Tagesprogramm_entfernenClick();
    void B_TagesprogrammCLRClick();
    void B_Kanaele_zeigenClick();
    void LB_Schaltvorgaenge_am_TagClick();
    void LB_Schaltvorgaenge_am_TagMouseDown(Qt::MouseButton button);
    void TagesprogrammExit();
    TTagesprogrammseite& Tagesprogrammseite() { return *tagesprogrammseite_; }

    // The week-program page (KRBMAIN_Wochenprogramm.cpp).
    void B_WochenprogrammClick(QObject* sender);
    void M_WochenprogrammdefinierenClick();
    void WochenprogrammAnzeigen();
    // The selected list line to the weekday of the button or edit (its "Tag" property, 1..7).
    void B_WochentagClick(QObject* sender);
    void E_TagDragDrop(QObject* sender, QObject* source);
    void E_TagDragOver(QDragMoveEvent* event);
    // Delete in a weekday edit: no switching on that day.
    void E_WochentagKeyDown(QObject* sender, int taste);
    // A character typed in a weekday edit or in the list (the event never goes on).
    void E_SonntagKeyPress(char taste);
    void LB_Tagesprog2KeyPress(char taste);
    TWochenprogrammseite& Wochenprogrammseite() { return *wochenprogrammseite_; }

    // The exception-day page (KRBMAIN_Ausnahmen.cpp).
    void B_AusnahmenClick(QObject* sender);
    void M_AusnahmentagebestimmenClick();
    void AusnahmegitterEinrichten();
    // Refills the page from the record (nurAuffrischen: the grid only) and shows it.
    void AusnahmenAnzeigen(bool nurAuffrischen);
    void B_AusnahmeUebernehmenClick();
    void B_ueberschreibenClick();
    void B_EintragEntfernenClick();
    // A click into the grid (vomGitter) or the show after a store.
    void SG_AusnahmenClick(bool vomGitter);
    void SG_AusnahmenKeyDown(int taste);
    // A date picked, stepped or typed into a picker.
    void DT_vonChange();
    void DT_bisChange();
    // The picker was left or Enter was pressed in it: the date typed into it is finished.
    void DT_vonExit();
    void DT_bisExit();
    // Finishes a date still being typed into either picker; false when one was refused.
    bool AusnahmedatenAbschliessen();
    void CB_TagesprogrammeChange();
    void E_ErlaeuterungChange();
    // Enter (add) and Ctrl+Enter (overwrite) in the pickers, the list and the edit; true when taken.
    bool AusnahmeUebernehmen_keyDown(QObject* feld, QKeyEvent* event);
    TAusnahmeseite& Ausnahmeseite() { return *ausnahmeseite_; }

    TKanalseite& Kanalseite() { return *kanalseite_; }
    TGruppenseite& Gruppenseite() { return *gruppenseite_; }
    // Channels and parameter channels in use.
    std::size_t AnzahlKanaeleUndParameter() const;
    // The file-name part of the status bar, as the refresh tick sets it.
    QString StatusText(int panel) const;
    bool SchliessenAngefordert() const { return schliessenAngefordert_; }

    // Controls.
    QMenuBar* MainMenu = nullptr;
    QMenu *M_Datei = nullptr, *M_Konfiguration = nullptr, *M_Einstellungen = nullptr, *M_Monitore = nullptr,
          *M_Hilfe = nullptr;
    QAction *M_Neu = nullptr, *M_Laden = nullptr, *M_Speichern = nullptr, *M_Speichernunter = nullptr,
            *M_Beenden = nullptr, *M_Neuerstellen = nullptr, *M_InKRBschreiben = nullptr, *M_AusKRBlesen = nullptr,
            *M_Verbindung = nullptr, *M_Online = nullptr, *M_Monitor = nullptr, *M_Ereignisprotokoll = nullptr,
            *M_Versionsinformation = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton *B_Gruppe = nullptr, *B_Schaltvorgang = nullptr, *B_Tagesprogramm = nullptr,
                *B_Wochenprogramm = nullptr, *B_Ausnahmen = nullptr, *B_Online = nullptr;
    QTabWidget* Seiten = nullptr;
    QWidget *Gruppe = nullptr, *Schaltvorgang = nullptr, *Tagesprogramm = nullptr, *Wochenprogramm = nullptr,
            *Ausnahmen = nullptr, *LOGO = nullptr, *ProgrammEinstellungen = nullptr, *KRB_Uhrzeit = nullptr,
            *Scanbus = nullptr, *Programmierung = nullptr;
    QLabel *L_Verbindung = nullptr, *L_Version = nullptr, *L_Hilfe = nullptr;
    components::TExtSpinEdit* SE_MasterNr = nullptr;
    QPushButton* B_writeBusadr = nullptr;
    QMenu* M_Drucken = nullptr;
    QAction *M_Programm = nullptr, *M_KRB7701 = nullptr, *M_Inhalt = nullptr, *M_LogDateianzeigen = nullptr;
    // Settings page.
    QGroupBox *GB_Allgemein = nullptr, *RG_Sprache = nullptr;
    QCheckBox *CB_Hinweise = nullptr, *CB_StorePosition = nullptr, *CB_autostore = nullptr, *CB_BusScan = nullptr;
    QRadioButton *R_CSV = nullptr, *R_KRB = nullptr, *R_Deutsch = nullptr, *R_Englisch = nullptr;
    QPushButton* B_Einstellungen_uebernehmen = nullptr;
    // The item index of RG_Sprache (0 Deutsch, 1 Englisch).
    int SpracheIndex() const;
    void SpracheIndexSetzen(int index);
    // Controller page.
    QGroupBox *GB_KRBName = nullptr, *GB_KRBUhrzeit = nullptr, *P_Funkuhr = nullptr, *GB_WinterSommer = nullptr,
              *P_WinSom = nullptr, *P_SomWin = nullptr, *GB_Reset = nullptr;
    QLineEdit* E_KRBName = nullptr;
    QPushButton *B_KRBName = nullptr, *B_UhrSetzen = nullptr, *B_KRBaufPC_Zeit = nullptr, *B_WriteWinSom = nullptr,
                *B_reset = nullptr, *B_Refresh = nullptr;
    QTimeEdit* DT_KRBZeit = nullptr;
    QDateEdit* DT_KRBdate = nullptr;
    // Offline: that the controller is not connected and how to connect it.
    QLabel* L_NichtVerbunden = nullptr;
    QLabel *P_lesen = nullptr, *L_FunkSeriell = nullptr, *P_FunkSeriell = nullptr, *L_FunkEmpfang = nullptr,
           *P_FunkEmpfang = nullptr, *L_FunkSync = nullptr, *P_FunkSync = nullptr, *L_Funksommerzeit = nullptr,
           *P_Funksommerzeit = nullptr;
    QCheckBox *CB_FunkuhrAktiv = nullptr, *CB_WinterSommerEIN = nullptr;
    components::TExtSpinEdit *SE_MonatWinSom = nullptr, *SE_MonatSomwin = nullptr;
    QRadioButton *R_WinsomErster = nullptr, *R_WinsomLetzter = nullptr, *R_SomWinErster = nullptr,
                 *R_SomWinLetzter = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* Panels[3] = {nullptr, nullptr, nullptr};
    QTimer *Timer1 = nullptr, *StartTimer = nullptr, *Kennzahltimer = nullptr, *LucaSyncTimer = nullptr;
    // The group page.
    QAction* M_SchaltGruppedefinieren = nullptr;
    QTabWidget* PC_Kanaele_Param = nullptr;
    QWidget *TS_Schaltkanaele = nullptr, *TS_Parameter = nullptr;
    QTableWidget *SG_Kanaele = nullptr, *SG_GruppenKanaele = nullptr;
    QListWidget *LB_ProgParam = nullptr, *LB_Gruppen = nullptr, *LB_GruppenParam = nullptr;
    QLineEdit *E_Gruppenname = nullptr, *E_Wert = nullptr;
    QLabel *P_SelectedParam = nullptr, *L_Wert = nullptr, *L_Einheit = nullptr, *L_AnzahlKanaele = nullptr,
           *L_AnzahlParameter = nullptr, *L_AnzahlGruppenkanaele = nullptr, *L_AnzahlGruppen = nullptr;
    QPushButton *B_Edit_Kanaele = nullptr, *B_Auswahlmodus = nullptr, *B_KanaeleUebernehmen = nullptr,
                *B_KanalLoeschen = nullptr, *B_GruppeAblegen = nullptr, *B_GruppeAblegen2 = nullptr,
                *B_KanaeleEntfernen = nullptr, *B_GruppeEntfernen = nullptr, *B_Gruppebilden = nullptr,
                *B_GruppeCLR = nullptr, *B_GruppenParamUebernehmen = nullptr, *B_ParamInGruppeEntfernen = nullptr;
    QMenu *PM_KRQNr = nullptr, *PM_Kanal = nullptr, *PM_Zustand = nullptr;
    // The bus-scan page.
    QPushButton* B_KanaeleSuchen = nullptr;
    QListWidget *LB_AlleKanaele = nullptr, *LB_gewaehlteKanaele = nullptr;
    QPushButton *B_Umbenennen = nullptr, *B_Scan = nullptr, *B_ScanAbbrechen = nullptr, *B_Kanaluebernehmen = nullptr,
                *B_KanalEntfernen = nullptr, *B_Zurueck = nullptr;
    // The switching-operation page.
    QAction* M_Schaltvorgangdefinieren = nullptr;
    QLineEdit* E_Schaltvorgang = nullptr;
    QTimeEdit* DT_Schaltvorgang = nullptr;
    QRadioButton *R_Gruppen = nullptr, *R_Profil = nullptr;
    QGroupBox *GB_Profil = nullptr, *GB_GuppeInSchaltung = nullptr, *GB_definierteGruppen = nullptr,
              *GB_Schaltvorgaenge = nullptr;
    QSpinBox* SE_Profil = nullptr;
    QListWidget *LB_GruppenInSchaltvorgang = nullptr, *LB_defGruppen = nullptr, *LB_Schaltvorgaenge = nullptr;
    QPushButton *B_SchaltvorgangAblegen_Profil = nullptr, *B_Verbraucherliste = nullptr,
                *B_defGruppeEntfernen = nullptr, *B_SchaltvorgangAblegen = nullptr, *B_GruppeUebernehmen = nullptr,
                *B_SchaltvorgangEntfernen = nullptr, *B_SchaltvorgangCLR = nullptr;
    QLabel *L_AnzahlGruppenInSchaltvorgang = nullptr, *L_AnzahlSchaltvorgaenge = nullptr;
    // The day-program page.
    QAction* M_Tagesprogrammdefinieren = nullptr;
    QLineEdit* E_Tagesprogrammname = nullptr;
    QListWidget *LB_Tagesprogramme = nullptr, *LB_defSchaltvorgaenge = nullptr, *LB_Schaltvorgaenge_am_Tag = nullptr;
    QPushButton *B_Tagesprogramm_entfernen = nullptr, *B_SchaltvorgangUebernehmen = nullptr,
                *B_entferne_Schaltvorgang = nullptr, *B_Kanaele_zeigen = nullptr, *B_TagesProgAblegen = nullptr,
                *B_TagesprogrammCLR = nullptr;
    QLabel *L_AnzahlSchaltvorgaengeAmTag = nullptr, *L_AnzahlTagesprogramme = nullptr;
    QAction *M_EIN = nullptr, *M_AUS = nullptr, *M_REG = nullptr;
    // The week-program page.
    QAction* M_Wochenprogrammdefinieren = nullptr;
    QListWidget* LB_Tagesprog2 = nullptr;
    QLineEdit *E_Sonntag = nullptr, *E_Montag = nullptr, *E_Dienstag = nullptr, *E_Mittwoch = nullptr,
              *E_Donnerstag = nullptr, *E_Freitag = nullptr, *E_Samstag = nullptr;
    QPushButton *B_Sonntag = nullptr, *B_Montag = nullptr, *B_Dienstag = nullptr, *B_Mittwoch = nullptr,
                *B_Donnerstag = nullptr, *B_Freitag = nullptr, *B_Samstag = nullptr;
    // The exception-day page.
    QAction* M_Ausnahmentagebestimmen = nullptr;
    QDateEdit *DT_von = nullptr, *DT_bis = nullptr;
    QComboBox* CB_Tagesprogramme = nullptr;
    QLineEdit* E_Erlaeuterung = nullptr;
    QPushButton *B_AusnahmeUebernehmen = nullptr, *B_ueberschreiben = nullptr, *B_EintragEntfernen = nullptr;
    QTableWidget* SG_Ausnahmen = nullptr;
    QLabel* L_AnzahlAusnahmen = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The connection file's name without folder and extension, for the status bar and messages.
    static std::string Verbindungsname();
    // The serial component has a connection file that exists (a first start's default file need not).
    static bool VerbindungsdateiVorhanden();
    void ControlsAnlegen();
    void EinstellungsseiteAnlegen();
    void UhrseiteAnlegen();
    void UhrseiteStandard();
    void GruppenseiteAnlegen();
    void FokusGewechselt(QWidget* neu);
    void KanalgitterZeigen();
    void KanalgitterModus();
    void GruppeZeigen();
    void GruppenlisteZeigen();
    void ZaehlerZeigen();
    bool KanaltasteGedrueckt(QKeyEvent* event, bool imEditor);
    void KanalzelleBearbeitet(int spalte, int zeile, const QString& text);
    bool GruppengitterTaste(QKeyEvent* event);
    void KanalgitterZelleGewaehlt(int zeile, int spalte);
    void KanalgitterMausLos(QMouseEvent* event);
    void GruppengitterMausLos(QMouseEvent* event);
    bool ImKanalgitter(QWidget* w) const;
    std::unique_ptr<TKanalseite> kanalseite_;
    std::unique_ptr<TGruppenseite> gruppenseite_;
    std::unique_ptr<TScanbus> scanbus_;
    std::unique_ptr<TF_SchaltKanalMonitor> monitor_;
    std::unique_ptr<TF_ParamMonitor> paramMonitor_;
    std::unique_ptr<TProgrammierseite> programmierseite_;
    std::unique_ptr<TGruppenparameter> gruppenparameter_;
    void ProgrammierseiteAnlegen();
    void AuswahlZeigen(int auswahl);
    void ParamFelderSetzen(const TParamFelder& felder);
    TParamFelder ParamFelder() const;
    void ParameterwahlZeigen(const TParameterwahl& wahl);
    bool WertTaste(QKeyEvent* event);
    void MonitorAnlegen();
    void ScanbusseiteAnlegen();
    void DruckmenueAnlegen();
    // Steps 3 to 5 of a print command: the print dialog, the job with its status texts, the lists.
    void Drucken(const std::string& status, const std::function<void()>& listen);
    // The printer of the print dialog; it keeps the user's choices from one printout to the next.
    std::unique_ptr<QPrinter> drucker_;
    void AlleKanaeleZeigen();
    void GewaehlteKanaeleZeigen(int auswahl);
    void SchaltvorgangsseiteAnlegen();
    void TagesprogrammseiteAnlegen();
    void SchaltvorgangZeigen();
    void TagesprogrammZeigen();
    // The counters of the switching-operation, day-program and exception pages.
    void PlanZaehlerZeigen();
    bool SchaltvorgangTaste(QObject* watched, QKeyEvent* event);
    bool TagesprogrammTaste(QObject* watched, QKeyEvent* event);
    std::unique_ptr<TSchaltvorgangsseite> schaltvorgangsseite_;
    std::unique_ptr<TTagesprogrammseite> tagesprogrammseite_;
    void WochenprogrammseiteAnlegen();
    void AusnahmeseiteAnlegen();
    void WochenprogrammZeigen();
    bool WochenprogrammEreignis(QObject* watched, QEvent* event);
    // Shows the exception page's state.
    void AusnahmeseiteZeigen();
    std::unique_ptr<TWochenprogrammseite> wochenprogrammseite_;
    std::unique_ptr<TAusnahmeseite> ausnahmeseite_;
    // The grid rows filled by the last show.
    int ausnahmeZeilen_ = 0;
    bool vorgangKlick_ = false, tagesKlick_ = false;
    QPointer<QWidget> letzterFokus_;
    bool spiegeln_ = false;
    bool listenKlick_ = false;
    unsigned gezeigteGruppe_ = 0;
    void PageButtons();
    bool BeschreibungsdateienLaden();
    void StartBeenden();
    std::optional<std::string> DateiDialogZeigen(const TDateiDialog& dialog);
    // The one box of a failed store, with the reason the log names (grund, when known).
    void Speicherfehler(const std::string& dateiname, const std::string& grund);
    // A file name chosen in a dialog that the program cannot hold: the message asks for another one.
    void UnbrauchbarerDateiname(const QString& name);
    void KommunikationErzeugen(const std::string& dateiname);
    void KommunikationFreigeben();
    void JobFehler(int code, const std::string& meldung);
    // The status bar's date and time (panel 2), also during the blocking waits.
    void UhrZeigen();
    // A connection message in the connection panel, kept for a few refresh ticks.
    void VerbindungsmeldungZeigen(const std::string& text);
    // Refresh ticks left during which panel 1 keeps a connection message.
    int verbindungsmeldungZaehler_ = -1;
    // What the refresh tick last wrote into panel 0 (a different text there is a message).
    QString dateianzeige_;
    // Why the window started empty (another window holds the settings store), shown in place of the
    // file name while the file name is the one given then.
    std::string startHinweis_, startHinweisDatei_;
    // The window started empty beside another window on the same settings store: the store's last
    // file and connection are that window's, until a file is loaded or stored here.
    bool leerBegonnen_ = false;
    bool eigeneDatei_ = false;
    // The settings into the store; the last file and connection only when they are this window's.
    bool EinstellungenAblegenImSpeicher();
    void SchreibJob();
    void LeseJob();
    // Shows the LOGO page and runs the transfer of modus (1 write, 2 read) in the progress window,
    // modally; true when it ended successfully and was not cancelled.
    bool KonfigurationUebertragen(uint8_t modus);
    void UhrJob();

    std::unique_ptr<TF_LogFile> logfenster_;
    std::unique_ptr<TF_Start> startfenster_;
    std::unique_ptr<TF_AboutBox> aboutBox_;
    std::unique_ptr<TSockel> sockel_;
    // The progress window when this window made it (the program block's, unless one exists).
    std::unique_ptr<TForm2> form2_;
    TForm2& Fortschrittsfenster();
    bool einstellungenGelesen_ = false;
    // The user chose a language on the settings page since it was shown.
    bool spracheGewaehlt_ = false;
    bool schliessenAngefordert_ = false;
    bool zerstoert_ = false;
    // The record is no complete configuration, which closing does not store without asking: the
    // last read from the controller did not end complete (a mix of the controller's tables and the
    // previous ones), or the last file load left something out (rejected lines, a CSV file cut short)
    // or cut names longer than their fields.
    enum class Unvollstaendig { Nein, Gelesen, Geladen };
    Unvollstaendig unvollstaendig_ = Unvollstaendig::Nein;
    // The configuration as the last load, store or new configuration left it: closing offers no
    // configuration equal to it for saving.
    std::unique_ptr<TKonfiguration> stand_;
    void StandMerken();
    // "Neu" and "Neu erstellen": asks whether the whole configuration may go (false: it stays); after
    // that, whether the channel definition goes too, and begins the new configuration.
    bool GesamtloeschenBestaetigt();
    void NeueKonfigurationBeginnen(QObject* sender);
    bool Unveraendert() const;
    // The last save went to the save dialog, which was cancelled.
    bool speichernAbgebrochen_ = false;
    // What the last load left out (TLadeluecken::Text), and the file it came from, while
    // unvollstaendig_ is Geladen.
    std::string ladeluecken_, ladequelle_;
    // A store of a record that loaded only in part over the file it came from asks first; Yes ends
    // the partial state. True when the store in datei may go on.
    bool UeberLadequelleSpeichern(const std::string& datei);
    // A store of a record that the last read did not leave complete (a read that met the
    // controller's lock, or failed) asks first, unless closing asked already (unvollstaendigGefragt_).
    // True when the store may go on.
    bool UnvollstaendigGelesenSpeichern();
    bool unvollstaendigGefragt_ = false;
    // The file the record was last loaded from or stored in, as it was then.
    std::string gemerkteDatei_;
    TDateistand gemerkterStand_;
    void DateistandMerken(const std::string& datei, const TDateistand& stand);
    // A store over that file, which another program changed, removed or renamed since, asks first;
    // No leaves the other program's file (or its absence) and counts as a cancelled save. A name
    // chosen in the save dialog (gewaehlt) where no file stands asks nothing. True when the store in
    // datei may go on.
    bool UeberFremdeAenderungSpeichern(const std::string& datei, bool gewaehlt);
    // The store of "Speichern" and "Speichern unter" (gewaehlt: the name chosen in the save dialog):
    // the record into datei (a failure is shown); datei becomes the last file name only once it holds
    // the record. True when it was stored.
    bool KonfigurationSpeichern(const std::string& datei, bool gewaehlt = false);
    // Loads the file into the record (the log window's lines are cleared first outside batch mode);
    // luecken: what the load left out. Outside batch mode the log window shows a CSV file that did
    // not load, and a load in part shows the log window and a message.
    bool DateiLaden(const std::string& datei, TLadeluecken& luecken);
    // Flags of the connection callbacks; written from the library's thread.
    std::atomic<bool> verbindungHergestelltMerker_{false}, verbindungGetrenntMerker_{false},
        verbindungsFehlerMerker_{false};
    std::atomic<int32_t> verbindungsFehlerCode_{0};
    // The connection came up since the last connect command (an error after it is a lost link).
    std::atomic<bool> verbindungAufgebaut_{false};
    // The command line's jobs are running (a failure of theirs on a lost link names the link first).
    bool jobsLaufen_ = false;
    // The disconnect command has closed the connection and its port is still hanging up: the
    // controller counts as offline, whatever answers of earlier jobs are left.
    bool trennungLaeuft_ = false;
    // The program shows a date and time in the clock page's fields: no longer a value of the user's.
    void UhrFelderZeigen(const QDate& datum, const QTime& zeit);
    // The fields' values are the program's again.
    void UhrEingabeErledigt();
    // A command of the clock page that accesses the controller holds the clock read off for its whole
    // run, whatever box, prompt or focus change comes meanwhile: the scope of one such hold. A command
    // refused or cancelled (and a read of the clock that failed) leaves one standing
    // (UhrLesenStehtBisSeitenwechsel).
    int uhrLesenHalte_ = 0;
    void UhrLesenAnhaltenBisSeitenwechsel();
    void UhrLesenFortsetzen();
    // The clock page's note for an offline controller shown or hidden.
    void UhrseiteOfflineHinweis();
    // A hold or a value of the user's keeps the clock read off.
    bool UhrLesenAngehalten() const { return uhrLesenHalte_ > 0 || UhrEingabeOffen(); }
    class TUhrLesenHalt {
    public:
        explicit TUhrLesenHalt(TForm1& f) : f_(f) { ++f_.uhrLesenHalte_; }
        ~TUhrLesenHalt() { --f_.uhrLesenHalte_; }
        TUhrLesenHalt(const TUhrLesenHalt&) = delete;
        TUhrLesenHalt& operator=(const TUhrLesenHalt&) = delete;

    private:
        TForm1& f_;
    };
    std::optional<TUhrLesenHalt> uhrSeitenhalt_;
};

// Whether the application shows hints (switched by the settings).
bool HinweiseAktiv();

// The program block: creates the main window and, unless the start was aborted, the windows
// created with it (the channel window's creation switches the refresh tick on). Returns the main
// window (owned by the caller).
std::unique_ptr<TForm1> ProgrammStarten();

// The exit status of the process for the result code of the run: 1 also for a run whose result file
// could not be written.
int ProgrammExitStatus();
