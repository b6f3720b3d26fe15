// The device description files: the table reader of every description kind (plain table, device
// table with its text table, field-bus device table with data-block structures, programmable-
// parameter table) and the programmable-parameter lists built from them.
//
// Input: a kind byte, the selection (ID, SUB_ID, version), then the description file; a zero byte
// ends it and the rest is the text table the head's TEXTE may name ("TFUZZ.CSV").
//
// Invariant of the parameter lists: a value text that the description accepts back shows the same
// text again, so what the user reads is what is written to the controller.
//
// Speed: below 2,000 inputs a second. Each input is a whole description table: every line is cut
// into its cells and stored, and the parameter lists build one description object per line.

#include <memory>
#include <string>

#include "Unit_obj_TCSV_Basisklasse.h"
#include "Unit_obj_TCSV_GeraeteKlasse.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "Unit_obj_TCSV_TextKlasse.h"
#include "obj_ParamInfo.h"
#include "obj_TCSV_KRBPARAM.h"
#include "fuzz_support.h"
#include "log_hook.h"

namespace {

void Ignore(const std::string&) {}

template <class T>
void Select(T& table, int32_t id, int32_t subId, uint16_t version) {
    table.ID = id;
    table.SUB_ID = subId;
    table.Version = version;
    table.EintragLesen();
}

void Device(TCSV_GeraeteKlasse& table, int32_t id, int32_t subId, uint16_t version) {
    if (!table.TabelleLaden()) return;
    Select(table, id, subId, version);
    std::string text;
    table.EinheitText(text);
    table.HinweisText(text);
    table.LangText(text);
}

void Pnet(TCSV_PNET_GeraeteKlasse& table, int32_t id, int32_t subId, uint16_t version, uint8_t extra) {
    Device(table, id, subId, version);
    if (!table.StrukturLesen()) return;
    uint16_t swno = 0, offset = 0;
    table.AdresseBerechnen(extra & 3, (extra >> 2) & 3, (extra >> 4) & 15, swno, offset);
}

void Lists(const std::string& folder) {
    Tobj_ParaminfoList list(folder, "FUZZ.CSV");
    for (const auto& d : list.Beschreibungen) {
        std::string text, range;
        d->WertText(text);
        d->WertebereichText(range);
        uint8_t raw[4] = {0, 0, 0, 0};
        if (d->RohwertAusText(text, raw)) FUZZ_CHECK(d->WertTextVon(raw) == text);
        TObj_ParamInfo copy;
        copy.Kopieren(*d);
        copy.WertAusText(range);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Init();
    SetLogLineHook(&Ignore);
    fuzz::Reader in(data, size);
    const uint8_t kind = in.byte();
    const int32_t id = in.word();
    const int32_t subId = in.byte();
    const uint16_t version = in.word();
    const uint8_t extra = in.byte();
    const std::string_view rest = in.rest();
    const std::size_t cut = rest.find('\0');
    fuzz::WriteFile("FUZZ.CSV", rest.substr(0, cut));
    fuzz::WriteFile("TFUZZ.CSV", cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1));
    const std::string folder = fuzz::Folder();

    switch (kind % 5) {
        case 0: {
            TCSV_TextKlasse table(folder, "FUZZ.CSV");
            if (table.TabelleLaden()) Select(table, id, subId, version);
            break;
        }
        case 1: {
            TCSV_GeraeteKlasse table(folder, "FUZZ.CSV");
            table.Textsprache = extra % 3;
            Device(table, id, subId, version);
            break;
        }
        case 2: {
            TCSV_PNET_GeraeteKlasse table(folder, "FUZZ.CSV");
            Pnet(table, id, subId, version, extra);
            break;
        }
        case 3: {
            TCSV_KRBParam table(folder, "FUZZ.CSV");
            Pnet(table, id, subId, version, extra);
            table.Version = extra & 1 ? version : 0;
            table.ProgrammierbareLesen();
            break;
        }
        default:
            Lists(folder);
            break;
    }
    return 0;
}
