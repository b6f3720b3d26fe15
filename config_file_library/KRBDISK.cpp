#include "KRBDISK.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "KRBDISK_Versionen.h"
#include "file_lookup.h"
#include "file_names.h"
#include "program_folder.h"
#include "safe_file.h"
#include "texte.h"
#include "standard_error.h"

namespace {

namespace T = krbdisk_texte;

std::atomic<KrbdiskMessageSink> g_sink{nullptr};

void standardSink(int kind, const char* text) {
    // The library's texts, and the file names in them, are Windows-1252.
    static const char* const kinds[] = {"", "Warnung: ", "Fehler: "};
    platform::StandardErrorLine(std::string("KRBDISK4: ") + ((kind >= 0 && kind <= 2) ? kinds[kind] : "") +
                                (text ? text : ""));
}

void melden(int kind, const std::string& text) {
    KrbdiskMessageSink sink = g_sink.load();
    (sink ? sink : standardSink)(kind, text.c_str());
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, pattern, args);
    va_end(args);
    return out;
}

// Marker for a read that found the end of the file before a whole record.
constexpr int kDateiende = -1;

std::string systemText(int err) {
    switch (err) {
        case kDateiende: return T::HinterDateiende;
        case ENOENT: return T::DateiNichtGefunden;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return T::UngueltigerDateiname;
        case EMFILE:
        case ENFILE: return T::ZuVieleDateien;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return T::ZugriffVerweigert;
        case ENOSPC:
        case EDQUOT: return T::ZuWenigSpeicher;
        case platform::kForeignLink: {
            const platform::ForeignLink& link = platform::LastForeignLink();
            return format(T::FremdeVerknuepfung,
                          platform::ShownNativeName(platform::SystemName::Given(link.link.c_str())).c_str(),
                          link.ShownOwner().c_str());
        }
        case platform::kNotRegularFile: return T::KeineGewoehnlicheDatei;
        default: return format(T::EAFehler, err);
    }
}

void ioFehlerMelden(int err, const char* operation) { melden(KrbdiskMeldungPlain, systemText(err) + ": " + operation); }

// The folder text without a trailing separator.
std::string VerzeichnisOhneTrenner(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

// The path to open for a file name given by the caller (UTF-8, as the file system names it), in the
// program's form of names: an empty name is the default file in the program folder; "\" is taken as
// a path separator. std::nullopt for a name that the program cannot hold.
std::optional<std::string> dateipfad(const char* fileName) {
    if (!fileName || !*fileName) return platform::ResolveIgnoringCase(VerzeichnisOhneTrenner(platform::ProgramFolder()), "DEFAULT.KRB");
    std::string path = fileName;
    for (char& c : path)
        if (c == '\\') c = '/';
    return platform::NameFromNative(platform::SystemName::Given(path.c_str()));
}

void keineKonfigurationsdatei(const char* fileName, const char* meldung = T::KeineKonfigurationsdatei) {
    melden(KrbdiskMeldungWarnung, format(meldung, fileName ? platform::ShownNativeName(platform::SystemName::Given(fileName)).c_str() : ""));
}

// True for a header of the form the versions have, five digits, of a version after the current one:
// a file of a later program, not a file of another kind.
bool spaetereVersion(const std::string& version) {
    if (version.size() != 5) return false;
    for (const char c : version)
        if (c < '0' || c > '9') return false;
    return version > KonfigurationsVersion;
}

// Reads size bytes from the start of the open file; 0, an errno value or kDateiende.
int lesen(int fd, void* buffer, std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return kDateiende;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// ----- checks of a file image before any of it is used -----

// Every table count, every per-entry count and every text length byte of the entries in use must lie
// within the capacities of the image's version. The three versions name their fields alike, so one
// check serves them all. A group entry's value length is no capacity: it is the length of the
// parameter as the controller keeps it (a parameter of 7 bytes has 7), which the file carries as it
// came and the users of the value bound by its four bytes.
template <typename K>
bool pruefen(const K& k) {
    if (k.Kanaele.anzahl() > k.Kanaele.Kapazitaet || k.Gruppen.anzahl() > k.Gruppen.Kapazitaet ||
        k.Schaltvorgaenge.anzahl() > k.Schaltvorgaenge.Kapazitaet ||
        k.Tagesprogramme.anzahl() > k.Tagesprogramme.Kapazitaet ||
        k.Wochenprogramme.anzahl() > k.Wochenprogramme.Kapazitaet ||
        k.Ausnahmetage.anzahl() > k.Ausnahmetage.Kapazitaet)
        return false;
    for (std::size_t i = 1; i <= k.Kanaele.anzahl(); ++i)
        if (!k.Kanaele.nr(i).Name.gueltig()) return false;
    for (std::size_t i = 1; i <= k.Gruppen.anzahl(); ++i) {
        const auto& g = k.Gruppen.nr(i);
        if (!g.Name.gueltig() || g.Anzahl.get() > std::size(g.Eintraege)) return false;
    }
    for (std::size_t i = 1; i <= k.Schaltvorgaenge.anzahl(); ++i) {
        const auto& s = k.Schaltvorgaenge.nr(i);
        if (!s.Name.gueltig() || s.Anzahl.get() > std::size(s.Gruppen)) return false;
    }
    for (std::size_t i = 1; i <= k.Tagesprogramme.anzahl(); ++i) {
        const auto& t = k.Tagesprogramme.nr(i);
        if (!t.Name.gueltig() || t.Anzahl.get() > std::size(t.Schaltvorgaenge)) return false;
    }
    for (std::size_t i = 1; i <= k.Ausnahmetage.anzahl(); ++i)
        if (!k.Ausnahmetage.nr(i).Text.gueltig()) return false;
    return true;
}

// ----- migration -----

// Copies the text (length byte and meaningful characters); the characters behind it stay.
template <std::size_t N, std::size_t M>
void textKopieren(TKurzText<N>& ziel, const TKurzText<M>& quelle) {
    ziel.set(quelle.view());
}

// Sets the target table's count to the source's and converts the entries 1..count; the entries
// behind the count are not written.
template <typename Q, typename Z, typename F>
void tabelleKopieren(const Q& quelle, Z& ziel, F&& eintragKopieren) {
    ziel.Anzahl = quelle.Anzahl.get();
    for (std::size_t i = 1; i <= quelle.anzahl(); ++i) eintragKopieren(quelle.nr(i), ziel.nr(i));
}

// The entries below keep their field names in every version, so one copy serves both conversions.
template <typename Q, typename Z>
void schaltvorgangKopieren(const Q& a, Z& b) {
    textKopieren(b.Name, a.Name);
    b.Zeit = a.Zeit;
    b.Profil = a.Profil;
    b.Anzahl = a.Anzahl.get();
    for (std::size_t g = 0; g < a.Anzahl.get(); ++g) b.Gruppen[g] = a.Gruppen[g];
}

template <typename Q, typename Z>
void tagesprogrammKopieren(const Q& a, Z& b) {
    textKopieren(b.Name, a.Name);
    b.Anzahl = a.Anzahl.get();
    for (std::size_t s = 0; s < a.Anzahl.get(); ++s) b.Schaltvorgaenge[s] = a.Schaltvorgaenge[s];
}

template <typename Q, typename Z>
void wochenprogrammKopieren(const Q& a, Z& b) {
    for (int t = 0; t < 7; ++t) b.Tagesprogramme[t] = a.Tagesprogramme[t];
    b.GueltigAb = a.GueltigAb;
}

template <typename Q, typename Z>
void ausnahmetagKopieren(const Q& a, Z& b) {
    textKopieren(b.Text, a.Text);
    b.ErsterTag = a.ErsterTag;
    b.LetzterTag = a.LetzterTag;
    b.Tagesprogramm = a.Tagesprogramm;
}

// The first version-1 channel among 1..count with this address; 0 when there is none.
uint16_t V1KanalSuchen(uint8_t busAdr, uint8_t krqNr, uint8_t kanal, const TKonfigurationV1& k) {
    for (std::size_t i = 1; i <= k.Kanaele.anzahl(); ++i) {
        const TV1Kanal& c = k.Kanaele.nr(i);
        if (c.BusAdr == busAdr && c.KRQNr == krqNr && c.Kanal == kanal) return static_cast<uint16_t>(i);
    }
    return 0;
}

void KonfigurationV1NachV2(const TKonfigurationV1& q, TKonfigurationV2& z) {
    z.Versionskopf.set("00002");
    tabelleKopieren(q.Kanaele, z.Kanaele, [](const TV1Kanal& a, TV2Kanal& b) {
        b.BusAdr = a.BusAdr;
        b.KRQNr = a.KRQNr;
        textKopieren(b.Name, a.Name);
        b.Kanal = a.Kanal;
        b.Offs = 0;
    });
    tabelleKopieren(q.Gruppen, z.Gruppen, [&q](const TV1Gruppe& a, TV2Gruppe& b) {
        textKopieren(b.Name, a.Name);
        b.Anzahl = a.Anzahl.get();
        for (std::size_t e = 0; e < a.Anzahl.get(); ++e) {
            const TV1Kanalverweis& v = a.Eintraege[e];
            const uint16_t nr = V1KanalSuchen(v.BusAdr, v.KRQNr, v.Kanal, q);
            if (nr == 0) melden(KrbdiskMeldungFehler, format(T::KanalNichtGefunden, v.Kanal, v.KRQNr, v.BusAdr));
            TV2GruppenEintrag& ziel = b.Eintraege[e];
            ziel.Kanal = static_cast<uint8_t>(nr);
            ziel.Laenge = 1;
            ziel.Wert[0] = v.Wert;
            ziel.Wert[1] = ziel.Wert[2] = ziel.Wert[3] = 0;
        }
    });
    tabelleKopieren(q.Schaltvorgaenge, z.Schaltvorgaenge, schaltvorgangKopieren<TV1Schaltvorgang, TV2Schaltvorgang>);
    tabelleKopieren(q.Tagesprogramme, z.Tagesprogramme, tagesprogrammKopieren<TV1Tagesprogramm, TV2Tagesprogramm>);
    tabelleKopieren(q.Wochenprogramme, z.Wochenprogramme, wochenprogrammKopieren<TV1Wochenprogramm, TV2Wochenprogramm>);
    tabelleKopieren(q.Ausnahmetage, z.Ausnahmetage, ausnahmetagKopieren<TV1Ausnahmetag, TV2Ausnahmetag>);
}

void KonfigurationV2NachV3(const TKonfigurationV2& q, TKonfiguration& z) {
    z.Versionskopf.set(KonfigurationsVersion);
    tabelleKopieren(q.Kanaele, z.Kanaele, [](const TV2Kanal& a, TKanal& b) {
        b.BusAdr = a.BusAdr;
        b.KRQNr = a.KRQNr;
        textKopieren(b.Name, a.Name);
        b.Kanal = a.Kanal;
        b.Offs = a.Offs;
        b.CSV_ID = 0;
        b.ID = 0;
        b.Version = 0;
        std::memset(b.Reserviert, 0, sizeof b.Reserviert);
    });
    // A group's own reserved bytes and its entries behind the count are not written.
    tabelleKopieren(q.Gruppen, z.Gruppen, [](const TV2Gruppe& a, TGruppe& b) {
        textKopieren(b.Name, a.Name);
        b.Anzahl = a.Anzahl.get();
        for (std::size_t e = 0; e < a.Anzahl.get(); ++e) {
            const TV2GruppenEintrag& v = a.Eintraege[e];
            TGruppenEintrag& w = b.Eintraege[e];
            w.Kanal = v.Kanal;
            w.Laenge = v.Laenge;
            std::memcpy(w.Wert, v.Wert, sizeof w.Wert);
            std::memset(w.Reserviert, 0, sizeof w.Reserviert);
        }
    });
    tabelleKopieren(q.Schaltvorgaenge, z.Schaltvorgaenge, [](const TV2Schaltvorgang& a, TSchaltvorgang& b) {
        schaltvorgangKopieren(a, b);
        std::memset(b.Reserviert, 0, sizeof b.Reserviert);
    });
    tabelleKopieren(q.Tagesprogramme, z.Tagesprogramme, [](const TV2Tagesprogramm& a, TTagesprogramm& b) {
        tagesprogrammKopieren(a, b);
        std::memset(b.Reserviert, 0, sizeof b.Reserviert);
    });
    tabelleKopieren(q.Wochenprogramme, z.Wochenprogramme, [](const TV2Wochenprogramm& a, TWochenprogramm& b) {
        wochenprogrammKopieren(a, b);
        std::memset(b.Reserviert, 0, sizeof b.Reserviert);
    });
    // The exception day's flag byte is not written.
    tabelleKopieren(q.Ausnahmetage, z.Ausnahmetage, [](const TV2Ausnahmetag& a, TAusnahmetag& b) {
        ausnahmetagKopieren(a, b);
        std::memset(b.Reserviert, 0, sizeof b.Reserviert);
    });
}

struct Datei {
    int fd = -1;
    ~Datei() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

extern "C" KRBDISK_EXPORT void KRBDISK_SetMessageSink(KrbdiskMessageSink sink) { g_sink.store(sink); }

extern "C" KRBDISK_EXPORT KrbdiskMessageSink KRBDISK_GetMessageSink(void) { return g_sink.load(); }

extern "C" KRBDISK_EXPORT bool Save_KRB(const char* fileName, TKonfiguration* konfiguration) {
    if (!konfiguration) {
        ioFehlerMelden(EINVAL, T::SpeichernFehler);
        return false;
    }
    const std::optional<std::string> name = dateipfad(fileName);
    if (!name) {
        ioFehlerMelden(EILSEQ, T::SpeichernFehler);
        return false;
    }
    const std::string& path = *name;
    // The file gets the current header; the caller's record takes it once the file is written.
    auto bild = std::make_unique<TKonfiguration>(*konfiguration);
    bild->Versionskopf.set(KonfigurationsVersion);
    const int err = platform::WriteFileSafely(path, bild.get(), sizeof(TKonfiguration));
    if (err != 0) {
        ioFehlerMelden(err, T::SpeichernFehler);
        return false;
    }
    std::memcpy(&konfiguration->Versionskopf, &bild->Versionskopf, sizeof bild->Versionskopf);
    return true;
}

extern "C" KRBDISK_EXPORT bool load_KRB(const char* fileName, TKonfiguration* konfiguration) {
    if (!konfiguration) {
        ioFehlerMelden(EINVAL, T::LadenFehler);
        return false;
    }
    const std::optional<std::string> name = dateipfad(fileName);
    if (!name) {
        ioFehlerMelden(EILSEQ, T::LadenFehler);
        return false;
    }
    // Walked as every file of the program is: no link of another user followed, nothing but a
    // regular file read (a FIFO would hold the load, a device give no end).
    Datei datei;
    if (const int err = platform::OpenToRead(*name, datei.fd); err != 0) {
        ioFehlerMelden(err, T::LadenFehler);
        return false;
    }

    uint8_t kopfBytes[6];
    if (const int err = lesen(datei.fd, kopfBytes, sizeof kopfBytes); err != 0) {
        ioFehlerMelden(err, T::LadenFehler);
        return false;
    }
    TKurzText<5> kopf;
    std::memcpy(&kopf, kopfBytes, sizeof kopf);
    const std::string version = kopf.gueltig() ? kopf.str() : std::string();

    if (version == "00003") {
        auto bild = std::make_unique<TKonfiguration>();
        if (const int err = lesen(datei.fd, bild.get(), sizeof(TKonfiguration)); err != 0) {
            ioFehlerMelden(err, T::LadenFehler);
            return false;
        }
        if (!pruefen(*bild)) {
            keineKonfigurationsdatei(fileName);
            return false;
        }
        std::memcpy(konfiguration, bild.get(), sizeof(TKonfiguration));
        return true;
    }

    if (version == "00001" || version == "00002") {
        auto v2 = std::make_unique<TKonfigurationV2>();
        if (version == "00001") {
            auto v1 = std::make_unique<TKonfigurationV1>();
            if (const int err = lesen(datei.fd, v1.get(), sizeof(TKonfigurationV1)); err != 0) {
                ioFehlerMelden(err, T::LadenFehler);
                return false;
            }
            if (!pruefen(*v1)) {
                keineKonfigurationsdatei(fileName);
                return false;
            }
            std::memset(v2.get(), 0, sizeof(TKonfigurationV2));
            KonfigurationV1NachV2(*v1, *v2);
        } else {
            if (const int err = lesen(datei.fd, v2.get(), sizeof(TKonfigurationV2)); err != 0) {
                ioFehlerMelden(err, T::LadenFehler);
                return false;
            }
            if (!pruefen(*v2)) {
                keineKonfigurationsdatei(fileName);
                return false;
            }
        }
        // A migrated load keeps everything it does not write: convert on a copy of the caller's
        // record and take it over whole.
        auto neu = std::make_unique<TKonfiguration>(*konfiguration);
        KonfigurationV2NachV3(*v2, *neu);
        std::memcpy(konfiguration, neu.get(), sizeof(TKonfiguration));
        return true;
    }

    keineKonfigurationsdatei(fileName, spaetereVersion(version) ? T::NeuereVersion : T::KeineKonfigurationsdatei);
    return false;
}
