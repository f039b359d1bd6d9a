#pragma once

// Values spliced into the feed: the five entity replacements, "&" first, so an entity already
// in a value is escaped once more and goes out as the dealer typed it. Characters that XML 1.0
// does not allow (control characters other than tab, CR and LF) are removed, and the bytes
// that windows-1250 leaves unassigned become "?", so whatever a stock value or a settings
// file holds, the ad server receives a well-formed document in its declared encoding.

#include <string>
#include <string_view>

namespace kobrenta {

std::string escapeXml(std::string_view text);

// The text an XML parser reads back from escapeXml(text), in windows-1250: the characters
// escapeXml leaves out are gone, and every line end (CR LF, a lone CR) is one LF.
std::string parsedXmlText(std::string_view text);

} // namespace kobrenta
