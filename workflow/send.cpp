#include "workflow/send.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/feedback.h"
#include "base/paths.h"
#include "transfer/zippacker.h"
#include "workflow/importcall.h"

#include <filesystem>

namespace kobrenta {
namespace {

std::string text(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

const std::string& informationTitle() {
    static const std::string title = text("Informace ...");
    return title;
}

const std::string& warningTitle() {
    static const std::string title = text("Varování ...");
    return title;
}

// The busy cursor for a scope, however the scope is left.
class BusyCursor {
public:
    explicit BusyCursor(Feedback& feedback)
        : feedback_(feedback) {
        feedback_.setBusy(true);
    }
    ~BusyCursor() { feedback_.setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Feedback& feedback_;
};

void removeFeed(const SendFiles& files) noexcept {
    std::error_code ignored;
    std::filesystem::remove(files.feed, ignored);
}

} // namespace

Send::Send(Feedback& feedback, SendView& view, FtpConnection& ftp, ZipPacker& packer)
    : feedback_(feedback)
    , view_(view)
    , ftp_(ftp)
    , packer_(packer) {}

SendOutcome Send::send(const SendSettings& settings, std::size_t markedCount,
                       const std::function<void()>& writeFeed) {
    const SendFiles files = SendFiles::in(settings.programDir, settings.clientName);
    SendLock& lock = lockFor(settings);
    const SendLockGuard guard(lock);
    view_.sendBegins();
    feedback_.inform(informationTitle(),
                     text("Pro přenos je vybráno: ") + std::to_string(markedCount) +
                         text("  vozidel.  Nemáte-li aktivní připojení k internetu, připojte se "
                              "a pokračujte."));
    {
        const BusyCursor busy(feedback_);
        writeFeed();
    }
    if (!confirm(files, settings)) {
        return SendOutcome::Declined;
    }
    return upload(settings);
}

bool Send::confirm(const SendFiles& files, const SendSettings& settings) {
    const std::string size = sizeText(regularFileSize(files.feed), settings.decimalPoint);
    return feedback_.askYesNo(
        text("Dotaz ..."), text("Inzerce je připravena k odeslání - soubor má velikost ") + size +
                               text(" , komprimací se jeho velikost ještě zmenší, chcete jej "
                                    "okamžitě odeslat? "));
}

SendOutcome Send::upload(const SendSettings& settings) {
    const SendFiles files = SendFiles::in(settings.programDir, settings.clientName);
    const SendLockGuard guard(lockFor(settings));
    const BusyCursor busy(feedback_);
    connect(settings);
    try {
        deliver(files);
    } catch (const std::exception&) {
        fail(files);
        return SendOutcome::Failed;
    }
    announceStored(files, settings);
    return SendOutcome::ImportOpened;
}

void Send::connect(const SendSettings& settings) {
    try {
        ftp_.connect(settings.login);
    } catch (const Error&) {
        // "Already connected." finds the running send's connection open: only the error.
        if (ftp_.isConnected()) {
            throw;
        }
        feedback_.warn(warningTitle(),
                       text("Nepodařilo se připojit k serveru Kobrenta, zkontrolujte připojení "
                            "k internetu a znovu vyzkoušejte"));
        throw;
    }
}

void Send::deliver(const SendFiles& files) {
    copyRegularFile(files.feed, files.copy);
    pack(files);
    view_.uploadBegins(QDateTime::currentDateTime());
    store(files);
    ftp_.disconnect();
    view_.uploadEnds();
}

// A pack that a guard refused or the user cancelled ends the send: the archive then still
// holds the previous send's feed, which must never be uploaded as this one.
void Send::pack(const SendFiles& files) {
    if (packer_.pack(files.copy, files.archive) != PackResult::Packed) {
        throw errorText("Archiv nebyl zabalen.");
    }
}

void Send::store(const SendFiles& files) {
    ftp_.store(files.archive, files.remoteName);
}

void Send::announceStored(const SendFiles& files, const SendSettings& settings) {
    removeFeed(files);
    feedback_.inform(informationTitle(), text("Data byla odeslána ke zpracování"));
    importAddress_ = importAddress(settings.importHost, settings.clientName);
    view_.openImport(importAddress_);
}

// Every failure after the connect: prg.ddd goes, the user is warned (the error's own text is
// not shown), and the connection is closed so that the next send does not meet "Already
// connected.".
void Send::fail(const SendFiles& files) {
    removeFeed(files);
    ftp_.disconnect();
    feedback_.warn(warningTitle(), text("Při přenosu na server Kobrenta došlo k chybě, přenos "
                                        "zopakujte později"));
    view_.uploadEnds();
}

SendLock& Send::lockFor(const SendSettings& settings) {
    const std::filesystem::path file = fsPath(settings.programDir + "prg.lock");
    if (!lock_ || lock_->file() != file) {
        lock_ = std::make_unique<SendLock>(file);
    }
    return *lock_;
}

} // namespace kobrenta
