/*
 * Opens a port under a time-out, reports failures through FehlerEreignis and shuts the port down
 * in order.
 */
#include "port_sending.h"

TPortBasis::TPortBasis()
    : OeffnungsTimer([this] { OeffnungsTimerTimer(); }),
      AuflegeTimer([this] { AuflegeTimerTimer(); }),
      lesepuffer_(kPortLesepufferGroesse) {}

void TPortBasis::Stilllegen() {
    // Both timers are stopped before leaving the library, so that no time-out handler still runs
    // during Abkoppeln.
    OeffnungsTimer.StopAndWait();
    AuflegeTimer.StopAndWait();
    Abkoppeln();
}

void TPortBasis::Melden(int32_t code) const {
    if (FehlerEreignis) FehlerEreignis(code);
}

int TPortBasis::Oeffnen(const std::string& text) {
    // Runs before Aufbauen, which stops it again if Vopen fails at once.
    OeffnungsTimer.Start();
    return Aufbauen(text);
}

int TPortBasis::Aufbauen(const std::string& text) {
    // Set before the library is asked, since its events may arrive before Vopen returns.
    ImAufbau = true;
    const int handle = Vopen(text);
    if (handle < 0) {
        ImAufbau = false;
        OeffnungsTimer.Stop();
        Melden(handle);
    }
    return handle;
}

void TPortBasis::OeffnungsTimerTimer() {
    OeffnungsTimer.Stop();
    Melden(-2);
}
