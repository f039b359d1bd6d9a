// What a killed run leaves behind, removed at the next start.

#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"
#include "workflow/leftovers.h"
#include "workflow/sendlock.h"
#include "workflow/startup.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace kobrenta;
namespace fs = std::filesystem;

namespace {

std::set<std::string> filesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The pid of a process that has ended.
std::string endedPid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

class Leftovers : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(program);
        fs::create_directories(tmp);
        const char* old = std::getenv("TMPDIR");
        oldTmpDir = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", tmp.c_str(), 1);
        state.directories.program = program.string() + "/";
    }
    void TearDown() override {
        if (oldTmpDir) {
            ::setenv("TMPDIR", oldTmpDir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    // Writes each file, below the program directory or the temporary one.
    void write(const fs::path& directory, const std::set<std::string>& names) {
        for (const std::string& name : names) {
            test::writeBytes(directory / name, "x");
        }
    }

    test::TempDir dir;
    fs::path program = dir / "PRG";
    fs::path tmp = dir / "tmp";
    RunState state;
    std::optional<std::string> oldTmpDir;
};

} // namespace

// The temporary files of writes that a kill cut short, the working files of a step, and the
// backups of a killed pack go; the files of a run still going (this process stands for it)
// and every file the program does not write itself stay.
TEST_F(Leftovers, AKilledRunsFilesGoAtTheNextStartAndNothingElse) {
    const std::string ended = endedPid();
    const std::string running = std::to_string(::getpid());
    const std::set<std::string> left = {"prg.ddd.Ab12Cd",
                                        "Aktual_Obr.txt.x1Y2z3",
                                        "Obr_FTP_List.txt.QwErTy",
                                        "prg.zip.a1b2c3",
                                        "Kobrenta.ddd.tmp" + ended + "-0-0",
                                        "ASCII_DLumo.TXT.tmp" + ended + "-12-1",
                                        "ASCII_DLumo.TXT",
                                        "Tebla_info.zip",
                                        "prg.zip"};
    const std::set<std::string> kept = {
        "prg.ddd",        "Kobrenta.ddd",     "Kobrenta.ddd.tmp" + running + "-3-0",
        "auto novak.xml", "poznamka.tmp.txt", "zaloha.tmp1",
        "prg.ddd.old",    "prg.ddd.Ab12Cd7",  "Aktual.txt"};
    write(program, left);
    write(program, kept);
    const std::set<std::string> backupsKept = {"zzzkobrenta-" + running + "-AbCdEf", "zzzAbCdEf",
                                               "zzz-mine.txt"};
    write(tmp, backupsKept);
    write(tmp, {"zzzkobrenta-" + ended + "-AbCdEf"});

    // Another step of the installation is running: it may be using them.
    std::optional<StepLock> other(std::in_place, state.directories.program);
    StepLock lock(state.directories.program);
    removeLeftovers(state, lock);
    EXPECT_EQ(filesIn(program).size(), left.size() + kept.size() + 1) << "prg.lock besides";

    other.reset();
    removeLeftovers(state, lock);
    std::set<std::string> expected = kept;
    expected.insert("prg.lock");
    EXPECT_EQ(filesIn(program), expected);
    EXPECT_EQ(filesIn(tmp), backupsKept);
}
