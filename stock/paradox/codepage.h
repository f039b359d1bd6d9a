#pragma once

// Converts the texts of a table from its code page to windows-1250: 1250 (and a table that
// declares none) as they are, 852 through the program's own table, any other code page
// through iconv. A character that windows-1250 cannot show becomes "?", never a lost value.

#include <string>
#include <string_view>

namespace kobrenta::paradox {

class CodePageConverter {
public:
    // Throws kobrenta::Error when the system knows no such code page.
    explicit CodePageConverter(int codePage);
    ~CodePageConverter();
    CodePageConverter(CodePageConverter&& other) noexcept;
    CodePageConverter& operator=(CodePageConverter&& other) noexcept;
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    int codePage() const { return codePage_; }
    std::string toCp1250(std::string_view text) const;

private:
    std::string throughIconv(std::string_view text) const;

    int codePage_;
    void* iconv_ = nullptr; // iconv_t to UTF-8 for the code pages that need it
};

} // namespace kobrenta::paradox
