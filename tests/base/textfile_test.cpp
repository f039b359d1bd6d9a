#include "base/textfile.h"
#include "tests/support/tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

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
    ASSERT_TRUE(writeTextFile(file, lines));
    EXPECT_EQ(readFile(file), "1\r\n\r\nP\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd\r\n x\r\n");
    EXPECT_EQ(readTextFile(file)->all(), lines);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(TextFile, ReplacesAnExistingFileWhole) {
    TempDir dir;
    const fs::path file = dir.path() / "out.txt";
    ASSERT_TRUE(writeTextFile(file, {"a much longer first version", "2", "3"}));
    ASSERT_TRUE(writeTextFile(file, {"short"}));
    EXPECT_EQ(readFile(file), "short\r\n");
}

TEST(TextFile, MissingFileOrDirectory) {
    TempDir dir;
    EXPECT_FALSE(readTextFile(dir.path() / "none.txt").has_value());
    EXPECT_FALSE(writeTextFile(dir.path() / "no-such-dir" / "x.txt", {"a"}));
}
