#include "installation/builtins.h"

#include "base/scramble.h"

#include <array>
#include <cstddef>

namespace kobrenta::builtin {
namespace {

// Stored scrambled in the adding direction with kPhotoHostKey.
constexpr char kPhotoHostPasswordStored[] = "\x38\x5a\x19\x56\x53\x14\x2e\x4f";
constexpr std::string_view kPhotoHostKey = "TBL";

// The first byte of the key that hides the FTP passwords. The copy that reveal() reads is
// volatile, so the compiler cannot fold a hidden text back into the plain one.
constexpr unsigned char kHidingKeyStart = 0xA7;
volatile unsigned char hidingKeyStart = kHidingKeyStart;

// A text that the executable holds only XOR-ed with a key that changes from byte to byte: the
// plain text is never emitted (the constructor runs at compile time), so it stands in the
// executable neither as a string nor as bytes a tool like strings(1) would find.
template <std::size_t Size> class HiddenText {
public:
    consteval explicit HiddenText(const char (&plain)[Size]) {
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            bytes_[i] = static_cast<char>(plain[i] ^ keyByte(kHidingKeyStart, i));
        }
    }

    std::string reveal() const {
        const unsigned char start = hidingKeyStart;
        std::string plain(bytes_.size(), '\0');
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            plain[i] = static_cast<char>(bytes_[i] ^ keyByte(start, i));
        }
        return plain;
    }

private:
    static constexpr char keyByte(unsigned char start, std::size_t index) {
        return static_cast<char>(start + 29 * index);
    }

    std::array<char, Size - 1> bytes_{}; // without the terminating zero
};

constexpr HiddenText kFixedFtpPassword("Kb7-rEnt9x");
constexpr HiddenText kDefaultFtpPassword("vz8Qm2pL4x");

} // namespace

std::string fixedFtpPassword() {
    return kFixedFtpPassword.reveal();
}

std::string defaultFtpPassword() {
    return kDefaultFtpPassword.reveal();
}

std::string photoHostPassword() {
    return scramble(std::string_view(kPhotoHostPasswordStored, 8), kPhotoHostKey,
                    ScrambleDirection::Subtract);
}

} // namespace kobrenta::builtin
