#pragma once

// The file of an archive entry as libzip's source: deflated on every core (ParallelDeflate)
// and handed to libzip as data already compressed, which libzip copies into the archive as
// it is. libzip takes the entry's CRC and sizes from the source once it has read it all, and
// writes them into the entry's header then.

#include <zip.h>

namespace kobrenta {

// What the source asks of the pack while libzip reads it.
class DeflateWatch {
public:
    virtual ~DeflateWatch() = default;
    // The next compressed bytes are not ready yet, so the window may run; false stops the
    // pack, and libzip's read then fails with ZIP_ER_CANCELLED.
    virtual bool keepWaiting() = 0;
    // The share of the file packed so far, from 0 to 1.
    virtual void packed(double share) = 0;
};

// A source for an entry of `zip` made of the regular file open on `fd`, which the source
// takes over; nullptr, with the error in `zip`, when libzip cannot make one (the descriptor
// is then closed). `watch` must outlive the reading of the source.
zip_source_t* deflatedSource(zip_t* zip, int fd, DeflateWatch& watch);

} // namespace kobrenta
