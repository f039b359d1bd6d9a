/*
 * Builds the program's error texts in one wording. System error numbers become Czech reasons, and
 * failed calls become "<what>: <reason>." Errors. A failed write that means a full disk becomes an
 * Error flagged as naming its cause, which causeLine later appends to a fixed message. Czech
 * literals pass through cp1250::fromUtf8, so the returned texts are windows-1250.
 */
#include "base/error.h"

#include "base/cp1250.h"
#include "base/paths.h"

#include <cerrno>
#include <cstring>

namespace kobrenta {

std::string shownPath(const std::filesystem::path& path) {
    return fromFsPath(path);
}

std::string systemReason(int error) {
    switch (error) {
    case ENOENT:
        return cp1250::fromUtf8("soubor neexistuje");
    case EACCES:
    case EPERM:
        return cp1250::fromUtf8("přístup odepřen");
    case EISDIR:
        return cp1250::fromUtf8("je to adresář");
    case ENOTDIR:
        return cp1250::fromUtf8("část cesty není adresář");
    case ENOSPC:
        return cp1250::fromUtf8("na disku není místo");
    case EROFS:
        return cp1250::fromUtf8("disk je jen pro čtení");
    case ECONNREFUSED:
        return cp1250::fromUtf8("spojení odmítnuto");
    case ETIMEDOUT:
        return cp1250::fromUtf8("vypršel čas spojení");
    case ECONNRESET:
    case EPIPE:
        return cp1250::fromUtf8("spojení přerušeno protistranou");
    default:
        // Any other number keeps its value and the C library's text, which also goes through the
        // conversion.
        return cp1250::fromUtf8("chyba systému " + std::to_string(error) + ": " +
                                std::strerror(error));
    }
}

Error systemError(const std::string& what, int error) {
    return Error(what + ": " + systemReason(error) + ".");
}

bool isDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

Error writeError(const std::string& what, const std::filesystem::path& path, int error) {
    if (isDiskFull(error)) {
        return Error(cp1250::fromUtf8("Na disku není dost místa: ") + shownPath(path))
            .namingCause();
    }
    return systemError(what + shownPath(path), error);
}

std::string causeLine(const std::exception& error) {
    const auto* named = dynamic_cast<const Error*>(&error);
    // Only an Error flagged by namingCause gives a line. A plain Error, such as one from
    // systemError, and any other exception give empty text.
    return named != nullptr && named->namesCause() ? "\n" + std::string(named->what()) : "";
}

Error errorText(std::string_view utf8) {
    return Error(cp1250::fromUtf8(std::string(utf8)));
}

} // namespace kobrenta
