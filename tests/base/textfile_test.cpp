#include "base/inifile.h"
#include "base/textfile.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kobrenta;
using kobrenta::test::TempDir;
namespace fs = std::filesystem;

TEST(TextFile, SplitsOnEveryKindOfLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two line ends
        {"  x \r\n", {"  x "}},     // blanks are kept
        {"a\r", {"a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << testing::PrintToString(c.text);
    }
}

namespace {

std::vector<std::string> linesOfReader(TextLineReader& reader) {
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// The reader takes the file in pieces of 64 kB: a CR LF split between two pieces is still one
// line end, and a line longer than a piece still one line.
TEST(TextFile, LineReaderSplitsAsTheWholeTextAcrossPieces) {
    constexpr std::size_t kPiece = 64 * 1024;
    const std::string upToPiece(kPiece - 1, 'x');
    const std::string texts[] = {
        "",
        "a\nb\rc\r\nd",
        "a\n\rb\r",
        upToPiece + "\r\nnext\r\n",
        upToPiece + "\rnext",
        upToPiece + "\r",
        upToPiece.substr(1) + "\r\n\r\nafter",
        std::string(3 * kPiece, 'y') + "\r\nz",
        "\xEF\xBB\xBF" + upToPiece.substr(3) + "\r\n1",
    };
    TempDir dir;
    for (const auto& text : texts) {
        const auto file = dir.write("lines.txt", text);
        TextLineReader reader(file);
        const auto expected = readTextFile(file)->all();
        EXPECT_EQ(linesOfReader(reader), expected) << text.size();
        reader.rewind();
        EXPECT_EQ(linesOfReader(reader), expected) << text.size() << " read again";
    }
    EXPECT_FALSE(TextLineReader(dir / "missing.txt").isOpen());
}

TEST(TextFile, MissingLinesReadAsEmpty) {
    const TextLines lines({"first", "second"});
    EXPECT_EQ(lines.line(1), "first");
    EXPECT_EQ(lines.line(2), "second");
    EXPECT_EQ(lines.line(3), "");
    EXPECT_EQ(lines.line(0), "");
}

TEST(TextFile, WritesCrLfAndReadsBack) {
    TempDir dir;
    const fs::path file = dir.path() / "out.txt";
    const std::vector<std::string> lines = {"1", "", "P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd", " x"};
    writeTextFile(file, lines);
    EXPECT_EQ(readFile(file), "1\r\n\r\nP\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd\r\n x\r\n");
    EXPECT_EQ(readTextFile(file)->all(), lines);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(TextFile, ReplacesAnExistingFileWhole) {
    TempDir dir;
    const fs::path file = dir.path() / "out.txt";
    writeTextFile(file, {"a much longer first version", "2", "3"});
    writeTextFile(file, {"short"});
    EXPECT_EQ(readFile(file), "short\r\n");
}

TEST(TextFile, MissingFileOrDirectory) {
    TempDir dir;
    EXPECT_FALSE(readTextFile(dir.path() / "none.txt").has_value());
    EXPECT_THROW(writeTextFile(dir.path() / "no-such-dir" / "x.txt", {"a"}), CannotCreateFile);
}

// Every write that fails says so by an Error that names the file, and leaves the old file as
// it was: a file that cannot be created (its "directory" is a regular file), a write that
// runs out of room (a full disk names itself), and a device in place of the file (the rename
// would replace it).
TEST(TextFile, AFailedWriteIsAnErrorAndKeepsTheOldFile) {
    TempDir dir;
    const fs::path blocker = dir.write("soubor", "x");
    const fs::path old = dir.write("Kobrenta.ddd", "1\r\n");
    const std::string large(64 * 1024, 'a');
    struct Case {
        const char* name;
        fs::path file;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"parent is a file", blocker / "x.txt", "a", "Nelze vytvořit soubor"},
        {"out of room", old, large, "Na disku není dost místa: "},
        {"a device", "/dev/full", "a", "je to zařízení"},
    };
    for (const auto& c : cases) {
        std::string error;
        {
            test::FileSizeLimit limit(16 * 1024);
            error = test::errorOf([&] { writeFile(c.file, c.bytes); });
        }
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(test::cp(c.reason.c_str())), std::string::npos)
            << c.name << ": " << error;
    }
    EXPECT_EQ(test::readBytes(old), "1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "no temporary file is left";
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(TextFile, AByteOrderMarkIsSkipped) {
    TempDir dir;
    const auto file = dir.write("aliases.ini", "\xEF\xBB\xBF[BAZAR]\r\nPATH=/data\r\n");
    EXPECT_EQ(readTextFile(file)->line(1), "[BAZAR]");
    EXPECT_EQ(IniFile::load(file)->value("BAZAR", "PATH"), "/data");
    // Only at the start of the file.
    const std::string bom = "\xEF\xBB\xBF";
    dir.write("mid.txt", "a\r\n" + bom + "b\r\n");
    EXPECT_EQ(readTextFile(dir / "mid.txt")->line(2), bom + "b");
}

// Only a regular file is read: whatever stands in its place is an Error naming it, at once.
TEST(TextFile, ReadsOnlyARegularFile) {
    TempDir dir;
    fs::create_directory(dir / "Sys_Nast.txt");
    ASSERT_EQ(mkfifo((dir / "Hlavicka.txt").c_str(), 0600), 0);
    struct Case {
        fs::path file;
        const char* reason;
    } cases[] = {
        {dir / "Sys_Nast.txt", "je to adresář"},
        {dir / "Hlavicka.txt", "je to roura"},
        {"/dev/zero", "je to zařízení"},
    };
    for (const auto& c : cases) {
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { readTextFile(c.file); }, [&] { IniFile::load(c.file); }}) {
            const std::string error = test::errorOf(read);
            EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
            EXPECT_NE(error.find(test::cp(c.reason)), std::string::npos) << error;
        }
    }
}
