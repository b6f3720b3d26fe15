#include "obj_Verbindung.h"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "file_names.h"
#include "KRKOM_var.h"
#include "Kommandozeile.h"
#include "blocking_wait.h"
#include "file_lookup.h"
#include "message_hook.h"
#include "obj_Auftrag_KRUVIP.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_Param_COMSERVER.h"
#include "obj_Param_ETHERNET.h"
#include "obj_Param_RAS.h"
#include "obj_Param_RS232.h"
#include "obj_Param_TAPI.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "safe_file.h"
#include "stop_signals.h"
#include "text_file.h"
#include "swtools10.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::atomic<TVerbindungsDialoge*> g_dialoge{nullptr};
std::atomic<uint64_t> g_seriennummer{0};

// Service number of P-NET jobs.
constexpr int16_t kDienstPnet = 16;
constexpr TVerbindungsart kArtKeine = 5;

// Waits in 1 ms steps until the condition holds or the deadline has passed; the condition's value.
// The windows stay painted meanwhile.
template <class P>
bool WartenBis(P bedingung, Clock::time_point frist) {
    platform::BlockingWait warten;
    while (!bedingung()) {
        if (Clock::now() >= frist) return bedingung();
        std::this_thread::sleep_for(1ms);
        warten.Idle();
    }
    return true;
}

// Waits for the job as the queue's WaitForJob does, in slices, so that the windows stay painted. A
// stop of the run ends the wait at its release deadline (stop_signals.h), whatever the frist.
template <class P>
bool AufAuftragWarten(TAuftragsVerwaltung& queue, const TAuftrag& job, P bedingung, Clock::time_point frist,
                      TAuftragsVerwaltung::Warteziel ziel, platform::BlockingWait& warten) {
    for (;;) {
        const Clock::time_point ende = std::min(frist, stop_signals::ReleaseDeadline());
        if (queue.WaitForJob(job, bedingung, platform::BlockingWait::SliceEnd(ende), ziel)) return true;
        if (Clock::now() >= ende) return false;
        warten.Idle();
    }
}

// 0 when the path names a regular file this process may read, else why it cannot be read.
int LesefehlerDatei(const std::string& pfad) {
    if (const int fehler = platform::ReadTest(pfad); fehler != 0) return fehler;
    return platform::IsRegularFile(platform::NativeName(pfad)) ? 0 : EINVAL;
}

bool Existiert(const std::string& pfad) {
    return platform::Exists(platform::NativeName(pfad));
}

// The program folder with a trailing separator.
std::string Programmordner() { return PfadMitTrenner(platform::ProgramFolder()); }

// The folder part of a path, with a trailing separator; empty when the path names no folder.
std::string OrdnerVon(const std::string& pfad) {
    const size_t p = pfad.rfind('/');
    return p == std::string::npos ? std::string() : pfad.substr(0, p + 1);
}

}  // namespace

void VerbindungsDialogeSetzen(TVerbindungsDialoge* dialoge) { g_dialoge = dialoge; }

TVerbindungsDialoge* VerbindungsDialoge() { return g_dialoge; }

namespace {
TVerbindungsdateifehler* g_dateifehler = nullptr;
}  // namespace

TVerbindungsdateifehler::TVerbindungsdateifehler() : vorher_(g_dateifehler) { g_dateifehler = this; }

TVerbindungsdateifehler::~TVerbindungsdateifehler() { g_dateifehler = vorher_; }

TVerbindungsdateifehler* TVerbindungsdateifehler::Aktiv() { return g_dateifehler; }

// ---------------------------------------------------------------------------------------------------
// Parameters as the protocol reads them.

uint32_t TVerbindung::ProtocolParameters::ReadWriteTimeout() const {
    std::lock_guard lock(owner_.parameterSperre_);
    return owner_.parameter_ ? static_cast<uint32_t>(owner_.parameter_->ReadWriteTimeout()) : 0;
}

std::string TVerbindung::ProtocolParameters::OeffnungsText() const {
    std::lock_guard lock(owner_.parameterSperre_);
    return owner_.parameter_ ? owner_.parameter_->OeffnungsText() : std::string();
}

uint8_t TVerbindung::ProtocolParameters::KopplerId() const {
    std::lock_guard lock(owner_.parameterSperre_);
    return owner_.parameter_ ? owner_.parameter_->KopplerId : 0;
}

uint32_t TVerbindung::ProtocolParameters::Spaetgrenze() const {
    std::lock_guard lock(owner_.parameterSperre_);
    return owner_.parameter_ ? owner_.parameter_->Spaetgrenze : 0;
}

uint8_t TVerbindung::ProtocolParameters::Geraetetyp() const {
    std::lock_guard lock(owner_.parameterSperre_);
    return owner_.parameter_ ? owner_.parameter_->Geraetetyp : gtUNDEFINED;
}

// ---------------------------------------------------------------------------------------------------
// Creation and destruction.

TVerbindung::TVerbindung(const std::string& dateiname, TVerbindungsFehlerEreignis onError,
                         TVerbindungsEreignis onConnect, TVerbindungsEreignis onDisconnect)
    : onError_(std::move(onError)),
      onConnect_(std::move(onConnect)),
      onDisconnect_(std::move(onDisconnect)),
      seriennummer_(++g_seriennummer) {
    if (onError_) {
        abwahlTimer_ = std::make_unique<platform::LibraryTimer>([this] { AbwahlTimer(); });
        routen_ = std::make_unique<Tobj_KRUVIPVW>(*this);
    }

    const std::string name = PfadNormieren(dateiname);
    ordner_ = OrdnerVon(name);
    if (ordner_.empty()) ordner_ = Programmordner();

    std::string pfad = name;
    if (pfad.empty()) {
        pfad = PfadNormieren(LetzteVerbindungLesen());
        if (OrdnerVon(pfad).empty()) pfad = ordner_ + pfad;
    }
    if (OrdnerVon(pfad).empty()) pfad = ordner_ + pfad;
    const std::string ordnerDerDatei = OrdnerVon(pfad);
    // Connection files are looked up without regard to case when the exact name does not exist;
    // a name given as "x.con" is the file "x.CON" as well.
    const std::string datei = FileNameWithoutSuffixIgnoringCase(pfad, ".CON") + ".CON";
    dateiname_ =
        ordnerDerDatei + platform::FindEntryIgnoringCase(PfadOhneTrenner(ordnerDerDatei), datei).value_or(datei);

    DateiOeffnen();
    // A connection file that exists but may not be written (write-protected, or not the user's) is
    // read as it is: another file would reach another device.
    if (const int lesefehler = SchreibtestDatei() ? 0 : LesefehlerDatei(dateiname_);
        lesefehler != 0 && Kommandozeilenbetrieb) {
        // A batch run reaches only the device of the file it was given, or none: nobody reads a
        // message that another file is taken. The object stays without parameters and says why.
        if (Existiert(dateiname_)) {
            dateifehler_ = Format(KRKOM_tr("Die Verbindungsdatei \"%s\" kann nicht gelesen werden (%s)."), dateiname_,
                                  SystemfehlerText(lesefehler));
            return;
        }
    } else if (lesefehler != 0) {
        ersetzt_ = dateiname_;
        MsgDlg.Zeigen(Format(KRKOM_tr("Die Verbindungskonfigurationsdatei \"%s\" konnte nicht angelegt werden!\r"
                                      "Es wird die Standardverbindungsdatei \"%s\" im Programmverzeichnis "
                                      "angelegt!"),
                             dateiname_, kStandardVerbindungsdatei),
                      mtFehler, 0, mbOK);
        dateiname_ = Programmordner() +
                     platform::FindEntryIgnoringCase(platform::ProgramFolder(), kStandardVerbindungsdatei)
                         .value_or(kStandardVerbindungsdatei);
        DateiOeffnen();
    }

    if (ParameterAnlegen(kArtKeine) && onError_) ProtokollAnlegen();
}

TVerbindung::~TVerbindung() {
    if (onError_) {
        if (Grossbuchstaben(PfadMitTrenner(OrdnerVon(dateiname_))) == Grossbuchstaben(Programmordner()))
            LetzteVerbindungSchreiben(dateiname_);
        ProtokollFreigeben();
        abwahlTimer_.reset();
        if (TVerbindungsDialoge* dialoge = VerbindungsDialoge()) dialoge->VerbindungFreigegeben(*this);
    }
    routen_.reset();
    std::lock_guard lock(parameterSperre_);
    parameter_.reset();
}

void TVerbindung::DateiOeffnen() { datei_ = std::make_unique<platform::IniFile>(dateiname_); }

bool TVerbindung::SchreibtestDatei() {
    // The test writes nothing: a file of the user's (a section of their own, a second hard link, its
    // time) stays exactly as it was, and a file it had to create goes again, so that opening a
    // connection never makes a connection file.
    return platform::WriteTest(dateiname_) == 0;
}

std::string TVerbindung::LetzteVerbindungLesen() {
    const platform::IniFile ini(platform::ProgramPathWithExtension(".INI"));
    return ini.ReadString(kVerbindungSektion, kLetzteVerbindungSchluessel, kStandardVerbindungsdatei);
}

void TVerbindung::LetzteVerbindungSchreiben(const std::string& dateiname) {
    platform::IniFile ini(platform::ProgramPathWithExtension(".INI"));
    try {
        ini.WriteString(kVerbindungSektion, kLetzteVerbindungSchluessel, dateiname);
    } catch (const std::exception&) {
        // Remembering the last connection is a convenience; the connection itself is unaffected.
    }
}

bool TVerbindung::ParameterAnlegen(TVerbindungsart art) {
    // A connection taken from its file reaches only what the file names: a missing or unknown kind
    // and an address that names no device are refused, never replaced by a default.
    const bool ausDatei = art == kArtKeine;
    std::string fehler;
    bool melden = true;
    if (ausDatei) {
        if (!Existiert(dateiname_)) {
            fehler = Format(KRKOM_tr("Die Verbindungsdatei \"%s\" ist nicht vorhanden."), dateiname_);
            melden = false;  // a connection without a file, as on a first start
        } else if (!datei_->ValueExists(kVerbindungsSektion, "Connectiontype")) {
            fehler = SchluesselFehltText(dateiname_, "Connectiontype");
        } else {
            const std::string text = datei_->ReadString(kVerbindungsSektion, "Connectiontype", "");
            if (text == "RAS") art = vaRAS;
            else if (text == "TAPI") art = vaTAPI;
            else if (text == "COMSERVER") art = vaCOMSERVER;
            else if (text == "RS232") art = vaRS232;
            else if (text == "ETHER") art = vaETHERNET;
            else fehler = KeineVerbindungsartText(dateiname_, text);
        }
    }
    std::unique_ptr<TVerbindungsParam> neu;
    try {
        switch (art) {
        case vaRAS: neu = std::make_unique<TParam_RAS>(*datei_); break;
        case vaTAPI: neu = std::make_unique<TParam_TAPI>(*datei_); break;
        case vaCOMSERVER: neu = std::make_unique<TParam_COMSERVER>(*datei_); break;
        case vaRS232: neu = std::make_unique<TParam_RS232>(*datei_); break;
        case vaETHERNET: neu = std::make_unique<TParam_ETHERNET>(*datei_); break;
        default: break;
        }
        if (neu && ausDatei) fehler = neu->Verwendungsfehler();
    } catch (const std::exception& e) {
        // A value out of range in the connection file.
        fehler = e.what();
    }
    if (!fehler.empty()) {
        // The connection is left without parameters.
        neu.reset();
        art = kArtKeine;
        if (melden) {
            if (TVerbindungsdateifehler* sammlung = TVerbindungsdateifehler::Aktiv()) sammlung->Texte.push_back(fehler);
            else MsgDlg.Zeigen(fehler, mtFehler, 0, mbOK);
        }
    }
    verbindungsart_ = art;
    dateifehler_ = fehler;
    std::lock_guard lock(parameterSperre_);
    parameter_ = std::move(neu);
    return parameter_ != nullptr;
}

void TVerbindung::ProtokollFreigeben() {
    // The worker ends after its current step, so it never stops holding the queue's lock or inside
    // the protocol. Freeing the protocol frees its port, which waits for callbacks still running.
    worker_.reset();
    if (queue_) queue_->SetProtocol(nullptr);
    protokoll_.reset();
    queue_.reset();
}

bool TVerbindung::ProtokollAnlegen() {
    ProtokollFreigeben();
    if (!parameter_) return false;
    protokoll_ = ProtokollErzeugen(
        parameter_->Geraetetyp, [this](int32_t code) { OnFehler(code); }, [this] { OnVerbunden(); },
        [this] { OnGetrennt(); });
    if (!protokoll_) return false;
    protokoll_->PortzeitenSetzen(parameter_->OpenTimeout(), parameter_->DisconnectTimeout());
    protokoll_->ParameterSetzen(&protokollParameter_);
    queue_ = std::make_unique<TAuftragsVerwaltung>();
    queue_->SetProtocol(protokoll_.get());
    if (onError_) worker_ = std::make_unique<TAuftragsThread>(*queue_);
    return true;
}

bool TVerbindung::ParameterBearbeiten() {
    TVerbindungsDialoge* dialoge = VerbindungsDialoge();
    if (!dialoge) return false;
    // What the file holds before the dialog: a cancel leaves it so, even after the dialog took its
    // entries over on the way (reading a bus coupler's route list does). The file itself is held, so
    // that a cancel puts that very file back (its other hard links, its time), not a copy of it.
    std::string vorher;
    const bool gelesen = platform::ReadFileBytes(dateiname_, vorher) == 0;
    platform::HeldFile gehalten(dateiname_);
    auto dialog = dialoge->ParameterDialogErzeugen(*this, parameter_.get(), *datei_, Geraetetypmaske,
                                                   Verbindungsartmaske);
    if (dialog && dialog->Ausfuehren()) return ParameterUebernehmen(*dialog);
    dialog.reset();
    std::string jetzt;
    if (gelesen && (platform::ReadFileBytes(dateiname_, jetzt) != 0 || jetzt != vorher)) {
        if (protokoll_ && (protokoll_->IstVerbunden() || protokoll_->IstImAufbau())) Schliessen();
        if (onError_) ProtokollFreigeben();
        if (!gehalten.Held() || gehalten.PutBack() != 0) platform::WriteFileSafely(dateiname_, vorher);
        if (ParameterAnlegen(kArtKeine) && onError_) ProtokollAnlegen();
    }
    return false;
}

bool TVerbindung::ParameterUebernehmen(TVerbindungsparameterDialog& dialog) {
    if (protokoll_ && protokoll_->IstVerbunden()) {
        Schliessen();
        const auto frist = Clock::now() + TrennenWartezeit;
        while (protokoll_->IstVerbunden() && Clock::now() < frist) {
            platform::ProcessPendingMessages();
            std::this_thread::sleep_for(1ms);
        }
    }
    // The protocol goes before the parameters it reads are replaced.
    if (onError_) ProtokollFreigeben();
    if (!ParameterAnlegen(dialog.GewaehlteVerbindungsart())) return false;
    {
        std::lock_guard lock(parameterSperre_);
        dialog.ParameterSchreiben(*parameter_);
    }
    if (onError_) ProtokollAnlegen();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Opening, closing and state.

bool TVerbindung::Oeffnen() {
    letzterFehler_ = 0;
    if (!protokoll_) return false;
    const bool ergebnis = protokoll_->Oeffnen();
    queue_->AlleAbbrechen();
    return ergebnis;
}

bool TVerbindung::Schliessen() {
    if (!protokoll_) return true;
    queue_->AlleAbbrechen();
    WartenBis([&] { return queue_->Anzahl() == 0; }, Clock::now() + TrennenWartezeit);
    protokoll_->ZuruecksetzenOhneWarten();
    if (protokoll_->IstVerbunden() || protokoll_->IstImAufbau()) return protokoll_->Schliessen();
    return true;
}

bool TVerbindung::IstVerbunden() const { return protokoll_ && protokoll_->IstVerbunden(); }

uint32_t TVerbindung::UnzuordenbareAntworten() const { return protokoll_ ? protokoll_->UnzuordenbareAntworten() : 0; }

int TVerbindung::LeitungBeobachten() {
    if (!protokoll_) return 0;
    const Clock::time_point bis = protokoll_->SpaetgrenzeBis();
    platform::BlockingWait warten;
    for (;;) {
        if (Abbruch || stop_signals::Received() != 0) return kAuftragAbgebrochen;
        if (Clock::now() >= bis) return 0;
        // The stop wakes no one: the watch looks at it between slices.
        std::this_thread::sleep_until(platform::BlockingWait::SliceEnd(bis));
        warten.Idle();
    }
}

bool TVerbindung::IstImAufbau() const { return protokoll_ && protokoll_->IstImAufbau(); }

bool TVerbindung::IstDFUe() const { return dynamic_cast<const TParam_RAS*>(parameter_.get()) != nullptr; }

uint8_t TVerbindung::Geraetetyp() const { return parameter_ ? parameter_->Geraetetyp : gtUNDEFINED; }

uint8_t TVerbindung::KopplerId() const { return parameter_ ? parameter_->KopplerId : 0; }

void TVerbindung::KopplerIdSetzen(uint8_t id) {
    std::lock_guard lock(parameterSperre_);
    if (parameter_) parameter_->KopplerId = id;
}

void TVerbindung::KnotenVorgabeSetzen(uint8_t knoten) {
    if (queue_) queue_->Knotenvorgabe = knoten;
}

// ---------------------------------------------------------------------------------------------------
// Synchronous jobs.

int TVerbindung::AuftragAusfuehren(TAuftrag& job) {
    if (!queue_) return kAuftragVerbindungZu;
    // A stopped run whose time to release the controller is over sends nothing more.
    if (stop_signals::ReleaseTimeOver()) return kAuftragAbgebrochen;
    using Ziel = TAuftragsVerwaltung::Warteziel;
    const int uhr = StoppuhrBelegen();
    KnotenVorgabeSetzen(0);
    platform::BlockingWait warten;

    uint32_t zeitlimit = 0;
    queue_->ModifyJob([&] { zeitlimit = job.Zeitlimit; });
    // A job still listed from an earlier call that gave up leaves the list at the next sweep.
    const auto abgemeldet = std::min(Clock::now() + std::chrono::milliseconds(zeitlimit) + Sendefrist,
                                     stop_signals::ReleaseDeadline());
    while (!queue_->WaitUntilUnlisted(job, platform::BlockingWait::SliceEnd(abgemeldet)) && Clock::now() < abgemeldet)
        warten.Idle();
    int ergebnis = stop_signals::ReleaseTimeOver() ? kAuftragAbgebrochen : queue_->AuftragEinreihen(&job);
    if (ergebnis >= 0) {
        if (uhr > 0) StoppuhrStarten(uhr);
        // The request goes out from here when the protocol is free; else the worker sends it.
        queue_->SofortSenden();
        queue_->ModifyJob([&] { zeitlimit = job.Zeitlimit; });
        auto gesendet = [](const TAuftrag& j) {
            const TAuftragsStatus s = j.Status;
            return s == kAuftragGesendet || s == kAuftragFertig || s < 0;
        };
        bool ausgegangen = AufAuftragWarten(*queue_, job, gesendet,
                                            Clock::now() + std::chrono::milliseconds(zeitlimit) + Sendefrist,
                                            Ziel::Versand, warten);
        // A job being handed over is on its way out, even while the protocol first waits out the
        // late answers of a job it gave up.
        while (!ausgegangen && queue_->InVergabe(job) && !stop_signals::ReleaseTimeOver())
            ausgegangen = AufAuftragWarten(*queue_, job, gesendet,
                                           platform::BlockingWait::SliceEnd(Clock::time_point::max()), Ziel::Versand,
                                           warten);
        if (!ausgegangen) {
            // Not sent in time: the caller gives up; the sweep takes the job off the list.
            queue_->ModifyJob([&] {
                if (job.Status == kAuftragEingereiht || job.Status == kAuftragNeu) job.Status = kAuftragKeineAntwort;
            });
        }
        // Once sent, the job ends with its answer, a failure, or the queue's time-out handling
        // after its last retry; a retried job is waited for, never queued a second time.
        const bool beendet = AufAuftragWarten(
            *queue_, job, [](const TAuftrag& j) { return j.Status == kAuftragFertig || j.Status < 0; },
            Clock::time_point::max(), Ziel::Antwort, warten);
        // A stopped run gives its job up at the release deadline: off the list and away from the
        // protocol, whose answer then finds no job.
        if (!beendet) queue_->AuftragAufgeben(job);
        const TAuftragsStatus s = job.Status;
        if (s < 0) ergebnis = s;
        else if (job.Dienst == kDienstPnet && job.Laenge() == 0) ergebnis = kLeseantwortOhneDaten;
        else ergebnis = 0;
        job.LesepositionSetzen(0);
        queue_->Aufraeumen();
    }
    if (uhr > 0) StoppuhrFreigeben(uhr);
    return ergebnis;
}

int TVerbindung::AuftragEinreihen(TAuftrag& job) {
    if (!queue_) return kAuftragVerbindungZu;
    return queue_->AuftragEinreihen(&job);
}

// ---------------------------------------------------------------------------------------------------
// Handlers of the protocol.

void TVerbindung::OnVerbunden() {
    int64_t intervall = 0;
    {
        std::lock_guard lock(parameterSperre_);
        if (const auto* ras = dynamic_cast<const TParam_RAS*>(parameter_.get()))
            intervall = int64_t{ras->MaxVerbindungszeit} * AbwahlMinute.count();
    }
    if (abwahlTimer_) {
        abwahlIntervall_ = intervall;
        abwahlTimer_->Stop();
        if (intervall != 0) {
            abwahlTimer_->SetInterval(std::chrono::milliseconds(intervall));
            abwahlTimer_->Start();
        }
    }
    if (onConnect_) onConnect_(*this);
}

void TVerbindung::OnGetrennt() {
    // A connection that is down needs no automatic hang-up.
    if (abwahlTimer_) abwahlTimer_->Stop();
    if (onDisconnect_) onDisconnect_(*this);
}

void TVerbindung::OnFehler(int32_t code) {
    // The first error since the connection was opened is what kept it from coming up.
    int32_t keiner = 0;
    letzterFehler_.compare_exchange_strong(keiner, code);
    if (onError_) onError_(*this, code);
}

std::string TVerbindung::Verbindungsfehler() const {
    if (!dateifehler_.empty()) return dateifehler_;
    std::string text;
    FehlerText(letzterFehler_, text);
    // What the open tried to reach: the address and port, or the device.
    if (const std::string ziel = Ziel(); !text.empty() && !ziel.empty()) text += " (" + ziel + ")";
    return text;
}

std::string TVerbindung::Ziel() const { return parameter_ ? parameter_->Ziel() : std::string(); }

std::string TVerbindung::Steuerungsziel() const { return parameter_ ? parameter_->Steuerungsziel() : std::string(); }

void TVerbindung::AbwahlTimer() {
    if (!abwahlTimer_) return;
    abwahlTimer_->Stop();
    if (TVerbindungsDialoge* dialoge = VerbindungsDialoge())
        dialoge->AbwahlAnzeigen(*this, abwahlIntervall_ / AbwahlMinute.count());
    else
        Schliessen();
}

void TVerbindung::AbwahlBeantwortet(int modalergebnis) {
    if (modalergebnis == idIgnore && abwahlTimer_ && abwahlIntervall_ != 0) abwahlTimer_->Start();
}

bool TVerbindung::AbwahlTimerAktiv() const { return abwahlTimer_ && abwahlTimer_->Enabled(); }

int64_t TVerbindung::AbwahlIntervall() const { return abwahlIntervall_; }

// ---------------------------------------------------------------------------------------------------
// Texts.

void TVerbindung::Beschreibung(std::string& text) {
    text.clear();
    if (!parameter_) return;
    std::string name;
    const bool koppler = parameter_->Geraetetyp == gtKRUVBK;
    if (koppler && routen_) {
        if (routen_->Routen().empty() && protokoll_) {
            const bool warVerbunden = IstVerbunden();
            if (!warVerbunden) {
                Oeffnen();
                TVerbindungsDialoge* dialoge = VerbindungsDialoge();
                if (dialoge) dialoge->SanduhrSetzen(true);
                WartenBis([&] { return !IstImAufbau() || IstVerbunden(); }, Clock::now() + KopplerAufbauWartezeit);
                if (dialoge) dialoge->SanduhrSetzen(false);
            }
            if (IstVerbunden()) routen_->Lesen();
            // Only a connection opened for the route list is closed again.
            if (!warVerbunden) Schliessen();
        }
        if (!routen_->Routen().empty()) routen_->RoutenName(parameter_->KopplerId, name);
    }
    if (koppler && name.empty()) name = Format(KRKOM_tr("ID=%d"), int{parameter_->KopplerId});
    text = parameter_->Beschreibung();
    if (koppler) text += "\r" + Format(KRKOM_tr("Buskoppler: %s"), name);
}

void TVerbindung::FehlerText(int32_t code, std::string& text) const {
    switch (code) {
    case 0: text.clear(); return;
    case -21006: text = KRKOM_tr("Verbindung abgebrochen!"); return;
    case -21004: text = KRKOM_tr("Kein W\xE4" "hlton!"); return;
    case -21003: text = KRKOM_tr("Wahlsperre aktiv!"); return;
    case -21002: text = KRKOM_tr("Adresse existiert nicht!"); return;
    case -21001: text = KRKOM_tr("Keine Antwort!"); return;
    case -21000: text = KRKOM_tr("Gegenstelle besetzt!"); return;
    case -10016:
        // Dial-up and modem connections are refused by the communication library on this system:
        // the text says so instead of the general failure.
        if (verbindungsart_ == vaRAS)
            text = KRKOM_tr("Verbindungen \xFC" "ber das DF\xDC" "-Netzwerk (RAS) sind unter Linux nicht m\xF6" "glich!");
        else if (verbindungsart_ == vaTAPI)
            text = KRKOM_tr("Verbindungen \xFC" "ber ein Modem (TAPI) sind unter Linux nicht m\xF6" "glich!");
        else
            text = KRKOM_tr("Verbindungsaufbau nicht m\xF6" "glich!");
        return;
    case -8: text = KRKOM_tr("Das Trennen der Verbindung wurde nicht ordnungsgem\xE4\xDF abgeschlossen!"); return;
    default: text = Format(KRKOM_tr("Fehler %d!"), code); return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Route list of a bus coupler.

bool Tobj_KRUVIPVW::Lesen() {
    routen_.clear();
    auto job = std::make_unique<TAuftrag_KRUVIP>(kKRUVIP_Routenliste, 1);
    const int ergebnis = verbindung_.AuftragAusfuehren(*job);
    if (ergebnis != 0) {
        verbindung_.AuftragFreigeben(job);
        MsgDlg.Zeigen(Format(KRKOM_tr("Die Verbindungswege konnten nicht gelesen werden!\r(Fehler %d)"), ergebnis),
                      mtFehler, 0, mbOK);
        return false;
    }
    Auswerten(*job);
    verbindung_.AuftragFreigeben(job);
    return true;
}

void Tobj_KRUVIPVW::Auswerten(TAuftrag& antwort) {
    routen_.clear();
    const int anzahl = antwort.Laenge() / kRoutenLaenge;
    auto text = [&](int position, uint16_t breite) {
        antwort.LesepositionSetzen(static_cast<uint16_t>(position));
        antwort.Textlaenge = breite;
        std::string t;
        antwort.TextLesen(t);
        return t;
    };
    auto wort = [&](int position) {
        antwort.LesepositionSetzen(static_cast<uint16_t>(position));
        return antwort.WortLesen();
    };
    for (int k = 0; k < anzahl; ++k) {
        const int basis = k * kRoutenLaenge;
        Tobj_KRUVIPVWEntry e;
        antwort.LesepositionSetzen(static_cast<uint16_t>(basis));
        e.Id = antwort.ByteLesen();
        e.Name = text(basis + 1, 40);
        e.Text12 = text(basis + 41, 12);
        e.Wort1 = wort(basis + 53);
        e.Wort2 = wort(basis + 55);
        e.Text6 = text(basis + 57, 6);
        routen_.push_back(std::move(e));
    }
    antwort.Textlaenge = 0;
    antwort.LesepositionSetzen(0);
}

void Tobj_KRUVIPVW::RoutenName(uint8_t id, std::string& text) const {
    text.clear();
    for (const auto& r : routen_)
        if (r.Id == id) {
            text = r.Name;
            return;
        }
}
