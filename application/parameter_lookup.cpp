#include "parameter_lookup.h"

#include <map>
#include <memory>

#include "obj_ParamInfo.h"

namespace {

ParameterLookupHook g_lookup = nullptr;

// The view of one programmable-parameter description that the channel table and the CSV file use.
class ParamInfoDescription : public ParameterDescription {
public:
    explicit ParamInfoDescription(const TObj_ParamInfo* info) : info_(info) {}
    uint16_t Softwire() const override { return info_->SWNO; }
    uint16_t Offset() const override { return info_->OFFSET; }
    std::string ValueText(const uint8_t raw[4]) const override {
        std::string text = info_->WertTextVon(raw);
        if (text.empty()) {
            // A type without a displayed value: the raw value as the record holds it.
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
                                                   (static_cast<uint32_t>(raw[2]) << 16) |
                                                   (static_cast<uint32_t>(raw[3]) << 24));
            text = std::to_string(v);
        }
        return text;
    }
    bool RawFromText(const std::string& text, uint8_t raw[4]) const override {
        return info_->RohwertAusText(text, raw);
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
