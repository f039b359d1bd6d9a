#pragma once

// Decoding of the values that a record holds itself, into the text form the program reads:
// integers in decimal, numbers in the shortest decimal that reads back to the same value,
// dates DD.MM.YYYY, times HH:MM:SS, logicals "True"/"False", a blank value as "". Numbers in
// a record are big endian with the sign bit flipped; all zero bytes mean blank.

#include "stock/paradox/header.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kobrenta::paradox {

// The text form of a value of any type but alpha, bytes and the blob types. Throws Damage
// for bytes that are no valid value of the type (a date outside the years 1 to 9999, ...).
std::string fixedValueText(const Field& field, std::string_view bytes);

// An alpha value: the bytes up to the first NUL (still in the table's code page).
std::string_view alphaBytes(std::string_view bytes);

// A bytes (Y) value: all its bytes, or nothing when they are all zero (blank).
std::string_view bytesValue(std::string_view bytes);

// The text forms, also used on their own.
std::string formatNumber(double value);
std::string formatDate(std::int32_t dayNumber); // 1 = 01.01.0001
std::string formatTime(std::int32_t milliseconds);

// Where a blob value is: the last 10 bytes of a blob field point into the .MB file, the
// bytes before them (the leader) hold the value's start, or the whole value when it fits.
struct BlobPointer {
    std::string_view leader;
    std::uint32_t offset = 0; // block offset in the .MB, with the slot index in the low byte
    std::uint32_t length = 0;
};
BlobPointer parseBlobPointer(std::string_view fieldBytes);

} // namespace kobrenta::paradox
