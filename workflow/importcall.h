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

// The address as an HTTP request needs it: "http://" in front, and the value of file= as the
// windows-1250 bytes of the name, every byte but letters, digits and "-._~" percent-encoded
// (a blank as %20, "č" as %E8). The server, decoding the query, so finds exactly the bytes
// under which the upload stored the archive; a UTF-8 form would name another file.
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
