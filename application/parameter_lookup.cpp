#include "parameter_lookup.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <system_error>

#include "obj_ParamInfo.h"
#include "swtools10.h"

namespace {

ParameterLookupHook g_lookup = nullptr;

// The view of one programmable-parameter description that the channel table and the CSV file use.
// A parameter whose value the description converts has the displayed value as its text; any other
// (a type without a displayed value, as a command's byte array, or a MULTIPLIKATOR of 0) has its raw
// value as a whole number, the four bytes as a signed 32-bit value, and takes that text back.
class ParamInfoDescription : public ParameterDescription {
public:
    explicit ParamInfoDescription(const TObj_ParamInfo* info) : info_(info) {}
    uint16_t Softwire() const override { return info_->SWNO; }
    uint16_t Offset() const override { return info_->OFFSET; }
    std::string ValueText(const uint8_t raw[4]) const override {
        if (info_->Umrechenbar()) return info_->WertTextVon(raw);
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
                                               (static_cast<uint32_t>(raw[2]) << 16) |
                                               (static_cast<uint32_t>(raw[3]) << 24));
        return std::to_string(v);
    }
    bool RawFromText(const std::string& text, uint8_t raw[4]) const override {
        if (info_->Umrechenbar()) return info_->RohwertAusText(text, raw);
        // The whole number, signed or not, that the four bytes hold.
        const std::string zahl = Trimmen(text);
        long long v = 0;
        const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), v);
        if (zahl.empty() || fehler != std::errc() || ende != zahl.data() + zahl.size() || v < INT32_MIN ||
            v > UINT32_MAX)
            return false;
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) raw[i] = static_cast<uint8_t>(u >> (8 * i));
        return true;
    }

private:
    const TObj_ParamInfo* info_;
};

// The loaded descriptions of ParamInfoListen. A view only forwards to its description, so a view
// kept for an address that a later list reuses serves the description now at that address.
const ParameterDescription* ParamInfoLookup(uint16_t deviceCode, uint16_t id, uint16_t version) {
    static std::map<const TObj_ParamInfo*, std::unique_ptr<ParamInfoDescription>> views;
    const TObj_ParamInfo* info = ParamInfoSuchen(deviceCode, id, version);
    if (info == nullptr) return nullptr;
    auto& view = views[info];
    if (!view) view = std::make_unique<ParamInfoDescription>(info);
    return view.get();
}

}  // namespace

void SetParameterLookupHook(ParameterLookupHook hook) { g_lookup = hook; }

const ParameterDescription* FindParameterDescription(uint16_t deviceCode, uint16_t id, uint16_t version) {
    return g_lookup != nullptr ? g_lookup(deviceCode, id, version) : ParamInfoLookup(deviceCode, id, version);
}
