#pragma once

// The ad server's codes for what the stock describes in the host program's Czech words:
// vehicle kind, colour, country, fuel, body type and equipment. The codes are the ad
// server's interface and must not change by a single character.
//
// Every lookup compares the whole text exactly: letter case, diacritics and blanks count,
// nothing is trimmed ("Bílá" and "bílá " are not "bílá"). A miss gives a fixed default.
// Inputs and results are windows-1250, like every text of the core. The functions are pure
// and safe to call from any thread; the tables are built once, on first use.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kobrenta {

// Vehicle kind: "osobní" gives "osobni", "přívěs" and "návěs" give "prives, naves" and so
// on; any other kind, the empty one included, gives "ostatni".
std::string kindCode(std::string_view stockKind);

// Colour: "bílá" gives "white", "tmavě modrá" gives "dark_blue" and so on; any other
// colour gives "other".
std::string colourCode(std::string_view stockColour);

// Country mark: "CZ" gives "CR", "CH" gives "SVY" and so on; any other mark, the empty one
// included, gives "other".
std::string countryCode(std::string_view countryMark);

struct FuelCodes {
    std::string code; // "inz_nafta" or "inz_benzin"
    std::string lpg;  // "1" for a vehicle on LPG, else "0"
};

// Fuel: "nafta" is diesel, "LPG" is petrol with the LPG flag, anything else (the empty
// text and "Benzin MIX" included) is petrol.
FuelCodes fuelCodes(std::string_view stockFuel);

// Body type in words for a one-character body code, case-sensitive ("a" is "hatchback",
// "A" is "limuzína"). For a code not in the table, `bodyInWords` unchanged.
std::string bodyType(std::string_view bodyCode, std::string_view bodyInWords);

// One row of a code table as the program writes it, in UTF-8: a stock text and its code.
struct CodeRow {
    std::string_view key;
    std::string_view code;
};

// The rows of the equipment table in their order. Where an item has two rows, the later one
// counts.
std::span<const CodeRow> equipmentRows();

// No more equipment items than this are coded; further items stay in the text only.
inline constexpr std::size_t kMaxEquipmentItems = 100;

struct EquipmentCoding {
    // The stock text with one trailing space dropped and ";" added unless it already ends
    // in one; the empty text stays empty.
    std::string text;
    // The code of each item that has one, each followed by ";".
    std::string codes;
    // Each item without a code, followed by ", ". An empty text counts as one empty item,
    // which gives exactly ", ".
    std::string uncoded;
};

// Codes a vehicle's equipment list: items separated by ";", each with one leading space
// dropped (a second one stays, as do trailing spaces), empty items included.
EquipmentCoding codeEquipment(std::string_view stockEquipment);

} // namespace kobrenta
