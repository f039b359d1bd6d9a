#pragma once

// The send: the command that turns the marked vehicles into the feed, asks, and delivers it
// to the ad server (the window's "Odeslat inzerci na Kobrenta"), and its upload step alone
// (the hidden "Odešli XML", for a feed that is already there). The window and the batch mode
// run the same code; they differ only in their Feedback and their SendView.

#include "base/feedback.h"
#include "transfer/ftpconnection.h"
#include "workflow/importcall.h"
#include "workflow/sendfiles.h"
#include "workflow/sendhistory.h"
#include "workflow/sendlock.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kobrenta {

struct RunState;

class ZipPacker;

// What the window shows of a send besides its message boxes.
class SendView {
public:
    virtual ~SendView() = default;
    // A send command begins: the result page's close button is disabled.
    virtual void sendBegins() = 0;
    // The archive is packed and its upload begins now: the progress panel is shown.
    virtual void uploadBegins(const QDateTime& startTime) = 0;
    // The archive is stored and the connection closed: the amount label is cleared (a failed
    // upload keeps it); the panel still shows.
    virtual void uploadStored() = 0;
    // The upload step is over, stored or not: the panel is hidden. It comes last, after the
    // step's messages and, for a stored archive, after the import address was opened.
    virtual void uploadEnds() = 0;
    // The archive is stored: show the result page and open the import address there. The
    // batch mode fetches it at once and returns the answer; the window returns nothing and
    // hands the answer to Send::importAnswered when its page has loaded.
    virtual std::optional<ImportAnswer> openImport(const std::string& address) = 0;
    // Whether the user stopped the send (STOP, or the window closing meanwhile). Before the
    // upload begins (the window closing while the feed is written) the send then ends before
    // its question; a failed upload is then recorded as stopped. The batch never stops.
    virtual bool stopped() const { return false; }
};

// Everything a send reads, filled by the caller at the moment of use: the window from its
// settings page (saved or not), the batch mode from the settings file.
struct SendSettings {
    FtpLogin login;
    std::string clientName;    // as Sys_Nast.txt holds it
    std::string importHost;    // host[:port] of the import address
    std::string programDir;    // ends in "/"
    std::string exportDataDir; // ends in "/"; holds the send history
    char decimalPoint = '.';
};

// The send's settings from the settings file and the start files: what the batch mode uses,
// where the window reads its edit boxes instead. `decimalPoint` is the locale's.
SendSettings sendSettingsOf(const RunState& state, char decimalPoint);

enum class SendOutcome {
    Declined,     // the user answered No: prg.ddd stays for a later upload
    Stopped,      // stopped before the question (the window closes): prg.ddd stays
    Failed,       // the upload failed after the connect: prg.ddd is deleted
    ImportOpened, // the archive is stored and the import address opened, answer to come
    Imported,     // the archive is stored and the import confirmed
    NotImported,  // the archive is stored but the import was not confirmed
};

class Send {
public:
    // The connection and the packer live as long as the window; so does the send.
    Send(Feedback& feedback, SendView& view, FtpConnection& ftp, ZipPacker& packer);

    // The send command. `markedCount` is told first; `writeFeed` writes prg.ddd (with the
    // wait cursor shown). Errors of the feed writer and of the connect end the command as
    // Error, after the messages of the failure table; every other failure of the upload is
    // its warning and the outcome Failed.
    SendOutcome send(const SendSettings& settings, std::size_t markedCount,
                     const std::function<void()>& writeFeed);
    // The upload step alone, for the prg.ddd that is there; asks nothing.
    SendOutcome upload(const SendSettings& settings);

    // The import address answered (the window's page has loaded): the user is told whether
    // the ad server took the vehicles, and the send's history line is written. Returns
    // whether the import was confirmed.
    bool importAnswered(const ImportAnswer& answer);

    // The import address of the last upload ("" before one).
    const std::string& lastImportAddress() const { return importAddress_; }

private:
    bool confirm(const SendFiles& files, const SendSettings& settings);
    void preview(const SendFiles& files, const SendSettings& settings, Question& question);
    void connect(const SendSettings& settings, const FeedCounts& counts);
    void deliver(const SendFiles& files);
    void pack(const SendFiles& files);
    void store(const SendFiles& files);
    void confirmStoredSize(const SendFiles& files);
    SendOutcome announceStored(const SendFiles& files, const SendSettings& settings);
    void fail(const SendFiles& files, const std::exception& error);
    SendLock& lockFor(const SendSettings& settings);

    Feedback& feedback_;
    SendView& view_;
    FtpConnection& ftp_;
    ZipPacker& packer_;
    SendJournal journal_;
    std::optional<FeedCounts> counts_; // of the feed the preview read
    bool packCancelled_ = false;       // by the user, in the running upload
    std::unique_ptr<SendLock> lock_;
    std::string importAddress_;
};

} // namespace kobrenta
