/*
 * Converts the shared UTF-8 titles and sentences to windows-1250, the form the core passes to
 * Feedback; each call builds a new string.
 */
#include "base/czechtexts.h"

#include "base/cp1250.h"

namespace kobrenta {

std::string informationTitle() {
    return cp1250::fromUtf8(czech::kInformationTitle);
}

std::string warningTitle() {
    return cp1250::fromUtf8(czech::kWarningTitle);
}

std::string questionTitle() {
    return cp1250::fromUtf8(czech::kQuestionTitle);
}

std::string noticeTitle() {
    return cp1250::fromUtf8(czech::kNoticeTitle);
}

std::string errorTitle() {
    return cp1250::fromUtf8(czech::kErrorTitle);
}

std::string batchErrorTitle() {
    return cp1250::fromUtf8(czech::kBatchErrorTitle);
}

std::string connectWarning(std::string_view server) {
    // The server name is joined to the UTF-8 sentence before the conversion, so any character in
    // it without a windows-1250 form would become "?".
    return cp1250::fromUtf8("Nepodařilo se připojit k serveru " + std::string(server) +
                            ", zkontrolujte připojení k internetu a znovu vyzkoušejte");
}

} // namespace kobrenta
