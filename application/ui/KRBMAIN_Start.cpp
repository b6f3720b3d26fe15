// The main window's start: the device description tables and parameter lists, the start pass
// (FormCreate, its start timer and the end of a failed start), and the connection to the controller
// (choosing and opening it, going online, the bus address and the access code).

#include <QApplication>
#include <QSignalBlocker>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "Form_Aboutbox.h"
#include "file_names.h"
#include "Form_Logfile.h"
#include "Form_Start.h"
#include "Hilfe.h"
#include "Hilfedatei.h"
#include "KRBCOM.h"
#include "KRBCSV.h"
#include "KRBMAIN.h"
#include "Datenuebertragung.h"
#include "KRBScan.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kennzahl.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Konfigurationsdatei.h"
#include "Modal.h"
#include "Programmeinstellungen.h"
#include "Seitenhilfen.h"
#include "Unit_OBJ_Sockel.h"
#include "Unit_obj_TCSV_Basisklasse.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "blocking_wait.h"
#include "clock.h"
#include "form_ParamMonitor.h"
#include "form_Verbindungswahl.h"
#include "log_hook.h"
#include "monitor.h"
#include "obj_ParamInfo.h"
#include "settings_store_lock.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "program_folder_lock.h"
#include "progress.h"
#include "qt_text.h"
#include "swtools10.h"
#include "texte.h"
#include "stop_signals.h"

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
            ErgebnisFehler(Ergebnis, -1010, Tx(d.meldung));
            AddLogLine(Tx(d.meldung));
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
    for (std::filesystem::directory_iterator eintrag(platform::NativeName(ordner).path(), fehler), ende;
         !fehler && eintrag != ende; eintrag.increment(fehler)) {
        // A name the program cannot hold is not one of its description files.
        const std::optional<std::string> gehalten = platform::NameFromNative(platform::SystemName::FromPath(eintrag->path().filename()));
        if (!gehalten) continue;
        const std::string& name = *gehalten;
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
    ErgebnisBeginnen(Ergebnis, platform::LocalNowDateTime());
    std::string meldung;
    if (const int32_t code = KommandozeileAuswerten(meldung); code < 0)
        ErgebnisFehler(Ergebnis, code, meldung);
    else if (code > 0)
        ErgebnisWarnung(Ergebnis, meldung);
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
    // 3. Translated texts. No page keeps a mnemonic of the menu bar: Alt with a menu's letter opens it.
    TfrmBasis::FormCreate();
    for (int i = 0; i < Seiten->count(); ++i) MnemonikenVomMenueTrennen(Seiten->widget(i), MainMenu);
    // 4.
    static const char* const tage[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                                        "Samstag"};
    for (int i = 0; i < 7; ++i) Wochentagsnamen[i] = Tx(tage[i]).substr(0, 12);
    KeineSchalthandlungenText = Tx("_Keine Schalthandlungen_");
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
        AbbruchLoeschen();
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
            // The file used in place of one that could not be read is the connection the status bar
            // names and that the window connects to.
            if (Kommunikation && !Kommunikation->Ersetzt().empty())
                Einstellungen.lastconnection = Kommunikation->Dateiname();
        } else if (!Kommandozeilenbetrieb) {
            M_VerbindungClick();
        }
        if (!Kommunikation) KommunikationErzeugen("");
        // 17.
        if (KommandozeileBusadresse != 0) Einstellungen.krbbusadr = KommandozeileBusadresse;
        if (KommandozeileKopplerId != 0 && Kommunikation) Kommunikation->KopplerIdSetzen(KommandozeileKopplerId);
        // 18.
        GeraeteinfoAuftraegeAnlegen();
        // A read checks its tables with the reader of configuration files.
        TabellenpruefungHookSetzen(&AbgelehnteTabellen);
        // 19.-21. The last configuration file. A window started while another one holds the same
        // settings store starts empty: the last file is that window's, and stored from here it would
        // go over its work or into this window's controller. A file named on the command line loads.
        pid_t anderesFenster = 0;
        if (!Kommandozeilenbetrieb && !SettingsStoreTakeForWindow(anderesFenster) &&
            !(KommandozeileLaden && !KommandozeileDatei.empty())) {
            Einstellungen.filename = StandardKonfigurationsdatei();
            leerBegonnen_ = true;
            startHinweisDatei_ = Einstellungen.filename;
            startHinweis_ =
                anderesFenster > 0
                    ? Format(Tx("Leer begonnen: Ein anderes Fenster (Prozess-ID %d) benutzt dieselben Einstellungen "
                                "und deren letzte Datei."),
                             static_cast<int>(anderesFenster))
                    : Tx("Leer begonnen: Ein anderes Fenster benutzt dieselben Einstellungen und deren letzte Datei.");
            AddLogLine(startHinweis_);
            Panels[0]->setText(ToQString(startHinweis_));
            dateianzeige_ = Panels[0]->text();
        }
        const std::string datei = startHinweis_.empty() ? Einstellungen.filename : std::string();
        const bool vorhanden = !datei.empty() && platform::IsRegularFile(platform::NativeName(datei));
        TLadeluecken luecken;
        if (!vorhanden || !DateiLaden(datei, luecken)) {
            KonfigurationLeeren(Konfiguration, true);
            // Nothing may later be stored over a file that did not load.
            if (vorhanden) Einstellungen.filename = StandardKonfigurationsdatei();
            if (KommandozeileLaden && !KommandozeileDatei.empty()) {
                ErgebnisFehler(Ergebnis, -1005,
                               Format(Tx("FEHLER: Die Konfigurationsdatei \"%s\" konnte nicht geladen werden!"), datei));
            }
        } else if (!luecken.Unveraendert()) {
            unvollstaendig_ = Unvollstaendig::Geladen;
            ladeluecken_ = luecken.Text();
            // A batch write never sends a configuration that loaded only in part: rejected lines, or a
            // CSV file cut short or without a section. Cut names only warn (the reader's warning).
            if (Kommandozeilenbetrieb && KommandozeileSchreiben && !luecken.Vollstaendig()) {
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
    BusadresseZeigen();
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
    // Stopped before the jobs began: nothing was done.
    if (Kommandozeilenbetrieb && AnhaltenMelden()) {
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
    if (online && !(Kommandozeilenbetrieb && AnhaltenMelden())) KommandozeileJobs();
    QApplication::restoreOverrideCursor();
    Fortschrittsfenster().AutomatischSchliessen = false;
    if (Kommandozeilenbetrieb && !AnhaltenMelden() && Ergebnis.Ergebniscode >= 0 && !online) {
        // A batch run that could not reach its controller has failed.
        JobFehler(-3, Format(Tx("FEHLER: Verbindung zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                                "konnte nicht hergestellt werden!"),
                             static_cast<int>(KommandozeileBusadresse), Verbindungsname()));
    }
    // A batch run ends when the last job of the pass is done, whatever its outcome.
    if (Kommandozeilenbetrieb) close();
}

void TForm1::JobFehler(int code, const std::string& meldung) {
    // A job that failed because its link was lost: the lost link is the cause and comes first.
    if (jobsLaufen_ && Kommandozeilenbetrieb && Kommunikation && !Kommunikation->IstVerbunden())
        VerbindungsverlustMelden();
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
    AbbruchLoeschen();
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
        trennungLaeuft_ = true;
        // Offline the spin edit chooses the address again: an address typed while online and never
        // written gives way to the one the program uses.
        BusadresseZeigen();
    } else {
        trennungLaeuft_ = false;
        verbindungAufgebaut_ = false;
        verbindungsmeldungZaehler_ = -1;
        Panels[1]->setText(ToQString(Tx("Verbindung zum KRB wird hergestellt...")));
        StatusBar->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        GeraetOnline = false;
        if (Kommunikation && Kommunikation->Oeffnen()) {
            // Like the waits for the controller: painted, no input, no timer; a stop of the run ends
            // it.
            platform::BlockingWait warten;
            while (Kommunikation->IstImAufbau() && !Abbruch) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                warten.Idle();
            }
        }
        const bool verbunden = Kommunikation && Kommunikation->IstVerbunden();
        bool identifiziert = false;
        bool verloren = false;
        if (!verbunden) {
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
                if (Einstellungen.krbbusadr != 0) BusadresseZeigen();
            }
            Kommunikation->KnotenVorgabeSetzen(0);
            if (Einstellungen.krbbusadr != 0) {
                identifiziert = true;
                GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
                if (GeraetOnline && Seiten->currentWidget() == KRB_Uhrzeit) M_KRB7701Click();
            } else if (!Kommandozeilenbetrieb) {
                MsgDlg.Zeigen(Tx("Kein KRB angeschlossen!"), mtInformation, 0, mbOK);
            }
            // A link that came up and broke off while the controller was searched or identified.
            verloren = !Kommunikation->IstVerbunden();
            if (!GeraetOnline) Kommunikation->Schliessen();
        }
        // A stop of the run is its own line: the connection was cut short, not refused.
        if (!GeraetOnline && Kommandozeilenbetrieb && !AnhaltenMelden()) {
            // A lost link is the cause and is named first.
            if (verloren) VerbindungsverlustMelden();
            // One failure, one line: a connection that did not come up says why (its file, the port),
            // one that came up says that the controller was not found behind it.
            // The cause the identification found (a controller that does not answer, an old
            // firmware), or that the search of the bus addresses found no controller.
            std::string ursache = !verbunden       ? (Kommunikation ? Kommunikation->Verbindungsfehler() : std::string())
                                  : verloren      ? std::string()
                                  : identifiziert ? Verbindungstext()
                                                  : Tx("Kein KRB angeschlossen!");
            if (!ursache.empty()) ursache = " " + ursache;
            // A link that came up names what it reached; one that did not, names it in its cause.
            if (const std::string ziel = Kommunikation ? Kommunikation->Ziel() : std::string(); verbunden && !ziel.empty())
                ursache += " (" + ziel + ")";
            const int adresse = static_cast<int>(Einstellungen.krbbusadr);
            JobFehler(-3, (!verbunden   ? Format(Tx("FEHLER: Die Verbindung \"%s\" konnte nicht hergestellt werden!"),
                                                 Verbindungsname())
                           : adresse != 0 ? Format(Tx("FEHLER: Verbindung zum KRB an Busadresse %d \xFC" "ber Verbindung "
                                                      "\"%s\" konnte nicht hergestellt werden!"),
                                                   adresse, Verbindungsname())
                                          : Format(Tx("FEHLER: Verbindung zum KRB \xFC" "ber Verbindung \"%s\" konnte "
                                                      "nicht hergestellt werden!"),
                                                   Verbindungsname())) +
                              ursache);
        }
        QApplication::restoreOverrideCursor();
    }
    B_Online->setEnabled(true);
    Timer1->start();
}

bool TForm1::NichtVerbundenMelden() {
    // A link the disconnect command is closing counts as down already.
    if (Kommunikation && Kommunikation->IstVerbunden() && !trennungLaeuft_) return false;
    Panels[0]->setText(ToQString(Tx("Das KRB ist nicht verbunden! \"Verbinden\" in der Werkzeugleiste verbindet es.")));
    StatusmeldungZaehler = kStatusmeldungTicks;
    MsgDlg.Zeigen(Tx("Das KRB ist nicht verbunden!\nVerbinden Sie es zuerst mit \"Verbinden\" in der Werkzeugleiste "
                     "oder im Men\xFC \"Einstellungen\"; die Verbindung w\xE4hlen Sie dort unter \"Verbindung\"."),
                  mtInformation, 0, mbOK);
    return true;
}

void TForm1::B_writeBusadrClick() {
    if (NichtVerbundenMelden()) return;
    // The address the spin edit shows now is the one written.
    const TUhrLesenHalt halt(*this);
    const auto neu = static_cast<uint8_t>(SE_MasterNr->Value());
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    if (GeraetOnline) {
        // A refused access code leaves the clock read stopped until another page is shown.
        if (!KennzahlPruefen()) {
            UhrLesenAnhaltenBisSeitenwechsel();
            return;
        }
        if (BusadresseSetzen(neu)) {
            Einstellungen.krbbusadr = neu;
            Geraeteinfo.Busadresse = neu;
            GeraeteinfoAuftraegeFreigeben();
            GeraeteinfoAuftraegeAnlegen();
        } else {
            BusadresseZeigen();
        }
    }
    UhrLesenFortsetzen();
}

void TForm1::BusadresseZeigen() {
    const QSignalBlocker sperre(SE_MasterNr);
    SE_MasterNr->setValue(Einstellungen.krbbusadr);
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
