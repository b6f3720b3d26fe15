#pragma once
// The visual-styles binding of the edit with button (AEBXPVS), the grid (ExtXPVS) and the spin
// buttons (ASXPVS). Linux has no such library: binding finds none, every unit stays unbound and
// reports no active theme, and the controls paint with their unthemed looks.

namespace components {

class ThemeBinding {
public:
    explicit ThemeBinding(bool clearOnRelease) : clearOnRelease_(clearOnRelease) {}

    // Unit start-up and shut-down, counted: only the first start and the matching last stop act.
    void start();
    void stop();

    bool themeLibraryLoaded() const { return loaded_; }
    // True while a theme is active; never on this platform.
    bool isThemeActive() const { return false; }

private:
    bool clearOnRelease_;
    int starts_ = 0;
    bool loaded_ = false;
};

ThemeBinding& AEBXPVS();
ThemeBinding& ExtXPVS();
ThemeBinding& ASXPVS();

}  // namespace components
