// The FTP connection against servers on 127.0.0.1 that the tests start themselves: pyftpdlib
// for everything a real server does, a scripted server for the replies it will not give.

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"
#include "tests/support/serverprocess.h"
#include "tests/support/standinserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "transfer/ftpconnection.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kobrenta;
using kobrenta::test::cp;
using kobrenta::test::errorOf;
using kobrenta::test::TempDir;
using kobrenta::test::writeBytes;
using test::closedPort;
using test::ServerProcess;
namespace fs = std::filesystem;

namespace {

const std::string kStopped = cp1250::fromUtf8("Přenos byl přerušen.");

std::string randomBytes(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
    return bytes;
}

// The caller's turn during the waits: runs `onIdle` and reports a stop when `stopWhen` says so.
struct ScriptedIdle : Idle {
    void idle() override {
        if (onIdle) {
            onIdle();
        }
    }
    bool stopRequested() override { return stopWhen && stopWhen(); }

    std::function<void()> onIdle;
    std::function<bool()> stopWhen;
};

// Records the notifications of one transfer.
struct RecordingObserver : TransferObserver {
    void transferBegins(TransferDirection direction, std::int64_t announcedSize) override {
        begins.emplace_back(direction, announcedSize);
    }
    void blockDone(TransferDirection direction, std::int64_t bytesSoFar) override {
        EXPECT_EQ(direction, begins.back().first);
        blocks.push_back(bytesSoFar);
    }
    std::vector<std::pair<TransferDirection, std::int64_t>> begins;
    std::vector<std::int64_t> blocks;
};

// A listening socket whose queue is full, so that a further connect never completes.
class StuckListener {
public:
    StuckListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~StuckListener() {
        for (const int filler : fillers_) {
            ::close(filler);
        }
        ::close(listener_);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    std::array<int, 3> fillers_{};
    std::uint16_t port_ = 0;
};

} // namespace

// --- Against pyftpdlib, in passive and in active mode ----------------------------------------

class FtpRealServer : public testing::TestWithParam<bool> {
protected:
    FtpLogin login(const std::string& password = "secret") const {
        return {server.host(), "dealer", password, GetParam()};
    }
    fs::path localFile(const std::string& bytes) {
        const fs::path file = local.path() / ("source" + std::to_string(files++) + ".zip");
        writeBytes(file, bytes);
        return file;
    }
    std::string stored(const std::string& name) const {
        return readFile(root.path() / name).value_or("(missing)");
    }
    void storeAndCheck(const std::string& bytes, const std::string& name) {
        connection.connect(login());
        connection.store(localFile(bytes), name);
        connection.disconnect();
        EXPECT_EQ(stored(name), bytes) << name;
    }

    TempDir root;
    TempDir local;
    ServerProcess server{"ftp_server.py", {root.path().string()}};
    FtpConnection connection;
    int files = 0;
};

INSTANTIATE_TEST_SUITE_P(Modes, FtpRealServer, testing::Values(true, false),
                         [](const auto& mode) { return mode.param ? "Passive" : "Active"; });

// The notifications count what the server has received, growing, up to the whole file. The
// sizes lie around the block written at once and the step the wait limit counts in.
TEST_P(FtpRealServer, StoresFilesWholeAndNotifiesWhatTheServerReceived) {
    constexpr std::size_t block = FtpConnection::kBlockSize;
    const std::size_t sizes[] = {0,         1,     1023,      1024,          1025,
                                 block - 1, block, block + 1, 2 * block + 1, 3 * 1024 * 1024 + 17};
    for (const std::size_t size : sizes) {
        RecordingObserver observer;
        connection.setObserver(&observer);
        storeAndCheck(randomBytes(size), "auto centrum " + std::to_string(size) + ".zip");

        using Begin = std::pair<TransferDirection, std::int64_t>;
        EXPECT_EQ(observer.begins, (std::vector<Begin>{{TransferDirection::Write, size}}));
        EXPECT_EQ(observer.blocks.empty(), size == 0) << size;
        std::int64_t before = 0;
        for (const auto bytes : observer.blocks) {
            EXPECT_GT(bytes, before);
            before = bytes;
        }
        EXPECT_EQ(before, static_cast<std::int64_t>(size));
    }
}

// After an upload the send compares the stored size with the archive's.
TEST_P(FtpRealServer, TellsTheSizeOfAStoredFile) {
    connection.connect(login());
    for (const std::size_t size : {0, 1, 5000, 3 * 1024 * 1024 + 17}) {
        connection.store(localFile(randomBytes(size)), "auto centrum.zip");
        EXPECT_EQ(connection.size("auto centrum.zip"), std::optional<std::int64_t>(size));
    }
    EXPECT_TRUE(connection.isConnected());
    EXPECT_EQ(errorOf([&] { connection.size("missing.zip"); }).substr(0, 4), "550 ");
    EXPECT_FALSE(connection.isConnected());
}

TEST_P(FtpRealServer, StoringReplacesAnExistingFile) {
    storeAndCheck(randomBytes(5000), "prg.zip");
    storeAndCheck("short", "prg.zip");
}

TEST_P(FtpRealServer, ListsTheNamesOfADirectory) {
    const std::vector<std::string> names = {"IMG_01.JPG", "img 02.jpg", "x"};
    fs::create_directories(root.path() / "Obr");
    for (const auto& name : names) {
        writeBytes(root.path() / "Obr" / name, "photo");
    }
    RecordingObserver observer;
    connection.setObserver(&observer);
    connection.connect(login());

    NameListing listing = connection.listNames("Obr");
    std::sort(listing.names.begin(), listing.names.end());
    EXPECT_EQ(listing.names, names);
    EXPECT_FALSE(listing.aborted);
    EXPECT_TRUE(connection.isConnected());
    using Begin = std::pair<TransferDirection, std::int64_t>;
    EXPECT_EQ(observer.begins, (std::vector<Begin>{{TransferDirection::Read, 0}}));
    ASSERT_FALSE(observer.blocks.empty());
    EXPECT_EQ(observer.blocks.back(), std::int64_t{27}); // three names, each with CR LF

    // An empty directory lists nothing; the connection serves one listing after another.
    fs::create_directories(root.path() / "empty");
    EXPECT_TRUE(connection.listNames("empty").names.empty());
}

// Every failure closes the connection, so the next connect never meets "Already connected.".
TEST_P(FtpRealServer, FailuresCloseTheConnectionAndLeaveItReusable) {
    const std::vector<std::function<void()>> failures = {
        [&] {
            connection.connect(
                {"127.0.0.1:" + std::to_string(closedPort()), "dealer", "secret", GetParam()});
        },
        [&] { connection.connect(login("wrong")); },
        [&] {
            connection.connect(login());
            connection.store(localFile("data"), "no/such/dir/prg.zip");
        },
        [&] {
            connection.connect(login());
            connection.listNames("no-such-dir");
        },
        [&] {
            connection.connect(login());
            connection.store(local.path() / "missing.zip", "prg.zip");
        },
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_NE(errorOf(failures[i]), "(no error)") << "failure " << i;
        EXPECT_FALSE(connection.isConnected()) << "failure " << i;
        storeAndCheck("after failure " + std::to_string(i), "prg.zip");
    }
    EXPECT_EQ(errorOf([&] { connection.connect(login("wrong")); }).substr(0, 3), "530");
}

TEST_P(FtpRealServer, ASecondConnectLeavesTheRunningUploadAlone) {
    const std::string bytes = randomBytes(200 * 1024);
    std::vector<std::string> hookErrors;
    ScriptedIdle idle;
    idle.onIdle = [&] {
        if (hookErrors.size() < 3) {
            hookErrors.push_back(errorOf([&] { connection.connect(login()); }));
            hookErrors.push_back(errorOf([&] { connection.listNames("."); }));
        }
    };
    connection.setIdle(&idle);
    connection.connect(login());
    connection.store(localFile(bytes), "prg.zip");

    EXPECT_EQ(stored("prg.zip"), bytes);
    ASSERT_EQ(hookErrors.size(), 4u);
    EXPECT_EQ(hookErrors[0], "Already connected.");
    EXPECT_NE(hookErrors[1], "(no error)");
    EXPECT_TRUE(connection.isConnected());
    EXPECT_EQ(errorOf([&] { connection.connect(login()); }), "Already connected.");
    EXPECT_TRUE(connection.isConnected());
}

TEST_P(FtpRealServer, AStopRequestedDuringTheUploadEndsItAsAFailure) {
    RecordingObserver observer;
    connection.setObserver(&observer);
    ScriptedIdle idle;
    std::optional<std::size_t> notifiedAtStop;
    idle.stopWhen = [&] {
        if (!notifiedAtStop && !observer.blocks.empty() && observer.blocks.back() >= 100 * 1024) {
            notifiedAtStop = observer.blocks.size();
        }
        return notifiedAtStop.has_value();
    };
    connection.setIdle(&idle);
    connection.connect(login());
    EXPECT_EQ(errorOf([&] { connection.store(localFile(randomBytes(2 << 20)), "prg.zip"); }),
              kStopped);
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(observer.blocks.size(), notifiedAtStop); // nothing moved after the stop

    connection.setIdle(nullptr);
    storeAndCheck(randomBytes(10000), "prg.zip");
}

// --- Against the scripted server ----------------------------------------------------------

namespace {

FtpLogin scriptedLogin(const ServerProcess& server, bool passive = true) {
    return {server.host(), "dealer", "secret", passive};
}

} // namespace

TEST(FtpScriptedServer, LogsInAsTheServerAsks) {
    struct Case {
        std::string scenario;
        std::vector<std::string> received;
    } cases[] = {
        {"plain", {"> USER dealer", "> PASS secret", "> TYPE I", "> SYST"}},
        {"login230", {"> USER dealer", "> TYPE I", "> SYST"}},
        {"multiline", {"> USER dealer", "> PASS secret", "> TYPE I", "> SYST"}},
    };
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {c.scenario});
        FtpConnection connection;
        connection.connect(scriptedLogin(server));
        EXPECT_TRUE(connection.isConnected()) << c.scenario;
        connection.disconnect();
        EXPECT_EQ(server.finish(), c.received) << c.scenario;
    }
}

TEST(FtpScriptedServer, OverlongRepliesFail) {
    const struct {
        std::string scenario;
        std::string error;
    } cases[] = {
        {"longline", "Max line length exceeded."},
        // A greeting of "220-" lines without end: more than 1,000 lines.
        {"endless_greeting", cp("Odpověď serveru je příliš dlouhá.")},
    };
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {c.scenario});
        FtpConnection connection;
        EXPECT_EQ(errorOf([&] { connection.connect(scriptedLogin(server)); }), c.error);
        EXPECT_FALSE(connection.isConnected());
    }
}

// No wait lasts for ever, however the server misbehaves: silence at any step fails the
// operation by the wait limit and closes the connection. So does a server that drips: a
// reply must be whole within the limit (all its lines), a listing complete, and each further
// block of an upload received; bytes that trickle in meanwhile do not move the limit on.
TEST(FtpScriptedServer, SilenceOrDrippingAtAnyStepEndsByTheWaitLimit) {
    enum Step { Login, Upload, Listing, Size };
    enum Moved { Nothing, Some, All }; // of the data, when the wait ended
    const struct {
        std::string scenario;
        bool passive;
        Step step;
        Moved moved;
    } cases[] = {
        {"silent", true, Login, Nothing},        // no greeting after accepting
        {"silent_user", true, Login, Nothing},   // no reply to USER
        {"silent_stor", true, Upload, Nothing},  // no 150 to STOR
        {"stall_data", true, Upload, Some},      // stops reading in the middle of the upload
        {"no_completion", true, Upload, All},    // no 226 after the upload
        {"silent_port", false, Upload, Nothing}, // never opens the data connection (active)
        {"stall_listing", true, Listing, Some},  // stops sending in the middle of the listing
        {"drip_greeting", true, Login, Nothing}, // greeting lines that never end the greeting
        {"drip_size", true, Size, Nothing},      // the SIZE reply a byte every 0.25 s
        {"drip_completion", true, Upload, All},  // the 226 so
        {"drip_listing", true, Listing, Some},   // the listing so
        {"drip_data", true, Upload, Some},       // reads the upload a byte every 0.05 s
    };
    const std::int64_t size = 32 << 20; // more than the socket buffers hold
    TempDir local;
    const fs::path file = local.path() / "prg.zip";
    writeBytes(file, randomBytes(size));
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {c.scenario});
        FtpConnection connection;
        RecordingObserver observer;
        connection.setObserver(&observer);
        connection.setWaitLimit(std::chrono::seconds(1));
        const auto start = std::chrono::steady_clock::now();
        const std::string error = errorOf([&] {
            connection.connect(scriptedLogin(server, c.passive));
            if (c.step == Upload) {
                connection.store(file, "prg.zip");
            } else if (c.step == Listing) {
                connection.listNames("Obr");
            } else if (c.step == Size) {
                connection.size("prg.zip");
            }
        });
        EXPECT_EQ(error, cp("Server neodpovídá déle než 1 s.")) << c.scenario;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.scenario;
        EXPECT_FALSE(connection.isConnected()) << c.scenario;
        const std::int64_t moved = observer.blocks.empty() ? 0 : observer.blocks.back();
        EXPECT_EQ(moved == 0 ? Nothing : moved == size ? All : Some, c.moved) << c.scenario;
    }
}

// pyftpdlib on a full disk answers 426 and never sends the second reply. The upload has
// failed either way; the listing keeps what came. Neither waits more than 10 s for it, and
// the connection, one reply behind, is closed.
TEST(FtpScriptedServer, A426WithoutItsSecondReplyIsAwaitedTenSecondsAtMost) {
    ServerProcess uploadServer("scripted_ftp_server.py", {"abort426_only"});
    ServerProcess listingServer("scripted_ftp_server.py", {"abort426_only"});
    TempDir local;
    writeBytes(local.path() / "prg.zip", randomBytes(3000));
    const auto start = std::chrono::steady_clock::now();
    NameListing listing;
    bool listingConnected = true;
    std::string listingError;
    std::thread lister([&] {
        FtpConnection connection;
        listingError = errorOf([&] {
            connection.connect(scriptedLogin(listingServer));
            listing = connection.listNames("Obr");
        });
        listingConnected = connection.isConnected();
    });
    FtpConnection connection;
    connection.connect(scriptedLogin(uploadServer));
    const std::string error =
        errorOf([&] { connection.store(local.path() / "prg.zip", "prg.zip"); });
    lister.join();

    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_EQ(error, "426 Connection closed; transfer aborted.");
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(listingError, "(no error)");
    EXPECT_EQ(listing.names, (std::vector<std::string>{"IMG_01.JPG", "img_02.jpg"}));
    EXPECT_TRUE(listing.aborted);
    EXPECT_FALSE(listingConnected);
}

TEST(FtpScriptedServer, AListingOfMoreThan32MBFailsWithoutReadingOn) {
    ServerProcess server("scripted_ftp_server.py", {"huge_listing"});
    FtpConnection connection;
    RecordingObserver observer;
    connection.setObserver(&observer);
    connection.connect(scriptedLogin(server));
    EXPECT_EQ(errorOf([&] { connection.listNames("Obr"); }),
              cp("Seznam souborů na serveru je příliš dlouhý."));
    EXPECT_FALSE(connection.isConnected());
    ASSERT_FALSE(observer.blocks.empty());
    EXPECT_LE(observer.blocks.back(), std::int64_t{32} << 20);
}

// Another process on the machine that connects to the data port first gets neither the
// archive nor a word into the listing.
TEST(FtpScriptedServer, ActiveModeTakesTheDataConnectionOnlyFromTheServer) {
    ServerProcess server("scripted_ftp_server.py", {"stranger"});
    TempDir local;
    writeBytes(local.path() / "prg.zip", randomBytes(5000));
    FtpConnection connection;
    connection.connect(scriptedLogin(server, false));
    connection.store(local.path() / "prg.zip", "prg.zip");
    EXPECT_EQ(connection.listNames("Obr").names,
              (std::vector<std::string>{"IMG_01.JPG", "img_02.jpg"}));
    connection.disconnect();
    const auto log = server.finish();
    EXPECT_NE(std::find(log.begin(), log.end(), "# received 5000 bytes"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "# the stranger received 0 bytes"), log.end());
}

// A FIFO in place of the file would block the upload in open(); a directory or a device is
// no file to send either. Each fails at once, naming the file, before anything is sent.
TEST(FtpScriptedServer, OnlyARegularFileIsUploaded) {
    TempDir local;
    const fs::path fifo = local.path() / "prg.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {fifo, cp("není to obyčejný soubor")},
        {"/dev/zero", cp("není to obyčejný soubor")},
        {local.path(), cp("je to adresář")},
        {local.path() / "missing.zip", cp("soubor neexistuje")},
    };
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {"plain"});
        FtpConnection connection;
        connection.connect(scriptedLogin(server));
        EXPECT_EQ(errorOf([&] { connection.store(c.file, "prg.zip"); }),
                  cp("Nelze otevřít soubor ") + c.file.string() + ": " + c.reason + ".");
        EXPECT_FALSE(connection.isConnected());
        for (const auto& line : server.finish()) {
            EXPECT_EQ(line.find("STOR"), std::string::npos) << c.file;
        }
    }
}

// A server without SIZE is trusted as before; any other answer is a failure.
TEST(FtpScriptedServer, SizeAnswersOfServersWithAndWithoutTheCommand) {
    const struct {
        std::string scenario;
        std::optional<std::int64_t> size;
        std::string error;
    } cases[] = {
        {"plain", 3000, "(no error)"},
        {"size500", std::nullopt, "(no error)"},
        {"size502", std::nullopt, "(no error)"},
        {"size550", std::nullopt, "550 No such file."},
        {"size_garbage", std::nullopt, cp("Neplatná odpověď serveru na SIZE: 213 about 3 kB")},
    };
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {c.scenario});
        FtpConnection connection;
        connection.connect(scriptedLogin(server));
        std::optional<std::int64_t> size;
        EXPECT_EQ(errorOf([&] { size = connection.size("auto centrum.zip"); }), c.error)
            << c.scenario;
        EXPECT_EQ(size, c.size) << c.scenario;
        EXPECT_EQ(connection.isConnected(), c.error == "(no error)") << c.scenario;
        connection.disconnect();
        const auto log = server.finish();
        EXPECT_NE(std::find(log.begin(), log.end(), "> SIZE auto centrum.zip"), log.end());
    }
}

TEST(FtpScriptedServer, CommandsCannotSmuggleFurtherLines) {
    ServerProcess server("scripted_ftp_server.py", {"plain"});
    FtpConnection connection;
    EXPECT_NE(errorOf([&] {
                  connection.connect({server.host(), "dealer\r\nDELE prg.zip", "secret", true});
              }),
              "(no error)");
    connection.connect(scriptedLogin(server));
    EXPECT_NE(errorOf([&] { connection.listNames("Obr\nDELE prg.zip"); }), "(no error)");
    for (const auto& line : server.finish()) {
        EXPECT_EQ(line.find("DELE"), std::string::npos) << line;
    }
}

// An upload that the server reports as aborted is a failure: the archive on the server is
// incomplete. A listing keeps what arrived and is marked aborted.
TEST(FtpScriptedServer, TransfersEndedWith426Or450) {
    struct Case {
        std::string scenario;
        bool aborted;
    } cases[] = {{"plain", false}, {"abort426", true}, {"abort450", true}};
    TempDir local;
    const fs::path file = local.path() / "prg.zip";
    writeBytes(file, randomBytes(3000));
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {c.scenario});
        FtpConnection connection;
        connection.connect(scriptedLogin(server));
        const NameListing listing = connection.listNames("Obr");
        EXPECT_EQ(listing.names, (std::vector<std::string>{"IMG_01.JPG", "img_02.jpg"}));
        EXPECT_EQ(listing.aborted, c.aborted) << c.scenario;
        EXPECT_TRUE(connection.isConnected()) << c.scenario;

        const std::string error = errorOf([&] { connection.store(file, "prg.zip"); });
        EXPECT_EQ(error == "(no error)", !c.aborted) << c.scenario << ": " << error;
        EXPECT_EQ(connection.isConnected(), !c.aborted) << c.scenario;
        if (c.aborted) {
            EXPECT_EQ(error.substr(0, 3), c.scenario.substr(5)) << c.scenario;
        }
    }
}

// The data connection goes to the control connection's server, not to the address that the
// 227 reply names (here 127.0.0.2, where nothing listens).
TEST(FtpScriptedServer, PassiveDataGoesToTheControlServerOnly) {
    ServerProcess server("scripted_ftp_server.py", {"foreign227"});
    TempDir local;
    writeBytes(local.path() / "prg.zip", randomBytes(5000));
    FtpConnection connection;
    connection.connect(scriptedLogin(server));
    connection.store(local.path() / "prg.zip", "prg.zip");
    EXPECT_EQ(connection.listNames("Obr").names.size(), 2u);
    connection.disconnect();
    const auto log = server.finish();
    EXPECT_NE(std::find(log.begin(), log.end(), "# received 5000 bytes"), log.end());
}

// A stop ends every wait of an upload on the caller's next turn: the wait for the greeting,
// for room in the send queue while the server takes nothing (a block half written: the write
// must not wait for it whole), and for the final reply when every byte has arrived.
TEST(FtpScriptedServer, AStopEndsEveryWaitOfAnUpload) {
    enum Wait { Greeting, Room, Completion };
    const struct {
        std::string scenario;
        Wait wait;
    } cases[] = {{"silent", Greeting}, {"stall_data", Room}, {"no_completion", Completion}};
    const std::int64_t size = 32 << 20; // more than the socket buffers hold
    TempDir local;
    writeBytes(local.path() / "prg.zip", randomBytes(size));
    for (const auto& c : cases) {
        ServerProcess server("scripted_ftp_server.py", {c.scenario});
        FtpConnection connection;
        RecordingObserver observer;
        connection.setObserver(&observer);
        // The server has taken nothing more for a while: the send queue is surely full.
        std::int64_t lastMoved = -1;
        auto movedSince = std::chrono::steady_clock::now();
        const auto waiting = [&] {
            const std::int64_t moved = observer.blocks.empty() ? 0 : observer.blocks.back();
            if (moved != lastMoved) {
                lastMoved = moved;
                movedSince = std::chrono::steady_clock::now();
            }
            const auto still = std::chrono::steady_clock::now() - movedSince;
            const bool stalled = moved > 0 && still > std::chrono::milliseconds(300);
            return c.wait == Greeting || (c.wait == Room ? stalled : moved == size);
        };
        int waits = 0;
        // The caller may also stop the connection itself from inside the Idle.
        ScriptedIdle idle;
        idle.onIdle = [&] {
            if (waiting() && ++waits == 5) {
                connection.stop();
            }
        };
        connection.setIdle(&idle);
        const std::string error = errorOf([&] {
            connection.connect(scriptedLogin(server));
            connection.store(local.path() / "prg.zip", "prg.zip");
        });
        EXPECT_EQ(error, kStopped) << c.scenario;
        EXPECT_EQ(waits, 5) << c.scenario;
        EXPECT_FALSE(connection.isConnected()) << c.scenario;
    }
}

TEST(FtpConnectTimeout, AConnectThatNeverCompletesTimesOut) {
    StuckListener stuck;
    FtpConnection connection;
    int idleCalls = 0;
    ScriptedIdle idle;
    idle.onIdle = [&] { ++idleCalls; };
    connection.setIdle(&idle);
    connection.setConnectTimeout(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] {
                  connection.connect({stuck.host(), "dealer", "secret", true});
              }),
              "Connect timed out.");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_GT(idleCalls, 1);
    EXPECT_FALSE(connection.isConnected());
}

// --- Against the stand-in ad server, reading slowly ------------------------------------------

namespace {

// What the server has stored whenever the upload notifies.
struct ServerSideObserver : TransferObserver {
    explicit ServerSideObserver(fs::path file)
        : stored(std::move(file)) {}
    void transferBegins(TransferDirection, std::int64_t) override {}
    void blockDone(TransferDirection, std::int64_t bytesSoFar) override {
        std::error_code missing;
        const auto onServer = static_cast<std::int64_t>(fs::file_size(stored, missing));
        seen.emplace_back(bytesSoFar, missing ? 0 : onServer);
    }
    fs::path stored;
    std::vector<std::pair<std::int64_t, std::int64_t>> seen; // notified, stored on the server
};

} // namespace

// The amount counts what the server has received, not what the system's send buffer has
// swallowed: while the server has stored less than half of the archive, the amount stays
// below 60 %, and it reaches the whole archive only at the end. The server keeps a small
// receive window, as a slow line does: on loopback its kernel would otherwise acknowledge
// hundreds of kilobytes on its behalf that it has not read yet.
TEST(FtpStandInServer, TheAmountFollowsWhatTheServerHasReceived) {
    TempDir root;
    writeBytes(root.path() / "accounts.txt", "dealer\tsecret\tupload\n");
    const test::StandInServer server(root.path(), {"--throttle", "200000", "--small-window"});
    TempDir local;
    const std::int64_t size = 1 << 20;
    writeBytes(local.path() / "prg.zip", randomBytes(size));
    ServerSideObserver observer(root.path() / "ftp/upload/prg.zip");
    FtpConnection connection;
    connection.setObserver(&observer);
    connection.connect({server.ftpHost(), "dealer", "secret", true});
    connection.store(local.path() / "prg.zip", "prg.zip");

    ASSERT_FALSE(observer.seen.empty());
    EXPECT_EQ(observer.seen.back().first, size);
    std::size_t beforeHalf = 0;
    for (const auto& [notified, stored] : observer.seen) {
        if (stored < size / 2) {
            ++beforeHalf;
            EXPECT_LT(notified, size * 6 / 10) << "stored " << stored;
        }
    }
    EXPECT_GE(beforeHalf, 3u); // one a second at least: the server reads 200 kB a second
}
