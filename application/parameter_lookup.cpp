#include "parameter_lookup.h"

namespace {

ParameterLookupHook g_lookup = nullptr;

}  // namespace

void SetParameterLookupHook(ParameterLookupHook hook) { g_lookup = hook; }

const ParameterDescription* FindParameterDescription(uint16_t deviceCode, uint16_t id, uint16_t version) {
    return g_lookup != nullptr ? g_lookup(deviceCode, id, version) : nullptr;
}
