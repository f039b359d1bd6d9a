#include "workflow/importcall.h"

#include "base/cp1250.h"
#include "base/feedback.h"

#include <QString>
#include <QUrl>

namespace kobrenta {

std::string importAddress(std::string_view importHost, std::string_view clientName) {
    return std::string(importHost) + "/import/melvaron.php?file=" + cp1250::toLower(clientName) +
           ".zip";
}

std::string importUrl(std::string_view address) {
    const QString text = QString::fromStdString("http://" + cp1250::toUtf8(address));
    return QUrl(text, QUrl::TolerantMode).toEncoded().toStdString();
}

bool importConfirmed(const ImportAnswer& answer) {
    return answer.loaded && answer.httpStatus < 400;
}

bool reportImportAnswer(Feedback& feedback, const ImportAnswer& answer) {
    if (importConfirmed(answer)) {
        feedback.inform(cp1250::fromUtf8("Informace ..."),
                        cp1250::fromUtf8("Vozidla byla zařazena do inzerce"));
        return true;
    }
    feedback.warn(cp1250::fromUtf8("Varování ..."),
                  cp1250::fromUtf8("Server Kobrenta nepotvrdil zařazení vozidel do inzerce, "
                                   "zkontrolujte odpověď serveru a přenos zopakujte"));
    return false;
}

} // namespace kobrenta
