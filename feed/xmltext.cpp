#include "feed/xmltext.h"

#include "base/cp1250.h"

namespace kobrenta {
namespace {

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

} // namespace kobrenta
