#include "installation/builtins.h"

#include "base/scramble.h"

namespace kobrenta::builtin {
namespace {

// Stored scrambled in the adding direction with kPhotoHostKey.
constexpr char kPhotoHostPasswordStored[] = "\x38\x5a\x19\x56\x53\x14\x2e\x4f";
constexpr std::string_view kPhotoHostKey = "TBL";

} // namespace

std::string fixedFtpPassword() {
    return "Kb7-rEnt9x";
}

std::string defaultFtpPassword() {
    // Assembled at run time so that it never stands in the binary as one string.
    std::string password = "vz8";
    password += "Qm2";
    password += "pL4x";
    return password;
}

std::string photoHostPassword() {
    return scramble(std::string_view(kPhotoHostPasswordStored, 8), kPhotoHostKey,
                    ScrambleDirection::Subtract);
}

} // namespace kobrenta::builtin
