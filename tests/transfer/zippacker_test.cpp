#include "base/cp1250.h"
#include "base/error.h"
#include "base/idle.h"
#include "base/textfile.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "transfer/paralleldeflate.h"
#include "transfer/zipdirectory.h"
#include "transfer/zippacker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace kobrenta;
using kobrenta::test::TempDir;
using kobrenta::test::writeBytes;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& path) {
    return readFile(path).value_or("<missing>");
}

std::set<std::string> filesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Text like a feed: vehicles whose elements deflate well, each with an embedded photo whose
// Base64 lines of pseudo-random bytes deflate only by a quarter, so libzip reports progress
// many times while writing it.
std::string feedText(std::size_t size, unsigned seed) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned state = seed;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1250\" ?>\r\n";
    while (text.size() < size) {
        text += "    <car>\r\n      <id>B" + std::to_string(next() % 9000) +
                "</id>\r\n      <manufacturer>\x8akoda</manufacturer>\r\n      <tachometr>" +
                std::to_string(next() % 300000) +
                "</tachometr>\r\n      <photos>\r\n"
                "        <photo>\r\n          <b64>";
        for (int line = 0; line < 40; ++line) {
            for (int i = 0; i < 76; ++i) {
                text += alphabet[next() % 64];
            }
            text += "\r\n";
        }
        text += "</b64>\r\n        </photo>\r\n      </photos>\r\n    </car>\r\n";
    }
    return text;
}

// Bytes that deflate hardly at all.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::string shellQuoted(const std::string& text) {
    return "'" + text + "'";
}

struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Checks the archive with unzip and with Python's zipfile (tests/transfer/check_zip.py):
// `name` is its only entry and holds exactly `content`, deflated as tightly as at level 9,
// unencrypted, without a directory part.
void expectSoundArchive(const fs::path& archive, const std::string& name, const fs::path& content) {
    const CommandResult unzip = run("unzip -tq " + shellQuoted(archive.string()));
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    const CommandResult python = run("/usr/bin/python3 " + shellQuoted(KOBRENTA_CHECK_ZIP_SCRIPT) +
                                     " " + shellQuoted(archive.string()) + " " + shellQuoted(name) +
                                     " " + shellQuoted(content.string()));
    EXPECT_EQ(python.status, 0) << python.output;
}

// The progress dialog and the window's event processing as the tests drive them: records
// what the dialog is told and presses Cancel when `cancelWhen` says so, given the last
// progress shown.
class ScriptedProgress : public PackProgress, public Idle {
public:
    void start(const std::string& fileName) override { started.push_back(fileName); }
    void advance(double fraction) override { fractions.push_back(fraction); }
    void finish() noexcept override { ++finished; }
    void idle() override { ++idleCalls; }
    bool stopRequested() override {
        return cancelWhen && cancelWhen(fractions.empty() ? 0.0 : fractions.back());
    }

    std::function<bool(double)> cancelWhen;
    std::vector<std::string> started;
    std::vector<double> fractions;
    int idleCalls = 0;
    int finished = 0;
};

class ZipPackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Backups go to the temporary directory: keep them where the test can see them.
        fs::create_directories(tmp);
        const char* old = std::getenv("TMPDIR");
        oldTmpDir = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", tmp.c_str(), 1);
        fs::create_directories(program);
    }
    void TearDown() override {
        EXPECT_TRUE(fs::is_empty(tmp)) << "a backup was left behind";
        if (oldTmpDir) {
            ::setenv("TMPDIR", oldTmpDir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    fs::path writeFeed(const std::string& name, const std::string& content) {
        const fs::path file = program / name;
        writeBytes(file, content);
        return file;
    }

    TempDir dir;
    fs::path tmp = dir.path() / "tmp";
    fs::path program = dir.path() / "program";
    fs::path archive = program / "prg.zip";
    ScriptedProgress progress;
    ZipPacker packer{&progress, &progress};
    std::optional<std::string> oldTmpDir;
};

TEST_F(ZipPackerTest, FirstPackCreatesTheArchive) {
    // The file lies elsewhere than the archive and has a Czech name: only its bare name
    // goes in, marked as UTF-8.
    const fs::path elsewhere = dir.path() / "feeds";
    fs::create_directories(elsewhere);
    const fs::path file = elsewhere / "žlutý kůň.xml";
    writeBytes(file, feedText(300'000, 1));

    EXPECT_EQ(packer.pack(file, archive).result, PackResult::Packed);

    expectSoundArchive(archive, "žlutý kůň.xml", file);
    EXPECT_EQ(progress.started, std::vector<std::string>{cp1250::fromUtf8("žlutý kůň.xml")});
    EXPECT_EQ(progress.finished, 1);
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));
    EXPECT_EQ(progress.fractions.back(), 1.0);
    EXPECT_GT(progress.idleCalls, 0);
    EXPECT_EQ(filesIn(program), std::set<std::string>{"prg.zip"});
}

// The feed is deflated in blocks on every core, the blocks joined into one stream: the archive
// reads back whole wherever the file ends against the blocks, and the bar follows the share
// of the file packed.
TEST_F(ZipPackerTest, PacksFilesOfAnyNumberOfBlocks) {
    constexpr std::size_t block = ParallelDeflate::kBlockSize;
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"an empty file", ""},
        {"one byte", "<"},
        {"one block", feedText(block, 12).substr(0, block)},
        {"one block and a byte", feedText(block + 1, 13).substr(0, block + 1)},
        {"many blocks", feedText(5 * block + 12'345, 14)},
        {"many blocks that deflate hardly at all", noise(3 * block + 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(archive);
        progress.fractions.clear();
        const fs::path file = writeFeed("client.xml", c.content);

        EXPECT_EQ(packer.pack(file, archive).result, PackResult::Packed);

        expectSoundArchive(archive, "client.xml", file);
        ASSERT_FALSE(progress.fractions.empty());
        EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));
        EXPECT_EQ(progress.fractions.back(), 1.0);
        if (c.content.size() > 2 * block) {
            EXPECT_TRUE(std::any_of(progress.fractions.begin(), progress.fractions.end(),
                                    [](double shown) { return shown > 0.4 && shown < 0.6; }));
        }
    }
}

// The archive carries this send's feed alone: whatever else it held (an archive from another
// tool with a directory, a photo and an earlier feed; the feed of the client's former name)
// is dropped, the archive's comment stays.
TEST_F(ZipPackerTest, OtherEntriesAreDroppedSoTheFeedIsTheOnlyEntry) {
    const fs::path source = dir.path() / "source";
    fs::create_directories(source / "Foto");
    writeBytes(source / "poznamka.txt", "Prodejce: Autobazar\r\n");
    writeBytes(source / "Foto" / "123_1.jpg", feedText(20'000, 7));
    writeBytes(source / "client.xml", "<cars>old</cars>\r\n");
    const CommandResult zip = run("cd " + shellQuoted(source.string()) + " && zip -q -9 " +
                                  shellQuoted(archive.string()) +
                                  " poznamka.txt Foto Foto/123_1.jpg client.xml && "
                                  "printf 'Export Kobrenta' | zip -q -z " +
                                  shellQuoted(archive.string()));
    ASSERT_EQ(zip.status, 0) << zip.output;
    const fs::path file = writeFeed("client.xml", feedText(200'000, 2));

    EXPECT_EQ(packer.pack(file, archive).result, PackResult::Packed);

    expectSoundArchive(archive, "client.xml", file);
    EXPECT_EQ(readZipDirectory(archive).comment, "Export Kobrenta");

    // The dealer's client name changed between two sends.
    const fs::path renamed = writeFeed("auto novak.xml", feedText(150'000, 5));
    EXPECT_EQ(packer.pack(renamed, archive).result, PackResult::Packed);
    expectSoundArchive(archive, "auto novak.xml", renamed);
    EXPECT_EQ(readZipDirectory(archive).entryNames, std::vector<std::string>{"auto novak.xml"});
}

// Another tool stored the feed without compressing it: libzip must take the packer's deflated
// bytes as deflated, not store them as the entry was.
TEST_F(ZipPackerTest, AStoredEntryOfTheFeedIsReplacedByADeflatedOne) {
    const fs::path source = dir.path() / "source";
    fs::create_directories(source);
    writeBytes(source / "client.xml", feedText(50'000, 17));
    writeBytes(source / "poznamka.txt", "Prodejce: Autobazar\r\n");
    const CommandResult zip = run("cd " + shellQuoted(source.string()) + " && zip -q -0 " +
                                  shellQuoted(archive.string()) + " client.xml poznamka.txt");
    ASSERT_EQ(zip.status, 0) << zip.output;
    const fs::path file =
        writeFeed("client.xml", feedText(ParallelDeflate::kBlockSize * 5 / 2, 18));

    EXPECT_EQ(packer.pack(file, archive).result, PackResult::Packed);

    expectSoundArchive(archive, "client.xml", file);
}

TEST_F(ZipPackerTest, RepeatedPackReplacesItsEntryEvenWhenTheFileIsOlder) {
    const fs::path file = writeFeed("client.xml", feedText(100'000, 3));
    ASSERT_EQ(packer.pack(file, archive).result, PackResult::Packed);

    // The clock was set back between the two sends.
    writeBytes(file, feedText(120'000, 4));
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24 * 365 * 10));
    EXPECT_EQ(packer.pack(file, archive).result, PackResult::Packed);

    expectSoundArchive(archive, "client.xml", file);
}

// An end record: `entries` entries in a directory of `directorySize` bytes, on the disks
// given.
std::string endRecord(unsigned diskNumber, unsigned startDisk, unsigned entries,
                      unsigned directorySize) {
    std::string record = emptyZipArchive();
    const auto put16 = [&](std::size_t at, unsigned value) {
        record[at] = static_cast<char>(value & 0xff);
        record[at + 1] = static_cast<char>(value >> 8);
    };
    put16(4, diskNumber);
    put16(6, startDisk);
    put16(8, entries);
    put16(10, entries);
    put16(12, directorySize);
    return record;
}

TEST_F(ZipPackerTest, RefusesAFileThatIsNoZipArchive) {
    const std::string notValid = "\"" + archive.string() + "\"\nis not a valid Zip file.";
    const std::string badHeader = "Error reading CentralFileHeader.";
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a feed", "<?xml version=\"1.0\" ?>\r\n<cars>\r\n</cars>\r\n", notValid},
        {"an empty file", "", notValid},
        {"an end record cut short", emptyZipArchive().substr(0, 21), notValid},
        {"a disk number above 1000", endRecord(1001, 0, 0, 0), notValid},
        {"a start disk above 1000", endRecord(0, 1001, 0, 0), notValid},
        {"a damaged directory header", std::string(46, 'x') + endRecord(0, 0, 1, 46), badHeader},
        {"a directory larger than the file", endRecord(0, 0, 1, 46), badHeader},
        {"a name running past the end",
         "PK\x01\x02" + std::string(24, '\0') + "\x64" + std::string(17, '\0') +
             endRecord(0, 0, 1, 46),
         badHeader},
    };
    const fs::path file = writeFeed("client.xml", "<cars/>\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(archive, c.bytes);
        try {
            (void)packer.pack(file, archive);
            ADD_FAILURE() << "packed into " << c.what;
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_EQ(bytesOf(archive), c.bytes);
    }
}

TEST_F(ZipPackerTest, AnArchiveThatCannotBeCreatedIsReported) {
    const fs::path file = writeFeed("client.xml", "<cars/>\r\n");
    const fs::path nowhere = dir.path() / "missing" / "prg.zip";
    try {
        (void)packer.pack(file, nowhere);
        ADD_FAILURE() << "packed into a directory that does not exist";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), "Unable to create \n\"" + nowhere.string() + "\"");
    }
}

TEST_F(ZipPackerTest, CancelLeavesTheArchiveByteForByteAsBefore) {
    const fs::path file = writeFeed("client.xml", feedText(1'000'000, 5));
    ASSERT_EQ(packer.pack(file, archive).result, PackResult::Packed);
    const std::string before = bytesOf(archive);
    writeBytes(file, feedText(1'000'000, 6));

    const struct {
        const char* when;
        double fraction;
    } cases[] = {
        {"before any byte is written", 0.0},
        {"half way", 0.3},
        // libzip has put the new archive in place by then; the backup undoes it.
        {"after the archive is written", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        progress.fractions.clear();
        progress.cancelWhen = [&](double shown) { return shown >= c.fraction; };

        EXPECT_EQ(packer.pack(file, archive).result, PackResult::Cancelled);

        EXPECT_TRUE(bytesOf(archive) == before);
        EXPECT_EQ(filesIn(program), (std::set<std::string>{"client.xml", "prg.zip"}));
    }

    // Cancelling the first pack leaves no archive, as before it.
    fs::remove(archive);
    progress.cancelWhen = [](double) { return true; };
    EXPECT_EQ(packer.pack(file, archive).result, PackResult::Cancelled);
    EXPECT_EQ(filesIn(program), std::set<std::string>{"client.xml"});
}

// Cancel in the middle of a feed of many blocks, while its blocks are being deflated: the pack
// stops at once (the window gets no turn after the stop), leaving the archive as it was and
// no file behind.
TEST_F(ZipPackerTest, CancelWhileTheBlocksAreDeflatedStopsAtOnce) {
    const fs::path file = writeFeed("client.xml", feedText(100'000, 15));
    ASSERT_EQ(packer.pack(file, archive).result, PackResult::Packed);
    const std::string before = bytesOf(archive);
    writeBytes(file, feedText(6 * ParallelDeflate::kBlockSize, 16));
    std::optional<int> idleCallsAtStop;
    progress.cancelWhen = [&](double shown) {
        if (shown >= 0.5 && !idleCallsAtStop) {
            idleCallsAtStop = progress.idleCalls;
        }
        return idleCallsAtStop.has_value();
    };

    EXPECT_EQ(packer.pack(file, archive).result, PackResult::Cancelled);

    EXPECT_EQ(progress.idleCalls, idleCallsAtStop);
    EXPECT_LT(progress.fractions.back(), 0.6);
    EXPECT_TRUE(bytesOf(archive) == before);
    EXPECT_EQ(filesIn(program), (std::set<std::string>{"client.xml", "prg.zip"}));
}

TEST_F(ZipPackerTest, GuardsSayWhyTheyRefuseAndAddNothing) {
    const fs::path file = writeFeed("client.xml", "<cars/>\r\n");
    const std::string spanned = endRecord(1, 1, 0, 0);
    const struct {
        const char* what;
        fs::path file;
        fs::path archive;
        std::string text;
        std::string archiveAfter;
    } cases[] = {
        {"no archive named", file, "",
         "A Zip file must be openned or created before\nAdding, Deleting or Extracting files.",
         "<missing>"},
        {"no file name", program / "", archive, "No files have been selected.", emptyZipArchive()},
        {"an archive spanned over disks", file, archive,
         "Cannot Add, Delete or Extract from a multiple disk Zip file...\n"
         "Merge this Zip file onto the hard disk before retrying.",
         spanned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(archive);
        if (c.archiveAfter == spanned) {
            writeBytes(archive, spanned);
        }

        const PackOutcome outcome = packer.pack(c.file, c.archive);

        EXPECT_EQ(outcome.result, PackResult::Refused);
        EXPECT_EQ(outcome.refusal, c.text);
        EXPECT_EQ(bytesOf(archive), c.archiveAfter);
    }
}

TEST_F(ZipPackerTest, AFileThatCannotBeReadFailsAndLeavesTheArchive) {
    const fs::path file = writeFeed("client.xml", feedText(50'000, 8));
    ASSERT_EQ(packer.pack(file, archive).result, PackResult::Packed);
    const std::string before = bytesOf(archive);
    fs::remove(file);

    EXPECT_THROW((void)packer.pack(file, archive), Error);

    EXPECT_TRUE(bytesOf(archive) == before);
    EXPECT_EQ(filesIn(program), std::set<std::string>{"prg.zip"});
}

// A FIFO in place of the file or of the archive would block the packer in open(), before
// its Cancel exists. Only regular files are opened; anything else fails at once, naming it.
TEST_F(ZipPackerTest, OnlyRegularFilesArePackedAndPackedInto) {
    const fs::path file = writeFeed("client.xml", feedText(10'000, 11));
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir.path() / "folder";
    fs::create_directories(folder);
    const std::string notRegular = cp1250::fromUtf8(": není to obyčejný soubor.");
    const std::string isFolder = cp1250::fromUtf8(": je to adresář.");
    const struct {
        const char* what;
        fs::path file;
        fs::path archive;
        fs::path named;
        std::string reason;
    } cases[] = {
        {"a FIFO as the file", fifo, archive, fifo, notRegular},
        {"a device as the file", "/dev/zero", archive, "/dev/zero", notRegular},
        {"a folder as the file", folder, archive, folder, isFolder},
        {"a FIFO as the archive", file, fifo, fifo, notRegular},
        {"a folder as the archive", file, folder, folder, isFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(archive);
        EXPECT_EQ(test::errorOf([&] { (void)packer.pack(c.file, c.archive); }),
                  cp1250::fromUtf8("Nelze otevřít soubor ") + c.named.string() + c.reason);
        EXPECT_FALSE(fs::exists(archive));
    }
}

// A tmpfs of 64 kB, mounted for the test when the machine allows it (as root).
class SmallTmpfs {
public:
    explicit SmallTmpfs(const fs::path& where)
        : where_(where) {
        fs::create_directories(where_);
        mounted_ =
            run("mount -t tmpfs -o size=64k tmpfs " + shellQuoted(where_.string())).status == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) {
            run("umount " + shellQuoted(where_.string()));
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

// No space left on the archive's disk: the error names it, the archive stays byte for byte
// as it was, and a missing one stays missing (not an empty archive of 22 bytes).
TEST_F(ZipPackerTest, AFullDiskLeavesTheArchiveAsItWas) {
    const SmallTmpfs disk(dir.path() / "disk");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const fs::path small = dir.path() / "disk" / "small.xml";
    writeBytes(small, "<cars/>\r\n");
    const fs::path onDisk = dir.path() / "disk" / "prg.zip";
    const fs::path big = writeFeed("client.xml", noise(100'000));
    const std::string full = cp1250::fromUtf8("Na disku není dost místa: ") + onDisk.string();

    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "an archive" : "no archive");
        fs::remove(onDisk);
        if (existed) {
            ASSERT_EQ(packer.pack(small, onDisk).result, PackResult::Packed);
        }
        const std::string before = bytesOf(onDisk);

        const std::string error = test::errorOf([&] { (void)packer.pack(big, onDisk); });

        EXPECT_EQ(error, full);
        EXPECT_EQ(bytesOf(onDisk), before);
        const std::set<std::string> left = existed ? std::set<std::string>{"prg.zip", "small.xml"}
                                                   : std::set<std::string>{"small.xml"};
        EXPECT_EQ(filesIn(dir.path() / "disk"), left);
    }
}

// The backup goes to the temporary directory; when that is full, the pack fails naming it
// and leaves the archive alone.
TEST_F(ZipPackerTest, ABackupThatCannotBeMadeReportsItsOwnError) {
    const SmallTmpfs fullTmp(dir.path() / "fulltmp");
    if (!fullTmp.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const fs::path file = writeFeed("client.xml", noise(100'000));
    ASSERT_EQ(packer.pack(file, archive).result, PackResult::Packed);
    const std::string before = bytesOf(archive);
    ::setenv("TMPDIR", (dir.path() / "fulltmp").c_str(), 1);

    const std::string error = test::errorOf([&] { (void)packer.pack(file, archive); });

    ::setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(error,
              cp1250::fromUtf8("Na disku není dost místa: ") + (dir.path() / "fulltmp").string());
    EXPECT_TRUE(bytesOf(archive) == before);
    EXPECT_TRUE(fs::is_empty(dir.path() / "fulltmp"));
}

TEST_F(ZipPackerTest, AnExceptionFromTheDialogLeavesTheArchive) {
    const fs::path file = writeFeed("client.xml", feedText(300'000, 9));
    ASSERT_EQ(packer.pack(file, archive).result, PackResult::Packed);
    const std::string before = bytesOf(archive);
    writeBytes(file, feedText(300'000, 10));
    const std::string refusal = cp1250::fromUtf8(
        "Archiv se právě balí, nové balení může začít až po skončení předchozího.");

    const struct {
        const char* what;
        std::function<bool(double)> cancelWhen;
        std::string text;
    } cases[] = {
        // The dialog lets the window run while the archive is written, so a second send
        // could try to pack on top of the first.
        {"a pack started during the pack",
         [&](double) { return packer.pack(file, archive).result == PackResult::Packed; }, refusal},
        {"a failure after the archive is written",
         [](double shown) { return shown == 1.0 ? throw Error("dialog") : false; }, "dialog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        progress.fractions.clear();
        progress.cancelWhen = c.cancelWhen;
        try {
            (void)packer.pack(file, archive);
            ADD_FAILURE() << "the pack went through";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_TRUE(bytesOf(archive) == before);
    }
}

} // namespace

namespace {

// Ends the process in the middle of a pack, as a kill would.
class KillingIdle : public Idle {
public:
    void idle() override { ::_exit(0); }
    bool stopRequested() override { return false; }
};

} // namespace

// A pack killed half-way leaves its backup in the temporary directory; the next start removes
// it, but never the backup of a pack still running (this process's, say, or another
// installation's) nor a file of another program.
TEST_F(ZipPackerTest, BackupsOfKilledPacksAreRemovedLater) {
    const fs::path file = writeFeed("client.xml", feedText(300'000, 9));
    writeBytes(archive, emptyZipArchive());
    const pid_t child = ::fork();
    if (child == 0) {
        KillingIdle killing;
        ZipPacker dying(&killing);
        (void)dying.pack(file, archive);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "killed inside the pack";
    const std::set<std::string> left = filesIn(tmp);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with("zzz")) << *left.begin();
    const std::set<std::string> others = {"zzzkobrenta-" + std::to_string(::getpid()) + "-AbC123",
                                          "zzzAbC123", "zzzkobrenta-x-1"};
    for (const std::string& name : others) {
        writeBytes(tmp / name, "backup");
    }

    ZipPacker::removeAbandonedBackups(archive);

    EXPECT_EQ(filesIn(tmp), others);
    for (const std::string& name : others) {
        fs::remove(tmp / name);
    }
}

namespace {

// The file's bytes, open for reading.
class OpenFile {
public:
    OpenFile(const fs::path& path, const std::string& content) {
        writeBytes(path, content);
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// The whole stream read out of the deflate.
std::string streamOf(ParallelDeflate& deflate) {
    std::string stream;
    char buffer[8192];
    while (const std::optional<std::size_t> got = deflate.read(buffer, sizeof buffer, {})) {
        if (*got == 0) {
            break;
        }
        stream.append(buffer, *got);
    }
    return stream;
}

// zlib's reading of a raw deflate stream; nullopt unless it is one whole stream.
std::optional<std::string> inflated(const std::string& stream) {
    z_stream inflater{};
    if (inflateInit2(&inflater, -15) != Z_OK) {
        return std::nullopt;
    }
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    inflater.avail_in = static_cast<uInt>(stream.size());
    std::string content;
    int status = Z_OK;
    while (status == Z_OK) {
        char buffer[65536];
        inflater.next_out = reinterpret_cast<Bytef*>(buffer);
        inflater.avail_out = sizeof buffer;
        status = inflate(&inflater, Z_NO_FLUSH);
        content.append(buffer, sizeof buffer - inflater.avail_out);
    }
    const bool whole = status == Z_STREAM_END && inflater.avail_in == 0;
    inflateEnd(&inflater);
    return whole ? std::optional(content) : std::nullopt;
}

} // namespace

// Small blocks end at every bit of a byte, and blocks of noise are stored, ending on a byte
// boundary: the joined stream is still one stream, it inflates to the file, and the CRC
// combined from the blocks is the file's.
TEST(ParallelDeflateTest, JoinedBlocksInflateToTheFile) {
    const TempDir dir;
    const struct {
        const char* what;
        std::string content;
        std::size_t blockSize;
    } cases[] = {
        {"text in small blocks", feedText(300'000, 21), 1000},
        {"noise in small blocks", noise(50'000), 4096},
        {"text, noise and a run", feedText(60'000, 22) + noise(30'000) + std::string(20'000, 'a'),
         777},
        {"a file that fills its last block", feedText(65'536, 23).substr(0, 65'536), 4096},
        {"an empty file", "", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenFile file(dir.path() / "feed.xml", c.content);
        ParallelDeflate deflate(file.fd(), c.blockSize);

        const std::string stream = streamOf(deflate);

        EXPECT_TRUE(inflated(stream) == c.content);
        EXPECT_TRUE(deflate.ended());
        EXPECT_EQ(deflate.bytesPacked(), c.content.size());
        const auto* bytes = reinterpret_cast<const Bytef*>(c.content.data());
        EXPECT_EQ(deflate.crc(), crc32(0, bytes, static_cast<uInt>(c.content.size())));
    }
}

// A block of several megabytes takes far longer to deflate than a wait's tick: the wait asks
// whether to go on, and a no ends the read at once, the block still being deflated.
TEST(ParallelDeflateTest, AWaitGivenUpEndsTheReadWhileABlockIsDeflated) {
    const TempDir dir;
    const std::size_t blockSize = 8 * ParallelDeflate::kBlockSize;
    const OpenFile file(dir.path() / "feed.xml", feedText(blockSize, 24));
    ParallelDeflate deflate(file.fd(), blockSize);
    int waits = 0;
    char buffer[8192];

    EXPECT_EQ(deflate.read(buffer, sizeof buffer,
                           [&] {
                               ++waits;
                               return false;
                           }),
              std::nullopt);

    EXPECT_EQ(waits, 1);
    EXPECT_EQ(deflate.bytesPacked(), 0u);
}
