#pragma once

// The program's FTP client (RFC 959): one logged-in control connection through which the
// ad server receives the archive and the photo host lists the dealer's photos.
//
// It runs on the caller's thread. Every wait is cut into slices of at most 10 ms, each
// followed by a call of the Idle, and the Idle is called after every block written as well
// (a write never waits: what does not fit waits in slices); so a window that processes its
// events there stays responsive. When the Idle then reports a stop (or calls stop() itself),
// the running operation fails. Another connect from inside the Idle fails with "Already
// connected."; the Idle must not destroy the connection. No wait lasts for ever, in the
// window or without one: each has a limit of its own (setConnectTimeout, setWaitLimit).
//
// Every failure throws Error and leaves the connection closed, so the next connect starts
// afresh. The one exception is "Already connected.": it leaves the connection that is open
// (or being opened) alone.

#include "base/idle.h"
#include "transfer/transferobserver.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kobrenta {

class FtpChannel;

// What a connect needs, filled by the caller at the moment of use.
struct FtpLogin {
    std::string host; // a name or IPv4 address, optionally followed by ":port"
    std::string user;
    std::string password;
    bool passive = true; // false: active mode (PORT)
};

// The answer of a name listing, one entry per line the server sent.
struct NameListing {
    std::vector<std::string> names;
    bool aborted = false; // the server cut the listing short (426 or 450): names so far
};

class FtpConnection {
public:
    // The largest block written to a data connection in one system call: as much as curl
    // writes, so that the calls cost little beside the bytes.
    static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{120'000};
    static constexpr std::chrono::seconds kDefaultWaitLimit{120};

    FtpConnection();
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Called during every wait and after every block; nullptr for none.
    void setIdle(Idle* idle);
    void setObserver(TransferObserver* observer);
    // The time limit of each TCP connect (control and passive data connection).
    void setConnectTimeout(std::chrono::milliseconds limit);
    // The limit of every other wait, kDefaultWaitLimit unless set: a reply must be whole (all
    // its lines), a listing complete and, in active mode, the server's data connection there
    // within it; an upload must bring each further 1024 bytes to the server within it. A byte
    // that trickles in does not move the limit on. A wait that reaches it fails with "Server
    // neodpovídá déle než N s.".
    void setWaitLimit(std::chrono::seconds limit);

    // Connects and logs in: greeting, USER (PASS only when asked for), TYPE I, SYST.
    void connect(const FtpLogin& login);
    bool isConnected() const;

    // Stores a local file on the server under `remoteName`, in blocks of at most kBlockSize.
    // The file must be a regular file. The block notifications count the bytes the server has
    // received, not those handed to the system, and go on after the last block is written
    // until the server has them all. A transfer that the server reports as aborted (426, 450)
    // is a failure; its second reply is awaited at most 10 s.
    void store(const std::filesystem::path& file, const std::string& remoteName);
    // Lists the names of `path` (NLST). A listing of more than 32 MB fails.
    NameListing listNames(const std::string& path);
    // The size in bytes of the stored file `remoteName` (SIZE, RFC 3659); nothing when the
    // server does not know the command (500, 502). Any other reply is a failure.
    std::optional<std::int64_t> size(const std::string& remoteName);

    // Aborts whatever runs: sends ABOR without awaiting a reply, then closes the data and the
    // control connection. Safe to call from inside the Idle.
    void stop();
    // Closes every connection; no QUIT is sent.
    void disconnect();

private:
    std::unique_ptr<FtpChannel> channel_; // the sockets and every wait on them
    bool passive_ = true;
};

} // namespace kobrenta
