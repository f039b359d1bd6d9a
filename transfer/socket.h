#pragma once

// The TCP sockets of the FTP connection: IPv4, non-blocking from the start, so that the
// connection can cut every wait into short slices. A Socket owns its descriptor. Failures
// throw Error with the system's reason in the text.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>

namespace kobrenta {

class Socket {
public:
    Socket() = default;
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Starts connecting a new socket; check the outcome with connectResult() once the
    // socket is writable.
    static Socket startConnect(const sockaddr_in& address);
    // A new socket listening on the address (port 0: one chosen by the system).
    static Socket listenOn(sockaddr_in address);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Throws Error when the connect to `address` that startConnect() began has failed.
    void connectResult(const sockaddr_in& address) const;
    // Takes a connection that waits on a listening socket; a closed Socket when none waits.
    Socket accept();
    // Sends what fits without waiting; the count sent, 0 when the socket is full.
    std::size_t send(const char* data, std::size_t size);
    // Receives what has arrived without waiting: the count, 0 at the end of the stream,
    // nothing when no data waits.
    std::optional<std::size_t> receive(char* data, std::size_t size);
    // Bytes sent that the peer has not acknowledged yet (the send queue); 0 where the system
    // cannot tell.
    std::size_t unacknowledgedBytes() const;

    sockaddr_in localAddress() const;
    sockaddr_in peerAddress() const;

private:
    explicit Socket(int fd)
        : fd_(fd) {}

    int fd_ = -1;
};

// Looks up the IPv4 address of a host name or address. The lookup blocks. Throws Error
// when the host is not found.
sockaddr_in resolveHost(const std::string& host, std::uint16_t port);

// "a.b.c.d:port".
std::string describe(const sockaddr_in& address);

} // namespace kobrenta
