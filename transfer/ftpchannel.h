#pragma once

// Inside the FTP connection: its sockets and every wait on them. The channel sends commands
// and reads replies on the control connection, opens the data connection in either mode and
// moves its bytes; the connection (ftpconnection.cpp) puts these together into the steps of
// a login, an upload and a listing.
//
// Every wait is cut into slices of at most 10 ms, each followed by the caller's turn: the
// Idle runs, and a stop it asks for (or a stop() from inside it) makes the wait fail. Every
// wait also has a deadline, set when it begins and never moved by a byte that arrives: a
// reply (all its lines), a listing, the server's data connection must be complete within the
// wait limit, and an upload must bring each further kProgressStep bytes to the server within
// it. A wait that passes its deadline fails with "Server neodpovídá déle než N s.".
//
// The upload is written in large blocks, so that the system calls cost little beside the
// bytes; the data connection never blocks, so a block that does not fit waits in slices like
// everything else, and the caller's turn comes after every block written and every slice.

#include "base/error.h"
#include "base/idle.h"
#include "transfer/ftpprotocol.h"
#include "transfer/socket.h"
#include "transfer/transferobserver.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct pollfd;

namespace kobrenta {

class FtpChannel {
public:
    // The largest block written to a data connection in one system call.
    static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
    // An upload whose server takes less than this within the wait limit has stalled.
    static constexpr std::int64_t kProgressStep = 1024;

    void setIdle(Idle* idle) { idle_ = idle; }
    void setObserver(TransferObserver* observer) { observer_ = observer; }
    void setConnectTimeout(std::chrono::milliseconds limit) { connectTimeout_ = limit; }
    void setWaitLimit(std::chrono::seconds limit) { waitLimit_ = limit; }

    bool isOpen() const { return control_.isOpen(); }
    // Whether an operation runs, so that another one started from inside the Idle is refused.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    void openControl(const HostAndPort& server);
    // Sends one command line; refuses a line with CR, LF or NUL inside.
    void command(const std::string& line);
    // The next reply; Error with its text unless its code is one of `codes`.
    FtpReply expect(std::initializer_list<int> codes);
    // The next reply, or nothing when it has not come within `limit`.
    std::optional<FtpReply> readReplyWithin(std::chrono::milliseconds limit);

    // Passive mode: connects the data connection to `port` of the control connection's peer.
    void connectData(std::uint16_t port);
    // Active mode: listens for the server's data connection and sends PORT for it.
    void listenForData();
    // Active mode: waits for the server's data connection, taking it only from the address
    // of the control connection's peer. A reply that comes instead (425 and the like) means
    // the server has given up.
    void acceptData();
    // An upload of `size` bytes begins: notifies its beginning and starts counting.
    void beginUpload(std::int64_t size);
    // Writes `bytes` in blocks of at most kBlockSize, each followed by the caller's turn. The
    // notifications count what the server has received: the bytes written less those still
    // in the send queue, so that a progress display reaches the end only when the server does.
    void sendData(std::string_view bytes);
    // After the last block: waits, still notifying, until the server has received every byte
    // or a reply comes first.
    void drainData();
    // Receives the data connection's bytes until the server closes it; Error when they
    // exceed `maxBytes`.
    std::string receiveData(std::size_t maxBytes);
    void closeData() { data_.close(); }

    void notifyBegin(TransferDirection direction, std::int64_t announcedSize);

    // Sends ABOR without awaiting a reply and closes every connection.
    void stop();
    void closeAll();

private:
    using Clock = std::chrono::steady_clock;

    // The most read from the control connection or a listing at once.
    static constexpr std::size_t kReceiveSize = 1024;

    // The bytes of the running upload: written to the data connection, and received by the
    // server as far as the last look at the send queue told.
    struct Upload {
        std::int64_t written = 0;
        std::int64_t received = 0;
        std::int64_t receivedAtDeadline = 0; // when the deadline was last set
        Clock::time_point deadline;
    };

    FtpReply readReply();
    bool receiveReplyBytes(Clock::time_point deadline);
    bool fromControlPeer(const Socket& data) const;
    void sendAll(Socket& socket, std::string_view bytes);
    void connectWithin(Socket& target, const sockaddr_in& address);
    void notifyBlock(TransferDirection direction, std::int64_t bytesSoFar);

    void sendBlock(std::string_view block);
    std::int64_t trackUpload();
    bool uploadSlice(std::span<pollfd> fds);

    Clock::time_point waitDeadline() const { return Clock::now() + waitLimit_; }
    void awaitReady(const Socket& socket, short events, Clock::time_point deadline);
    bool waitReady(const Socket& socket, short events, Clock::time_point deadline);
    bool waitFor(std::span<pollfd> fds, Clock::time_point deadline);
    bool pollSlice(std::span<pollfd> fds, std::chrono::milliseconds slice);
    void yieldTurn();
    Error stalled() const;

    Socket control_;
    Socket data_;
    Socket listener_;
    FtpReplyReader replies_;
    bool busy_ = false;
    Idle* idle_ = nullptr;
    TransferObserver* observer_ = nullptr;
    std::chrono::milliseconds connectTimeout_{0};
    std::chrono::seconds waitLimit_{0};
    Upload upload_;
    std::array<char, kReceiveSize> receiveBuffer_{};
};

} // namespace kobrenta
