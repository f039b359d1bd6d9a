/*
 * Copies a regular file into a shared folder without ever overwriting a name there. The bytes
 * first go into one hidden temporary file beside the targets and are synced. The temporary is then
 * renamed in turn under name(0), name(1), ... until a rename finds its name free. Every failure
 * after the temporary exists goes through failWriting, which removes it before throwing.
 */
#include "base/newfile.h"

#include "base/cp1250.h"
#include "base/descriptor.h"
#include "base/error.h"
#include "base/textfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kobrenta {
namespace {

// O_NONBLOCK: a FIFO in the file's place must not block the open; fstat then refuses it.
Descriptor openRegular(const std::filesystem::path& source) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // Whichever call failed leaves its own errno, which the message then names.
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        throw systemError(cp1250::fromUtf8("Nelze otevřít soubor ") + shownPath(source), errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw notARegularFile(source, info.st_mode);
    }
    return in;
}

// A rename that fails with EEXIST rather than replace a file. A file system without
// RENAME_NOREPLACE (some network shares) gets a look first instead.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EEXIST and any other real failure return with errno set. Only a file system that rejects the
    // flag falls through to the check below.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    struct stat info {};
    // Uses lstat, so even a dangling symbolic link counts as a name already taken.
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// The rename itself lasts only once the folder is synced.
void syncFolder(const std::filesystem::path& folder) {
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened, or an fsync that fails, is passed over; the file is already
    // in place.
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

[[noreturn]] void failWriting(const std::filesystem::path& target,
                              const std::filesystem::path& temporary, int error) {
    ::unlink(temporary.c_str());
    throw writeError(cp1250::fromUtf8("Nelze zapsat soubor "), target, error);
}

std::filesystem::path writeTemporary(const std::filesystem::path& source,
                                     const std::filesystem::path& target) {
    const Descriptor in = openRegular(source);
    std::filesystem::path temporary =
        target.parent_path() /
        (temporaryPrefix(target.filename().string()) + std::to_string(::getpid()));
    // The temporary's name depends only on name(0) and the process id, so O_TRUNC reuses a
    // leftover of this same process.
    Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        throw systemError(cp1250::fromUtf8("Nelze vytvořit soubor ") + shownPath(target), errno);
    }
    int error = copyBytes(in.get(), out.get());
    // Only a clean copy is synced and closed; the first failing step decides the error number.
    if (error == 0 && (::fsync(out.get()) != 0 || !out.close())) {
        error = errno;
    }
    if (error != 0) {
        failWriting(target, temporary, error);
    }
    return temporary;
}

} // namespace

std::string temporaryPrefix(const std::string& firstName) {
    return "." + firstName + ".tmp";
}

std::filesystem::path copyToNewFile(const std::filesystem::path& source,
                                    const std::filesystem::path& folder,
                                    const std::function<std::string(unsigned attempt)>& name) {
    const std::filesystem::path temporary = writeTemporary(source, folder / name(0));
    constexpr unsigned kAttempts = 1000;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path target = folder / name(attempt);
        if (renameNoReplace(temporary, target)) {
            syncFolder(folder);
            return target;
        }
        // Any error other than a taken name ends the copy at once.
        if (errno != EEXIST) {
            failWriting(target, temporary, errno);
        }
    }
    // If all 1000 names are taken, the failure names the first of them, as a write error with
    // EEXIST.
    failWriting(folder / name(0), temporary, EEXIST);
}

} // namespace kobrenta
