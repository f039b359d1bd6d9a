/*
 * Turns windows-1250 text into XML character data: bytes that windows-1250 leaves unassigned
 * become "?", and other bytes below 0x20 except tab, CR and LF are dropped. escapeXml also
 * replaces the five markup characters. parsedXmlText applies the same filter without escapes, then
 * folds line ends.
 */
#include "feed/xmltext.h"

#include "base/cp1250.h"

namespace kobrenta {
namespace {

// Bytes from 0x80 up pass here; the unassigned ones have already been caught by the code-page
// check, which runs first.
bool allowedInXml(unsigned char c) {
    return c >= 0x20 || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (cp1250::isUnassigned(c)) {
                out += '?';
            } else if (allowedInXml(static_cast<unsigned char>(c))) {
                out += c;
            }
        }
    }
    return out;
}

std::string parsedXmlText(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (cp1250::isUnassigned(c)) {
            kept += '?';
        } else if (allowedInXml(static_cast<unsigned char>(c))) {
            kept += c;
        }
    }
    std::string out;
    out.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += kept[i] == '\r' ? '\n' : kept[i];
        // Skips the LF of a CR LF pair: "a\r\nb" gives "a\nb", while "a\r\rb" gives "a\n\nb".
        i += kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n' ? 1 : 0;
    }
    return out;
}

} // namespace kobrenta
