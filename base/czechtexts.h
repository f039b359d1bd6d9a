#pragma once

// The Czech texts that more than one place shows: the titles of the messages (the window's
// boxes and the batch mode's lines both carry them) and the few sentences that several steps
// share. Held here as written, UTF-8, so that one spelling serves every layer; the functions
// give them in windows-1250, as the core passes texts to Feedback. The English texts that are
// kept word for word are in englishtexts.h.

#include <string>
#include <string_view>

namespace kobrenta {

namespace czech {

// --- Message titles -------------------------------------------------------------------------

inline constexpr std::string_view kInformationTitle = "Informace ...";
inline constexpr std::string_view kWarningTitle = "Varování ...";
inline constexpr std::string_view kQuestionTitle = "Dotaz ...";
// The title of the window's note that the interchange file was written.
inline constexpr std::string_view kNoticeTitle = "Upozornění ...";
// The general error report of the window.
inline constexpr std::string_view kErrorTitle = "Chyba ...";
// The line before the error text that ends a batch step.
inline constexpr std::string_view kBatchErrorTitle = "Chyba";

// --- Shared sentences -----------------------------------------------------------------------

// Before the reason why the last send's archive could not be compared with the new feed.
inline constexpr std::string_view kChangesUnknown =
    "Změny oproti poslednímu odeslání nelze zjistit: ";
// A socket call that failed during a connection (followed by the system's reason).
inline constexpr std::string_view kConnectionError = "Chyba spojení se serverem";

} // namespace czech

// The titles in windows-1250.
std::string informationTitle();
std::string warningTitle();
std::string questionTitle();
std::string noticeTitle();
std::string errorTitle();
std::string batchErrorTitle();

// "Nepodařilo se připojit k serveru <server>, zkontrolujte připojení k internetu a znovu
// vyzkoušejte" in windows-1250; `server` is ASCII.
std::string connectWarning(std::string_view server);

} // namespace kobrenta
