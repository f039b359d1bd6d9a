// The send against the stand-in ad server on 127.0.0.1: a real pyftpdlib stores the archive,
// a real HTTP server answers the import.

#include "base/feedback.h"
#include "tests/support/lockholder.h"
#include "tests/support/standinserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "transfer/zippacker.h"
#include "workflow/feedstep.h"
#include "workflow/importcall.h"
#include "workflow/send.h"
#include "workflow/startup.h"

#include <QProcess>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

using namespace kobrenta;
using test::cp;

namespace {

const std::string kFeed = test::cp("<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n"
                                   "<cars><cars><car><id>Č1</id></car></cars></cars>\r\n");

// Every message, question and cursor change, in order, as "title|text" lines (UTF-8).
class RecordingFeedback : public Feedback {
public:
    void inform(const std::string& title, const std::string& text, TextAlign align) override {
        note(title, text, align);
    }
    void warn(const std::string& title, const std::string& text, TextAlign align) override {
        note(title, text, align);
    }
    bool askYesNo(const std::string& title, const std::string& text) override {
        note(title, text, TextAlign::Left);
        return answer;
    }
    bool ask(const Question& question) override {
        note(question.title, question.text, TextAlign::Left);
        details = cp1250::toUtf8(question.details);
        return question.warning ? answerWarning : answer;
    }
    void setBusy(bool) override {}
    void idle() override {}
    bool stopRequested() override { return stopWhen(); }

    std::vector<std::string> seen;
    std::function<bool()> stopWhen = [] { return false; }; // STOP or Cancel pressed
    std::string details;
    bool answer = true;
    bool answerWarning = false;

private:
    // A right-aligned text is marked ">" in front of its title.
    void note(const std::string& title, const std::string& text, TextAlign align) {
        seen.push_back((align == TextAlign::Right ? ">" : "") + cp1250::toUtf8(title) + "|" +
                       cp1250::toUtf8(text));
    }
};

class RecordingView : public SendView {
public:
    void sendBegins() override { events.push_back("begins"); }
    void uploadBegins(const QDateTime&) override { events.push_back("upload"); }
    void uploadStored() override { events.push_back("stored"); }
    void uploadEnds() override { events.push_back("ends"); }
    std::optional<ImportAnswer> openImport(const std::string& address) override {
        events.push_back("import");
        imported = address;
        return answer;
    }
    bool stopped() const override { return stop; }

    std::vector<std::string> events;
    std::string imported;
    std::optional<ImportAnswer> answer; // nothing: answered later, as the window does
    bool stop = false;                  // STOP pressed, or the window closing
};

// The packing dialog: knows while a pack runs.
class PackingDialog : public PackProgress {
public:
    void start(const std::string&) override { packing = true; }
    void advance(double) override {}
    void finish() noexcept override { packing = false; }

    bool packing = false;
};

// The names in an archive and the bytes of one entry, read by unzip.
std::string unzip(const std::vector<QString>& arguments) {
    QProcess process;
    process.start("unzip", QStringList(arguments.begin(), arguments.end()));
    process.waitForFinished();
    return process.readAllStandardOutput().toStdString();
}

class SendTest : public testing::Test {
protected:
    void SetUp() override {
        dir.write("server/accounts.txt", "dealer\tsecret\tupload\n"
                                         "reader\tsecret\treadonly\telr\n");
        program = dir.dir() + "prg/";
        std::filesystem::create_directories(program);
    }

    SendSettings settingsFor(const test::StandInServer& server, const std::string& user = "dealer",
                             const std::string& password = "secret") {
        SendSettings settings;
        settings.login = {server.ftpHost(), user, password, true};
        settings.clientName = "Auto Centrum";
        settings.importHost = server.httpHost();
        settings.programDir = program;
        settings.exportDataDir = dir.dir() + "data/";
        return settings;
    }

    std::function<void()> feedWriter() {
        return [this] { test::writeBytes(program + "prg.ddd", kFeed); };
    }

    std::filesystem::path stored(const std::string& name) const {
        return dir.path() / "server/ftp/upload" / name;
    }

    test::TempDir dir;
    std::string program;
    RecordingFeedback feedback;
    RecordingView view;
    FtpConnection ftp;
    PackingDialog packing;
    ZipPacker packer{&feedback, &packing};
    Send send{feedback, view, ftp, packer};
};

} // namespace

TEST_F(SendTest, StoresTheFeedAsTheClientsArchiveAndOpensTheImport) {
    test::StandInServer server(dir.path() / "server");
    const SendOutcome outcome = send.send(settingsFor(server), 1, feedWriter());

    EXPECT_EQ(outcome, SendOutcome::ImportOpened);
    const std::vector<std::string> expected = {
        ">Informace ...|Pro přenos je vybráno: 1  vozidel.  Nemáte-li aktivní připojení k "
        "internetu, připojte se a pokračujte.",
        "Dotaz ...|První odeslání: o dřívějším odeslání není záznam, všech 1 vozidel bude "
        "nových.\n\nInzerce je připravena k odeslání - soubor má velikost 0 kB , komprimací se "
        "jeho velikost ještě zmenší, chcete jej okamžitě odeslat? ",
        "Informace ...|Data byla odeslána ke zpracování"};
    EXPECT_EQ(feedback.seen, expected);
    // The panel goes at the end of the step, after the import address was opened.
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"begins", "upload", "stored", "import", "ends"}));
    EXPECT_EQ(view.imported, server.httpHost() + "/import/melvaron.php?file=auto centrum.zip");
    EXPECT_FALSE(std::filesystem::exists(program + "prg.ddd"));
    const QString archive = QString::fromStdString(stored("auto centrum.zip").string());
    EXPECT_EQ(unzip({"-Z1", archive}), "auto centrum.xml\n");
    EXPECT_EQ(unzip({"-p", archive, "auto centrum.xml"}), kFeed);
}

// No leaves prg.ddd in place; the upload step alone then sends it without a question.
TEST_F(SendTest, ANoKeepsTheFeedForALaterUpload) {
    test::StandInServer server(dir.path() / "server");
    feedback.answer = false;
    EXPECT_EQ(send.send(settingsFor(server), 0, feedWriter()), SendOutcome::Declined);
    EXPECT_TRUE(std::filesystem::exists(program + "prg.ddd"));
    EXPECT_FALSE(std::filesystem::exists(stored("auto centrum.zip")));

    feedback.seen.clear();
    EXPECT_EQ(send.upload(settingsFor(server)), SendOutcome::ImportOpened);
    EXPECT_EQ(feedback.seen,
              (std::vector<std::string>{"Informace ...|Data byla odeslána ke zpracování"}));
    EXPECT_EQ(test::readBytes(program + "auto centrum.xml"), kFeed);
    EXPECT_TRUE(std::filesystem::exists(stored("auto centrum.zip")));
}

// A send told to stop while its feed is written (the window is closing) ends before its
// question, with prg.ddd in place for a later upload.
TEST_F(SendTest, AStopWhileTheFeedIsWrittenEndsBeforeTheQuestion) {
    test::StandInServer server(dir.path() / "server");
    const auto writeAndClose = [this] {
        feedWriter()();
        view.stop = true;
    };
    EXPECT_EQ(send.send(settingsFor(server), 1, writeAndClose), SendOutcome::Stopped);
    ASSERT_EQ(feedback.seen.size(), 1u);
    EXPECT_TRUE(feedback.seen[0].starts_with(">Informace ...|Pro přenos je vybráno: 1"));
    EXPECT_EQ(view.events, std::vector<std::string>{"begins"});
    EXPECT_TRUE(std::filesystem::exists(program + "prg.ddd"));
    EXPECT_FALSE(std::filesystem::exists(stored("auto centrum.zip")));
}

// A failed connect or login: its warning, then the error itself; prg.ddd stays.
TEST_F(SendTest, AFailedLoginKeepsTheFeedAndReportsTheError) {
    test::StandInServer server(dir.path() / "server");
    const std::string error =
        test::errorOf([&] { send.send(settingsFor(server, "dealer", "wrong"), 1, feedWriter()); });
    EXPECT_NE(error, "(no error)");
    EXPECT_EQ(feedback.seen.back(),
              ">Varování ...|Nepodařilo se připojit k serveru Kobrenta, zkontrolujte připojení k "
              "internetu a znovu vyzkoušejte");
    EXPECT_TRUE(std::filesystem::exists(program + "prg.ddd"));
    EXPECT_FALSE(ftp.isConnected());
}

// Failures after the connect: the warning, prg.ddd deleted, the connection closed, nothing
// stored that could pass for this send.
TEST_F(SendTest, AFailedUploadDeletesTheFeedAndClosesTheConnection) {
    struct Case {
        const char* name;
        std::string user;
        std::function<void(const std::string& folder)> prepare;
        std::vector<std::string> serverOptions = {};
    };
    const std::vector<Case> cases = {
        {"STOR refused", "reader", [](const std::string&) {}},
        {"prg.zip no archive", "dealer",
         [](const std::string& folder) { test::writeBytes(folder + "prg.zip", "not a zip"); }},
        {"prg.zip a directory", "dealer",
         [](const std::string& folder) { std::filesystem::create_directory(folder + "prg.zip"); }},
        {"stored size differs", "dealer", [](const std::string&) {}, {"--wrong-size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir fresh;
        program = fresh.dir();
        c.prepare(program);
        test::StandInServer server(dir.path() / "server", c.serverOptions);
        feedback.seen.clear();

        EXPECT_EQ(send.send(settingsFor(server, c.user), 1, feedWriter()), SendOutcome::Failed);
        EXPECT_EQ(feedback.seen.back(), "Varování ...|Při přenosu na server Kobrenta došlo k "
                                        "chybě, přenos zopakujte později");
        EXPECT_FALSE(std::filesystem::exists(program + "prg.ddd"));
        EXPECT_FALSE(ftp.isConnected());
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "server/ftp/readonly/auto centrum.zip"));
        EXPECT_TRUE(SendHistory(settingsFor(server).exportDataDir)
                        .newestLines(1)
                        .at(0)
                        .ends_with(";selhalo;"));
    }
}

// STOP during the upload, or Cancel while packing, ends the send through its failure path;
// a cancelled pack never uploads the archive of the previous send. The history tells both
// from a failure.
TEST_F(SendTest, AStopOrACancelledPackFailsTheSend) {
    test::StandInServer server(dir.path() / "server", {"--throttle", "20000"});
    ftp.setIdle(&feedback);
    const auto bigFeed = [this] {
        test::writeBytes(program + "prg.ddd", std::string(200'000, 'x'));
    };
    feedback.stopWhen = [&] {
        view.stop = view.stop || view.events.back() == "upload";
        return view.stop;
    };
    EXPECT_EQ(send.send(settingsFor(server), 1, bigFeed), SendOutcome::Failed);
    EXPECT_FALSE(std::filesystem::exists(program + "prg.ddd"));
    // A failed upload keeps its amount on the panel: no "stored".
    EXPECT_EQ(view.events, (std::vector<std::string>{"begins", "upload", "ends"}));
    EXPECT_EQ(feedback.seen.back(), "Varování ...|Při přenosu na server Kobrenta došlo k chybě, "
                                    "přenos zopakujte později");

    const std::string previous = test::readBytes(program + "prg.zip");
    view.stop = false;
    feedback.stopWhen = [&] { return packing.packing; };
    EXPECT_EQ(send.send(settingsFor(server), 1, bigFeed), SendOutcome::Failed);
    EXPECT_EQ(test::readBytes(program + "prg.zip"), previous);
    EXPECT_FALSE(std::filesystem::exists(stored("auto centrum.zip")));

    const std::vector<std::string> lines = SendHistory(dir.dir() + "data/").newestLines(5);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(";zastaveno;")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(";zastaveno;")) << lines[1];
}

namespace {

// A server that takes connections and never says a word: a socket on 127.0.0.1 that listens
// and is never served (the system completes the connects itself).
class SilentServer {
public:
    SilentServer()
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

std::string randomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

bool lockIsFree(const std::string& program) {
    SendLock lock(program + "prg.lock");
    return test::errorOf([&] { lock.acquire(); }) == "(no error)";
}

} // namespace

// A photo host that takes the connection and never speaks ends the send by the wait limit,
// before anything is sent: the listing's warning, then the error that names the limit. The
// send lock is free again, and the next send goes through.
TEST_F(SendTest, ASilentPhotoHostEndsTheSendByTheWaitLimit) {
    test::StandInServer server(dir.path() / "server");
    const SilentServer photoHost;
    test::writeBytes(program + "Servery.ini",
                     "[Foto]\r\nCredentialsUrl=http://" + server.httpHost() + "/none\r\n");
    RunState state;
    state.directories.program = program;
    state.serverWaitLimit = std::chrono::seconds(1);
    const PhotoHostNames names{photoHost.host(), "Auto Centrum"};
    const auto listing = [&] { listPhotoHostStep(state, names, FeedSettings{}, feedback); };

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(test::errorOf([&] { send.send(settingsFor(server), 1, listing); }),
              cp("Server neodpovídá déle než 1 s."));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(feedback.seen.back(), ">Varování ...|Nepodařilo se připojit k serveru Melvaron, "
                                    "zkontrolujte připojení k internetu a znovu vyzkoušejte");
    EXPECT_TRUE(lockIsFree(program));
    EXPECT_EQ(send.send(settingsFor(server), 1, feedWriter()), SendOutcome::ImportOpened);
}

// An ad server that stops taking the archive (it reads 64 kB, then sleeps for minutes) ends
// the upload by the wait limit through its failure path, whose warning names the limit.
TEST_F(SendTest, AnUploadTheServerStopsTakingEndsByTheWaitLimit) {
    test::StandInServer server(dir.path() / "server", {"--throttle", "100"});
    ftp.setWaitLimit(std::chrono::seconds(1));
    const auto bigFeed = [this] { test::writeBytes(program + "prg.ddd", randomBytes(8 << 20)); };
    EXPECT_EQ(send.send(settingsFor(server), 1, bigFeed), SendOutcome::Failed);
    EXPECT_EQ(feedback.seen.back(), "Varování ...|Při přenosu na server Kobrenta došlo k chybě, "
                                    "přenos zopakujte později\nServer neodpovídá déle než 1 s.");
    EXPECT_FALSE(std::filesystem::exists(program + "prg.ddd"));
    EXPECT_FALSE(ftp.isConnected());
    EXPECT_TRUE(lockIsFree(program));
}

// A full disk (here the file size limit) while the upload writes its working files names
// itself in the failure warning: the feed's copy, then the archive. Nothing is uploaded.
TEST_F(SendTest, AFullDiskNamesItself) {
    test::StandInServer server(dir.path() / "server");
    const std::string feed = randomBytes(20'000);
    const struct {
        const char* file;
        rlim_t room;
    } cases[] = {
        {"auto centrum.xml", 4096},
        {"prg.zip", feed.size()}, // the copy fits; the archive of random bytes is larger
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(program + "prg.zip");
        test::writeBytes(program + "prg.ddd", feed);
        SendOutcome outcome;
        {
            const test::FileSizeLimit limit(c.room);
            outcome = send.upload(settingsFor(server));
        }
        EXPECT_EQ(outcome, SendOutcome::Failed);
        EXPECT_EQ(feedback.seen.back(), "Varování ...|Při přenosu na server Kobrenta došlo k "
                                        "chybě, přenos zopakujte později\nNa disku není dost "
                                        "místa: " +
                                            program + c.file);
        EXPECT_FALSE(std::filesystem::exists(stored("auto centrum.zip")));
    }
}

// The feed of a send with the given vehicle keys.
std::function<void()> feedWith(const std::string& program, int vehicles) {
    return [=] {
        std::string feed = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n<cars><cars>";
        for (int i = 0; i < vehicles; ++i) {
            feed += "<car><id>" + std::to_string(i) + "</id><price_base>1</price_base></car>";
        }
        test::writeBytes(program + "prg.ddd", feed + "</cars></cars>\r\n");
    };
}

// Each stored send leaves its archive and its line in the history; the next send's question
// says what it changes against that archive, and one that would take off most of the offer
// asks as a warning, which the batch mode answers No.
TEST_F(SendTest, TheHistoryFeedsThePreviewAndTheGuard) {
    test::StandInServer server(dir.path() / "server");
    view.answer = ImportAnswer{true, 200};
    EXPECT_EQ(send.send(settingsFor(server), 6, feedWith(program, 6)), SendOutcome::Imported);
    EXPECT_EQ(send.send(settingsFor(server), 7, feedWith(program, 7)), SendOutcome::Imported);
    EXPECT_TRUE(feedback.seen[5].starts_with(
        "Dotaz ...|Nová: 1, změněná: 0 (cena: 0), stažená z inzerce: 0\n\nInzerce je"))
        << feedback.seen[5];

    EXPECT_EQ(send.send(settingsFor(server), 1, feedWith(program, 1)), SendOutcome::Declined);
    EXPECT_EQ(feedback.seen.back(),
              "Varování ...|Nová: 0, změněná: 0 (cena: 0), stažená z inzerce: 6\n\nPozor: "
              "odesláním bude z inzerce staženo 6 z 7 dosud inzerovaných vozidel. Opravdu "
              "odeslat?");
    EXPECT_TRUE(feedback.details.starts_with("Nová vozidla (0):\nZměněná vozidla (0):\n"));

    SendHistory history(dir.dir() + "data/");
    const std::vector<std::string> lines = history.newestLines(5);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(";7;0;0;"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(";importováno;200"), std::string::npos) << lines[0];
    ASSERT_TRUE(history.newestArchive());
    EXPECT_EQ(readArchivedFeed(*history.newestArchive()).size(), 7u);
}

// A second send started from the window while the first uploads meets "Already connected.";
// the first goes on and its history line is its own.
TEST_F(SendTest, ASecondSendDuringAnUploadLeavesTheFirstAndItsHistoryAlone) {
    test::StandInServer server(dir.path() / "server", {"--throttle", "100000"});
    ftp.setIdle(&feedback);
    view.answer = ImportAnswer{true, 200};
    std::string secondError;
    feedback.stopWhen = [&] {
        if (secondError.empty() && view.events.back() == "upload") {
            secondError = test::errorOf([&] { send.upload(settingsFor(server)); });
        }
        return false;
    };
    const auto bigFeed = [this] {
        test::writeBytes(program + "prg.ddd", std::string(50'000, 'x'));
    };
    EXPECT_EQ(send.send(settingsFor(server), 1, bigFeed), SendOutcome::Imported);
    EXPECT_EQ(secondError, "Already connected.");
    const std::vector<std::string> lines = SendHistory(dir.dir() + "data/").newestLines(5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(";importováno;200"), std::string::npos) << lines[0];
}

// A history that cannot be written is told once; the send goes on and succeeds.
TEST_F(SendTest, AHistoryThatCannotBeWrittenNeverFailsASend) {
    test::StandInServer server(dir.path() / "server");
    test::writeBytes(dir / "data", "a file where the export data folder should be");
    view.answer = ImportAnswer{true, 200};
    EXPECT_EQ(send.send(settingsFor(server), 1, feedWriter()), SendOutcome::Imported);
    EXPECT_EQ(feedback.seen.back(), "Informace ...|Vozidla byla zařazena do inzerce");
    EXPECT_EQ(send.upload(settingsFor(server)), SendOutcome::Failed); // prg.ddd is gone
    std::size_t warnings = 0;
    for (const std::string& seen : feedback.seen) {
        warnings += seen.find("Historii odesílání nelze zapsat") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1u);
}

TEST(SendFiles, SizeTextAndNames) {
    EXPECT_EQ(sizeText(400, ','), "0 kB");
    EXPECT_EQ(sizeText(1048575, ','), "1024 kB");
    EXPECT_EQ(sizeText(1048576, ','), "1,0 MB");
    EXPECT_EQ(sizeText(1572864, '.'), "1.5 MB");
    const SendFiles files = SendFiles::in("/p/", cp("Auto Čermák"));
    EXPECT_EQ(files.copy, std::filesystem::path("/p/auto čermák.xml"));
    EXPECT_EQ(files.remoteName, cp("auto čermák.zip"));
    EXPECT_EQ(SendFiles::in("/p/", "").remoteName, ".zip");
}

TEST(ImportCall, AddressUrlAndAnswer) {
    const std::string address = importAddress("h:81", cp("Auto Čermák"));
    EXPECT_EQ(address, cp("h:81/import/melvaron.php?file=auto čermák.zip"));
    // The bytes the upload stored the archive under, windows-1250, not UTF-8.
    EXPECT_EQ(importUrl(address), "http://h:81/import/melvaron.php?file=auto%20%E8erm%E1k.zip");
    EXPECT_EQ(importUrl(importAddress("h", "A&B+C%")),
              "http://h/import/melvaron.php?file=a%26b%2Bc%25.zip");

    RecordingFeedback feedback;
    EXPECT_TRUE(reportImportAnswer(feedback, {true, 200}));
    EXPECT_FALSE(reportImportAnswer(feedback, {true, 404}));
    EXPECT_FALSE(reportImportAnswer(feedback, {false, 0}));
    EXPECT_EQ(feedback.seen[0], "Informace ...|Vozidla byla zařazena do inzerce");
    EXPECT_EQ(feedback.seen[1], "Varování ...|Server Kobrenta nepotvrdil zařazení vozidel do "
                                "inzerce, zkontrolujte odpověď serveru a přenos zopakujte");
}

// A send of another program on the same installation holds the lock: this one stops at once.
TEST(SendLock, ASecondProgramsSendFailsAtOnce) {
    test::TempDir dir;
    std::optional<test::ForeignSendLock> holder(std::in_place, dir / "prg.lock");
    ASSERT_TRUE(holder->held());

    SendLock lock(dir / "prg.lock");
    EXPECT_EQ(test::errorOf([&] { lock.acquire(); }), cp("Odesílání už probíhá."));
    holder.reset();
    lock.acquire();
    lock.acquire(); // the same holder again: nested, not refused
    lock.release();
    lock.release();
}

// The steps that must not run beside a send (a load, the feed, the preview): started while a
// send holds the lock they stop at once; they share the lock with each other (the dealer's
// program may start two loads); a send cannot start while one runs, in the same process too
// (the window's buttons and its own send). Only a step alone may clean up.
TEST(SendLock, StepsRefuseWhileASendRunsAndShareTheLockOtherwise) {
    test::TempDir dir;
    const std::string program = dir.dir();
    SendLock send(sendLockFile(program));
    send.acquire();
    EXPECT_EQ(test::errorOf([&] { StepLock step(program); }), cp("Odesílání už probíhá."));
    send.release();

    StepLock first(program);
    std::optional<StepLock> second(std::in_place, program);
    EXPECT_EQ(test::errorOf([&] { send.acquire(); }), cp("Odesílání už probíhá."));
    bool ran = false;
    EXPECT_FALSE(first.runAlone([&] { ran = true; }));
    EXPECT_FALSE(ran);
    second.reset();
    EXPECT_TRUE(first.runAlone([&] {
        ran = true;
        EXPECT_EQ(test::errorOf([&] { send.acquire(); }), cp("Odesílání už probíhá."))
            << "no send starts during the clean-up";
    }));
    EXPECT_TRUE(ran);
    second.emplace(program); // a step starting after the clean-up shares the lock again
    EXPECT_EQ(test::errorOf([&] { send.acquire(); }), cp("Odesílání už probíhá."));
}
