#pragma once

// A small HTTP client on libcurl for the two plain requests of the program: the photo host's
// credentials file, downloaded to a file, and the ad server's import address. Only http and
// https addresses are followed, redirects included, and every request ends within its time
// limit, so an unreachable address never freezes the program.

#include <chrono>
#include <filesystem>
#include <string>

namespace kobrenta {

inline constexpr std::chrono::seconds kHttpTimeLimit{20};

struct HttpResponse {
    long status = 0; // the HTTP status; 0 when no answer came
    std::string body;
    std::string error; // what went wrong when no answer came (libcurl's words)
};

// GET of `url`. Throws nothing: a failure leaves status 0 and says why in `error`.
HttpResponse httpGet(const std::string& url, std::chrono::milliseconds limit = kHttpTimeLimit);

// Downloads `url` into `file` (replacing it whole), readable by its owner alone: the one
// download of the program is the photo host's credentials file. True when the server
// answered with a 2xx status and the file was written; on false `file` is untouched.
bool downloadToFile(const std::string& url, const std::filesystem::path& file,
                    std::chrono::milliseconds limit = kHttpTimeLimit);

} // namespace kobrenta
