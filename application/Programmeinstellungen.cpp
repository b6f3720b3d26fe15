/*
 * Moves the global Einstellungen between memory and the current user's registry store.
 * EinstellungenStarten sets defaults and loads the stored values over them; EinstellungenSpeichern
 * writes through g_registry, so it works only between EinstellungenRegistryOeffnen and
 * EinstellungenRegistryFreigeben. Loading and the language entry for the next start use
 * short-lived registry objects of their own and do not depend on g_registry. Errors while creating
 * or writing the settings key lead to at most one message per run.
 */
#include "Programmeinstellungen.h"

#include <memory>

#include "KRBVAR.h"
#include "program_folder.h"
#include "objTxtSprache.h"
#include "registry.h"
#include "standard_error.h"
#include "swtools10.h"

namespace {
std::unique_ptr<platform::Registry> g_registry;

// A store the program may not write (another user's link on its path, a folder it may not write) is
// named once per run on standard error; the run goes on with the settings it has.
void speicherfehlerMelden(int fehler) {
    // Only a real error sets the flag, so the calls with 0 that EinstellungenSpeichern makes after
    // a successful pass do not use up the single message.
    static bool gemeldet = false;
    if (fehler == 0 || gemeldet) return;
    gemeldet = true;
    platform::StandardErrorLine(Format(Tx("Die Einstellungen k\xF6" "nnen nicht in \"%s\" gespeichert werden (%s)."),
                                       platform::RegistryStorePath(), SystemfehlerText(fehler)));
}
}  // namespace

bool EinstellungenRegistryOeffnen() {
    g_registry = std::make_unique<platform::Registry>(platform::RegistryRoot::CurrentUser);
    if (g_registry->KeyExists(EinstellungenSchluessel)) return true;
    speicherfehlerMelden(g_registry->CreateKey(EinstellungenSchluessel));
    return false;
}

bool EinstellungenLaden() {
    platform::Registry reg(platform::RegistryRoot::CurrentUser);
    if (!reg.OpenKeyReadOnly(EinstellungenSchluessel)) return false;
    Tconfig& e = Einstellungen;
    if (auto v = reg.ReadInteger("krbbusadr"); v && *v >= 0 && *v <= 255) e.krbbusadr = static_cast<uint8_t>(*v);
    if (auto v = reg.ReadBool("hint")) e.hint = *v;
    if (auto v = reg.ReadBool("storewindowpos")) e.storewindowpos = *v;
    if (auto v = reg.ReadBool("autostore")) e.autostore = *v;
    if (auto v = reg.ReadString("filename")) e.filename = *v;
    if (auto v = reg.ReadInteger("language")) e.language = *v == 1 ? 1 : 0;
    if (auto v = reg.ReadBool("busscan")) e.busscan = *v;
    if (auto v = reg.ReadString("lastconnection")) e.lastconnection = *v;
    if (auto v = reg.ReadString("defaultfileformat")) e.defaultfileformat = *v;
    // Checked outside the read's own condition, so a value already held in memory is corrected too
    // when the store has none.
    if (e.defaultfileformat != ".CSV" && e.defaultfileformat != ".KRB") e.defaultfileformat = ".CSV";
    reg.CloseKey();
    return true;
}

bool EinstellungenSpeichern(bool letzteDatei) {
    if (!g_registry || !g_registry->OpenKey(EinstellungenSchluessel, false)) return false;
    const Tconfig& e = Einstellungen;
    platform::Registry& r = *g_registry;
    // The first failure is the one named (a later write fails for the same reason).
    int fehler = 0;
    // The write is carried out as the argument before merken runs, so a failed value does not keep
    // the later ones from being tried.
    const auto merken = [&fehler](int f) {
        if (fehler == 0) fehler = f;
    };
    merken(r.WriteInteger("krbbusadr", e.krbbusadr));
    merken(r.WriteBool("hint", e.hint));
    merken(r.WriteBool("storewindowpos", e.storewindowpos));
    merken(r.WriteBool("autostore", e.autostore));
    merken(r.WriteInteger("language", e.language));
    merken(r.WriteBool("busscan", e.busscan));
    merken(r.WriteString("defaultfileformat", e.defaultfileformat));
    if (letzteDatei) {
        merken(r.WriteString("filename", e.filename));
        merken(r.WriteString("lastconnection", e.lastconnection));
    }
    r.CloseKey();
    speicherfehlerMelden(fehler);
    return fehler == 0;
}

void EinstellungenRegistryFreigeben() { g_registry.reset(); }

void EinstellungenStarten() {
    // Defaults must come first: EinstellungenLaden leaves a missing value untouched and would
    // otherwise keep whatever the record held before.
    StandardEinstellungenSetzen();
    if (!EinstellungenRegistryOeffnen()) {
        EinstellungenSpeichern();
    } else if (!EinstellungenLaden()) {
        EinstellungenSpeichern();
    }
}

bool SpracheFuerNaechstenStartSchreiben(int32_t language) {
    // A local registry object, so this works without g_registry. Einstellungen.language stays as
    // it is, and any number but 1 writes GERMAN.
    platform::Registry reg(platform::RegistryRoot::CurrentUser);
    if (!reg.OpenKey(std::string("\\Software\\TARVO\\") + platform::kProgramBaseName, true)) return false;
    const int fehler = reg.WriteString("LANGUAGE", language == 1 ? "ENGLISH" : "GERMAN");
    reg.CloseKey();
    return fehler == 0;
}
