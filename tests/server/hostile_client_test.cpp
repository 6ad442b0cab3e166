// Clients that do not play by the rules of HTTP, before and after a login: bodies without a
// bound, trickled requests, many idle connections from one address. The server stays within its
// memory, lets no one hold its workers, and keeps serving everyone else.

#include "raw_connection.h"
#include "server_fixture.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::string requestHead(const std::string &target, const std::vector<std::string> &headers)
{
    std::string head = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    for (const std::string &header : headers)
        head += header + "\r\n";
    return head + "\r\n";
}

std::string statusLine(const std::string &answer)
{
    return answer.substr(0, answer.find("\r\n"));
}

// `[[],[],…]` of about `bytes` bytes: three bytes per value, the most values a body can hold.
std::string arrayOfEmptyArrays(std::size_t bytes)
{
    std::string text = "[";
    text.reserve(bytes + 2);
    while (text.size() + 3 < bytes)
        text += "[],";
    return text + "[]]";
}

class HostileClientTest : public ServerTest {
public:
    static void SetUpTestSuite() { startSuiteServer({"--request-timeout", "3", "--max-connections-per-address", "4"}); }
};

TEST_F(HostileClientTest, RefusesBodiesItCannotBoundBeforeReadingThem)
{
    const Subscriber subscriber = newSubscriber();
    const std::string bearer = "Authorization: Bearer " + subscriber.api.token();
    struct Case {
        std::string name;
        std::string head;
        std::string bodyStart; // sent after the head; never all of the announced body
        int status;
        std::string message;
    };
    const std::string loginTarget = "/scrivela/api/auth.php?action=login";
    const std::string chunk = "400\r\n" + std::string(1024, '[') + "\r\n";
    const std::vector<Case> cases{
        {"chunked login", requestHead(loginTarget, {"Transfer-Encoding: chunked"}), chunk, 411, "Content-Length"},
        {"chunked upload of a subscriber",
         requestHead("/scrivela/api/documente_mele.php?action=upload", {bearer, "Transfer-Encoding: chunked"}), chunk,
         411, "fragmentată"},
        {"compressed body", requestHead(loginTarget, {"Content-Length: 1000", "Content-Encoding: gzip"}),
         std::string(100, 'x'), 415, "comprimat"},
        {"body without a length, sent until the connection ends", requestHead(loginTarget, {}), std::string(4096, '['),
         411, "Content-Length"},
        {"login larger than an anonymous action takes", requestHead(loginTarget, {"Content-Length: 24000000"}),
         std::string(4096, '['), 413, "16 KB"},
        {"password recovery larger than an anonymous action takes",
         requestHead("/scrivela/api/auth.php?action=recover_password", {"Content-Length: 17000"}),
         std::string(4096, '['), 413, "16 KB"},
        {"password reset larger than an anonymous action takes",
         requestHead("/scrivela/api/auth.php?action=reset_password", {"Content-Length: 17000"}), std::string(4096, '['),
         413, "16 KB"},
        {"length that is not a number", requestHead(loginTarget, {"Content-Length: 12abc"}), "{}", 400,
         "Content-Length"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server().port());
        connection.send(c.head);
        connection.send(c.bodyStart);
        const std::string answer = connection.receive(3s);
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 " + std::to_string(c.status) + " " +
                                          (c.status == 411   ? "Length Required"
                                           : c.status == 413 ? "Payload Too Large"
                                           : c.status == 415 ? "Unsupported Media Type"
                                                             : "Bad Request"))
            << answer;
        EXPECT_NE(answer.find(c.message), std::string::npos) << answer;
        // What is left of the body is never read as a next request.
        EXPECT_TRUE(connection.closedWithin(2s));
    }
    // A login within the limit is read as before.
    EXPECT_EQ(login(subscriber.email, "parola-gresita").status, 401);
}

TEST_F(HostileClientTest, BoundsTheNumberOfJsonValuesNotOnlyTheirDepth)
{
    const Subscriber subscriber = newSubscriber();
    const ApiResponse tooMany =
        subscriber.api.raw("POST", "/scrivela/api/clienti.php?action=add",
                           "{\"denumire\":\"A\",\"note\":" + arrayOfEmptyArrays(600000) + "}", true);
    EXPECT_EQ(tooMany.status, 400) << tooMany.describe();
    EXPECT_NE(tooMany.message().find("prea multe valori"), std::string::npos) << tooMany.describe();
    EXPECT_EQ(subscriber.api.list("clienti.php").size(), 0u);
}

TEST_F(HostileClientTest, CutsOffARequestThatTricklesInPastItsDeadline)
{
    const std::string head = requestHead("/scrivela/api/auth.php?action=login", {"Content-Length: 400"});
    struct Case {
        std::string name;
        std::string sentAtOnce;
        std::string trickled; // one byte every 200 ms, each well within any per-read timeout
    };
    const std::vector<Case> cases{
        {"headers", "", head + std::string(400, ' ')},
        {"body", head, std::string(400, ' ')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server().port());
        connection.send(c.sentAtOnce);
        const auto start = Clock::now();
        bool cutOff = false;
        for (std::size_t at = 0; at < c.trickled.size() && Clock::now() - start < 15s && !cutOff; ++at)
            cutOff = !connection.send(c.trickled.substr(at, 1)) || connection.closedWithin(200ms);
        EXPECT_TRUE(cutOff);
        // The deadline is 3 s; the rest is room for a slow machine.
        EXPECT_LT(Clock::now() - start, 8s);
    }
}

TEST_F(HostileClientTest, LimitsOpenConnectionsPerClientAddress)
{
    const Subscriber subscriber = newSubscriber();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(std::make_unique<RawConnection>(server().port(), "127.0.0.2"));
    // Long before idle connections time out (5 s), the one too many (whichever the server took
    // up last) is closed...
    const auto refused = std::ranges::count_if(held, [first = true](const auto &connection) mutable {
        const bool closed = connection->closedWithin(first ? 1500ms : 100ms);
        first = false;
        return closed;
    });
    EXPECT_EQ(refused, 1);
    // ...while another address is served.
    EXPECT_EQ(subscriber.api.list("clienti.php").size(), 0u);

    // A connection given back makes room for the next one.
    std::erase_if(held, [](const auto &connection) { return connection->closedWithin(0ms); });
    held.pop_back();
    std::this_thread::sleep_for(300ms);
    RawConnection next(server().port(), "127.0.0.2");
    ASSERT_TRUE(next.send("GET /scrivela/api/clienti.php?action=list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(statusLine(next.receive(2s)), "HTTP/1.1 401 Unauthorized");
}

// Behind a reverse proxy on this machine, connections come from the proxy and each request names
// its client.
class BehindProxyConnectionsTest : public ServerTest {
public:
    static void SetUpTestSuite()
    {
        startSuiteServer(
            {"--trusted-proxy", "127.0.0.1", "--request-timeout", "5", "--max-connections-per-address", "2"});
    }
};

TEST_F(BehindProxyConnectionsTest, LimitsEachForwardedClientNotTheProxy)
{
    const auto halfSent = [](const std::string &client) {
        auto connection = std::make_unique<RawConnection>(server().port(), "127.0.0.1");
        // Its body never comes: the request holds its connection until the deadline.
        EXPECT_TRUE(connection->send(
            requestHead("/scrivela/api/auth.php?action=login", {"X-Forwarded-For: " + client, "Content-Length: 40"})));
        return connection;
    };
    std::vector<std::unique_ptr<RawConnection>> held;
    held.push_back(halfSent("203.0.113.9"));
    held.push_back(halfSent("203.0.113.9"));
    std::this_thread::sleep_for(300ms);
    // A third request of that client is refused at once...
    const auto third = halfSent("203.0.113.9");
    EXPECT_EQ(statusLine(third->receive(3s)), "HTTP/1.1 429 Too Many Requests");
    // ...while other clients of the same proxy, more than two connections of it in all, are served.
    for (const char *client : {"198.51.100.1", "198.51.100.2"}) {
        ApiClient api(server().port());
        api.setForwardedFor(client);
        EXPECT_EQ(api.get("clienti.php", "list").status, 401) << client;
    }
}

// A server of its own: its peak memory is measured from a fresh start.
class HugeBodiesTest : public ServerTest {};

TEST_F(HugeBodiesTest, MemoryStaysBoundedAndOthersAreServedMeanwhile)
{
    const Subscriber subscriber = newSubscriber();
    const Subscriber other = newSubscriber();
    const pid_t pid = server().pid();
    const long startKib = residentKib(pid, "VmRSS");

    // 200 MB in chunks to login, for as long as the server takes them.
    auto chunked = std::async(std::launch::async, [] {
        RawConnection connection(server().port());
        connection.send(requestHead("/scrivela/api/auth.php?action=login", {"Transfer-Encoding: chunked"}));
        const std::string chunk = "10000\r\n" + std::string(0x10000, '[') + "\r\n";
        std::size_t sent = 0;
        while (sent < 200u * 1024 * 1024 && connection.send(chunk))
            sent += 0x10000;
        return sent;
    });
    // A 24 MB anonymous `[[],[],…]`, announced with its length.
    auto anonymousArray = std::async(std::launch::async, [] {
        const std::string body = arrayOfEmptyArrays(24'000'000);
        RawConnection connection(server().port());
        connection.send(
            requestHead("/scrivela/api/auth.php?action=login", {"Content-Length: " + std::to_string(body.size())}));
        return connection.send(body);
    });
    // The same array from a subscriber, whose bodies may be that large: read, then refused.
    auto subscriberArray = std::async(std::launch::async, [&subscriber] {
        return subscriber.api.raw("POST", "/scrivela/api/clienti.php?action=add", arrayOfEmptyArrays(24'000'000), true);
    });

    int servedMeanwhile = 0;
    while (subscriberArray.wait_for(0s) != std::future_status::ready ||
           chunked.wait_for(0s) != std::future_status::ready || servedMeanwhile < 3) {
        const auto start = Clock::now();
        EXPECT_EQ(other.api.list("clienti.php").size(), 0u);
        EXPECT_LT(Clock::now() - start, 5s);
        ++servedMeanwhile;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(chunked.get(), 200u * 1024 * 1024) << "the server read a chunked body to its end";
    EXPECT_FALSE(anonymousArray.get()) << "the server read a 24 MB anonymous body";
    const ApiResponse refused = subscriberArray.get();
    EXPECT_EQ(refused.status, 400) << refused.describe();

    const long peakKib = residentKib(pid, "VmHWM");
    std::cout << "server memory: " << startKib / 1024 << " MB resident before, " << peakKib / 1024
              << " MB at its peak, " << residentKib(pid, "VmRSS") / 1024 << " MB after" << std::endl;
    RecordProperty("resident_before_kib", std::to_string(startKib));
    RecordProperty("resident_peak_kib", std::to_string(peakKib));
    // The subscriber's 24 MB body is held once while it is read; nothing else comes near it.
    EXPECT_LT(peakKib - startKib, 96L * 1024);
}

} // namespace
