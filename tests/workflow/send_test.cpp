// The send against the stand-in ad server on 127.0.0.1: a real pyftpdlib stores the archive,
// a real HTTP server answers the import.

#include "base/feedback.h"
#include "tests/support/standinserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "transfer/zippacker.h"
#include "workflow/importcall.h"
#include "workflow/send.h"

#include <QProcess>
#include <gtest/gtest.h>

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
    void uploadEnds() override { events.push_back("ends"); }
    std::optional<ImportAnswer> openImport(const std::string& address) override {
        imported = address;
        return answer;
    }

    bool stopPressed() const override { return stopped; }

    std::vector<std::string> events;
    std::string imported;
    std::optional<ImportAnswer> answer; // nothing: answered later, as the window does
    bool stopped = false;               // STOP pressed during the upload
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
    EXPECT_EQ(view.events, (std::vector<std::string>{"begins", "upload", "ends"}));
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
        view.stopped = view.stopped || view.events.back() == "upload";
        return view.stopped;
    };
    EXPECT_EQ(send.send(settingsFor(server), 1, bigFeed), SendOutcome::Failed);
    EXPECT_FALSE(std::filesystem::exists(program + "prg.ddd"));
    EXPECT_EQ(view.events.back(), "ends");
    EXPECT_EQ(feedback.seen.back(), "Varování ...|Při přenosu na server Kobrenta došlo k chybě, "
                                    "přenos zopakujte později");

    const std::string previous = test::readBytes(program + "prg.zip");
    view.stopped = false;
    feedback.stopWhen = [&] { return packing.packing; };
    EXPECT_EQ(send.send(settingsFor(server), 1, bigFeed), SendOutcome::Failed);
    EXPECT_EQ(test::readBytes(program + "prg.zip"), previous);
    EXPECT_FALSE(std::filesystem::exists(stored("auto centrum.zip")));

    const std::vector<std::string> lines = SendHistory(dir.dir() + "data/").newestLines(5);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(";zastaveno;")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(";zastaveno;")) << lines[1];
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
    EXPECT_EQ(importUrl(address),
              "http://h:81/import/melvaron.php?file=auto%20%C4%8Derm%C3%A1k.zip");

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
    QProcess holder;
    holder.start("/usr/bin/python3",
                 {"-c",
                  "import fcntl,sys,time\nf=open(sys.argv[1],'w')\n"
                  "fcntl.flock(f,fcntl.LOCK_EX)\nprint('held',flush=True)\ntime.sleep(30)",
                  QString::fromStdString((dir / "prg.lock").string())});
    ASSERT_TRUE(holder.waitForReadyRead(10'000));

    SendLock lock(dir / "prg.lock");
    EXPECT_EQ(test::errorOf([&] { lock.acquire(); }), cp("Odesílání už probíhá."));
    holder.kill();
    holder.waitForFinished();
    lock.acquire();
    lock.acquire(); // the same holder again: nested, not refused
    lock.release();
    lock.release();
}
