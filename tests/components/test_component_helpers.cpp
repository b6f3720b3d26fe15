// Edit-with-button geometry, the directory check, the browser placement, the theme binding and
// the address opener.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ExtDirectoryEdit.h"
#include "ExtEdBtn.h"
#include "test_support.h"
#include "theme_binding.h"
#include "url_open.h"

using namespace components;

TEST(ExtEdBtnGeometry, ButtonBoundsAndMinimumHeight) {
    const Rect flat = EditButtonBounds(120, 21, 16, true, true, true, true);
    EXPECT_EQ(flat.left, 120 - 16 - 3);
    EXPECT_EQ(flat.top, 2);
    EXPECT_EQ(flat.height, 21 - 3 - 1);
    const Rect plain = EditButtonBounds(120, 21, 16, false, true, false, true);
    EXPECT_EQ(plain.left, 120 - 16 - 2);
    EXPECT_EQ(plain.top, 1);
    EXPECT_EQ(plain.height, 18);
    EXPECT_EQ(EditBtnMinimumHeight(40, 13), 43);
}

TEST(ExtDirectoryEditCheck, ExistingFoldersOnly) {
    krbsw_test::TempDir dir;
    const std::string file = dir.file("a.txt");
    krbsw_test::writeFile(file, std::string("x"));
    EXPECT_TRUE(IsExistingDirectory(dir.path().string()));
    EXPECT_FALSE(IsExistingDirectory(file));
    EXPECT_FALSE(IsExistingDirectory(dir.file("missing")));
    EXPECT_FALSE(IsExistingDirectory(""));
    EXPECT_EQ(BrowseStartFolder(dir.path().string() + "/"), dir.path().string());
    EXPECT_EQ(BrowseStartFolder(""), std::filesystem::current_path().string());
}

// Without a text the browser starts in the working folder, named in the program's form like every
// name it gives back (a folder "Küche" is "K\xFC" "che" to the program).
TEST(ExtDirectoryEditCheck, TheWorkingFolderStartsInTheProgramsForm) {
    krbsw_test::TempDir dir;
    const std::filesystem::path kueche = dir.path() / "K\xC3\xBC" "che";
    std::filesystem::create_directories(kueche);
    const std::filesystem::path vorher = std::filesystem::current_path();
    std::filesystem::current_path(kueche);
    const std::string start = BrowseStartFolder("");
    std::filesystem::current_path(vorher);
    EXPECT_EQ(start, dir.path().string() + "/K\xFC" "che");
    EXPECT_TRUE(IsExistingDirectory(start));
}

TEST(ExtDirectoryEditCheck, BrowserPlacement) {
    // Room below and to the right: right under the edit.
    auto p = BrowserPosition({100, 200}, 21, 400, 300, 1920, 1080);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 200);
    // Near the right edge: moved left by its width; near the bottom: above the edit.
    p = BrowserPosition({1700, 900}, 21, 400, 300, 1920, 1080);
    EXPECT_EQ(p.x, 1300);
    EXPECT_EQ(p.y, 900 - 300 - 21);
}

TEST(ThemeBindingUnits, ReportNoTheme) {
    for (ThemeBinding* b : {&AEBXPVS(), &ExtXPVS(), &ASXPVS()}) {
        b->start();
        b->start();
        EXPECT_FALSE(b->themeLibraryLoaded());
        EXPECT_FALSE(b->isThemeActive());
        b->stop();
        b->stop();
        b->stop();
    }
}

TEST(UrlOpen, OnlyWebAndMailAddresses) {
    EXPECT_EQ(UrlToOpen("https://example.com/a?b"), "https://example.com/a?b");
    EXPECT_EQ(UrlToOpen("www.example.com"), "http://www.example.com");
    EXPECT_EQ(UrlToOpen("info@example.com"), "mailto:info@example.com");
    EXPECT_EQ(UrlToOpen("mailto:info@example.com"), "mailto:info@example.com");
    EXPECT_FALSE(UrlToOpen("file:///etc/passwd"));
    EXPECT_FALSE(UrlToOpen("javascript://x"));
    EXPECT_FALSE(UrlToOpen("http://a b"));
    EXPECT_FALSE(UrlToOpen("plain"));
}

TEST(UrlOpen, StartsTheOpenerWithTheAddressAsOneArgument) {
    krbsw_test::TempDir dir;
    const std::string script = dir.file("opener.sh");
    const std::string out = dir.file("args");
    krbsw_test::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + out + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SetUrlOpener(script);
    EXPECT_TRUE(OpenUrl("http://x.de/a;b&c=$(id)|d"));
    EXPECT_FALSE(OpenUrl("ftp://x.de"));
    std::string got;
    for (int i = 0; i < 200 && got.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(out)) continue;
        const auto bytes = krbsw_test::readFile(out);
        got.assign(bytes.begin(), bytes.end());
    }
    SetUrlOpener("xdg-open");
    EXPECT_EQ(got, "[http://x.de/a;b&c=$(id)|d]\n");
}

// The browser or mail client gets standard input, output and error and nothing else of the
// program, also where a library opened descriptors without close-on-exec; the address reaches it
// in the system's text.
TEST(UrlOpen, TheOpenerGetsNoOtherDescriptorOfTheProgram) {
    krbsw_test::TempDir dir;
    const std::string script = dir.file("opener.sh");
    const std::string out = dir.file("opened");
    // The shell lists its own descriptors, then names what it got.
    krbsw_test::writeFile(script, "#!/bin/sh\n{ ls /proc/$$/fd; echo \"[$1]\"; } > '" + out + ".part'\nmv '" + out +
                                      ".part' '" + out + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // A library's pair of sockets, left without close-on-exec, at numbers no shell takes itself.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(::dup2(pair[0], 200), 200);
    ASSERT_EQ(::dup2(pair[1], 201), 201);
    ::close(pair[0]);
    ::close(pair[1]);
    SetUrlOpener(script);
    const bool opened = OpenUrl("www.m\xFCller.example");
    SetUrlOpener("xdg-open");
    ::close(200);
    ::close(201);
    ASSERT_TRUE(opened);
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto bytes = krbsw_test::readFile(out);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> descriptors;
    std::string argument;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0) argument = line;
        else descriptors.push_back(line);
    }
    EXPECT_EQ(argument, "[http://www.m\xC3\xBCller.example]");
    ASSERT_FALSE(descriptors.empty());
    for (const std::string& fd : descriptors) EXPECT_TRUE(fd != "200" && fd != "201") << fd;
}
