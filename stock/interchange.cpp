#include "stock/interchange.h"

#include "base/textfile.h"

namespace kobrenta {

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

// A value holds one line: a line break inside it (a note typed on two lines, a memo) becomes
// one blank, or the lines after it would be read as the next values and the next vehicles.
void appendValueLine(std::string& out, std::string_view value) {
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

} // namespace

void appendRecord(std::string& out, const InterchangeRecord& record) {
    for (const auto member : InterchangeRecord::lineOrder()) {
        appendValueLine(out, record.*member);
    }
    out += kInterchangeSeparator;
    out += "\r\n";
}

std::vector<InterchangeRecord> parseRecords(std::string_view text) {
    const std::vector<std::string> lines = splitLines(text);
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

} // namespace kobrenta
