#!/usr/bin/env python3
"""The check of scripts/check-file-gate on sources written for it: every way the program's code
could open, create, remove, rename or list by name outside platform/ is found, with its line, and
what merely looks alike (the algorithm std::remove, QString::remove, a member named open, comments
and strings, the gate's own calls) is not. Usage: check_file_gate_test.py <scripts/check-file-gate>."""

import os
import subprocess
import sys
import tempfile
import textwrap

# (folder, file, source, the lines that must be found)
FOUND = [
    ("application", "streams.cpp", """
        #include <fstream>
        void f(const std::string& p) {
            std::ifstream in(p);
            std::ofstream out(p, std::ios::binary);
            std::fstream both;
        }
    """, [4, 5, 6]),
    ("communication", "calls.cpp", """
        void f(const char* p) {
            int fd = ::open(p, O_RDONLY);
            FILE* f = std::fopen(p, "rb");
            if (open(p, O_WRONLY) < 0) return;
            unlink(p);
            ::rename(p, "x");
            std::remove(p);
            mkdir(p, 0700);
            char t[] = "/tmp/xXXXXXX";
            mkstemp(t);
            DIR* d = opendir(p);
            return link(p, "y");
        }
    """, [3, 4, 5, 6, 7, 8, 9, 11, 12, 13]),
    ("components", "ui/qt.cpp", """
        void f(const QString& p, QDir dir) {
            QFile file(p);
            QSaveFile saved(p);
            dir.mkpath(p);
            dir.removeRecursively();
            QDir().mkdir(p);
        }
    """, [3, 4, 5, 6, 7]),
    ("crash_reporter", "fs.cpp", """
        namespace fs = std::filesystem;
        void f(const fs::path& p) {
            fs::remove(p);
            std::filesystem::create_directories(p);
            fs::rename(p, p);
            for (fs::directory_iterator it(p), end; it != end; ++it) {
            }
            std::error_code ec;
            std::filesystem::copy_file(p, p, ec);
        }
    """, [4, 5, 6, 7, 10]),
    ("grid", "using.cpp", """
        using namespace std::filesystem;
        void f(const path& p) {
            remove(p);
            remove_all(p);
        }
    """, [4, 5]),
    ("foundation", "ui/nested/deep.cpp", """
        void f() { auto n = ::creat("x", 0600); }
    """, [2]),
]

NOT_FOUND = [
    ("application", "alike.cpp", """
        // open(p, O_RDONLY) and std::ifstream in a comment
        /* unlink(p); fopen(p, "r"); */
        #include <fstream>
        void f(std::vector<int>& v, QString s, Store& store, QBuffer& buffer) {
            v.erase(std::remove(v.begin(), v.end(), 3), v.end());
            s.remove(QLatin1Char('&'));
            store.remove("section", "key");
            buffer.open(QIODevice::WriteOnly);
            const char* text = "fopen(p) and open(p) and QFile";
            platform::RemoveName("x");
            platform::MakeFolders("x", 0700);
            auto e = std::filesystem::exists("x");
        }
    """),
    ("crash_reporter", "front.h", """
        class TFront {
            bool open(const std::string& command, int limit);
            int link(int a, int b);
        };
    """),
    ("crash_reporter", "front.cpp", """
        bool TFront::open(const std::string& command, int limit) { return true; }
        bool TFront::ask() {
            if (!open("REQUEST", 10)) return false;
            return open("x", 1);
        }
    """),
]

# Folders the check leaves alone: their calls are never findings.
EXEMPT = [
    ("platform", "gate.cpp", "void f() { ::open(\"x\", 0); std::ifstream i(\"x\"); }"),
    ("tests", "platform/test.cpp", "void f() { ::open(\"x\", 0); std::ifstream i(\"x\"); }"),
    ("tools", "krbsim/main.cpp", "void f() { std::fopen(\"x\", \"r\"); }"),
    ("benchmarks", "bench.cpp", "void f() { std::ofstream(\"x\") << 1; }"),
    ("fuzz", "fuzz.cpp", "void f() { mkdtemp(nullptr); }"),
]


def write(root, folder, name, text):
    path = os.path.join(root, folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(textwrap.dedent(text).lstrip("\n") if text.startswith("\n") else text)


def main(script):
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for folder, name, text, _ in FOUND:
            write(root, folder, name, text)
        for folder, name, text in NOT_FOUND:
            write(root, folder, name, text)
        for folder, name, text in EXEMPT:
            write(root, folder, name, text)
        run = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        lines = run.stdout.splitlines()
        found = {}
        for line in lines[:-1]:
            path, number, _ = line.split(":", 2)
            found.setdefault(path, set()).add(int(number))
        for folder, name, _, wanted in FOUND:
            path = os.path.join(folder, name)
            # Line 1 of a source is its first line after the dedent; the lists count from the
            # blank line the literal starts with.
            got = {n + 1 for n in found.pop(path, set())}
            if got != set(wanted):
                failures.append(f"{path}: found lines {sorted(got)}, wanted {sorted(wanted)}")
        for path, numbers in found.items():
            failures.append(f"{path}: found lines {sorted(numbers)} where nothing is to be found")
        if run.returncode != 1:
            failures.append(f"exit status {run.returncode}, wanted 1")
        if not lines or "file call(s) by name outside platform/" not in lines[-1]:
            failures.append(f"no summary line: {lines[-1:] }")
    # A tree without findings passes.
    with tempfile.TemporaryDirectory() as root:
        for folder, name, text in NOT_FOUND:
            write(root, folder, name, text)
        run = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"a tree without findings: exit status {run.returncode}: {run.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
