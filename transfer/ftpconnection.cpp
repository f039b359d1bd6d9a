#include "transfer/ftpconnection.h"

#include "base/englishtexts.h"
#include "base/error.h"
#include "base/textfile.h"
#include "transfer/ftpchannel.h"
#include "transfer/localfile.h"

#include <exception>
#include <vector>

namespace kobrenta {

namespace {

static_assert(FtpConnection::kBlockSize == FtpChannel::kBlockSize);

// After 426 or 450 the server's second reply is awaited at most so long.
constexpr std::chrono::seconds kSecondReplyLimit{10};
// A listing longer than this fails instead of taking the machine's memory.
constexpr std::size_t kMaxListingBytes = 32 << 20;

bool isAbortCode(int code) {
    return code == 426 || code == 450;
}

// Marks an operation as running, so that the Idle cannot start another one on the same
// connection, and closes the connection when the operation ends by an exception.
class Operation {
public:
    explicit Operation(FtpChannel& channel)
        : channel_(channel) {
        channel_.setBusy(true);
    }
    ~Operation() {
        channel_.setBusy(false);
        if (std::uncaught_exceptions() > exceptions_) {
            channel_.closeAll();
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    FtpChannel& channel_;
    int exceptions_ = std::uncaught_exceptions();
};

void requireReady(const FtpChannel& channel) {
    if (channel.busy()) {
        throw errorText("Spojení se serverem je právě používáno.");
    }
    if (!channel.isOpen()) {
        throw errorText("Spojení se serverem není otevřeno.");
    }
}

// --- Login ---------------------------------------------------------------------------------

void logIn(FtpChannel& channel, const FtpLogin& login) {
    channel.command("USER " + login.user);
    if (channel.expect({230, 331}).code == 331) {
        channel.command("PASS " + login.password);
        channel.expect({230});
    }
}

void setImageType(FtpChannel& channel) {
    channel.command("TYPE I");
    channel.expect({200});
}

void querySystem(FtpChannel& channel) {
    channel.command("SYST");
    channel.expect({200, 215, 500});
}

// --- Data connections ----------------------------------------------------------------------

std::uint16_t requestPassivePort(FtpChannel& channel) {
    channel.command("PASV");
    return parsePassiveReply(channel.expect({227})).port;
}

// In passive mode STOR goes out before the data connection is opened.
void openUploadData(FtpChannel& channel, bool passive, const std::string& remoteName) {
    if (passive) {
        const auto port = requestPassivePort(channel);
        channel.command("STOR " + remoteName);
        channel.connectData(port);
        channel.expect({110, 125, 150});
    } else {
        channel.listenForData();
        channel.command("STOR " + remoteName);
        channel.expect({125, 150});
        channel.acceptData();
    }
}

void openListingData(FtpChannel& channel, bool passive, const std::string& path) {
    if (passive) {
        channel.connectData(requestPassivePort(channel));
    } else {
        channel.listenForData();
    }
    channel.command("NLST " + path);
    channel.expect({125, 150, 154});
    if (!passive) {
        channel.acceptData();
    }
}

void sendFile(FtpChannel& channel, LocalFile& source) {
    channel.beginUpload(static_cast<std::int64_t>(source.size()));
    std::vector<char> buffer(FtpChannel::kBlockSize);
    while (const std::size_t count = source.read(buffer.data(), buffer.size())) {
        channel.sendData({buffer.data(), count});
    }
    channel.drainData();
    channel.closeData();
}

// After 426 or 450 the server sends one more reply, 226 or 225. A server that never sends
// it (pyftpdlib on a full disk) must not hang the program: the transfer has failed either
// way, and the connection, one reply behind, is closed.
void awaitSecondReply(FtpChannel& channel) {
    const std::optional<FtpReply> reply = channel.readReplyWithin(kSecondReplyLimit);
    if (!reply) {
        channel.closeAll();
    } else if (reply->code != 225 && reply->code != 226) {
        throw Error(reply->text());
    }
}

// The reply after the data connection has closed; the first one when the server sends two.
FtpReply readCompletion(FtpChannel& channel) {
    FtpReply reply = channel.expect({225, 226, 250, 426, 450});
    if (isAbortCode(reply.code)) {
        awaitSecondReply(channel);
    }
    return reply;
}

} // namespace

FtpConnection::FtpConnection()
    : channel_(std::make_unique<FtpChannel>()) {
    channel_->setConnectTimeout(kDefaultConnectTimeout);
    channel_->setWaitLimit(kDefaultWaitLimit);
}

FtpConnection::~FtpConnection() = default;

void FtpConnection::setIdle(Idle* idle) {
    channel_->setIdle(idle);
}

void FtpConnection::setObserver(TransferObserver* observer) {
    channel_->setObserver(observer);
}

void FtpConnection::setConnectTimeout(std::chrono::milliseconds limit) {
    channel_->setConnectTimeout(limit);
}

void FtpConnection::setWaitLimit(std::chrono::seconds limit) {
    channel_->setWaitLimit(limit);
}

bool FtpConnection::isConnected() const {
    return channel_->isOpen();
}

void FtpConnection::connect(const FtpLogin& login) {
    if (channel_->busy() || channel_->isOpen()) {
        throw Error(std::string(english::kAlreadyConnected));
    }
    Operation operation(*channel_);
    passive_ = login.passive;
    channel_->openControl(parseHostSetting(login.host));
    channel_->expect({220});
    logIn(*channel_, login);
    setImageType(*channel_);
    querySystem(*channel_);
}

void FtpConnection::store(const std::filesystem::path& file, const std::string& remoteName) {
    requireReady(*channel_);
    Operation operation(*channel_);
    LocalFile source(file);
    openUploadData(*channel_, passive_, remoteName);
    sendFile(*channel_, source);
    const FtpReply completion = readCompletion(*channel_);
    if (isAbortCode(completion.code)) {
        throw Error(completion.text());
    }
}

NameListing FtpConnection::listNames(const std::string& path) {
    requireReady(*channel_);
    Operation operation(*channel_);
    openListingData(*channel_, passive_, path);
    channel_->notifyBegin(TransferDirection::Read, 0);
    const std::string text = channel_->receiveData(kMaxListingBytes);
    const FtpReply completion = readCompletion(*channel_);
    return {splitLines(text), isAbortCode(completion.code)};
}

std::optional<std::int64_t> FtpConnection::size(const std::string& remoteName) {
    requireReady(*channel_);
    Operation operation(*channel_);
    channel_->command("SIZE " + remoteName);
    const FtpReply reply = channel_->expect({213, 500, 502});
    if (reply.code != 213) {
        return std::nullopt;
    }
    return parseSizeReply(reply);
}

void FtpConnection::stop() {
    channel_->stop();
}

void FtpConnection::disconnect() {
    channel_->closeAll();
}

} // namespace kobrenta
