/*
 * Writes and reads the interchange file, in which each vehicle is a fixed block of kLines lines:
 * one line per value in lineOrder's order, then the separator line. appendRecord builds such a
 * block in memory. InterchangeWriter gathers blocks and writes them in pieces before committing
 * the file. InterchangeReader walks the file one record at a time and throws on a block that is
 * cut short or lacks its separator, while parseRecords splits a whole text without those checks.
 */
#include "stock/interchange.h"

#include "base/cp1250.h"
#include "base/error.h"
#include "base/textfile.h"

#include <algorithm>

namespace kobrenta {

// Holds one member pointer per value line; the writer and both readers index this array, so
// reordering it changes the file format.
const std::array<std::string InterchangeRecord::*, InterchangeRecord::kValueLines>&
InterchangeRecord::lineOrder() {
    using R = InterchangeRecord;
    static const std::array<std::string R::*, kValueLines> order = {
        &R::cj,          &R::alias,      &R::druhVozidla,    &R::znacka,       &R::model,
        &R::typ,         &R::barvaXml,   &R::barva,          &R::statXml,      &R::stat,
        &R::palivoXml,   &R::palivo,     &R::oznaceniKm,     &R::najeto,       &R::datumVyrobyXml,
        &R::datumVyroby, &R::prvMajitel, &R::servisKn,       &R::lpg,          &R::metaliza,
        &R::stkDoXml,    &R::stkDo,      &R::stavVozidlaXml, &R::stavVozidla,  &R::cenaVozidla,
        &R::cenaMena,    &R::poznamka,   &R::vybavaXml,      &R::vybava,       &R::vybavaDoPoznamky,
        &R::fotky,       &R::vykon,      &R::obsah,          &R::celkHmotnost, &R::rezerva1,
        &R::rezerva2,    &R::rezerva3,   &R::rezerva4,
    };
    return order;
}

namespace {

[[noreturn]] void damaged(const std::filesystem::path& file, std::size_t line,
                          std::string_view problemUtf8) {
    throw Error(cp1250::fromUtf8("Výměnný soubor ") + shownPath(file) +
                cp1250::fromUtf8(" není celý nebo pochází odjinud: řádek " + std::to_string(line) +
                                 " " + std::string(problemUtf8) +
                                 ". Vozidla pro export zůstávají beze změny."));
}

// A value holds one line: a line break inside it (a note typed on two lines, a memo) becomes
// one blank, or the lines after it would be read as the next values and the next vehicles.
void appendValueLine(std::string& out, std::string_view value) {
    // Most values have no line break: one pass finds that out (find_first_of calls memchr for
    // every byte).
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    if (std::none_of(value.begin(), value.end(), isBreak)) {
        out.append(value);
        out += "\r\n";
        return;
    }
    // A "\r\n" pair counts as one break: "a\r\nb\nc" becomes "a b c", and "a\n" becomes "a " with
    // a trailing blank.
    std::size_t start = 0;
    for (auto lineBreak = value.find_first_of("\r\n"); lineBreak != std::string_view::npos;
         lineBreak = value.find_first_of("\r\n", start)) {
        out.append(value.substr(start, lineBreak - start));
        out += ' ';
        start = lineBreak + (value.substr(lineBreak, 2) == "\r\n" ? 2 : 1);
    }
    out.append(value.substr(start));
    out += "\r\n";
}

// Lenient: it steps kLines lines per record and never looks at the separator line, and a partial
// block at the end still yields a record holding only the values present.
std::vector<InterchangeRecord> recordsOf(const std::vector<std::string>& lines) {
    std::vector<InterchangeRecord> records;
    records.reserve(lines.size() / InterchangeRecord::kLines + 1);
    for (std::size_t first = 0; first < lines.size(); first += InterchangeRecord::kLines) {
        InterchangeRecord& record = records.emplace_back();
        const auto& order = InterchangeRecord::lineOrder();
        for (std::size_t i = 0; i < order.size() && first + i < lines.size(); ++i) {
            record.*order[i] = lines[first + i];
        }
    }
    return records;
}

} // namespace

void appendRecord(std::string& out, const InterchangeRecord& record) {
    for (const auto member : InterchangeRecord::lineOrder()) {
        appendValueLine(out, record.*member);
    }
    out += kInterchangeSeparator;
    out += "\r\n";
}

std::vector<InterchangeRecord> parseRecords(std::string_view text) {
    return recordsOf(splitLines(text));
}

InterchangeWriter::InterchangeWriter(const std::filesystem::path& file)
    : file_(file) {}

void InterchangeWriter::add(const InterchangeRecord& record) {
    // Pending text is written once it reaches 64 KiB, so a piece may run over by up to one record
    // while memory stays bounded.
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    appendRecord(pending_, record);
    if (pending_.size() >= kPiece) {
        file_.write(pending_);
        pending_.clear();
    }
}

void InterchangeWriter::commit() {
    // The last partial piece has to be written before file_ commits, or its records would be lost.
    file_.write(pending_);
    pending_.clear();
    file_.commit();
}

InterchangeReader::InterchangeReader(const std::filesystem::path& file)
    : file_(file)
    , lines_(file) {
    if (!lines_.isOpen()) {
        throw Error(cp1250::fromUtf8("Soubor ") + shownPath(file) +
                    cp1250::fromUtf8(" nelze přečíst."));
    }
}

bool InterchangeReader::next(InterchangeRecord& record) {
    const auto& order = InterchangeRecord::lineOrder();
    // The record passed in may be left partly filled if its block turns out to be damaged.
    return nextRecord([&](std::size_t line, std::string& text) { record.*order[line] = text; });
}

bool InterchangeReader::nextKey(std::string& key) {
    return nextRecord([&](std::size_t line, std::string& text) {
        if (line == 0) {
            key = text;
        }
    });
}

// The line count restarts too, so error messages number lines from the top again.
void InterchangeReader::rewind() {
    lines_.rewind();
    lineNumber_ = 0;
}

// The extraction writes whole records only; anything else is a file cut short by a crash or
// a full disk, edited by hand, or not ours, and loading it would delete vehicles.
template <typename Take> bool InterchangeReader::nextRecord(Take take) {
    // lineNumber_ counts the lines read so far, so an error gives the 1-based number of the line
    // just read, or of the last line when the file ends early.
    for (std::size_t line = 0; line < InterchangeRecord::kLines; ++line) {
        if (!lines_.next(line_)) {
            // An end of file falling exactly between records is the normal end.
            if (line == 0) {
                return false;
            }
            damaged(file_, lineNumber_, "končí uprostřed záznamu vozidla");
        }
        ++lineNumber_;
        if (line < InterchangeRecord::kValueLines) {
            take(line, line_);
        } else if (line_ != kInterchangeSeparator) {
            damaged(file_, lineNumber_, "měl být oddělovač záznamů");
        }
    }
    return true;
}

} // namespace kobrenta
