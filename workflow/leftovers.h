#pragma once

// What a run that was killed leaves behind: the temporary files of its writes beside prg.ddd,
// the interchange file, the credentials file and the archive in the program directory, and
// the packer's backups in the temporary directory. The next start removes them, so that no
// half-written file is ever taken for a whole one and none piles up run after run.

namespace kobrenta {

struct RunState;
class StepLock;

// Removes the leftovers when `lock` can be held alone: no send and no other step of this
// installation is using the files (two starts at once leave them both to a later one). A
// temporary file of a process still running and a backup of a pack still running stay; so
// does a file that cannot be removed (the next start tries again), without a message.
void removeLeftovers(const RunState& state, StepLock& lock);

} // namespace kobrenta
