#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kobrenta {

// The one exception type of the program. Its text is what the general error report shows;
// like every text of the core it is held in windows-1250 (the window and the batch mode
// convert it when they show it).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text)
        : std::runtime_error(text) {}

    // Whether the text names a cause the user can see to himself: a full disk, a server that
    // stopped answering. A message that otherwise stands for every failure with a fixed text
    // (the upload's, the listing's) adds such a text to its own.
    bool namesCause() const { return namesCause_; }
    Error& namingCause() {
        namesCause_ = true;
        return *this;
    }

private:
    bool namesCause_ = false;
};

// How every error text of the program is built, so that a reader sees the same wording
// whichever layer failed. Texts are windows-1250; the `utf8` arguments are the program's own
// Czech literals.

// A path as error texts show it: the whole path, in windows-1250.
std::string shownPath(const std::filesystem::path& path);

// A system error number in Czech words: the common ones by name, any other with its number
// and the C library's own text.
std::string systemReason(int error);

// "<what>: <reason>." for a failed system call, e.g. "Nelze otevřít soubor /a/b: soubor
// neexistuje." `what` is windows-1250 and usually ends in a shown path.
Error systemError(const std::string& what, int error);

// The Error of a failed write of `path`. A full disk or a file that reached the size limit
// (ENOSPC, EDQUOT, EFBIG) names itself, "Na disku není dost místa: <path>", as a cause;
// any other error number gives systemError(what + path, error).
Error writeError(const std::string& what, const std::filesystem::path& path, int error);

// Whether an error number means that the disk (or the file size limit) is full.
bool isDiskFull(int error);

// The text of an error that names its cause, on a line of its own ("\n" first), to go after
// a fixed message; empty for any other error.
std::string causeLine(const std::exception& error);

// Builds an Error from the program's own UTF-8 literal text.
Error errorText(std::string_view utf8);

} // namespace kobrenta
