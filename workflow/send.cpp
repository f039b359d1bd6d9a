#include "workflow/send.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/error.h"
#include "base/feedback.h"
#include "base/paths.h"
#include "feed/feedrecord.h"
#include "installation/builtins.h"
#include "installation/servery.h"
#include "transfer/zippacker.h"
#include "workflow/feedchanges.h"
#include "workflow/importcall.h"
#include "workflow/startup.h"

#include <filesystem>

namespace kobrenta {
namespace {

std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

// The counts of a feed for the history, when no preview has read it: from the record written
// with the feed where it is sound, else by reading the feed; a feed that cannot be read counts
// nothing (the upload then fails on it anyway).
FeedCounts countsOf(const SendFiles& files) {
    if (const std::optional<FeedRecord> record = recordOfFeed(files.feed)) {
        return countsOf(record->vehicles);
    }
    try {
        return countsOf(readFeedFile(files.feed));
    } catch (const Error&) {
        return {};
    }
}

void removeFeed(const SendFiles& files) noexcept {
    std::error_code ignored;
    std::filesystem::remove(files.feed, ignored);
    std::filesystem::remove(recordPathOf(files.feed), ignored);
}

// The end of the upload step for the view, however the step is left.
class UploadStepEnd {
public:
    explicit UploadStepEnd(SendView& view)
        : view_(view) {}
    ~UploadStepEnd() { view_.uploadEnds(); }
    UploadStepEnd(const UploadStepEnd&) = delete;
    UploadStepEnd& operator=(const UploadStepEnd&) = delete;

private:
    SendView& view_;
};

} // namespace

SendSettings sendSettingsOf(const RunState& state, char decimalPoint) {
    const Settings& settings = state.settings;
    const std::string& program = state.directories.program;
    return {{settings.ftpServer, settings.ftpUserName, settings.ftpPassword,
             state.transferMode == TransferMode::Passive},
            state.clientName,
            readServerAddresses(fsPath(program + kServerAddressesFileName)).importHost,
            program,
            state.directories.exportData,
            decimalPoint};
}

Send::Send(Feedback& feedback, SendView& view, FtpConnection& ftp, ZipPacker& packer)
    : feedback_(feedback)
    , view_(view)
    , ftp_(ftp)
    , packer_(packer)
    , journal_(feedback) {}

SendOutcome Send::send(const SendSettings& settings, std::size_t markedCount,
                       const std::function<void()>& writeFeed) {
    const SendFiles files = SendFiles::in(settings.programDir, settings.clientName);
    SendLock& lock = lockFor(settings);
    const SendLockGuard guard(lock);
    view_.sendBegins();
    feedback_.inform(informationTitle(),
                     text("Pro přenos je vybráno: ") + std::to_string(markedCount) +
                         text("  vozidel.  Nemáte-li aktivní připojení k internetu, připojte se "
                              "a pokračujte."),
                     TextAlign::Right);
    {
        const BusyCursor busy(feedback_);
        writeFeed();
    }
    if (view_.stopped()) {
        return SendOutcome::Stopped;
    }
    if (!confirm(files, settings)) {
        return SendOutcome::Declined;
    }
    return upload(settings);
}

bool Send::confirm(const SendFiles& files, const SendSettings& settings) {
    const std::string size = sizeText(regularFileSize(files.feed), settings.decimalPoint);
    Question question{questionTitle(),
                      text("Inzerce je připravena k odeslání - soubor má velikost ") + size +
                          text(" , komprimací se jeho velikost ještě zmenší, chcete jej "
                               "okamžitě odeslat? "),
                      "", false};
    preview(files, settings, question);
    return feedback_.ask(question);
}

// What the send changes on the server goes in front of the question; a send that would take
// off most of the offer asks as a warning whose default is No.
void Send::preview(const SendFiles& files, const SendSettings& settings, Question& question) {
    try {
        const FeedChanges changes =
            compareWithStored(SendHistory(settings.exportDataDir).storedFeeds(), files.feed);
        counts_ = changes.counts;
        question.details = changesDetails(changes);
        if (takesOffTooMany(changes)) {
            question.title = warningTitle();
            question.text = takeOffWarning(changes);
            question.warning = true;
        }
        question.text = changesSummary(changes) + "\n\n" + question.text;
    } catch (const Error& error) {
        question.text =
            cp1250::fromUtf8(czech::kChangesUnknown) + error.what() + "\n\n" + question.text;
    }
}

SendOutcome Send::upload(const SendSettings& settings) {
    const SendFiles files = SendFiles::in(settings.programDir, settings.clientName);
    const SendLockGuard guard(lockFor(settings));
    const BusyCursor busy(feedback_);
    // The preview has counted the feed already; only the upload step alone reads it here.
    const FeedCounts counts = counts_ ? *counts_ : countsOf(files);
    counts_.reset();
    packCancelled_ = false;
    connect(settings, counts);
    journal_.uploadBegins(settings.exportDataDir, counts);
    // The panel goes last, after the step's messages and the import call, however it ends.
    const UploadStepEnd stepEnd(view_);
    try {
        deliver(files);
    } catch (const std::exception& error) {
        fail(files, error);
        return SendOutcome::Failed;
    }
    return announceStored(files, settings);
}

void Send::connect(const SendSettings& settings, const FeedCounts& counts) {
    try {
        ftp_.connect(settings.login);
    } catch (const Error&) {
        // "Already connected." finds the running send's connection open: only the error, and
        // the running send's history stays its own.
        if (ftp_.isConnected()) {
            throw;
        }
        journal_.uploadBegins(settings.exportDataDir, counts);
        journal_.failed();
        feedback_.warn(warningTitle(), connectWarning("Kobrenta"), TextAlign::Right);
        throw;
    }
}

void Send::deliver(const SendFiles& files) {
    copyRegularFile(files.feed, files.copy);
    pack(files);
    view_.uploadBegins(QDateTime::currentDateTime());
    store(files);
    ftp_.disconnect();
}

// A pack that a guard refused or the user cancelled ends the send: the archive then still
// holds the previous send's feed, which must never be uploaded as this one.
void Send::pack(const SendFiles& files) {
    const PackOutcome outcome = packer_.pack(files.copy, files.archive);
    if (outcome.result == PackResult::Refused) {
        feedback_.inform(std::string(builtin::kApplicationTitle), outcome.refusal);
    }
    packCancelled_ = outcome.result == PackResult::Cancelled;
    if (outcome.result != PackResult::Packed) {
        throw errorText("Archiv nebyl zabalen.");
    }
}

void Send::store(const SendFiles& files) {
    ftp_.store(files.archive, files.remoteName);
    confirmStoredSize(files);
    journal_.stored(files.archive, files.feed);
}

// The completion reply alone does not prove that the whole archive arrived; the stored size
// does, where the server can tell it (one without SIZE is trusted as before).
void Send::confirmStoredSize(const SendFiles& files) {
    const std::optional<std::int64_t> stored = ftp_.size(files.remoteName);
    if (stored && *stored != regularFileSize(files.archive)) {
        throw errorText("Velikost archivu uloženého na serveru nesouhlasí s odeslaným souborem.");
    }
}

SendOutcome Send::announceStored(const SendFiles& files, const SendSettings& settings) {
    view_.uploadStored();
    removeFeed(files);
    feedback_.inform(informationTitle(), text("Data byla odeslána ke zpracování"));
    importAddress_ = importAddress(settings.importHost, settings.clientName);
    const std::optional<ImportAnswer> answer = view_.openImport(importAddress_);
    if (!answer) {
        return SendOutcome::ImportOpened;
    }
    return importAnswered(*answer) ? SendOutcome::Imported : SendOutcome::NotImported;
}

bool Send::importAnswered(const ImportAnswer& answer) {
    journal_.importAnswered(answer);
    return reportImportAnswer(feedback_, answer);
}

// Every failure after the connect: prg.ddd goes, the user is warned, and the connection is
// closed so that the next send does not meet "Already connected.". The error's own text is
// shown only where it names a cause the dealer can see to (a full disk, a silent server).
void Send::fail(const SendFiles& files, const std::exception& error) {
    if (packCancelled_ || view_.stopped()) {
        journal_.stopped();
    } else {
        journal_.failed();
    }
    removeFeed(files);
    ftp_.disconnect();
    feedback_.warn(warningTitle(), text("Při přenosu na server Kobrenta došlo k chybě, přenos "
                                        "zopakujte později") +
                                       causeLine(error));
}

SendLock& Send::lockFor(const SendSettings& settings) {
    const std::filesystem::path file = sendLockFile(settings.programDir);
    if (!lock_ || lock_->file() != file) {
        lock_ = std::make_unique<SendLock>(file);
    }
    return *lock_;
}

} // namespace kobrenta
