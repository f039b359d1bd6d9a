#pragma once

// The program keeps its texts as windows-1250 bytes in std::string: that is what the stock
// tables, the settings files and the feed carry. These functions convert at the two edges
// (SQLite and the window hold UTF-8) and give the ANSI letter case of that code page.

#include <string>
#include <string_view>

namespace kobrenta::cp1250 {

// UTF-8 to windows-1250. A character without a windows-1250 form, and every malformed
// UTF-8 sequence, becomes "?".
std::string fromUtf8(std::string_view utf8);

// windows-1250 to UTF-8. The five bytes that the code page leaves unassigned map to the
// control characters of the same value, so every byte survives the round trip.
std::string toUtf8(std::string_view text);

// The five bytes that windows-1250 leaves unassigned (0x81, 0x83, 0x88, 0x90, 0x98): a text
// that holds one is no valid windows-1250, and a reader that converts it fails.
bool isUnassigned(char c);

// DOS code page 852 to windows-1250; box-drawing and other characters without a
// windows-1250 form become "?".
std::string fromCp852(std::string_view text);

// Upper and lower case by the ANSI rules of the code page, diacritics included
// ("č" <-> "Č", "ľ" <-> "Ľ", "ß" has no capital and stays).
char toUpper(char c);
char toLower(char c);
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);

} // namespace kobrenta::cp1250
