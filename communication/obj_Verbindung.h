#pragma once
// One connection to a device as the rest of the program sees it: the connection file and its
// parameter object, the framing protocol of the file's device type with its port, the job queue
// and its worker thread, opening and closing, synchronous jobs for the caller, the automatic
// hang-up of a dial-up connection, error texts, and the route list of a bus coupler.
//
// Threads: the owner calls every operation from one thread (the main thread). The three owner
// handlers are called on the communication library's thread (port events and port time-outs), so an
// owner only sets flags there. The hang-up timer fires on the library's thread as well and hands
// the question to the connection dialogs without waiting for the answer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LUCA6.h"
#include "inifile.h"
#include "obj_Auftrag.h"
#include "obj_Auftragsverwaltung.h"
#include "obj_KrKom.h"
#include "obj_VerbindungsParam.h"

class TVerbindung;

// The owner's handlers; Sender is the connection object.
using TVerbindungsFehlerEreignis = std::function<void(TVerbindung& sender, int32_t code)>;
using TVerbindungsEreignis = std::function<void(TVerbindung& sender)>;

// The connection parameter dialog for one connection object, as the connection object drives it.
class TVerbindungsparameterDialog {
public:
    virtual ~TVerbindungsparameterDialog() = default;
    // Fills the controls and shows the dialog modally; true when it was closed with OK.
    virtual bool Ausfuehren() = 0;
    // The connection kind chosen in the dialog.
    virtual TVerbindungsart GewaehlteVerbindungsart() const = 0;
    // Writes the dialog's values into the parameter object made for the chosen kind.
    virtual void ParameterSchreiben(TVerbindungsParam& parameter) = 0;
};

// The dialogs of the connection side that the connection object opens. The windowed program
// installs an implementation at start-up; without one no dialog opens.
class TVerbindungsDialoge {
public:
    virtual ~TVerbindungsDialoge() = default;
    // The parameter dialog on the connection's parameter object (nullptr when it has none), its
    // connection file and the two masks.
    virtual std::unique_ptr<TVerbindungsparameterDialog> ParameterDialogErzeugen(
        TVerbindung& verbindung, TVerbindungsParam* parameter, platform::IniFile& datei, uint8_t geraetetypmaske,
        uint8_t verbindungsartmaske) = 0;
    // The automatic hang-up countdown for a connection that has been up for `minuten` minutes.
    // Called on the communication library's thread; it must not wait for the dialog. When the
    // user asks to be asked again later, the dialog calls verbindung.AbwahlBeantwortet(idIgnore);
    // otherwise it hangs the connection up itself.
    virtual void AbwahlAnzeigen(TVerbindung& verbindung, int64_t minuten) = 0;
    // Shows or restores the hourglass cursor.
    virtual void SanduhrSetzen(bool an) = 0;
    // The connection object is going away (called from its destructor, on the owner's thread, once
    // its hang-up timer has stopped): a hang-up question still pending or shown for it must not
    // reach it any more.
    virtual void VerbindungFreigegeben(TVerbindung& verbindung) { (void)verbindung; }
};

// Installs the connection dialogs (nullptr removes them).
void VerbindungsDialogeSetzen(TVerbindungsDialoge* dialoge);
TVerbindungsDialoge* VerbindungsDialoge();

// While one lives, a connection file that a connection object cannot use is not reported in a box of
// its own: its message is gathered here, so that a caller that reads many files (the connection
// choice) names them all in one box. Main thread only; they nest.
class TVerbindungsdateifehler {
public:
    TVerbindungsdateifehler();
    ~TVerbindungsdateifehler();
    TVerbindungsdateifehler(const TVerbindungsdateifehler&) = delete;
    TVerbindungsdateifehler& operator=(const TVerbindungsdateifehler&) = delete;
    // The innermost one living now; nullptr when none does.
    static TVerbindungsdateifehler* Aktiv();

    std::vector<std::string> Texte;

private:
    TVerbindungsdateifehler* vorher_;
};

// Time-outs of the connection object. Each object copies them at creation; tests may shorten them.
// How long a caller waits beyond a job's answer time-out for the job to be sent.
inline constexpr std::chrono::milliseconds kSendefristZusatz{1000};
// How long changing the parameters waits for an open connection to go down.
inline constexpr std::chrono::milliseconds kTrennenWartezeit{10000};
// How long the description waits for a bus coupler's connection to come up.
inline constexpr std::chrono::milliseconds kKopplerAufbauWartezeit{1000};
// One minute of the dial-up hang-up time.
inline constexpr std::chrono::milliseconds kAbwahlMinute{60000};

// The name of the default connection file, and where the last connection is remembered.
inline constexpr const char* kStandardVerbindungsdatei = "KRKOM.CON";
inline constexpr const char* kVerbindungSektion = "VERBINDUNG";
inline constexpr const char* kLetzteVerbindungSchluessel = "LastConnectionname";

// Codes the connection object returns itself.
inline constexpr int32_t kLeseantwortOhneDaten = -31;  // a P-NET read ended without (all its) data

// One route of a bus coupler.
struct Tobj_KRUVIPVWEntry {
    uint8_t Id = 0;
    std::string Name;
    std::string Text12;
    uint16_t Wort1 = 0;
    uint16_t Wort2 = 0;
    std::string Text6;
};

// The route list of a bus coupler, read through the connection.
class Tobj_KRUVIPVW {
public:
    // Bytes per route in the coupler's answer.
    static constexpr int kRoutenLaenge = 63;

    explicit Tobj_KRUVIPVW(TVerbindung& verbindung) : verbindung_(verbindung) {}

    // Reads the route list from the coupler; a failure is reported in a message box.
    bool Lesen();
    // The name of the route with that id; empty when there is none.
    void RoutenName(uint8_t id, std::string& text) const;
    // Replaces the list by the routes of a coupler answer (63 bytes each, a remainder ignored).
    void Auswerten(TAuftrag& antwort);

    const std::vector<Tobj_KRUVIPVWEntry>& Routen() const { return routen_; }

private:
    TVerbindung& verbindung_;
    std::vector<Tobj_KRUVIPVWEntry> routen_;
};

class TVerbindung {
public:
    // An empty name takes the remembered last connection (default "KRKOM.CON"); a name without
    // folder lies in the program folder; the name always ends in ".CON". A file that exists but
    // cannot be written is read as it is; one that can neither be written nor read is replaced by
    // "KRKOM.CON" in the program folder, after a message (Ersetzt names it then). A batch run never
    // takes another file: an existing file it can neither write nor read leaves the object without
    // parameters, Verbindungsfehler naming the file and the reason. Without an error handler the
    // object reads and writes its file but has no protocol, queue, worker or timer.
    //
    // Creating the object changes no byte of its file and creates no file: a file that does not
    // exist gives an object without parameters. A file that names no connection kind, or whose
    // address names no device, is refused with a message (Verbindungsfehler keeps its text); the
    // object then has no parameters and opens nothing.
    TVerbindung(const std::string& dateiname, TVerbindungsFehlerEreignis onError, TVerbindungsEreignis onConnect,
                TVerbindungsEreignis onDisconnect);
    virtual ~TVerbindung();
    TVerbindung(const TVerbindung&) = delete;
    TVerbindung& operator=(const TVerbindung&) = delete;

    // Kind 5 takes it from the file's "Connectiontype" (refusing a file that lacks the key, holds
    // another word or whose address names no device); frees the old parameter object and makes the
    // new one. True when a parameter object exists afterwards.
    bool ParameterAnlegen(TVerbindungsart art);
    // Builds protocol, queue and worker for the device type. True when a protocol was built.
    bool ProtokollAnlegen();
    // Opens the connection parameter dialog; true when the new parameters were taken over. A cancel
    // leaves the file as it was before the dialog (and the parameters as the file holds them).
    bool ParameterBearbeiten();
    // Takes over what the dialog holds (after closing an open connection).
    bool ParameterUebernehmen(TVerbindungsparameterDialog& dialog);

    // Oeffnen, Schliessen, IstImAufbau, KnotenVorgabeSetzen and AuftragAusfuehren need the protocol
    // (an error handler and a parameter object); without it they fail or do nothing.
    bool Oeffnen();
    bool Schliessen();
    bool IstVerbunden() const;
    bool IstImAufbau() const;
    bool IstDFUe() const;
    uint8_t Geraetetyp() const;
    uint8_t KopplerId() const;
    void KopplerIdSetzen(uint8_t id);
    void KnotenVorgabeSetzen(uint8_t knoten);

    // Runs one job and waits until it has ended: 0, or a negative code. -1 when the job was not
    // sent within its answer time-out plus Sendefrist; -31 when a P-NET job ended without data.
    int AuftragAusfuehren(TAuftrag& job);
    // Queues a job without waiting for it: the queue's result (the list index, or -9, -20, -22,
    // -100); -100 without a queue. The caller looks at the job's Status later.
    int AuftragEinreihen(TAuftrag& job);
    // Answers that could not be accounted for since the connection was last opened: answers that
    // came while no sending was waiting for one, a duplicate or one later than the late bound of
    // the connection ("LateAnswerTimeouts" of the connection file). Each shows that an earlier
    // answer may have been taken for the wrong request, so a caller that compares the count before
    // and after a step knows whether what the step read and wrote may be disturbed. 0 without
    // protocol.
    uint32_t UnzuordenbareAntworten() const;
    // Watches the line until no answer to a sending made so far may still come (at most one late
    // bound from now; at once when the last sending's late bound is over), so that an answer that
    // comes late or twice is counted in UnzuordenbareAntworten before the caller reports success.
    // Looks at the stop like every wait: returns kAuftragAbgebrochen (-23) as soon as a stop signal
    // came or Abbruch is set, else 0 (also at once without protocol). The windows stay painted.
    int LeitungBeobachten();
    // Frees a job that may still be listed in the queue.
    template <class T>
    void AuftragFreigeben(std::unique_ptr<T>& job) {
        if (queue_) queue_->AuftragFreigeben(job);
        else job.reset();
    }
    bool IstEingereiht(const TAuftrag& job) const { return queue_ && queue_->IstEingereiht(&job); }
    // Takes a job out of the queue before it goes out (TAuftragsVerwaltung::AuftragZurueckziehen).
    bool AuftragZurueckziehen(TAuftrag& job) { return !queue_ || queue_->AuftragZurueckziehen(job); }

    void Beschreibung(std::string& text);
    // Why the connection cannot be made, in the program's language: the fault of its connection file
    // (naming file, key and value), else the text of the first error the port reported since the
    // connection was last opened; empty when there is neither.
    std::string Verbindungsfehler() const;
    // What an open tries to reach (TVerbindungsParam::Ziel); empty without parameters.
    std::string Ziel() const;
    // The controller's target in no language (TVerbindungsParam::Steuerungsziel); empty without
    // parameters.
    std::string Steuerungsziel() const;
    // The text of an error code; -10016 of a dial-up or modem connection says that such connections
    // cannot be made on Linux.
    void FehlerText(int32_t code, std::string& text) const;

    // The handlers the protocol calls (on the library's thread).
    void OnVerbunden();
    void OnGetrennt();
    void OnFehler(int32_t code);

    // The hang-up timer fired.
    void AbwahlTimer();
    // The answer of the hang-up dialog: idIgnore starts the timer again for another interval.
    void AbwahlBeantwortet(int modalergebnis);
    bool AbwahlTimerAktiv() const;
    // The hang-up interval in milliseconds (64 bits: long hang-up times do not overflow).
    int64_t AbwahlIntervall() const;

    static std::string LetzteVerbindungLesen();
    static void LetzteVerbindungSchreiben(const std::string& dateiname);

    const std::string& Dateiname() const { return dateiname_; }
    // The connection file named at creation that "KRKOM.CON" replaced; empty when none was replaced.
    const std::string& Ersetzt() const { return ersetzt_; }
    const std::string& Ordner() const { return ordner_; }
    platform::IniFile& Datei() { return *datei_; }
    TVerbindungsParam* Parameter() { return parameter_.get(); }
    TVerbindungsart Verbindungsart() const { return verbindungsart_; }
    Tobj_KRUVIPVW* Routenliste() { return routen_.get(); }
    TKrKom* Protokoll() { return protokoll_.get(); }
    // A number no other connection object of this run carries.
    uint64_t Seriennummer() const { return seriennummer_; }

    uint8_t Geraetetypmaske = 127;
    uint8_t Verbindungsartmaske = 31;

    std::chrono::milliseconds Sendefrist = kSendefristZusatz;
    std::chrono::milliseconds TrennenWartezeit = kTrennenWartezeit;
    std::chrono::milliseconds KopplerAufbauWartezeit = kKopplerAufbauWartezeit;
    std::chrono::milliseconds AbwahlMinute = kAbwahlMinute;

private:
    // What the protocol reads of the parameters, guarded against their replacement.
    class ProtocolParameters : public TKrKomParameter {
    public:
        explicit ProtocolParameters(TVerbindung& owner) : owner_(owner) {}
        uint32_t ReadWriteTimeout() const override;
        std::string OeffnungsText() const override;
        uint8_t KopplerId() const override;
        uint8_t Geraetetyp() const override;
        uint32_t Spaetgrenze() const override;

    private:
        TVerbindung& owner_;
    };

    bool SchreibtestDatei();
    void ProtokollFreigeben();
    void DateiOeffnen();

    TVerbindungsFehlerEreignis onError_;
    TVerbindungsEreignis onConnect_;
    TVerbindungsEreignis onDisconnect_;
    std::unique_ptr<TAuftragsVerwaltung> queue_;
    std::unique_ptr<TKrKom> protokoll_;
    std::string dateiname_;
    std::string ersetzt_;
    std::unique_ptr<platform::IniFile> datei_;
    // Guards the parameter object against the library's and the worker's threads while it is
    // replaced or changed.
    mutable std::mutex parameterSperre_;
    std::unique_ptr<TVerbindungsParam> parameter_;
    std::unique_ptr<platform::LibraryTimer> abwahlTimer_;
    std::atomic<int64_t> abwahlIntervall_{0};
    std::string ordner_;
    TVerbindungsart verbindungsart_ = 5;
    // Why the file gave no parameters (empty when it did).
    std::string dateifehler_;
    // The first error code since the last Oeffnen (set on the library's thread).
    std::atomic<int32_t> letzterFehler_{0};
    std::unique_ptr<Tobj_KRUVIPVW> routen_;
    std::unique_ptr<TAuftragsThread> worker_;
    ProtocolParameters protokollParameter_{*this};
    uint64_t seriennummer_;
};
