#pragma once

// The interchange file ASCII_DLumo.TXT: what the stock extraction writes and the loader reads.
// One record per vehicle: 38 value lines in a fixed order, then a separator of 70 "-".
// Windows-1250, every line ending in CR LF, values written as they stand, except that a line
// break inside a value is written as one blank.

#include "base/textfile.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kobrenta {

// The values of one vehicle, named after the export fields they end up in.
struct InterchangeRecord {
    std::string cj;               // vehicle key: database prefix and order number
    std::string alias;            // "BAZAR1" to "BAZAR4"
    std::string druhVozidla;      // vehicle-kind code
    std::string znacka;           // make
    std::string model;            // technical-data item 1
    std::string typ;              // technical-data item 2
    std::string barvaXml;         // colour code
    std::string barva;            // colour as in the stock
    std::string statXml;          // country code
    std::string stat;             // country mark, item 26
    std::string palivoXml;        // fuel code
    std::string palivo;           // fuel as in the stock
    std::string oznaceniKm;       // "km"
    std::string najeto;           // odometer reading
    std::string datumVyrobyXml;   // first registration or manufacture, ISO
    std::string datumVyroby;      // the same date for display
    std::string prvMajitel;       // first-owner flag
    std::string servisKn;         // service-book flag
    std::string lpg;              // LPG flag
    std::string metaliza;         // metallic flag
    std::string stkDoXml;         // technical inspection valid until, ISO
    std::string stkDo;            // the same as in the stock
    std::string stavVozidlaXml;   // kind-of-offer code
    std::string stavVozidla;      // kind of offer in words
    std::string cenaVozidla;      // price
    std::string cenaMena;         // "CZK"
    std::string poznamka;         // note
    std::string vybavaXml;        // equipment codes
    std::string vybava;           // normalised equipment text
    std::string vybavaDoPoznamky; // equipment items without a code
    std::string fotky;            // photo paths, each followed by ","
    std::string vykon;            // engine power
    std::string obsah;            // engine capacity
    std::string celkHmotnost;     // load capacity
    std::string rezerva1;         // body type
    std::string rezerva2;         // number of doors
    std::string rezerva3;         // number of seats
    std::string rezerva4;         // no-accident flag

    static constexpr std::size_t kValueLines = 38;
    static constexpr std::size_t kLines = kValueLines + 1;

    // The members in line order.
    static const std::array<std::string InterchangeRecord::*, kValueLines>& lineOrder();
};

inline constexpr std::string_view kInterchangeFileName = "ASCII_DLumo.TXT";
inline constexpr std::string_view kInterchangeSeparator =
    "----------------------------------------------------------------------";

// The 39 lines of a record, each followed by CR LF, appended to `out`.
void appendRecord(std::string& out, const InterchangeRecord& record);

// Splits the text of an interchange file into records. A record cut short at the end of the
// text reads its missing lines as empty; the separator line is not checked.
std::vector<InterchangeRecord> parseRecords(std::string_view text);

// Writes the interchange file record by record, each as appendRecord writes it, holding no
// more than a piece of it; commit() puts the whole file in place of the old one (see
// FileReplacement). Errors are Error, and leave the old file as it was.
class InterchangeWriter {
public:
    explicit InterchangeWriter(const std::filesystem::path& file);

    void add(const InterchangeRecord& record);
    void commit();

private:
    FileReplacement file_;
    std::string pending_;
};

// Reads the interchange file record by record, checking as it goes that it is whole: every
// record has its 38 value lines and its separator, as appendRecord writes them. A file that
// cannot be read, or of another shape (cut short, a line added or lost), is an Error that
// names the file and the line, thrown when the reading comes to it.
class InterchangeReader {
public:
    explicit InterchangeReader(const std::filesystem::path& file);

    // The next record into `record`; false after the last one.
    bool next(InterchangeRecord& record);
    // Only the key (the first line) of the next record into `key`, the rest of the record
    // checked and passed over; false after the last one.
    bool nextKey(std::string& key);
    // Starts again at the first record of the file as it was opened.
    void rewind();

private:
    template <typename Take> bool nextRecord(Take take);

    std::filesystem::path file_;
    TextLineReader lines_;
    std::size_t lineNumber_ = 0;
    std::string line_;
};

} // namespace kobrenta
