#pragma once
// Batch runs that share a program folder take turns with its log and result files. A batch run holds
// the folder from before its first log line until its result file is written: an advisory lock on
// the lock file "krbsw.LCK" beside "krbsw.LOG" and "krbsw.ERG". A run that finds the folder held
// waits for it and says so once on standard error; a folder that cannot be locked (a read-only
// folder, a file system without locks) is used without the lock, and that too is said once. Windowed
// runs neither take nor wait for the lock.

// Takes the program folder for this batch run, waiting while another run holds it. The messages are
// in the program's language (the translator must be ready). Nothing happens when it is held already.
void ProgramFolderTake();

// Gives the program folder up (after the result file is written).
void ProgramFolderRelease();

// Whether this run is waiting for its program folder: it may write neither the log nor the result
// file then (not even the result of a fault).
bool ProgramFolderWaiting();
