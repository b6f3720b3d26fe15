// The main window's file commands: new, load, save and save as, with the file dialog (which tests
// replace) and the messages of a file that loaded only in part.

#include <QFileDialog>
#include <optional>
#include <sys/stat.h>

#include "Form_Logfile.h"
#include "file_names.h"
#include "KRBCSV.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "Konfigurationsdatei.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "swtools10.h"

namespace {

TDateiDialogAnzeige g_dateiDialog;

}  // namespace

void TForm1::DateiDialogSetzen(TDateiDialogAnzeige anzeige) { g_dateiDialog = std::move(anzeige); }

bool TForm1::DateiLaden(const std::string& datei, TLadeluecken& luecken) {
    if (!Kommandozeilenbetrieb && logfenster_) logfenster_->ZeilenLeeren();
    // Taken before the load: a change while it reads counts as one since the load.
    const TDateistand stand = DateistandLesen(datei);
    const bool ok = KonfigurationsdateiLaden(datei, Konfiguration, luecken);
    if (ok) DateistandMerken(datei, stand);
    if (ok && !luecken.Unveraendert()) ladequelle_ = datei;
    if (Kommandozeilenbetrieb) return ok;
    // The CSV reader has logged why a file did not load, and every line it rejected: the log window
    // shows it at once. A load in part, or one that cut names, is told in a message as well.
    if (!ok && DateiendungGross(datei) == ".CSV") M_LogDateianzeigenClick();
    if (ok && !luecken.Unveraendert()) {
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
    while (true) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        const QString gewaehlt = dlg.selectedFiles().front();
        if (std::optional<std::string> name = FileNameFromQString(gewaehlt)) return name;
        // Any name the program could use in its place would be another file's.
        UnbrauchbarerDateiname(gewaehlt);
    }
}

void TForm1::UnbrauchbarerDateiname(const QString& name) {
    MsgDlg.Zeigen(Format(Tx("Der Dateiname \"%s\" enth\xE4" "lt Zeichen, die das Programm nicht verwenden kann!\n"
                            "Bitte w\xE4" "hlen Sie einen anderen Namen!"),
                         FromQString(name)),
                  mtFehler, 0, mbOK);
}

bool TForm1::GesamtloeschenBestaetigt() {
    return MsgDlg.Zeigen(Tx("Achtung! Die gesamte Konfiguration wird gel\xF6" "scht! Wollen Sie forfahren?"), mtWarnung,
                         0, mbYes | mbNo) == idYes;
}

void TForm1::NeueKonfigurationBeginnen(QObject* sender) {
    const bool kanaele = MsgDlg.Zeigen(Tx("Achtung! Soll die Kanaldefinition auch gel\xF6" "scht werden?"), mtFrage, 0,
                                       mbYes | mbNo) == idYes;
    KonfigurationLeeren(Konfiguration, kanaele);
    unvollstaendig_ = Unvollstaendig::Nein;
    B_GruppeClick(sender);
    StandMerken();
}

void TForm1::M_NeuClick() {
    if (!OffeneAenderungenAblegen(M_Neu)) return;
    SeiteZeigen(LOGO);
    if (!GesamtloeschenBestaetigt()) return;
    Einstellungen.filename = StandardKonfigurationsdatei();
    NeueKonfigurationBeginnen(M_Neu);
}

void TForm1::M_NeuerstellenClick() {
    SeiteZeigen(LOGO);
    if (!GesamtloeschenBestaetigt()) return;
    NeueKonfigurationBeginnen(M_Neuerstellen);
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
        Einstellungen.filename =
            platform::FileStatus(platform::NativeName(letzte), st) ? letzte : StandardKonfigurationsdatei();
        // The library reports a .KRB file that does not load itself; a CSV file's reasons are in the
        // log window. Either way the configuration shown is the one before.
        if (DateiendungGross(*gewaehlt) == ".CSV")
            MsgDlg.Zeigen(Format(Tx("Die Konfigurationsdatei \"%s\" konnte nicht geladen werden!\n"
                                    "Die bisherige Konfiguration bleibt erhalten."),
                                 *gewaehlt),
                          mtFehler, 0, mbOK);
    } else {
        unvollstaendig_ = luecken.Unveraendert() ? Unvollstaendig::Nein : Unvollstaendig::Geladen;
        ladeluecken_ = luecken.Text();
    }
    B_GruppeClick(M_Laden);
    // The page's fill puts the channel table into its order: the file's configuration as shown.
    if (luecken.Unveraendert()) StandMerken();
}

namespace {

// The two names name one file (also through a link or in another spelling of its path).
bool DieselbeDatei(const std::string& a, const std::string& b) {
    return a == b || DieselbeDatei(DateistandLesen(a), DateistandLesen(b));
}

}  // namespace

void TForm1::DateistandMerken(const std::string& datei, const TDateistand& stand) {
    gemerkteDatei_ = datei;
    gemerkterStand_ = stand;
    // The window has a file of its own now: its name is the store's last file from here on.
    eigeneDatei_ = true;
}

bool TForm1::UeberFremdeAenderungSpeichern(const std::string& datei, bool gewaehlt) {
    const TDateistand jetzt = DateistandLesen(datei);
    if (!gemerkterStand_.Vorhanden) return true;
    std::string frage;
    if (!jetzt.Vorhanden) {
        // The file loaded or stored here is gone (removed, or renamed by a tool): written again, the
        // user's change would land in a file the others no longer have. A name chosen in the save
        // dialog, where no file stands, is the user's own choice.
        if (gewaehlt || PfadNormieren(datei) != PfadNormieren(gemerkteDatei_)) return true;
        frage = Format(Tx("Die Datei \"%s\" wurde seit dem Laden von einem anderen Programm entfernt oder "
                          "umbenannt! Trotzdem speichern?"),
                       datei);
    } else {
        // A file other than the one loaded or stored is the save dialog's to ask about.
        if (!DieselbeDatei(datei, gemerkteDatei_) && !DieselbeDatei(jetzt, gemerkterStand_)) return true;
        if (jetzt == gemerkterStand_) return true;
        frage = Format(Tx("Die Datei \"%s\" wurde seit dem Laden von einem anderen Programm ge\xE4" "ndert! "
                          "Trotzdem speichern?"),
                       datei);
    }
    if (MsgDlg.Zeigen(frage, mtWarnung, 0, mbYes | mbNo) == idYes) return true;
    // The other program's file stays; closing says that nothing was saved.
    speichernAbgebrochen_ = true;
    return false;
}

bool TForm1::UeberLadequelleSpeichern(const std::string& datei) {
    // What the load left out is still in that file; stored over it, it would be gone.
    if (unvollstaendig_ != Unvollstaendig::Geladen || !DieselbeDatei(datei, ladequelle_)) return true;
    if (MsgDlg.Zeigen(Format(Tx("Die Konfigurationsdatei wurde nicht vollst\xE4" "ndig geladen (%s)!\n"
                                "Trotzdem speichern?"),
                             ladeluecken_),
                      mtWarnung, 0, mbYes | mbNo) != idYes)
        return false;
    unvollstaendig_ = Unvollstaendig::Nein;
    return true;
}

bool TForm1::UnvollstaendigGelesenSpeichern() {
    if (unvollstaendig_ != Unvollstaendig::Gelesen || unvollstaendigGefragt_) return true;
    if (MsgDlg.Zeigen(Tx("Die Konfiguration wurde nicht vollst\xE4" "ndig aus dem KRB gelesen!\nTrotzdem speichern?"),
                      mtWarnung, 0, mbYes | mbNo) == idYes)
        return true;
    speichernAbgebrochen_ = true;
    return false;
}

bool TForm1::KonfigurationSpeichern(const std::string& datei, bool gewaehlt) {
    if (!UnvollstaendigGelesenSpeichern()) return false;
    if (!UeberFremdeAenderungSpeichern(datei, gewaehlt)) return false;
    if (!UeberLadequelleSpeichern(datei)) return false;
    std::string grund;
    if (!KonfigurationsdateiSpeichern(datei, Konfiguration, grund)) {
        Speicherfehler(datei, grund);
        return false;
    }
    // Only a file that holds the configuration becomes the current one.
    Einstellungen.filename = datei;
    DateistandMerken(datei, DateistandLesen(datei));
    // A record that loaded only in part stays so when it is stored elsewhere: writing it into the
    // controller still asks. A store ends an incomplete read from the controller.
    if (unvollstaendig_ == Unvollstaendig::Gelesen) unvollstaendig_ = Unvollstaendig::Nein;
    StandMerken();
    return true;
}

bool TForm1::M_SpeichernClick() {
    speichernAbgebrochen_ = false;
    if (!OffeneAenderungenAblegen(M_Speichern)) return false;
    if (Einstellungen.filename.empty() || Grossbuchstaben(Einstellungen.filename).find("DEFAULT") != std::string::npos)
        return M_SpeichernunterClick();
    return KonfigurationSpeichern(Einstellungen.filename);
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
    return KonfigurationSpeichern(*gewaehlt, true);
}
