/*
 * Sends GET requests through libcurl, using one easy handle per request. newHandle initialises
 * libcurl once per process, configure limits the protocols, follows at most five redirects and
 * sets the overall time limit, and appendBody collects the body into a string. httpGet turns any
 * libcurl failure into an error text and an empty body. downloadToFile builds on httpGet and
 * writes the file only for a 2xx status.
 */
#include "transfer/httpclient.h"

#include "base/textfile.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace kobrenta {
namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// The body is gathered in memory: the program fetches a credentials file and a short answer
// page, never anything large. Past this size the transfer is refused.
constexpr std::size_t kMaxBody = 4 << 20;

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto& body = *static_cast<std::string*>(target);
    // Returning less than was handed over makes libcurl abort the transfer with a write error. A
    // body over 4 MB therefore ends as a failure in httpGet, with the body cleared.
    if (body.size() + size * count > kMaxBody) {
        return 0;
    }
    body.append(data, size * count);
    return size * count;
}

CurlHandle newHandle() {
    static std::once_flag initialised;
    // call_once makes curl_global_init run a single time, even when several threads make their
    // first request at once.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlHandle(curl_easy_init());
}

void configure(CURL* curl, const std::string& url, std::chrono::milliseconds limit,
               std::string& body, char* errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Both the first address and every redirect target are limited to http and https, so a
    // redirect to any other scheme fails.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // libcurl then uses no signals for its timeouts, which matters when a request runs outside the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The limit covers the whole transfer: name lookup, connecting, redirects and the body.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // libcurl writes into this buffer during the transfer, so it must outlive curl_easy_perform;
    // it lives in httpGet's stack frame.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

} // namespace

HttpResponse httpGet(const std::string& url, std::chrono::milliseconds limit) {
    HttpResponse response;
    const CurlHandle curl = newHandle();
    if (!curl) {
        response.error = "curl_easy_init failed";
        return response;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    configure(curl.get(), url, limit, response.body, errorBuffer);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        // libcurl's detailed message is preferred, and the generic text for the code is the
        // fallback.
        response.error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        response.body.clear();
        return response;
    }
    // After redirects this is the status of the last response.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

bool downloadToFile(const std::string& url, const std::filesystem::path& file,
                    std::chrono::milliseconds limit) {
    const HttpResponse response = httpGet(url, limit);
    // A failed request leaves status 0, so it is rejected here too.
    if (response.status < 200 || response.status > 299) {
        return false;
    }
    try {
        writeFile(file, response.body, FileReaders::OwnerOnly);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kobrenta
