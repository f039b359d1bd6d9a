// The HTTP client against Python's http.server on 127.0.0.1.

#include "tests/support/serverprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "transfer/httpclient.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kobrenta;
using kobrenta::test::readBytes;
using kobrenta::test::TempDir;
using test::closedPort;
using test::ServerProcess;
using namespace std::chrono_literals;

namespace {

// Each test gets fresh directories and its own server; members are built in declaration order, so
// served exists before file is written into it and before the server is pointed at it.
class HttpTest : public testing::Test {
protected:
    std::string url(const std::string& path) const { return "http://" + server.host() + path; }

    TempDir served;
    TempDir local;
    // The explicit length of 24 keeps the embedded NUL and the bytes after it, which a plain
    // literal would cut off.
    std::string content = std::string("1\r\nbytes \x8a\xe8 and \0 zero\r\n", 24);
    std::filesystem::path file = served.write("config/Tebla.zip", content);
    ServerProcess server{"http_server.py", {served.path().string()}};
};

// The download is the photo host's credentials file: for its owner's eyes only, even where
// an older copy was readable by all.
TEST_F(HttpTest, DownloadsFileWholeReadableByItsOwnerOnly) {
    ::chmod(local.write("Tebla_info.zip", "old").c_str(), 0644);
    // The old copy was set to 0644 first, so mode 0600 shows the download sets the permissions
    // itself instead of keeping the old file's.
    ASSERT_TRUE(downloadToFile(url("/config/Tebla.zip"), local / "Tebla_info.zip"));
    EXPECT_EQ(readBytes(local / "Tebla_info.zip"), content);
    struct stat info {};
    ASSERT_EQ(::stat((local / "Tebla_info.zip").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HttpTest, FailedDownloadLeavesFileAlone) {
    local.write("Tebla_info.zip", "old");
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
    // The three failures are a 404, a refused connection and a scheme that is not HTTP; each must
    // leave "old" untouched.
    for (const std::string& address :
         {url("/missing.zip"), closed, std::string("file://") + file.string()}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(downloadToFile(address, local / "Tebla_info.zip"));
        EXPECT_EQ(readBytes(local / "Tebla_info.zip"), "old");
    }
}

TEST_F(HttpTest, GetGivesStatusAndBody) {
    const HttpResponse found = httpGet(url("/config/Tebla.zip"));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, content);
    EXPECT_EQ(httpGet(url("/missing")).status, 404);
    const HttpResponse refused = httpGet("http://127.0.0.1:" + std::to_string(closedPort()));
    // Status 0 together with a non-empty error means no HTTP response arrived at all.
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

TEST(HttpTimeLimit, SlowServerIsGivenUp) {
    TempDir served;
    served.write("slow", "late");
    ServerProcess slow("http_server.py", {served.path().string(), "--delay", "5"});
    const auto start = std::chrono::steady_clock::now();
    // A limit of 300 ms against a server delay of 5 s; finishing under 4 s proves the client gave
    // up early instead of waiting for the reply.
    const HttpResponse response = httpGet("http://" + slow.host() + "/slow", 300ms);
    EXPECT_EQ(response.status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(kHttpTimeLimit, 20s);
}

} // namespace
