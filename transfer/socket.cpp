/*
 * Wraps IPv4 TCP sockets as non-blocking, close-on-exec descriptors and turns each system call's
 * outcome into a return value or a thrown error that carries a text and the error number. A
 * connect is only started here; its outcome is read later through connectResult, once the caller
 * sees the socket writable. accept, send and receive never wait: "nothing yet" comes back as a
 * closed Socket, 0 or nullopt. A Socket owns its descriptor, so a move leaves the source at -1,
 * and close resets to -1, which makes a second close or the destructor do nothing.
 */
#include "transfer/socket.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/error.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kobrenta {

namespace {

[[noreturn]] void throwSystemError(std::string_view what, int error) {
    throw systemError(cp1250::fromUtf8(std::string(what)), error);
}

int newSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throwSystemError("Nelze vytvořit spojení", errno);
    }
    return fd;
}

// `query` is getsockname or getpeername, which share one signature; `length` starts at the
// buffer's size.
sockaddr_in socketAddress(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throwSystemError("Chyba spojení", errno);
    }
    return address;
}

} // namespace

Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Socket Socket::startConnect(const sockaddr_in& address) {
    Socket socket(newSocket());
    // EINPROGRESS is the usual answer of a non-blocking connect, not a failure: the real outcome
    // arrives later in SO_ERROR.
    if (::connect(socket.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        throwSystemError("Nelze se připojit k " + describe(address), errno);
    }
    return socket;
}

Socket Socket::listenOn(sockaddr_in address) {
    Socket socket(newSocket());
    // Port 0 lets the system choose a free port, which localAddress reads back; the backlog of 1
    // queues a single pending connection.
    address.sin_port = 0;
    if (::bind(socket.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.fd_, 1) != 0) {
        throwSystemError("Nelze otevřít datové spojení", errno);
    }
    return socket;
}

void Socket::close() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

void Socket::connectResult(const sockaddr_in& address) const {
    int error = 0;
    socklen_t length = sizeof error;
    // If getsockopt fails, its own errno is reported as the connect's failure; an SO_ERROR of 0
    // means connected.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        throwSystemError("Nelze se připojit k " + describe(address), error);
    }
}

Socket Socket::accept() {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // On EAGAIN, EWOULDBLOCK or EINTR, `fd` is -1, so the Socket returned is closed.
    if (fd < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        throwSystemError("Nelze přijmout datové spojení", errno);
    }
    return Socket(fd);
}

std::size_t Socket::send(const char* data, std::size_t size) {
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE;
        // EINTR retries the call.
        const auto sent = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (sent >= 0) {
            return static_cast<std::size_t>(sent);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        if (errno != EINTR) {
            throwSystemError(czech::kConnectionError, errno);
        }
    }
}

std::optional<std::size_t> Socket::receive(char* data, std::size_t size) {
    for (;;) {
        const auto received = ::recv(fd_, data, size, 0);
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            throwSystemError(czech::kConnectionError, errno);
        }
    }
}

std::size_t Socket::unacknowledgedBytes() const {
    int queued = 0;
    // A failed ioctl, or a negative count, is reported as 0 bytes queued.
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) {
        return 0;
    }
    return static_cast<std::size_t>(queued);
}

sockaddr_in Socket::localAddress() const {
    return socketAddress(fd_, ::getsockname);
}

sockaddr_in Socket::peerAddress() const {
    return socketAddress(fd_, ::getpeername);
}

sockaddr_in resolveHost(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        throw Error("Server " + host + cp1250::fromUtf8(" nebyl nalezen."));
    }
    // Only the first result is used, and it is copied out before freeaddrinfo frees the list.
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);
    return address;
}

std::string describe(const sockaddr_in& address) {
    // The zeroed buffer leaves the text empty if inet_ntop fails.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace kobrenta
