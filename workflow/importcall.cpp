/*
 * Builds the import address for a client's archive, turns it into a request URL with the file name
 * percent-encoded, and tells the user whether the server's answer confirms the import.
 */
#include "workflow/importcall.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/feedback.h"

#include <QByteArray>

namespace kobrenta {
namespace {

constexpr std::string_view kImportPath = "/import/melvaron.php?file=";

} // namespace

std::string importAddress(std::string_view importHost, std::string_view clientName) {
    return std::string(importHost) + std::string(kImportPath) + cp1250::toLower(clientName) +
           ".zip";
}

std::string importUrl(std::string_view address) {
    const std::size_t path = address.find(kImportPath);
    const std::size_t value =
        path == std::string_view::npos ? address.size() : path + kImportPath.size();
    const std::string_view name = address.substr(value);
    const QByteArray encoded =
        QByteArray(name.data(), static_cast<qsizetype>(name.size())).toPercentEncoding();
    return "http://" + std::string(address.substr(0, value)) + encoded.toStdString();
}

bool importConfirmed(const ImportAnswer& answer) {
    // A status of 0, meaning unknown, passes because it is below 400.
    return answer.loaded && answer.httpStatus < 400;
}

bool reportImportAnswer(Feedback& feedback, const ImportAnswer& answer) {
    if (importConfirmed(answer)) {
        feedback.inform(informationTitle(), cp1250::fromUtf8("Vozidla byla zařazena do inzerce"));
        return true;
    }
    feedback.warn(warningTitle(),
                  cp1250::fromUtf8("Server Kobrenta nepotvrdil zařazení vozidel do inzerce, "
                                   "zkontrolujte odpověď serveru a přenos zopakujte"));
    return false;
}

} // namespace kobrenta
