#include "transfer/ftpconnection.h"

#include "base/cp1250.h"
#include "base/englishtexts.h"
#include "base/error.h"
#include "base/textfile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <poll.h>
#include <system_error>

namespace kobrenta {

namespace {

// The longest wait between two calls of the Idle.
constexpr std::chrono::milliseconds kSlice{10};
// The file of an upload is read in chunks of this size and written in blocks.
constexpr std::size_t kFileChunk = 64 * 1024;

bool isAbortCode(int code) {
    return code == 426 || code == 450;
}

std::array<std::uint8_t, 4> addressBytes(const sockaddr_in& address) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, bytes.size());
    return bytes;
}

Error fileError(const std::filesystem::path& file, std::string_view what) {
    return Error(cp1250::fromUtf8("Soubor " + file.string() + " " + std::string(what)));
}

} // namespace

// Marks an operation as running, so that the Idle cannot start another one on the same
// connection, and closes the connection when the operation ends by an exception.
class FtpConnection::Operation {
public:
    explicit Operation(FtpConnection& connection)
        : connection_(connection) {
        connection_.busy_ = true;
    }
    ~Operation() {
        connection_.busy_ = false;
        if (std::uncaught_exceptions() > exceptions_) {
            connection_.closeAll();
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    FtpConnection& connection_;
    int exceptions_ = std::uncaught_exceptions();
};

FtpConnection::FtpConnection() = default;

FtpConnection::~FtpConnection() = default;

void FtpConnection::connect(const FtpLogin& login) {
    if (busy_ || control_.isOpen()) {
        throw Error(std::string(english::kAlreadyConnected));
    }
    Operation operation(*this);
    passive_ = login.passive;
    openControl(parseHostSetting(login.host));
    readGreeting();
    logIn(login);
    setImageType();
    querySystem();
}

void FtpConnection::store(const std::filesystem::path& file, const std::string& remoteName) {
    requireReady();
    Operation operation(*this);
    std::ifstream source(file, std::ios::binary);
    if (!source) {
        throw fileError(file, "nelze otevřít.");
    }
    openUploadData(remoteName);
    sendFile(source, file);
    const FtpReply completion = readCompletion();
    if (isAbortCode(completion.code)) {
        throw Error(completion.text());
    }
}

NameListing FtpConnection::listNames(const std::string& path) {
    requireReady();
    Operation operation(*this);
    openListingData(path);
    const std::string text = receiveListing();
    const FtpReply completion = readCompletion();
    return {splitLines(text), isAbortCode(completion.code)};
}

void FtpConnection::stop() {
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

void FtpConnection::disconnect() {
    closeAll();
}

// --- Connect and login -------------------------------------------------------------------

void FtpConnection::openControl(const HostAndPort& server) {
    connectWithin(control_, resolveHost(server.host, server.port));
}

void FtpConnection::readGreeting() {
    expect({220});
}

void FtpConnection::logIn(const FtpLogin& login) {
    command("USER " + login.user);
    if (expect({230, 331}).code == 331) {
        command("PASS " + login.password);
        expect({230});
    }
}

void FtpConnection::setImageType() {
    command("TYPE I");
    expect({200});
}

void FtpConnection::querySystem() {
    command("SYST");
    expect({200, 215, 500});
}

// --- Data connections --------------------------------------------------------------------

// In passive mode STOR goes out before the data connection is opened.
void FtpConnection::openUploadData(const std::string& remoteName) {
    if (passive_) {
        const auto port = requestPassivePort();
        command("STOR " + remoteName);
        openPassiveData(port);
        expect({110, 125, 150});
    } else {
        announceActivePort();
        command("STOR " + remoteName);
        expect({125, 150});
        acceptData();
    }
}

void FtpConnection::openListingData(const std::string& path) {
    if (passive_) {
        openPassiveData(requestPassivePort());
        command("NLST " + path);
        expect({125, 150, 154});
    } else {
        announceActivePort();
        command("NLST " + path);
        expect({125, 150, 154});
        acceptData();
    }
}

std::uint16_t FtpConnection::requestPassivePort() {
    command("PASV");
    return parsePassiveReply(expect({227})).port;
}

// The data connection goes to the server the control connection talks to, whatever
// address the 227 reply names: a server must not be able to send the program elsewhere.
void FtpConnection::openPassiveData(std::uint16_t port) {
    sockaddr_in address = control_.peerAddress();
    address.sin_port = htons(port);
    connectWithin(data_, address);
}

void FtpConnection::announceActivePort() {
    listener_ = Socket::listenOn(control_.localAddress());
    const sockaddr_in local = listener_.localAddress();
    command("PORT " + portArgument(addressBytes(local), ntohs(local.sin_port)));
    expect({200});
}

// Waits for the server's data connection. A reply that comes instead (425 and the like)
// means the server has given up.
void FtpConnection::acceptData() {
    while (!data_.isOpen()) {
        std::array<pollfd, 2> fds{{{listener_.fd(), POLLIN, 0}, {control_.fd(), POLLIN, 0}}};
        waitFor(fds, std::nullopt);
        if (fds[0].revents != 0) {
            data_ = listener_.accept();
        } else if (fds[1].revents != 0) {
            receiveReplyBytes();
            if (const auto reply = replies_.next()) {
                throw Error(reply->text());
            }
        }
    }
    listener_.close();
}

void FtpConnection::sendFile(std::ifstream& source, const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    notifyBegin(TransferDirection::Write, error ? 0 : static_cast<std::int64_t>(size));
    fileBuffer_.resize(kFileChunk);
    std::int64_t total = 0;
    while (source) {
        source.read(fileBuffer_.data(), static_cast<std::streamsize>(fileBuffer_.size()));
        if (source.bad()) {
            throw fileError(file, "nelze přečíst.");
        }
        total = sendChunk(static_cast<std::size_t>(source.gcount()), total);
    }
    data_.close();
}

// Sends the first `count` bytes of the file buffer in blocks, each followed by its
// notification and a call of the Idle; returns the new total.
std::int64_t FtpConnection::sendChunk(std::size_t count, std::int64_t total) {
    for (std::size_t offset = 0; offset < count; offset += kBlockSize) {
        const auto block = std::min(kBlockSize, count - offset);
        sendAll(data_, {fileBuffer_.data() + offset, block});
        total += static_cast<std::int64_t>(block);
        notifyBlock(TransferDirection::Write, total);
        idle();
    }
    return total;
}

std::string FtpConnection::receiveListing() {
    notifyBegin(TransferDirection::Read, 0);
    std::string text;
    for (;;) {
        waitReady(data_, POLLIN);
        const auto count = data_.receive(receiveBuffer_.data(), receiveBuffer_.size());
        if (!count) {
            continue;
        }
        if (*count == 0) {
            break;
        }
        text.append(receiveBuffer_.data(), *count);
        notifyBlock(TransferDirection::Read, static_cast<std::int64_t>(text.size()));
    }
    data_.close();
    return text;
}

void FtpConnection::notifyBegin(TransferDirection direction, std::int64_t announcedSize) {
    if (observer_ != nullptr) {
        observer_->transferBegins(direction, announcedSize);
    }
}

void FtpConnection::notifyBlock(TransferDirection direction, std::int64_t bytesSoFar) {
    if (observer_ != nullptr) {
        observer_->blockDone(direction, bytesSoFar);
    }
}

// The reply after the data connection has closed. After 426 or 450 the server sends one
// more reply, 226 or 225; the first reply is returned.
FtpReply FtpConnection::readCompletion() {
    FtpReply reply = expect({225, 226, 250, 426, 450});
    if (isAbortCode(reply.code)) {
        expect({225, 226});
    }
    return reply;
}

// --- Commands and replies ----------------------------------------------------------------

void FtpConnection::command(const std::string& line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw Error(cp1250::fromUtf8("Příkaz pro FTP server obsahuje nepovolený znak."));
    }
    sendAll(control_, line + "\r\n");
}

FtpReply FtpConnection::expect(std::initializer_list<int> codes) {
    FtpReply reply = readReply();
    if (std::find(codes.begin(), codes.end(), reply.code) == codes.end()) {
        throw Error(reply.text());
    }
    return reply;
}

FtpReply FtpConnection::readReply() {
    for (;;) {
        if (auto reply = replies_.next()) {
            return std::move(*reply);
        }
        receiveReplyBytes();
    }
}

void FtpConnection::receiveReplyBytes() {
    waitReady(control_, POLLIN);
    const auto count = control_.receive(receiveBuffer_.data(), receiveBuffer_.size());
    if (!count) {
        return;
    }
    if (*count == 0) {
        throw Error(cp1250::fromUtf8("Server ukončil spojení."));
    }
    replies_.append({receiveBuffer_.data(), *count});
}

void FtpConnection::sendAll(Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        bytes.remove_prefix(socket.send(bytes.data(), bytes.size()));
        if (!bytes.empty()) {
            waitReady(socket, POLLOUT);
        }
    }
}

void FtpConnection::connectWithin(Socket& target, const sockaddr_in& address) {
    target = Socket::startConnect(address);
    if (!waitReady(target, POLLOUT, Clock::now() + connectTimeout_)) {
        target.close();
        throw Error(std::string(english::kConnectTimedOut));
    }
    target.connectResult(address);
}

// --- Waiting -----------------------------------------------------------------------------

// Waits until the socket is ready for `events`; false when the deadline passed first.
bool FtpConnection::waitReady(const Socket& socket, short events,
                              std::optional<Clock::time_point> deadline) {
    pollfd fd{socket.fd(), events, 0};
    return waitFor({&fd, 1}, deadline);
}

// Polls in slices of at most kSlice and calls idle() after each; true as soon as one of
// `fds` is ready, false when the deadline passed first.
bool FtpConnection::waitFor(std::span<pollfd> fds, std::optional<Clock::time_point> deadline) {
    for (;;) {
        auto slice = kSlice;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left <= std::chrono::milliseconds::zero()) {
                return false;
            }
            slice = std::min(slice, left);
        }
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
        if (ready < 0 && errno != EINTR) {
            throw systemError(cp1250::fromUtf8("Chyba spojení se serverem"), errno);
        }
        idle();
        if (ready > 0) {
            return true;
        }
    }
}

// Gives the caller its turn. When the caller asks for a stop, or has stopped the connection
// itself, the operation that waited fails.
void FtpConnection::idle() {
    if (idle_ != nullptr) {
        idle_->idle();
        if (idle_->stopRequested()) {
            stop();
        }
    }
    if (!control_.isOpen()) {
        throw Error(cp1250::fromUtf8("Přenos byl přerušen."));
    }
}

void FtpConnection::requireReady() const {
    if (busy_) {
        throw Error(cp1250::fromUtf8("Spojení se serverem je právě používáno."));
    }
    if (!control_.isOpen()) {
        throw Error(cp1250::fromUtf8("Spojení se serverem není otevřeno."));
    }
}

void FtpConnection::closeAll() {
    data_.close();
    listener_.close();
    control_.close();
    replies_.clear();
}

} // namespace kobrenta
