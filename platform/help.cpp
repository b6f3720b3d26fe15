/*
 * Keeps one replaceable help callback, shared by setting and showing.
 */
#include "help.h"

namespace platform {

namespace {
// Built on first call, so even static initialisers elsewhere may install a viewer.
HelpViewer& Viewer() {
    static HelpViewer viewer;
    return viewer;
}
}  // namespace

void SetHelpViewer(HelpViewer viewer) { Viewer() = std::move(viewer); }

bool ShowHelp(const std::string& topic) { return Viewer() ? Viewer()(topic) : false; }

}  // namespace platform
