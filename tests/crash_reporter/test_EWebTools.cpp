// Upload of reports: the address parser, the multipart body, and HTTP, HTTPS and FTP uploads
// against peers of the tests on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "EBase64.h"
#include "EWebTools.h"
#include "child_process.h"
#include "test_support.h"
#include "web_peers.h"

using namespace crash_reporter;

namespace {

struct Environment : ::testing::Environment {
    void SetUp() override {
        // No proxy of the machine may come between the tests and their peers.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            ::unsetenv(name);
        ASSERT_TRUE(InitUploadLibrary());
        UploadConnectMilliseconds = 3000;
        UploadStallMilliseconds = 5000;
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

struct ParseCase {
    const char* Address;
    bool Ok;
    const char *Scheme, *User, *Password, *Host, *Path;
    int Port;
};

TEST(WebTools, ParseUploadURLTable) {
    const ParseCase cases[] = {
        // The two forms of the port: at the end, and (mended) in its usual place.
        {"host/upload.php:8080", true, "", "", "", "host", "upload.php", 8080},
        {"host:8080/upload.php", true, "", "", "", "host", "upload.php", 8080},
        {"http://user:pass@host:8080/path/up.php", true, "http", "user", "pass", "host", "path/up.php", 8080},
        {"https://user:1234@host:443/up", true, "https", "user", "1234", "host", "up", 443},
        {"https://user:1234@host/up", true, "https", "user", "1234", "host", "up", 0},
        {"http://127.0.0.1:8080/x", true, "http", "", "", "127.0.0.1", "x", 8080},
        {"  ftp://files.example-host.net/incoming/  ", true, "ftp", "", "", "files.example-host.net", "incoming", 0},
        {"http://host:99999/x", false, "", "", "", "", "", 0},
        {"host/upload.php:123456789012", false, "", "", "", "", "", 0},
        // A port that is no number stays in the text as the text's rules take it.
        {"host:abc/up", true, "", "host", "", "abc", "up", 0},
    };
    for (const ParseCase& c : cases) {
        std::string scheme, user, path, host, password;
        int port = -1;
        const bool ok = ParseUploadURL(c.Address, scheme, user, port, path, host, password);
        EXPECT_EQ(ok, c.Ok) << c.Address;
        if (!c.Ok) continue;
        EXPECT_EQ(scheme, c.Scheme) << c.Address;
        EXPECT_EQ(user, c.User) << c.Address;
        EXPECT_EQ(password, c.Password) << c.Address;
        EXPECT_EQ(host, c.Host) << c.Address;
        EXPECT_EQ(path, c.Path) << c.Address;
        EXPECT_EQ(port, c.Port) << c.Address;
    }
}

TEST(WebTools, BoundaryAndErrorTable) {
    const std::string b = MakeBoundary();
    ASSERT_EQ(b.size(), 39u);
    EXPECT_EQ(b.substr(0, 27), std::string(27, '-'));
    for (char c : b.substr(27)) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'));
    EXPECT_EQ(WebErrorCodes().size(), 46u);
    EXPECT_EQ(WebErrorText(12002), "The request has timed out.");
    EXPECT_EQ(WebErrorText(12007), "The server name could not be resolved.");
    EXPECT_EQ(WebErrorText(12029), "The attempt to connect to the server failed.");
    EXPECT_EQ(WebErrorText(12112), "Passive mode is not available on the server.");
    EXPECT_EQ(WebErrorText(404), "");
}

TEST(WebTools, MultipartBodyByteForByte) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("a.txt"), std::string("AB\r\nC"));
    krbsw_test::writeFile(dir.file("c.png"), std::string("\x89PNG\0x", 6));
    // Two fields and one existing file.
    EXPECT_EQ(BuildMultipartBody({"Name", "Mail"}, {"Otto", "o@x.de", "ignored"}, {"a_1.txt"}, {dir.file("a.txt")}, "XYZ"),
              "--XYZ\r\nContent-Disposition: form-data; name=\"Name\";\r\n\r\nOtto\r\n"
              "--XYZ\r\nContent-Disposition: form-data; name=\"Mail\";\r\n\r\no@x.de\r\n"
              "--XYZ\r\nContent-Disposition: form-data; name=\"el_upload_file_0\"; filename=\"a_1.txt\";\r\n"
              "Content-Type: application/octet-stream\r\n\r\nAB\r\nC\r\n"
              "--XYZ--\r\n");
    // A name cannot add header lines.
    EXPECT_NE(BuildMultipartBody({"a\r\nX-Evil: 1"}, {"v"}, {"n\r\nX: y"}, {dir.file("a.txt")}, "B")
                  .find("name=\"a X-Evil: 1\";\r\n\r\nv\r\n--B\r\nContent-Disposition: form-data; name=\"el_upload_file_0\"; "
                        "filename=\"n X: y\";"),
              std::string::npos);
    // The missing second file keeps its index: the third is el_upload_file_2.
    EXPECT_EQ(BuildMultipartBody({}, {}, {"a.txt", "b.txt", "c.png"},
                                 {dir.file("a.txt"), dir.file("b.txt"), dir.file("c.png")}, "B"),
              "--B\r\nContent-Disposition: form-data; name=\"el_upload_file_0\"; filename=\"a.txt\";\r\n"
              "Content-Type: application/octet-stream\r\n\r\nAB\r\nC\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"el_upload_file_2\"; filename=\"c.png\";\r\n"
              "Content-Type: application/octet-stream\r\n\r\n" +
                  std::string("\x89PNG\0x", 6) + "\r\n--B--\r\n");
}

struct Progress {
    std::vector<std::tuple<int, int64_t, int64_t>> Calls;
    TUploadProgress Hook() {
        return [this](int stage, int64_t total, int64_t done) { Calls.emplace_back(stage, total, done); };
    }
};

TEST(WebTools, HttpPostCarriesAgentAuthorizationBoundaryAndBodyWithProgress) {
    krbsw_test::TempDir dir;
    std::string big(2500, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    krbsw_test::writeFile(dir.file("log.txt"), big);
    web_test::HttpPeer peer;
    Progress progress;
    std::string error;
    const int result = HttpUpload("127.0.0.1", "cgi/upload.php", "otto", error, progress.Hook(), {"v1"}, {"field"},
                                  {"log_20260101120000.txt"}, {dir.file("log.txt")}, false, peer.port(), "pw:1");
    EXPECT_EQ(result, 0) << error;
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.RequestLine, "POST /cgi/upload.php HTTP/1.1");
    EXPECT_EQ(r.Headers.at("user-agent"), "FaultLog");
    EXPECT_EQ(r.Headers.at("authorization"), "Basic " + Base64Encode("otto:pw:1"));
    const std::string type = r.Headers.at("content-type");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
    const std::string boundary = type.substr(30);
    EXPECT_EQ(boundary.size(), 39u);
    EXPECT_EQ(r.Body, BuildMultipartBody({"field"}, {"v1"}, {"log_20260101120000.txt"}, {dir.file("log.txt")}, boundary));
    EXPECT_FALSE(r.Headers.count("cookie"));
    // Prepared, connected, then one call per piece of 1,024 bytes up to the whole length.
    const auto length = static_cast<int64_t>(r.Body.size());
    ASSERT_GE(progress.Calls.size(), 5u);
    EXPECT_EQ(progress.Calls[0], std::make_tuple(0, length, int64_t(0)));
    EXPECT_EQ(progress.Calls[1], std::make_tuple(1, length, int64_t(0)));
    int64_t last = 0;
    for (std::size_t i = 2; i < progress.Calls.size(); ++i) {
        const auto [stage, total, done] = progress.Calls[i];
        EXPECT_EQ(stage, 2);
        EXPECT_EQ(total, length);
        EXPECT_GT(done, last);
        EXPECT_LE(done - last, 1024);
        last = done;
    }
    EXPECT_EQ(last, length);
}

TEST(WebTools, HttpAnswersAndFailuresTable) {
    struct Case {
        const char* Answer;
        int Result;
        const char* Text;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0, ""},
        {"HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", 0, ""},
        {"HTTP/1.1 204 No Content\r\n\r\n", 0, ""},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!", 404, "Not Found"},
        {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n", 302, "Found"},
    };
    web_test::HttpPeer peer;
    for (const Case& c : cases) {
        peer.SetAnswer(c.Answer);
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const int result = HttpUpload("127.0.0.1", "up", "", error, {}, {}, {}, {}, {}, false, peer.port(), "");
        EXPECT_EQ(result, c.Result) << c.Answer;
        if (c.Text) EXPECT_EQ(error, c.Text) << c.Answer;
        else EXPECT_FALSE(error.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
    // A silent peer: the stall time-out (shortened here only, so a loaded machine never trips it
    // elsewhere).
    {
        peer.SetAnswer("");
        const int saved = UploadStallMilliseconds;
        UploadStallMilliseconds = 500;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HttpUpload("127.0.0.1", "up", "", error, {}, {}, {}, {}, {}, false, peer.port(), ""), 12002);
        EXPECT_EQ(error, "The request has timed out.");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        UploadStallMilliseconds = saved;
    }
    // Not followed: the peer saw every request, and no authorization without user and password.
    const auto requests = peer.requests();
    EXPECT_EQ(requests.size(), std::size(cases) + 1);
    for (const auto& r : requests) EXPECT_FALSE(r.Headers.count("authorization"));
    // A refused port.
    const krbsw_test::RefusingPort refusing;
    std::string error;
    EXPECT_EQ(HttpUpload("127.0.0.1", "up", "", error, {}, {}, {}, {}, {}, false, refusing.port(), ""),
              12029);
    EXPECT_FALSE(error.empty());
}

TEST(WebTools, LibraryFailuresMapToTheTablesCodes) {
    // libcurl's codes: 28 time-out, 6 name not resolved, 7 no connection, 56 receive error, 13 bad
    // passive reply, 60 certificate (verification results: 10 expired, 62 or 1 host name, 20
    // unknown authority), 35 a TLS failure without a table entry.
    const std::pair<std::pair<int, long>, int> cases[] = {
        {{28, 0}, 12002}, {{6, 0}, 12007},  {{7, 0}, 12029},  {{56, 0}, 12031},  {{13, 0}, 12112},
        {{60, 10}, 12037}, {{60, 62}, 12038}, {{60, 1}, 12038}, {{60, 20}, 12045}, {{35, 0}, 35},
    };
    for (const auto& [input, code] : cases) EXPECT_EQ(UploadFailureCode(input.first, input.second), code) << input.first;
}

// The HTTPS peer of the tests, ended with the test.
class HttpsPeer {
public:
    explicit HttpsPeer(int connections, const std::string& certificate = "server.pem")
        : peer_("/usr/bin/python3", settings(connections, certificate)) {
        const std::string port = krbsw_test::ValueAfter(peer_.readLine(std::chrono::seconds(20)), "PORT");
        if (!port.empty()) port_ = std::stoi(port);
    }
    ~HttpsPeer() { peer_.stop(SIGTERM); }
    int port() const { return port_; }

private:
    static krbsw_test::ChildSettings settings(int connections, const std::string& certificate) {
        const std::string fixtures = std::string(WEB_TEST_SOURCE) + "/fixtures/tls/";
        return {{std::string(WEB_TEST_SOURCE) + "/https_peer.py", fixtures + certificate, fixtures + "server.key",
                 std::to_string(connections)},
                {},
                {},
                krbsw_test::ToPipe(),
                krbsw_test::ToFile("/dev/null")};
    }
    krbsw_test::ChildProcess peer_;
    int port_ = 0;
};

TEST(WebTools, HttpsTrustsOnlyAKnownAuthorityForTheRightName) {
    HttpsPeer peer(3);
    ASSERT_GT(peer.port(), 0);
    const std::string authority = std::string(WEB_TEST_SOURCE) + "/fixtures/tls/ca.pem";
    std::string error;
    // Unknown authority: the system's authorities do not know the tests' one.
    UploadCaFile.clear();
    EXPECT_EQ(HttpUpload("127.0.0.1", "up", "", error, {}, {}, {}, {}, {}, true, peer.port(), ""), 12045) << error;
    EXPECT_FALSE(error.empty());
    UploadCaFile = authority;
    EXPECT_EQ(HttpUpload("127.0.0.1", "up", "", error, {}, {}, {}, {}, {}, true, peer.port(), ""), 0) << error;
    // The certificate names 127.0.0.1 only.
    EXPECT_EQ(HttpUpload("localhost", "up", "", error, {}, {}, {}, {}, {}, true, peer.port(), ""), 12038) << error;
    // A certificate of the known authority that expired in 2020.
    HttpsPeer expired(1, "expired.pem");
    ASSERT_GT(expired.port(), 0);
    EXPECT_EQ(HttpUpload("127.0.0.1", "up", "", error, {}, {}, {}, {}, {}, true, expired.port(), ""), 12037) << error;
    UploadCaFile.clear();
}

TEST(WebTools, FtpStoresEachFileUnderItsNameWithProgress) {
    krbsw_test::TempDir dir;
    std::string binary(3000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(255 - i % 256);
    krbsw_test::writeFile(dir.file("log.txt"), std::string("line\r\nline 2\r\n"));
    krbsw_test::writeFile(dir.file("shot.png"), binary);
    web_test::FtpPeer peer;
    peer.user = "otto";
    peer.password = "secret";
    Progress progress;
    std::string error;
    const int result = FtpUpload("127.0.0.1", "incoming/crash reports", "otto", error, progress.Hook(),
                                 {"x/log_20260101120000.txt", "missing.txt", "Screen shot_20260101120000.png"},
                                 {dir.file("log.txt"), dir.file("missing.txt"), dir.file("shot.png")}, peer.port(),
                                 "secret");
    EXPECT_EQ(result, 0) << error;
    const auto files = peer.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("/incoming/crash reports/log_20260101120000.txt"), "line\r\nline 2\r\n");
    EXPECT_EQ(files.at("/incoming/crash reports/Screen shot_20260101120000.png"), binary);
    const auto commands = peer.commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "TYPE I"), commands.end());
    const int64_t total = 14 + 3000;
    ASSERT_GE(progress.Calls.size(), 3u);
    EXPECT_EQ(progress.Calls[0], std::make_tuple(0, total, int64_t(0)));
    EXPECT_EQ(progress.Calls[1], std::make_tuple(1, total, int64_t(0)));
    // Per file, the bytes of that file so far.
    std::vector<int64_t> done;
    for (std::size_t i = 2; i < progress.Calls.size(); ++i) {
        EXPECT_EQ(std::get<0>(progress.Calls[i]), 2);
        done.push_back(std::get<2>(progress.Calls[i]));
    }
    EXPECT_EQ(done, (std::vector<int64_t>{14, 1024, 2048, 3000}));
}

TEST(WebTools, FtpFailuresMapToTheirCodes) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("log.txt"), std::string("x"));
    std::string error;
    {
        web_test::FtpPeer peer;
        peer.passiveRefused = true;
        EXPECT_EQ(FtpUpload("127.0.0.1", "", "", error, {}, {"log.txt"}, {dir.file("log.txt")}, peer.port(), ""), 12112);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(peer.files().empty());
    }
    {
        web_test::FtpPeer peer;
        peer.password = "right";
        EXPECT_EQ(FtpUpload("127.0.0.1", "", "anonymous", error, {}, {"log.txt"}, {dir.file("log.txt")}, peer.port(),
                            "wrong"),
                  12014);
    }
    // Nothing to send: no connection at all.
    const krbsw_test::RefusingPort refusing;
    EXPECT_EQ(FtpUpload("127.0.0.1", "", "", error, {}, {}, {}, refusing.port(), ""), 0);
}

}  // namespace
