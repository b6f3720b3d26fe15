#include "theme_binding.h"

namespace components {

void ThemeBinding::start() {
    if (starts_++ > 0 || loaded_) return;
    // There is no visual-styles library to load here, so nothing is bound.
    loaded_ = false;
}

void ThemeBinding::stop() {
    if (starts_ == 0 || --starts_ > 0) return;
    if (loaded_ && clearOnRelease_) loaded_ = false;
}

ThemeBinding& AEBXPVS() {
    static ThemeBinding binding(false);
    return binding;
}

ThemeBinding& ExtXPVS() {
    static ThemeBinding binding(true);
    return binding;
}

ThemeBinding& ASXPVS() {
    static ThemeBinding binding(false);
    return binding;
}

}  // namespace components
