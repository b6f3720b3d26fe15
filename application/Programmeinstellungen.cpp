#include "Programmeinstellungen.h"

#include <memory>

#include "KRBVAR.h"
#include "program_folder.h"
#include "registry.h"

namespace {
std::unique_ptr<platform::Registry> g_registry;
}

bool EinstellungenRegistryOeffnen() {
    g_registry = std::make_unique<platform::Registry>(platform::RegistryRoot::CurrentUser);
    if (g_registry->KeyExists(EinstellungenSchluessel)) return true;
    if (g_registry->OpenKey(EinstellungenSchluessel, true)) g_registry->CloseKey();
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
    if (e.defaultfileformat != ".CSV" && e.defaultfileformat != ".KRB") e.defaultfileformat = ".CSV";
    reg.CloseKey();
    return true;
}

bool EinstellungenSpeichern(bool letzteDatei) {
    if (!g_registry || !g_registry->OpenKey(EinstellungenSchluessel, false)) return false;
    const Tconfig& e = Einstellungen;
    platform::Registry& r = *g_registry;
    int fehler = r.WriteInteger("krbbusadr", e.krbbusadr) | r.WriteBool("hint", e.hint) |
                 r.WriteBool("storewindowpos", e.storewindowpos) | r.WriteBool("autostore", e.autostore) |
                 r.WriteInteger("language", e.language) | r.WriteBool("busscan", e.busscan) |
                 r.WriteString("defaultfileformat", e.defaultfileformat);
    if (letzteDatei) fehler |= r.WriteString("filename", e.filename) | r.WriteString("lastconnection", e.lastconnection);
    r.CloseKey();
    return fehler == 0;
}

void EinstellungenRegistryFreigeben() { g_registry.reset(); }

void EinstellungenStarten() {
    StandardEinstellungenSetzen();
    if (!EinstellungenRegistryOeffnen()) {
        EinstellungenSpeichern();
    } else if (!EinstellungenLaden()) {
        EinstellungenSpeichern();
    }
}

bool SpracheFuerNaechstenStartSchreiben(int32_t language) {
    platform::Registry reg(platform::RegistryRoot::CurrentUser);
    if (!reg.OpenKey(std::string("\\Software\\TARVO\\") + platform::kProgramBaseName, true)) return false;
    const int fehler = reg.WriteString("LANGUAGE", language == 1 ? "ENGLISH" : "GERMAN");
    reg.CloseKey();
    return fehler == 0;
}
