#!/usr/bin/env python3
"""Checks that the crash reporter's signal handlers reach only async-signal-safe functions.

Disassembles the program given as argument, follows every direct call and jump from the two
signal handlers through the program's own code, and fails when an outside function is reached
that is not on the list below (the async-signal-safe functions the handlers are written with).
Calls added by the sanitizers' instrumentation are accepted.
"""
import re
import subprocess
import sys

SAFE = {
    "_exit", "clock_gettime", "close", "fsync", "getpid", "nanosleep", "open", "open64", "raise",
    "sem_post", "sigaction", "sigemptyset", "strlen", "syscall", "write", "memcpy", "memset",
    "__errno_location",
    # The crash files are opened below their folder and looked at as the owner rule asks.
    "openat", "fstat", "geteuid",
}
INSTRUMENTATION = ("__asan_", "__ubsan_", "__sanitizer_", "__stack_chk_fail")
ROOTS = re.compile(r"(faultSignalHandler|captureSignalHandler)")

def main(program):
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", program],
                         capture_output=True, text=True, check=True).stdout
    calls, current = {}, None
    for line in out.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if head:
            current = head.group(1)
            calls[current] = set()
            continue
        target = re.search(r"\b(call|jmp)\w*\s+[0-9a-f]+ <(.+?)(\+0x[0-9a-f]+)?>$", line)
        if target and current and target.group(2) != current:
            calls[current].add(target.group(2))
    roots = [f for f in calls if ROOTS.search(f)]
    if len(roots) < 2:
        print("signal handlers not found")
        return 1
    seen, todo, bad = set(), list(roots), []
    while todo:
        f = todo.pop()
        if f in seen:
            continue
        seen.add(f)
        if f.endswith("@plt"):
            name = f[:-4].split("@")[0]
            if name not in SAFE and not name.startswith(INSTRUMENTATION):
                bad.append(name)
            continue
        if f.startswith(INSTRUMENTATION) or f == "_init":
            continue
        todo.extend(g for g in calls.get(f, ()) if g not in seen)
    for name in sorted(set(bad)):
        print("not async-signal-safe:", name)
    return 1 if bad else 0

if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
