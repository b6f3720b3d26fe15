// The socket client's replies and failures, the DNS servers of resolv.conf and the mail exchanger
// look-up against a DNS responder on loopback.

#include <gtest/gtest.h>

#include "ECore.h"
#include "ESockets.h"
#include "mail_peers.h"
#include "test_support.h"

using namespace crash_reporter;
using namespace mail_test;

namespace {

// Shortened waits for the whole test program.
struct ShortWaits : ::testing::Environment {
    void SetUp() override {
        ReceiveQuietMilliseconds = 20;
        SmtpReplyTimeoutMilliseconds = 3000;
        MxLookupTimeoutMilliseconds = 300;
    }
};
const auto* const g_shortWaits = ::testing::AddGlobalTestEnvironment(new ShortWaits);

TEST(DnsServersOfResolvConf, Table) {
    const std::string fallback = kFallbackDnsServer;
    struct Case {
        const char* text;
        std::vector<std::string> servers;
    } cases[] = {
        {"", {fallback}},
        {"nameserver 10.0.0.1\nnameserver 10.0.0.2\n", {"10.0.0.1", "10.0.0.2", fallback}},
        {"# nameserver 1.1.1.1\nsearch lan\r\nnameserver ::1\nnameserver 192.168.1.1 # router\r\n",
         {"192.168.1.1", fallback}},
        {"nameserver 0.0.0.0\n", {fallback}},
        {"nameserver 0.0.0.0\nnameserver 10.9.8.7", {"10.9.8.7", fallback}},
        {"nameservers 1.2.3.4\nnameserver 1.2.3\nnameserver\n\tnameserver 172.16.0.1\n", {"172.16.0.1", fallback}},
    };
    for (const Case& c : cases) EXPECT_EQ(DnsServers(c.text), c.servers) << c.text;
    EXPECT_EQ(ResolvConfNameServers("nameserver 0.0.0.0\n"), std::vector<std::string>{});
}

TEST(MxLookup, QueryBytes) {
    const std::string expected("AA\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00"
                               "\x03" "abc" "\x07" "example" "\x03" "com" "\x00"
                               "\x00\x0F\x00\x01",
                               12 + 17 + 4);
    EXPECT_EQ(MxQuery("abc.example.com", 0x4141), expected);
    EXPECT_EQ(MxQuery("abc.example.com", 0x12FE).substr(0, 2), "\x12\xFE");
    EXPECT_EQ(MxQuery(std::string(64, 'x') + ".com", 1), "");
}

TEST(MxLookup, TimeOutPerTry) {
    EXPECT_EQ(MxTryTimeout(30000, 0), 10050);
    EXPECT_EQ(MxTryTimeout(30000, 2), 10250);
}

// The answers of the table, each for the query of "peer.test".
std::string AnswerFor(const std::string& kind, const std::string& query) {
    const std::string mx = Record(QuestionPointer(), 15, 1, MxData(10, Name("mx1.peer.test")));
    if (kind == "mx") return Reply(query, {mx});
    if (kind == "mx-uncompressed-owner")
        return Reply(query, {Record(Name("peer.test"), 15, 1, MxData(5, "\x03mx2\xC0\x0C"))});
    if (kind == "cname-then-mx")
        return Reply(query, {Record(QuestionPointer(), 5, 1, Name("alias.elsewhere.test")), mx});
    if (kind == "cname-only") return Reply(query, {Record(QuestionPointer(), 5, 1, Name("alias.elsewhere.test"))});
    if (kind == "mx-class-chaos") return Reply(query, {Record(QuestionPointer(), 15, 3, MxData(10, Name("mx.test")))});
    if (kind == "truncated") {
        const std::string whole = Reply(query, {mx});
        return whole.substr(0, whole.size() - 6);
    }
    if (kind == "data-length-past-end") {
        std::string whole = Reply(query, {mx});
        whole[query.size() + 10] = '\x7F';   // high byte of the record's data length
        return whole;
    }
    if (kind == "pointer-past-end") return Reply(query, {Record(QuestionPointer(), 15, 1, MxData(10, "\xC3\xFF"))});
    if (kind == "pointer-loop") {
        // The exchange name points at itself.
        const std::size_t at = query.size() + 12 + 2;   // record data after the owner pointer (2) and 10 bytes
        std::string self = U16(0xC000 | static_cast<int>(at));
        return Reply(query, {Record(QuestionPointer(), 15, 1, MxData(10, self))});
    }
    if (kind == "wrong-identifier") {
        std::string other = query.substr(0, 2);
        other[1] = static_cast<char>(other[1] ^ 1);
        return Reply(query, {mx}, other);
    }
    // The answer to another question, under the query's identifier.
    if (kind == "other-name") {
        std::string asked = MxQuery("peer.tesu", 0);
        asked.replace(0, 2, query.substr(0, 2));
        return Reply(asked, {mx});
    }
    if (kind == "other-type") {
        std::string asked = query;
        asked[asked.size() - 3] = 1;   // type A
        return Reply(asked, {mx});
    }
    if (kind == "two-questions") {
        std::string twice = Reply(query, {mx});
        twice[5] = 2;
        return twice.insert(query.size(), query.substr(12));
    }
    // Servers may change the case of the name's letters.
    if (kind == "name-in-capitals") {
        std::string asked = query;
        for (std::size_t i = 12; i < asked.size(); ++i)
            if (asked[i] >= 'a' && asked[i] <= 'z') asked[i] = static_cast<char>(asked[i] - 32);
        return Reply(asked, {mx});
    }
    if (kind == "no-response-flag") return Reply(query, {mx}, "AA", 0x0100);
    if (kind == "header-only") return Reply(query, {}).substr(0, 12);
    if (kind == "short") return "AA";
    return std::string();   // silence
}

TEST(MxLookup, AnswerTableAgainstAResponder) {
    struct Case {
        const char* kind;
        const char* exchange;   // empty: no exchange, the look-up fails
    } cases[] = {
        {"mx", "mx1.peer.test"},
        {"mx-uncompressed-owner", "mx2.peer.test"},
        {"cname-then-mx", "mx1.peer.test"},
        {"cname-only", ""},
        {"mx-class-chaos", ""},
        {"truncated", ""},
        {"data-length-past-end", ""},
        {"pointer-past-end", ""},
        {"pointer-loop", ""},
        {"wrong-identifier", ""},
        {"other-name", ""},
        {"other-type", ""},
        {"two-questions", ""},
        {"name-in-capitals", "mx1.peer.test"},
        {"no-response-flag", ""},
        {"header-only", ""},
        {"short", ""},
        {"silence", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DnsResponder responder([&](const std::string& query) { return AnswerFor(c.kind, query); });
        const std::vector<TDnsServer> servers{{"127.0.0.1", responder.port()}};
        if (*c.exchange) {
            EXPECT_EQ(FindMailExchanger("someone@peer.test", 300, servers), c.exchange);
            ASSERT_EQ(responder.queries().size(), 1u);
            EXPECT_EQ(responder.queries()[0].substr(2), MxQuery("peer.test", 0).substr(2));
        } else {
            try {
                FindMailExchanger("someone@peer.test", 60, servers);
                ADD_FAILURE() << "no failure";
            } catch (const EFaultSocketError& e) {
                EXPECT_STREQ(e.what(), "Cannot resolve the \"peer.test\" MX record.");
            }
            const auto queries = responder.queries();
            ASSERT_EQ(queries.size(), 3u);   // three tries
            // Each try has an identifier of its own.
            EXPECT_FALSE(queries[0].substr(0, 2) == queries[1].substr(0, 2) &&
                         queries[1].substr(0, 2) == queries[2].substr(0, 2));
        }
        // The parser on its own says the same.
        const std::string query = MxQuery("peer.test", 0xA55A);
        EXPECT_EQ(MxAnswerExchange(AnswerFor(c.kind, query), query), c.exchange);
    }
    // An answer to another query is not taken.
    EXPECT_EQ(MxAnswerExchange(AnswerFor("mx", MxQuery("peer.test", 7)), MxQuery("peer.test", 8)), "");
}

TEST(MxLookup, AClosedPortCountsAsSilenceAndTheNextServerAnswers) {
    DnsResponder responder([](const std::string& query) { return AnswerFor("mx", query); });
    const std::vector<TDnsServer> servers{{"127.0.0.1", ClosedUdpPort()}, {"127.0.0.1", responder.port()}};
    EXPECT_EQ(FindMailExchanger("a@peer.test", 300, servers), "mx1.peer.test");
}

TEST(MxLookup, AFailureToConnectEndsTheLookUp) {
    DnsResponder responder([](const std::string& query) { return AnswerFor("mx", query); });
    // A host without address cannot be connected: the next server is not asked.
    const std::vector<TDnsServer> servers{{"0.0.0.0", 53}, {"127.0.0.1", responder.port()}};
    EXPECT_THROW(FindMailExchanger("a@peer.test", 300, servers), EFaultSocketError);
    EXPECT_TRUE(responder.queries().empty());
}

TEST(SocketClient, ReplyCodes) {
    EXPECT_EQ(ReplyCode("250-first\r\n250 last\r\n"), 250);
    EXPECT_EQ(ReplyCode("hello\r\n"), -1);
    EXPECT_EQ(ReplyCode(""), -1);
    EXPECT_EQ(ReplyCode("354 go"), 354);
}

// The log keeps a reply's first line, cut to a readable length, control characters as blanks.
TEST(SocketClient, ReadableFormOfAReply) {
    const std::string longLine = "554 " + std::string(kMaxReceiveBytes, 'x');
    const std::string kept(longLine.substr(0, kReplyLogCharacters));
    const std::string exact(kReplyLogCharacters, 'y');
    const struct Case {
        std::string reply, readable;
    } cases[] = {
        {"220 peer.test ready\r\n", "220 peer.test ready"},
        {"220 no line end", "220 no line end"},
        {"250 lf only\n", "250 lf only"},
        {"250 cr only\r", "250 cr only"},
        {"250-first\r\n250 last\r\n", "250-first ..."},
        {"250 one\r\n\r\n", "250 one ..."},
        {"554 bell\x07 and \x1B[2J escape\t\r\n", "554 bell  and  [2J escape "},
        {longLine, kept + " ..."},
        {longLine + "\r\n", kept + " ..."},
        {exact + "\r\n", exact},
        {exact + "y", exact + " ..."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadableReply(c.reply), c.readable) << c.reply.substr(0, 40);
}

TEST(SocketClient, ConnectsSendsAndReadsAReplyInOnePiece) {
    SmtpPeer peer;
    peer.Start();
    TFaultClientSMTP client("127.0.0.1", 2000, peer.port());
    std::vector<std::pair<int, int>> progress;
    client.OnProgress = [&](TFaultClientSocket&, int position, int total) { progress.emplace_back(position, total); };
    client.Connect();
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.SocketLog(), "Connected to 127.0.0.1 port " + std::to_string(peer.port()) +
                                      "\r\n220 peer.test ready\r\n");
    client.SendCommand("EHLO me", {250});
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{10, 9}}));
    EXPECT_NE(client.SocketLog().find("EHLO me\r\n250-peer.test greets you ...\r\n"), std::string::npos)
        << client.SocketLog();
    // A text of 2,500 bytes leaves in three pieces.
    progress.clear();
    EXPECT_EQ(client.SendText(std::string(2500, 'x')), 2500);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1025, 2500}, {2049, 2500}, {2501, 2500}}));
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.SocketLog(), "");
    EXPECT_EQ(client.SendText("x"), 0);
}

TEST(SocketClient, ALargeTextLeavesWhole) {
    // Far more than the socket buffers hold: sends come back short and go on until all is out.
    uint16_t port = 0;
    const int listener = BoundSocket(SOCK_STREAM, port);
    ::listen(listener, 1);
    std::string received;
    std::thread reader([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    std::string text(8 << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 4096);
    {
        TFaultClientSocket client("127.0.0.1", 10000, true, port);
        client.Connect();
        EXPECT_EQ(client.SendText(text), static_cast<int>(text.size()));
    }
    reader.join();
    ::close(listener);
    EXPECT_TRUE(received == text);
}

TEST(SocketClient, APeerThatNeverGoesQuietDoesNotHoldTheClient) {
    uint16_t port = 0;
    const int listener = BoundSocket(SOCK_STREAM, port);
    ::listen(listener, 1);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const std::string chunk(512, 'x');
        // A few bytes every 2 ms: never quiet for long, never near the size bound.
        while (!stop && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) ::poll(nullptr, 0, 2);
        ::close(fd);
    });
    {
        TFaultClientSocket client("127.0.0.1", 300, true, port);
        client.Connect();
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = client.ReceiveReply();
        EXPECT_FALSE(reply.empty());
        EXPECT_LT(reply.size(), kMaxReceiveBytes);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        stop = true;
    }
    flood.join();
    ::close(listener);
}

TEST(SocketClient, FailuresCarryTheLogAndReachTheErrorEvent) {
    SmtpPeer peer;
    peer.replies["NOOP"] = "";   // silence
    peer.Start();
    TFaultClientSMTP client("127.0.0.1", 200, peer.port());
    std::string seen;
    client.OnSocketError = [&](TFaultClientSocket&, int code, const std::string& message) {
        EXPECT_EQ(code, -1);
        seen = message;
    };
    client.Connect();
    try {
        client.SendCommand("NOOP", {250});
        FAIL() << "no failure";
    } catch (const EFaultSocketError& e) {
        EXPECT_EQ(std::string(e.what()), "Socket timeout.\r\nSocket log:\r\n" + client.SocketLog());
        EXPECT_NE(client.SocketLog().find("NOOP\r\n"), std::string::npos);
        EXPECT_EQ(seen, e.what());
    }
    client.QuietErrors = true;
    EXPECT_THROW(client.SendCommand("NOOP", {250}), EAbort);
}

TEST(SocketClient, RefusedConnectionAndClosedPeer) {
    const krbsw_test::RefusingPort refusing;
    TFaultClientSocket refused("127.0.0.1", 1000, true, refusing.port());
    try {
        refused.Connect();
        FAIL() << "no failure";
    } catch (const EFaultSocketError& e) {
        EXPECT_EQ(std::string(e.what()), "Connection error: \"Connection refused\"");
    }
    EXPECT_FALSE(refused.Connected());

    // A peer that closes at once: the wait for a reply ends without waiting out the time-out.
    uint16_t port = 0;
    const int listener = BoundSocket(SOCK_STREAM, port);
    ::listen(listener, 1);
    std::thread closer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd >= 0) ::close(fd);
    });
    TFaultClientSocket client("127.0.0.1", 20000, true, port);
    client.Connect();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.ReceiveReply(), EFaultSocketError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Sending to the closed peer never ends the process with SIGPIPE.
    for (int i = 0; i < 50 && client.Connected(); ++i) {
        try {
            client.SendText(std::string(65536, 'x'));
        } catch (const EFaultSocketError& e) {
            EXPECT_NE(std::string(e.what()).find("Error into \"send\""), std::string::npos);
        }
    }
    EXPECT_FALSE(client.Connected());
    closer.join();
    ::close(listener);
}

}  // namespace
