#include "transfer/ftpchannel.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/englishtexts.h"
#include "base/error.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace kobrenta {

namespace {

// The longest wait between two turns of the caller.
constexpr std::chrono::milliseconds kSlice{10};

// The length of the next poll: kSlice, or less when `end` comes sooner; nothing when `end`
// has passed.
std::optional<std::chrono::milliseconds> sliceUntil(std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        return std::nullopt;
    }
    return std::min(kSlice, left);
}

std::array<std::uint8_t, 4> addressBytes(const sockaddr_in& address) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, bytes.size());
    return bytes;
}

} // namespace

void FtpChannel::openControl(const HostAndPort& server) {
    connectWithin(control_, resolveHost(server.host, server.port));
}

void FtpChannel::command(const std::string& line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw errorText("Příkaz pro FTP server obsahuje nepovolený znak.");
    }
    sendAll(control_, line + "\r\n");
}

std::optional<FtpReply> FtpChannel::readReplyWithin(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (auto reply = replies_.next()) {
            return reply;
        }
        if (!receiveReplyBytes(deadline)) {
            return std::nullopt;
        }
    }
}

FtpReply FtpChannel::expect(std::initializer_list<int> codes) {
    FtpReply reply = readReply();
    if (std::find(codes.begin(), codes.end(), reply.code) == codes.end()) {
        throw Error(reply.text());
    }
    return reply;
}

// The data connection goes to the server the control connection talks to, whatever
// address the 227 reply names: a server must not be able to send the program elsewhere.
void FtpChannel::connectData(std::uint16_t port) {
    sockaddr_in address = control_.peerAddress();
    address.sin_port = htons(port);
    connectWithin(data_, address);
}

void FtpChannel::listenForData() {
    listener_ = Socket::listenOn(control_.localAddress());
    const sockaddr_in local = listener_.localAddress();
    command("PORT " + portArgument(addressBytes(local), ntohs(local.sin_port)));
    expect({200});
}

void FtpChannel::acceptData() {
    const Clock::time_point deadline = waitDeadline();
    while (!data_.isOpen()) {
        std::array<pollfd, 2> fds{{{listener_.fd(), POLLIN, 0}, {control_.fd(), POLLIN, 0}}};
        if (!waitFor(fds, deadline)) {
            throw stalled();
        }
        if (fds[0].revents != 0) {
            data_ = listener_.accept();
            if (data_.isOpen() && !fromControlPeer(data_)) {
                data_.close(); // another process on the way to the archive or the listing
            }
        } else if (fds[1].revents != 0) {
            receiveReplyBytes(deadline);
            if (const auto reply = replies_.next()) {
                throw Error(reply->text());
            }
        }
    }
    listener_.close();
}

void FtpChannel::beginUpload(std::int64_t size) {
    upload_ = {0, 0, 0, waitDeadline()};
    notifyBegin(TransferDirection::Write, size);
}

void FtpChannel::sendData(std::string_view bytes) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += kBlockSize) {
        sendBlock(bytes.substr(offset, kBlockSize));
        trackUpload();
        yieldTurn();
    }
}

// The kernel's send buffer takes a small archive whole at once; until the server has
// received it, the send is not over. A reply that comes first (the server's 226, or its
// refusal) ends the wait as well, and so does a failed data connection: the reply tells.
void FtpChannel::drainData() {
    std::array<pollfd, 2> fds{{{control_.fd(), POLLIN, 0}, {data_.fd(), 0, 0}}};
    while (trackUpload() < upload_.written && !uploadSlice(fds)) {
    }
}

// The whole listing must come within the wait limit: a photo host that drips it must not
// hold the send.
std::string FtpChannel::receiveData(std::size_t maxBytes) {
    const Clock::time_point deadline = waitDeadline();
    std::string bytes;
    for (;;) {
        awaitReady(data_, POLLIN, deadline);
        const auto count = data_.receive(receiveBuffer_.data(), receiveBuffer_.size());
        if (!count) {
            continue;
        }
        if (*count == 0) {
            break;
        }
        if (*count > maxBytes - bytes.size()) {
            throw errorText("Seznam souborů na serveru je příliš dlouhý.");
        }
        bytes.append(receiveBuffer_.data(), *count);
        notifyBlock(TransferDirection::Read, static_cast<std::int64_t>(bytes.size()));
    }
    data_.close();
    return bytes;
}

void FtpChannel::notifyBegin(TransferDirection direction, std::int64_t announcedSize) {
    if (observer_ != nullptr) {
        observer_->transferBegins(direction, announcedSize);
    }
}

void FtpChannel::notifyBlock(TransferDirection direction, std::int64_t bytesSoFar) {
    if (observer_ != nullptr) {
        observer_->blockDone(direction, bytesSoFar);
    }
}

void FtpChannel::stop() {
    if (control_.isOpen()) {
        constexpr std::string_view abort = "ABOR\r\n";
        try {
            control_.send(abort.data(), abort.size());
        } catch (const Error&) {
            // The connection is being closed anyway.
        }
    }
    closeAll();
}

void FtpChannel::closeAll() {
    data_.close();
    listener_.close();
    control_.close();
    replies_.clear();
}

// --- Replies and sending -----------------------------------------------------------------

// A reply must be whole within the wait limit, all its lines: a server that drips it byte by
// byte, or sends lines of a reply that never ends, fails like a silent one.
FtpReply FtpChannel::readReply() {
    const Clock::time_point deadline = waitDeadline();
    for (;;) {
        if (auto reply = replies_.next()) {
            return std::move(*reply);
        }
        if (!receiveReplyBytes(deadline)) {
            throw stalled();
        }
    }
}

// Receives what the control connection has brought; false when the deadline passes first.
bool FtpChannel::receiveReplyBytes(Clock::time_point deadline) {
    if (!waitReady(control_, POLLIN, deadline)) {
        return false;
    }
    const auto count = control_.receive(receiveBuffer_.data(), receiveBuffer_.size());
    if (!count) {
        return true;
    }
    if (*count == 0) {
        throw errorText("Server ukončil spojení.");
    }
    replies_.append({receiveBuffer_.data(), *count});
    return true;
}

void FtpChannel::sendAll(Socket& socket, std::string_view bytes) {
    const Clock::time_point deadline = waitDeadline();
    while (!bytes.empty()) {
        bytes.remove_prefix(socket.send(bytes.data(), bytes.size()));
        if (!bytes.empty()) {
            awaitReady(socket, POLLOUT, deadline);
        }
    }
}

// Whether a data connection comes from the server; one whose peer is already gone does not.
bool FtpChannel::fromControlPeer(const Socket& data) const {
    try {
        return data.peerAddress().sin_addr.s_addr == control_.peerAddress().sin_addr.s_addr;
    } catch (const Error&) {
        return false;
    }
}

void FtpChannel::connectWithin(Socket& target, const sockaddr_in& address) {
    target = Socket::startConnect(address);
    if (!waitReady(target, POLLOUT, Clock::now() + connectTimeout_)) {
        target.close();
        throw Error(std::string(english::kConnectTimedOut));
    }
    target.connectResult(address);
}

// --- The upload's bytes --------------------------------------------------------------------

// Writes one block, waiting while the send queue is full.
void FtpChannel::sendBlock(std::string_view block) {
    std::array<pollfd, 1> writable{{{data_.fd(), POLLOUT, 0}}};
    for (;;) {
        const std::size_t sent = data_.send(block.data(), block.size());
        upload_.written += static_cast<std::int64_t>(sent);
        block.remove_prefix(sent);
        if (block.empty()) {
            return;
        }
        while (!uploadSlice(writable)) {
        }
    }
}

// Notifies what the server has received when it has grown, and returns it. Each further
// kProgressStep received sets the upload's deadline anew: a server that takes less within the
// wait limit (one that reads a byte now and then) fails the upload.
std::int64_t FtpChannel::trackUpload() {
    const auto queued = static_cast<std::int64_t>(data_.unacknowledgedBytes());
    const std::int64_t received = std::max(upload_.written - queued, upload_.received);
    if (received > upload_.received) {
        upload_.received = received;
        notifyBlock(TransferDirection::Write, received);
    }
    if (received - upload_.receivedAtDeadline >= kProgressStep) {
        upload_.receivedAtDeadline = received;
        upload_.deadline = waitDeadline();
    }
    return received;
}

// One slice of an upload's wait, after a look at what the server has received; true when
// one of `fds` is ready.
bool FtpChannel::uploadSlice(std::span<pollfd> fds) {
    trackUpload();
    const std::optional<std::chrono::milliseconds> slice = sliceUntil(upload_.deadline);
    if (!slice) {
        throw stalled();
    }
    return pollSlice(fds, *slice);
}

// --- Waiting -----------------------------------------------------------------------------

// Waits until the socket is ready for `events`; fails when the deadline passes first.
void FtpChannel::awaitReady(const Socket& socket, short events, Clock::time_point deadline) {
    if (!waitReady(socket, events, deadline)) {
        throw stalled();
    }
}

// Waits until the socket is ready for `events`; false when the deadline passed first.
bool FtpChannel::waitReady(const Socket& socket, short events, Clock::time_point deadline) {
    pollfd fd{socket.fd(), events, 0};
    return waitFor({&fd, 1}, deadline);
}

// Polls in slices and gives the caller its turn after each; true as soon as one of `fds` is
// ready, false when the deadline passed first.
bool FtpChannel::waitFor(std::span<pollfd> fds, Clock::time_point deadline) {
    for (;;) {
        const std::optional<std::chrono::milliseconds> slice = sliceUntil(deadline);
        if (!slice) {
            return false;
        }
        if (pollSlice(fds, *slice)) {
            return true;
        }
    }
}

// One poll of at most `slice`, then the caller's turn; true when one of `fds` is ready.
bool FtpChannel::pollSlice(std::span<pollfd> fds, std::chrono::milliseconds slice) {
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
    if (ready < 0 && errno != EINTR) {
        throw systemError(cp1250::fromUtf8(czech::kConnectionError), errno);
    }
    yieldTurn();
    return ready > 0;
}

Error FtpChannel::stalled() const {
    return errorText("Server neodpovídá déle než " + std::to_string(waitLimit_.count()) + " s.")
        .namingCause();
}

// Gives the caller its turn. When the caller asks for a stop, or has stopped the connection
// itself, the operation that waited fails.
void FtpChannel::yieldTurn() {
    if (idle_ != nullptr) {
        idle_->idle();
        if (idle_->stopRequested()) {
            stop();
        }
    }
    if (!control_.isOpen()) {
        throw errorText("Přenos byl přerušen.");
    }
}

} // namespace kobrenta
