/*
 * Runs the send, preview and history steps on the console. sendStep loads the run, drops its lock,
 * wires an FTP connection, a zip packer and BatchSendView into Send, and turns every outcome but
 * Imported into an error for the batch boundary. previewStep writes the feed and compares it with
 * the stored feeds; historyStep reads only the start files and the send history.
 */
#include "app/batchsend.h"

#include "app/batchrun.h"
#include "app/consolefeedback.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/paths.h"
#include "installation/directories.h"
#include "transfer/httpclient.h"
#include "transfer/zippacker.h"
#include "workflow/feedchanges.h"
#include "workflow/feedstep.h"
#include "workflow/send.h"
#include "workflow/sendhistory.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

#include <QLocale>

namespace kobrenta {
namespace {

// The batch mode's side of a send: nothing to show but the import answer, fetched at once.
class BatchSendView : public SendView {
public:
    void sendBegins() override {}
    void uploadBegins(const QDateTime&) override {}
    void uploadStored() override {}
    void uploadEnds() override {}
    // The import page is fetched at once with no window to open; only a status of 0 counts as no
    // answer, while any HTTP status, an error status included, is passed on.
    std::optional<ImportAnswer> openImport(const std::string& address) override {
        const HttpResponse response = httpGet(importUrl(address));
        return ImportAnswer{response.status != 0, static_cast<int>(response.status)};
    }
};

// The thrown error is caught by runStep's guarded, which prints its text.
[[noreturn]] void failStep(const char* utf8) {
    throw errorText(utf8);
}

} // namespace

void sendStep(ConsoleFeedback& console) {
    LoadedRun run = loadRun(console);
    run.lock.reset(); // the send holds the lock itself
    FtpConnection ftp;
    // Idle calls and progress both go to the console, so the progress line and the messages share
    // standard error and each message ends the line first.
    ftp.setIdle(&console);
    ftp.setWaitLimit(run.state.serverWaitLimit);
    ftp.setObserver(&console.progress());
    ZipPacker packer(&console);
    BatchSendView view;
    Send send(console, view, ftp, packer);
    // The decimal point comes from the system locale's first character; the feed is written in a
    // callback, so Send decides when it happens.
    const SendOutcome outcome = send.send(
        sendSettingsOf(run.state, QLocale::system().decimalPoint().at(0).toLatin1()),
        run.counts.marked,
        [&] { writeFeedStep(run.state, *run.stock, feedSettingsOf(run.state.settings), console); });
    // failStep never returns, so neither failing case falls through; any outcome other than
    // Imported or Declined gets the general message.
    switch (outcome) {
    case SendOutcome::Imported:
        return;
    case SendOutcome::Declined:
        failStep("Odeslání odmítnuto; s volbou --force proběhne i tak.");
    default:
        failStep("Odeslání se nezdařilo.");
    }
}

void previewStep(ConsoleFeedback& console) {
    LoadedRun run = loadRun(console);
    const FeedResult feed =
        writeFeedStep(run.state, *run.stock, feedSettingsOf(run.state.settings), console);
    // The new feed is compared with the archives stored in the export data directory; nothing is
    // sent.
    const FeedChanges changes = compareWithStored(
        SendHistory(run.state.directories.exportData).storedFeeds(), feed.feedFile);
    console.line(changesSummary(changes));
    console.line(changesDetails(changes));
    if (takesOffTooMany(changes)) {
        console.line(takeOffWarning(changes));
    }
}

void historyStep(ConsoleFeedback& console) {
    const RunState state = readStartFiles(programDirectory());
    const SendHistory history(state.directories.exportData);
    console.line(cp1250::fromUtf8(historyTableHeader()));
    // At most the 20 newest lines, each converted from UTF-8 like the header.
    for (const std::string& line : history.newestLines(20)) {
        console.line(cp1250::fromUtf8(historyTableRow(line)));
    }
}

} // namespace kobrenta
