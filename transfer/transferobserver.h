#pragma once

// What the FTP connection reports while data moves: the progress panel of an upload and
// the photo host listing (with the panel hidden) receive the same two notifications.

#include <cstdint>

namespace kobrenta {

enum class TransferDirection { Read, Write };

class TransferObserver {
public:
    virtual ~TransferObserver() = default;

    // A transfer begins; `announcedSize` is its size in bytes, 0 when not known in advance.
    virtual void transferBegins(TransferDirection direction, std::int64_t announcedSize) = 0;
    // A block has moved; `bytesSoFar` counts every byte since the transfer began.
    virtual void blockDone(TransferDirection direction, std::int64_t bytesSoFar) = 0;
};

} // namespace kobrenta
