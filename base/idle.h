#pragma once

// The one way a long wait gives the caller its turn. The FTP connection calls it between the
// slices of every wait and after every block it sends, the zip packer while it writes the
// archive; the window processes its pending events there, so it stays responsive, and
// answers whether the dealer has pressed STOP (or the progress dialog's Cancel). The batch
// mode and the tools run without a window and never stop.

namespace kobrenta {

class Idle {
public:
    virtual ~Idle() = default;

    // Lets the caller run: the window processes its pending events.
    virtual void idle() = 0;
    // Whether the user has asked to stop the running operation. Asked right after idle();
    // the operation then ends as a failure (or, for the packer, as cancelled).
    virtual bool stopRequested() = 0;
};

} // namespace kobrenta
