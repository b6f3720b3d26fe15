#pragma once
// What the two spin edit cores (ExtSpin.cpp, esgspin.cpp) share inside the library: the fixed
// regional characters, the digit test and the rewrite of a value outside its limits.

#include <cstdint>

#include "regional.h"

namespace components::spin {

inline constexpr char DS = platform::regional::DecimalSeparator;
inline constexpr char TS = platform::regional::ThousandSeparator;
inline constexpr char DateSep = platform::regional::DateSeparator;
inline constexpr char TimeSep = platform::regional::TimeSeparator;
inline constexpr int64_t kSecondsPerDay = 86400;

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Leaving the edit: an integer, number or date outside the model's limits is written again within
// them. False for the other kinds of value, which each edit treats by its own rule.
template <class Model, class SpinType>
bool RewriteWithinLimits(Model& model, SpinType type) {
    switch (type) {
        case SpinType::sptNormal: {
            const int32_t v = model.value();
            if (model.clampInt(v) != v) model.setValue(v);
            return true;
        }
        case SpinType::sptFloat: {
            const double v = model.floatValue();
            if (model.clampFloat(v) != v) model.setFloatValue(v);
            return true;
        }
        case SpinType::sptDate: {
            const double v = model.dateValue();
            if (model.clampDate(v) != v) model.setDateValue(v);
            return true;
        }
        default: return false;
    }
}

}  // namespace components::spin
