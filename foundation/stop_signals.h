#pragma once
// The stop signals of an unattended run: SIGTERM (what timeout, systemctl stop and a shutdown send),
// SIGHUP (the terminal or the session went away) and SIGINT (Ctrl+C). A batch run takes them as the
// progress window's "Abbrechen": the handler notes the signal and sets Abbruch, so the transfer in
// progress ends through its release step, no further job starts, and the run ends with its result.
// The handler is async-signal-safe (it stores into atomics); the waits and steps of the run look at
// Abbruch and Received.
//
// One stop often arrives more than once: timeout(1), systemd and many scripts signal the process and
// then its whole process group, microseconds apart, and another thread may take the copy. A stop
// signal within GraceTime of the first is therefore the same stop; only a later one ends the process
// at once, by the signal's default action.
//
// A stopped run has ReleaseTime from its stop on to release the controller (the job in flight
// answered, the lock freed): what is left of two seconds once the run's end (its result and log
// written) is set aside. From then on no job goes out and no wait for one lasts, so that the run
// ends, with its result, within two seconds of the signal. On a link whose answers take longer than
// half of that, a stop may leave the lock set; the run's result then says so.

#include <chrono>
#include <string>

namespace stop_signals {

// Copies of one stop arrive within this time of the first.
inline constexpr std::chrono::milliseconds GraceTime{2000};
// What a stopped run may spend on the controller after its stop.
inline constexpr std::chrono::milliseconds ReleaseTime{1800};

// Installs the handlers of SIGTERM, SIGHUP and SIGINT; once per process. An inherited "ignore" of
// SIGTERM and SIGINT is replaced (a run started in the background of a script must still stop when
// asked); one of SIGHUP is kept (nohup: the run is to outlive its terminal). False when a handler
// could not be set up.
bool Install();

// Gives the signals their default actions back (a windowed run, which they end as any program). A
// stop that came while the handlers stood ends the process now, as it would have without them.
void Withdraw();

// The first stop signal received; 0 while none came.
int Received();

// When the controller must have been released: ReleaseTime after the stop; the end of time while
// none came.
std::chrono::steady_clock::time_point ReleaseDeadline();

// A stop came and its release time is over: nothing more goes to the controller.
bool ReleaseTimeOver();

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
