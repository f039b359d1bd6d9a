#include "stock/paradox/codepage.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <cerrno>
#include <iconv.h>
#include <utility>

namespace kobrenta::paradox {
namespace {

bool takenAsIs(int codePage) {
    return codePage == 0 || codePage == 1250;
}

std::string iconvName(int codePage) {
    return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
}

iconv_t handle(void* p) {
    return static_cast<iconv_t>(p);
}

} // namespace

CodePageConverter::CodePageConverter(int codePage)
    : codePage_(codePage) {
    if (takenAsIs(codePage) || codePage == 852) {
        return;
    }
    const iconv_t cd = iconv_open("UTF-8", iconvName(codePage).c_str());
    // iconv_open's failure value is the address -1 (POSIX).
    if (cd == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        throw Error(cp1250::fromUtf8("neznámá kódová stránka " + std::to_string(codePage) + "."));
    }
    iconv_ = cd;
}

CodePageConverter::~CodePageConverter() {
    if (iconv_ != nullptr) {
        iconv_close(handle(iconv_));
    }
}

CodePageConverter::CodePageConverter(CodePageConverter&& other) noexcept
    : codePage_(other.codePage_)
    , iconv_(std::exchange(other.iconv_, nullptr)) {}

CodePageConverter& CodePageConverter::operator=(CodePageConverter&& other) noexcept {
    if (this != &other) {
        if (iconv_ != nullptr) {
            iconv_close(handle(iconv_));
        }
        codePage_ = other.codePage_;
        iconv_ = std::exchange(other.iconv_, nullptr);
    }
    return *this;
}

std::string CodePageConverter::toCp1250(std::string_view text) const {
    if (takenAsIs(codePage_)) {
        return std::string(text);
    }
    if (codePage_ == 852) {
        return cp1250::fromCp852(text);
    }
    return cp1250::fromUtf8(throughIconv(text));
}

// To UTF-8, with "?" for each byte that is not a character of the code page.
std::string CodePageConverter::throughIconv(std::string_view text) const {
    iconv(handle(iconv_), nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t result = iconv(handle(iconv_), &in, &inLeft, &to, &toLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        out += '?'; // EILSEQ or EINVAL: skip one byte
        ++in;
        --inLeft;
    }
    return out;
}

} // namespace kobrenta::paradox
