#pragma once
// The stop signals of an unattended run: SIGTERM (what timeout, systemctl stop and a shutdown send),
// SIGHUP (the terminal or the session went away) and SIGINT (Ctrl+C). A batch run takes them as the
// progress window's "Abbrechen": the handler notes the signal and sets Abbruch, so the transfer in
// progress ends through its release step, no further job starts, and the run ends with its result.
// The handler is async-signal-safe (it stores into atomics); the waits and steps of the run look at
// Abbruch and Received. A second stop signal ends the process at once, by the signal's default
// action.

#include <string>

namespace stop_signals {

// Installs the handlers of SIGTERM, SIGHUP and SIGINT; once per process. An inherited "ignore" of
// SIGTERM and SIGINT is replaced (a run started in the background of a script must still stop when
// asked); one of SIGHUP is kept (nohup: the run is to outlive its terminal). False when a handler
// could not be set up.
bool Install();

// The first stop signal received; 0 while none came.
int Received();

// The signal's name ("SIGTERM"); "SIGNAL" for one that is no stop signal.
const char* Name(int signal);

// While a text is set, a stop signal ends the process at once with exit status 1 after the line
// "krbsw: <signal name>: <text>" on standard error: a run that waits for something it cannot be
// stopped out of (its program folder) and has nothing to release. The text is UTF-8; it is copied
// into a buffer reserved for it and cut to its size. An empty text switches it off.
void EndAtOnceWith(const std::string& text);

}  // namespace stop_signals

// Clears Abbruch for the next operation. A stop of the whole run (a stop signal) stays: no operation
// after it runs.
void AbbruchLoeschen();
