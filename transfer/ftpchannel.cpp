#include "transfer/ftpchannel.h"

#include "base/cp1250.h"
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
std::optional<std::chrono::milliseconds>
sliceUntil(std::optional<std::chrono::steady_clock::time_point> end) {
    if (!end) {
        return kSlice;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*end - std::chrono::steady_clock::now());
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
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        receiveReplyBytes(deadline);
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
    while (!data_.isOpen()) {
        std::array<pollfd, 2> fds{{{listener_.fd(), POLLIN, 0}, {control_.fd(), POLLIN, 0}}};
        waitFor(fds, std::nullopt);
        if (fds[0].revents != 0) {
            data_ = listener_.accept();
            if (data_.isOpen() && !fromControlPeer(data_)) {
                data_.close(); // another process on the way to the archive or the listing
            }
        } else if (fds[1].revents != 0) {
            receiveReplyBytes();
            if (const auto reply = replies_.next()) {
                throw Error(reply->text());
            }
        }
    }
    listener_.close();
}

std::int64_t FtpChannel::sendData(std::string_view bytes, std::int64_t sentBefore) {
    std::int64_t total = sentBefore;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kBlockSize) {
        const auto block = bytes.substr(offset, kBlockSize);
        sendAll(data_, block);
        total += static_cast<std::int64_t>(block.size());
        notifyBlock(TransferDirection::Write, total);
        yieldTurn();
    }
    return total;
}

std::string FtpChannel::receiveData(std::size_t maxBytes) {
    std::string bytes;
    for (;;) {
        waitReady(data_, POLLIN);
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

FtpReply FtpChannel::readReply() {
    for (;;) {
        if (auto reply = replies_.next()) {
            return std::move(*reply);
        }
        receiveReplyBytes();
    }
}

// Receives what the control connection has brought; nothing when the deadline passes first.
void FtpChannel::receiveReplyBytes(std::optional<Clock::time_point> deadline) {
    if (!waitReady(control_, POLLIN, deadline)) {
        return;
    }
    const auto count = control_.receive(receiveBuffer_.data(), receiveBuffer_.size());
    if (!count) {
        return;
    }
    if (*count == 0) {
        throw errorText("Server ukončil spojení.");
    }
    replies_.append({receiveBuffer_.data(), *count});
}

void FtpChannel::sendAll(Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        bytes.remove_prefix(socket.send(bytes.data(), bytes.size()));
        if (!bytes.empty()) {
            waitReady(socket, POLLOUT);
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

// --- Waiting -----------------------------------------------------------------------------

// Waits until the socket is ready for `events`; false when the deadline passed first.
bool FtpChannel::waitReady(const Socket& socket, short events,
                           std::optional<Clock::time_point> deadline) {
    pollfd fd{socket.fd(), events, 0};
    return waitFor({&fd, 1}, deadline);
}

// Polls in slices and gives the caller its turn after each; true as soon as one of `fds` is
// ready, false when the deadline passed first. A wait without a deadline of its own ends by
// the no-progress limit, when one is set.
bool FtpChannel::waitFor(std::span<pollfd> fds, std::optional<Clock::time_point> deadline) {
    const std::optional<Clock::time_point> end = deadline ? deadline : stallDeadline();
    for (;;) {
        const std::optional<std::chrono::milliseconds> slice = sliceUntil(end);
        if (!slice && deadline) {
            return false;
        }
        if (!slice) {
            throw stalled();
        }
        if (pollSlice(fds, *slice)) {
            return true;
        }
    }
}

std::optional<FtpChannel::Clock::time_point> FtpChannel::stallDeadline() const {
    if (!noProgressLimit_) {
        return std::nullopt;
    }
    return Clock::now() + *noProgressLimit_;
}

// One poll of at most `slice`, then the caller's turn; true when one of `fds` is ready.
bool FtpChannel::pollSlice(std::span<pollfd> fds, std::chrono::milliseconds slice) {
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
    if (ready < 0 && errno != EINTR) {
        throw systemError(cp1250::fromUtf8("Chyba spojení se serverem"), errno);
    }
    yieldTurn();
    return ready > 0;
}

Error FtpChannel::stalled() const {
    return errorText("Server neodpovídá déle než " + std::to_string(noProgressLimit_->count()) +
                     " s.");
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
