#pragma once

// The import call that follows a stored archive: the ad server imports the archive when its
// import address is opened. The window opens it in its browser page, the batch mode with a
// plain HTTP GET; both hand the answer to reportImportAnswer.

#include <string>
#include <string_view>

namespace kobrenta {

class Feedback;

// "<host>/import/melvaron.php?file=<client in lower case>.zip", without a scheme and without
// percent-encoding, as the settings file keeps it. `importHost` may end in ":port".
std::string importAddress(std::string_view importHost, std::string_view clientName);

// The address as an HTTP request needs it, UTF-8: "http://" in front, and what a request line
// cannot carry (a blank, a letter with diacritics) percent-encoded, as a browser does; so the
// server reads file=auto centrum.zip.
std::string importUrl(std::string_view address);

// What came back from the import address.
struct ImportAnswer {
    bool loaded = false; // a page arrived at all
    int httpStatus = 0;  // its HTTP status; 0 when not known
};

// A page that arrived with a status below 400 (or an unknown one) confirms the import.
bool importConfirmed(const ImportAnswer& answer);

// Tells the user whether the ad server took the vehicles: "Vozidla byla zařazena do
// inzerce", or the warning that it did not confirm them. Returns importConfirmed(answer).
bool reportImportAnswer(Feedback& feedback, const ImportAnswer& answer);

} // namespace kobrenta
