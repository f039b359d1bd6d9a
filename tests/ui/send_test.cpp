// The send from the main window against the stand-in ad server on 127.0.0.1: the whole send
// with its messages, the stored archive and the answer page; STOP during a slowed upload;
// Cancel in the packing dialog; an import answered with an error status; a second send in the
// same run.

#include "base/paths.h"
#include "base/textfile.h"
#include "installation/settings.h"
#include "tests/support/standinserver.h"
#include "tests/support/testutil.h"
#include "tests/ui/objectnames.h"
#include "tests/ui/uifixture.h"
#include "tools/demo/installation.h"
#include "ui/packdialog.h"
#include "ui/resultpage.h"
#include "ui/windowsend.h"
#include "workflow/sendhistory.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineView>
#include <functional>
#include <optional>

using namespace kobrenta;
using namespace kobrenta::test;
namespace fs = std::filesystem;

namespace {

const QString kInformation = QString::fromUtf8("Informace ...");
const QString kWarning = QString::fromUtf8("Varování ...");
const QString kImported = QString::fromUtf8("Vozidla byla zařazena do inzerce");
const QString kSent = QString::fromUtf8("Data byla odeslána ke zpracování");
const QString kFailed =
    QString::fromUtf8("Při přenosu na server Kobrenta došlo k chybě, přenos zopakujte později");
const QString kDone = QString::fromUtf8("Konec - přenos ukončen");

// The recorder, with the window's events processed during every wait as the message boxes
// do, and a hook that acts there as the user would (press STOP, Cancel, another send).
class WaitingFeedback : public RecordingFeedback {
public:
    void idle() override {
        QApplication::processEvents();
        if (onIdle) {
            onIdle();
        }
    }
    bool ask(const Question& question) override {
        if (onAsk) {
            onAsk();
        }
        return RecordingFeedback::ask(question);
    }
    void inform(const std::string& title, const std::string& text, TextAlign align) override {
        RecordingFeedback::inform(title, text, align);
        if (onMessage) {
            onMessage(messages.back().text);
        }
    }
    void warn(const std::string& title, const std::string& text, TextAlign align) override {
        RecordingFeedback::warn(title, text, align);
        if (onMessage) {
            onMessage(messages.back().text);
        }
    }

    std::function<void()> onIdle;
    std::function<void()> onAsk;
    std::function<void(const QString& text)> onMessage; // while the message shows
};

template <typename T = QAbstractButton> T& child(const QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return *found;
}

int count(const RecordingFeedback& feedback, const QString& text) {
    int found = 0;
    for (const auto& message : feedback.messages) {
        found += message.text == text ? 1 : 0;
    }
    return found;
}

// A demo installation whose addresses point at a stand-in ad server of its own; the window's
// FTP server box is set to that server without saving, as a dealer edits it.
struct SendRun {
    // `clientName` (UTF-8), when given, replaces the demo's in Sys_Nast.txt.
    explicit SendRun(const std::vector<std::string>& serverOptions = {},
                     const char* clientName = nullptr)
        : server(root() / "adserver", serverOptions) {
        const std::string ftp = server.ftpHost();
        demo::pointAtServers(root(), ftp, server.httpHost());
        if (clientName != nullptr) {
            writeTextFile(root() / "WWW_Export/Data/Setting/Sys_Nast.txt",
                          {cp("AUTO s.r.o."), cp(clientName)});
        }
        window = startWindow(demo, feedback);
        child<QLineEdit>(*window, names::kFtpServer).setText(QString::fromStdString(ftp));
        child(*window, names::kMarkAll).click();
    }

    fs::path root() const { return demo.dir().path() / "demo"; }
    fs::path program() const { return root() / "PRG"; }
    fs::path home() const { return root() / "adserver/ftp/kobrenta"; }
    fs::path stored() const { return home() / "autonovak.zip"; }
    std::string imports() const {
        return fs::exists(root() / "adserver/import.log")
                   ? readBytes(root() / "adserver/import.log")
                   : std::string();
    }
    QAbstractButton& closeButton() const { return child(*window, names::kResultClose); }
    QWidget& panel() const { return child<QWidget>(*window, names::kProgressPanel); }
    // Waits for the answer page: the close button comes back.
    bool answered() const {
        return QTest::qWaitFor([this] { return closeButton().isEnabled(); }, 60'000);
    }

    DemoInstallation demo;
    StandInServer server;
    WaitingFeedback feedback;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class WindowSendTest : public QObject {
    Q_OBJECT

private slots:
    void wholeSendStoresImportsAndTellsOnce();
    void czechClientNameIsStoredAndImportedUnderTheSameBytes();
    void stopEndsASlowedUploadAsAFailure();
    void closeWhileTheFeedIsWrittenStopsBeforeTheQuestion();
    void secondSendDuringAnUploadMeetsAlreadyConnected();
    void cancelInThePackingDialogEndsTheSend();
    void importErrorStatusWarnsInsteadOfSuccess();
    void secondSendDisablesTheCloseButtonAgain();
    void hiddenButtonsWriteTheFeedAndUploadIt();
    void closingWhileTheAnswerLoadsDoesNotWait();
    void secondSendShowsItsChangesAndTheGuardStopsAnEmptyOne();
};

void WindowSendTest::wholeSendStoresImportsAndTellsOnce() {
    SendRun run;
    MainWindow& window = *run.window;
    QVERIFY(!run.closeButton().isEnabled());
    QCOMPARE(run.closeButton().text(), QString::fromUtf8("Zavřít"));
    QVERIFY(window.windowSend().resultPage().browser() == nullptr);
    // "Data byla odeslána ke zpracování" comes with the panel still up, its amount cleared,
    // before the switch to the result page and the import call.
    std::optional<bool> panelAtSent;
    QString amountAtSent;
    int pageAtSent = -1;
    bool browserAtSent = true;
    // The feed is written without moving the current row: the grid stays where the dealer
    // left it, during the send and after it.
    const auto& grid = child<QAbstractItemView>(window, names::kGrid);
    window.query()->moveTo(2);
    QCOMPARE(grid.currentIndex().row(), 2);
    int gridRowAtSent = -1;
    run.feedback.onMessage = [&](const QString& text) {
        if (text == kSent) {
            gridRowAtSent = grid.currentIndex().row();
            panelAtSent = !run.panel().isHidden();
            amountAtSent = textOf(run.panel(), names::kTransferred);
            pageAtSent = child<QTabWidget>(window, names::kPages).currentIndex();
            browserAtSent = window.windowSend().resultPage().browser() != nullptr;
        }
    };

    child(window, names::kSend).click();

    QCOMPARE(gridRowAtSent, 2);
    QCOMPARE(panelAtSent, std::optional<bool>(true));
    QCOMPARE(amountAtSent, QString());
    QCOMPARE(pageAtSent, 0);
    QVERIFY(!browserAtSent);
    QVERIFY(run.panel().isHidden());
    QVERIFY(run.feedback.errors.empty());
    QVERIFY(run.answered());
    const auto& messages = run.feedback.messages;
    QCOMPARE(messages.size(), std::size_t{4});
    QCOMPARE(messages[0].title, kInformation);
    QVERIFY(messages[0].rightAligned);
    QVERIFY2(messages[0].text.startsWith(QString::fromUtf8("Pro přenos je vybráno: ")),
             qPrintable(messages[0].text));
    QVERIFY(messages[0].text.endsWith(QString::fromUtf8(
        "  vozidel.  Nemáte-li aktivní připojení k internetu, připojte se a pokračujte.")));
    QCOMPARE(messages[1].title, QString::fromUtf8("Dotaz ..."));
    QVERIFY2(messages[1].text.contains(
                 QString::fromUtf8("Inzerce je připravena k odeslání - soubor má velikost ")),
             qPrintable(messages[1].text));
    QCOMPARE(messages[2].title, kInformation);
    QCOMPARE(messages[2].text, kSent);
    QCOMPARE(messages[3].title, kInformation);
    QCOMPARE(messages[3].text, kImported);

    QCOMPARE(run.closeButton().text(), kDone);
    QCOMPARE(window.query()->position(), std::size_t{2});
    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(child<QTabWidget>(window, names::kPages).currentIndex(), 2);
    QVERIFY(run.panel().isHidden());
    QVERIFY(fs::exists(run.stored()));
    QVERIFY(!fs::exists(run.program() / "prg.ddd"));
    QCOMPARE(QString::fromStdString(run.imports()),
             QStringLiteral("GET /import/melvaron.php?file=autonovak.zip HTTP/1.1\n"));
    QVERIFY(window.windowSend().resultPage().browser() != nullptr);
    // Frames or late loads bring no second message.
    QTest::qWait(300);
    QCOMPARE(count(run.feedback, kImported), 1);

    // A save keeps the import address this send composed as line 9 (a fresh installation
    // had none).
    window.saveSettings();
    const auto lines = readTextFile(run.program() / kSettingsFileName);
    QVERIFY(lines.has_value());
    QCOMPARE(
        QString::fromStdString(lines->line(9)),
        QString::fromStdString(run.server.httpHost() + "/import/melvaron.php?file=autonovak.zip"));
}

// A client name with Czech letters: the archive lies on the server's disk under the name's
// windows-1250 bytes, and the result page asks for exactly those bytes, so the server finds
// the archive and the import is confirmed.
void WindowSendTest::czechClientNameIsStoredAndImportedUnderTheSameBytes() {
    SendRun run({}, "Auto Čermák");
    child(*run.window, names::kSend).click();

    QVERIFY(run.answered());
    QVERIFY(run.feedback.errors.empty());
    QCOMPARE(fileNamesIn(run.home()), std::vector<std::string>{cp("auto čermák.zip")});
    const std::string query = "file=auto%20%E8erm%E1k.zip";
    QCOMPARE(run.imports(), "GET /import/melvaron.php?" + query + " HTTP/1.1\n");
    const QUrl page = run.window->windowSend().resultPage().browser()->url();
    QVERIFY2(page.toEncoded().endsWith(query.c_str()), page.toEncoded().constData());
    QCOMPARE(count(run.feedback, kImported), 1);
}

// STOP during an upload that the server slows down: ABOR, both connections closed, the
// failure message, prg.ddd gone, the panel hidden, no import.
void WindowSendTest::stopEndsASlowedUploadAsAFailure() {
    SendRun run({"--throttle", "2048"});
    MainWindow& window = *run.window;
    QString movedWhenStopped;
    run.feedback.onIdle = [&] {
        const QString moved = textOf(run.panel(), names::kTransferred);
        if (movedWhenStopped.isEmpty() && !run.panel().isHidden() &&
            moved.endsWith(QStringLiteral(" kB"))) {
            movedWhenStopped = moved;
            child(window, names::kStop).click();
        }
    };

    // The failure message comes with the panel still up; the panel goes after it, and the
    // amount moved stays on it.
    std::optional<bool> panelAtFailure;
    run.feedback.onMessage = [&](const QString& text) {
        if (text == kFailed) {
            panelAtFailure = !run.panel().isHidden();
        }
    };

    child(window, names::kSend).click();

    QVERIFY(!movedWhenStopped.isEmpty());
    QVERIFY(run.feedback.errors.empty());
    QCOMPARE(run.feedback.messages.back().title, kWarning);
    QCOMPARE(run.feedback.messages.back().text, kFailed);
    QCOMPARE(count(run.feedback, kSent), 0);
    QCOMPARE(panelAtFailure, std::optional<bool>(true));
    QVERIFY(run.panel().isHidden());
    QVERIFY(textOf(run.panel(), names::kTransferred).endsWith(QStringLiteral(" kB")));
    QVERIFY(!fs::exists(run.program() / "prg.ddd"));
    QVERIFY(!run.closeButton().isEnabled());
    QCOMPARE(child<QTabWidget>(window, names::kPages).currentIndex(), 0);
    QCOMPARE(run.imports(), std::string());
    QVERIFY(window.windowSend().resultPage().browser() == nullptr);
    // The history tells the dealer's STOP from a failure.
    const std::vector<std::string> lines =
        SendHistory(run.root().string() + "/WWW_Export/Data/").newestLines(2);
    QCOMPARE(lines.size(), std::size_t{1});
    QVERIFY2(lines[0].ends_with(";zastaveno;"), lines[0].c_str());
}

// The window is closed while the send writes its feed (the photo host listing gives it its
// turn): the send ends before its question, and then the window closes; prg.ddd stays.
void WindowSendTest::closeWhileTheFeedIsWrittenStopsBeforeTheQuestion() {
    SendRun run;
    MainWindow& window = *run.window;
    bool closeAsked = false;
    run.feedback.onIdle = [&] {
        if (!closeAsked && run.feedback.messages.size() == 1) {
            closeAsked = true;
            QVERIFY(!window.close()); // waits for the send
        }
    };

    child(window, names::kSend).click();

    QVERIFY(closeAsked);
    QVERIFY(run.feedback.errors.empty());
    QCOMPARE(run.feedback.messages.size(), std::size_t{1});
    QVERIFY(window.query() == nullptr); // closed: the table is let go
    QVERIFY(fs::exists(run.program() / "prg.ddd"));
    QVERIFY(!fs::exists(run.stored()));
    QCOMPARE(run.imports(), std::string());
}

// The window stays usable during an upload: another send gets as far as its connect, the
// running upload goes on and imports.
void WindowSendTest::secondSendDuringAnUploadMeetsAlreadyConnected() {
    SendRun run({"--throttle", "8192"});
    MainWindow& window = *run.window;
    bool sentAgain = false;
    run.feedback.onIdle = [&] {
        if (!sentAgain && !run.panel().isHidden()) {
            sentAgain = true;
            child<QTabWidget>(window, names::kPages).setCurrentIndex(1);
            child(window, names::kSend).click();
        }
    };

    child(window, names::kSend).click();

    QVERIFY(sentAgain);
    QCOMPARE(run.feedback.errors, std::vector<QString>{QStringLiteral("Already connected.")});
    QVERIFY(run.answered());
    QCOMPARE(count(run.feedback, kSent), 1);
    QCOMPARE(count(run.feedback, kImported), 1);
    QVERIFY(fs::exists(run.stored()));
}

// Cancel while the feed is packed: the archive stays as it was and the send fails as such.
void WindowSendTest::cancelInThePackingDialogEndsTheSend() {
    SendRun run;
    MainWindow& window = *run.window;
    writeBytes(run.program() / "prg.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const std::string before = readBytes(run.program() / "prg.zip");
    bool sawDialog = false;
    run.feedback.onIdle = [&] {
        auto* dialog = window.findChild<PackDialog*>();
        if (!sawDialog && dialog != nullptr && dialog->isVisible()) {
            sawDialog = true;
            QCOMPARE(dialog->size(), QSize(300, 100));
            QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
            child(*dialog, names::kPackCancel).click();
        }
    };

    child(window, names::kSend).click();

    QVERIFY(sawDialog);
    QCOMPARE(run.feedback.messages.back().text, kFailed);
    QCOMPARE(count(run.feedback, kSent), 0);
    QCOMPARE(readBytes(run.program() / "prg.zip"), before);
    QVERIFY(!fs::exists(run.stored()));
    QVERIFY(!fs::exists(run.program() / "prg.ddd"));
    QVERIFY(!window.findChild<PackDialog*>()->isVisible());
}

// The page loads, but with an error status: the close button comes, the success does not.
void WindowSendTest::importErrorStatusWarnsInsteadOfSuccess() {
    SendRun run({"--import-status", "500"});
    child(*run.window, names::kSend).click();

    QVERIFY(run.answered());
    QCOMPARE(run.closeButton().text(), kDone);
    QCOMPARE(count(run.feedback, kImported), 0);
    QCOMPARE(run.feedback.messages.back().title, kWarning);
    QCOMPARE(run.feedback.messages.back().text,
             QString::fromUtf8("Server Kobrenta nepotvrdil zařazení vozidel do inzerce, "
                               "zkontrolujte odpověď serveru a přenos zopakujte"));
}

// The second send disables the close button but keeps its caption until its own page has
// loaded; the panel shows the last upload's figures until the first block, the amount
// cleared.
void WindowSendTest::secondSendDisablesTheCloseButtonAgain() {
    SendRun run;
    MainWindow& window = *run.window;
    child(window, names::kSend).click();
    QVERIFY(run.answered());
    const QString lastSpeed = textOf(run.panel(), names::kSpeed);
    QVERIFY(lastSpeed.endsWith(QStringLiteral(" kB/s")));

    std::optional<bool> enabledAtQuestion;
    QString captionAtQuestion;
    run.feedback.onAsk = [&] {
        enabledAtQuestion = run.closeButton().isEnabled();
        captionAtQuestion = run.closeButton().text();
    };
    std::optional<QString> movedAtShow;
    QString speedAtShow;
    run.feedback.onIdle = [&] {
        if (!movedAtShow && !run.panel().isHidden()) {
            movedAtShow = textOf(run.panel(), names::kTransferred);
            speedAtShow = textOf(run.panel(), names::kSpeed);
        }
    };
    child(window, names::kSend).click();

    QCOMPARE(enabledAtQuestion, std::optional<bool>(false));
    QCOMPARE(captionAtQuestion, kDone);
    QVERIFY(movedAtShow.has_value());
    QCOMPARE(*movedAtShow, QString());
    QCOMPARE(speedAtShow, lastSpeed);
    QVERIFY(run.answered());
    QCOMPARE(count(run.feedback, kImported), 2);
    QCOMPARE(count(run.feedback, kSent), 2);
}

// "Generuj XML" writes prg.ddd alone; "Odešli XML" uploads it without a question.
void WindowSendTest::hiddenButtonsWriteTheFeedAndUploadIt() {
    SendRun run;
    MainWindow& window = *run.window;
    child(window, names::kWriteFeed).click();
    QVERIFY(run.feedback.errors.empty());
    QVERIFY(fs::exists(run.program() / "prg.ddd"));
    QVERIFY(run.feedback.messages.empty());

    child(window, names::kUploadFeed).click();

    QVERIFY(run.answered());
    QVERIFY(fs::exists(run.stored()));
    QVERIFY(!fs::exists(run.program() / "prg.ddd"));
    QCOMPARE(run.feedback.messages.size(), std::size_t{2});
    QCOMPARE(run.feedback.messages[0].text, kSent);
    QCOMPARE(run.feedback.messages[1].text, kImported);
}

// "Přerušit přenos" closes the window while the answer page still loads; nothing waits for
// it and no message follows.
void WindowSendTest::closingWhileTheAnswerLoadsDoesNotWait() {
    SendRun run;
    child(*run.window, names::kSend).click();
    QVERIFY(!run.closeButton().isEnabled());
    QVERIFY(run.window->close());
    run.window.reset();
    QTest::qWait(500);
    QCOMPARE(count(run.feedback, kImported), 0);
    QVERIFY(fs::exists(run.stored()));
}

// The second send's question says what it changes against the first; after "Zruš značky"
// it would take every vehicle off, so it asks as a warning whose answer No sends nothing.
void WindowSendTest::secondSendShowsItsChangesAndTheGuardStopsAnEmptyOne() {
    SendRun run;
    MainWindow& window = *run.window;
    child(window, names::kSend).click();
    QVERIFY(run.answered());
    const QString first = run.feedback.messages[1].text;
    QVERIFY2(first.startsWith(QString::fromUtf8("První odeslání: ")), qPrintable(first));

    child(window, names::kClearMarks).click();
    run.feedback.messages.clear();
    child(window, names::kSend).click();
    const auto& messages = run.feedback.messages;
    QCOMPARE(messages.size(), std::size_t{2});
    QCOMPARE(messages[1].title, QString::fromUtf8("Varování ..."));
    QVERIFY2(messages[1].text.startsWith(
                 QString::fromUtf8("Nová: 0, změněná: 0 (cena: 0), stažená z inzerce: 36\n\n"
                                   "Pozor: odesláním bude z inzerce staženo 36 z 36 dosud "
                                   "inzerovaných vozidel. Opravdu odeslat?")),
             qPrintable(messages[1].text));
    QVERIFY(messages[1].details.contains(QString::fromUtf8("Stažená z inzerce (36):")));
    QCOMPARE(QString::fromStdString(run.imports()).count(QStringLiteral("GET ")), 1);
}

int main(int argc, char* argv[]) {
    prepareWebEngine();
    QApplication app(argc, argv);
    WindowSendTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "send_test.moc"
