#pragma once

// The packer that puts the feed copy into the archive the send uploads. It updates the
// archive in place: the file is stored under its bare name, deflated at level 9 on every core
// (ParallelDeflate), without encryption and without directory entries; the archive's comment
// stays. Entries of other names are dropped, so the archive holds this one file. The file
// always replaces its own entry, whatever the dates of file and entry say, so a clock set back
// can never leave the previous feed in the archive.

#include <filesystem>
#include <string>

namespace kobrenta {

class Idle;

// The window's progress dialog during a pack. Every call comes from inside ZipPacker::pack,
// on the thread that runs it; texts are windows-1250. Its Cancel button reaches the packer
// through the Idle given beside it.
class PackProgress {
public:
    virtual ~PackProgress() = default;

    // The archive is about to be written: show the dialog, naming the file being packed.
    virtual void start(const std::string& fileName) = 0;
    // The share of the work done so far, from 0 to 1.
    virtual void advance(double fraction) = 0;
    // The writing has ended, whatever its outcome: hide the dialog.
    virtual void finish() noexcept = 0;
};

enum class PackResult {
    Packed,    // the file is in the archive
    Cancelled, // the user cancelled; the archive is byte for byte as before
    Refused,   // a guard refused the add; the archive is unchanged
};

struct PackOutcome {
    PackResult result = PackResult::Packed;
    // Why a guard refused the add, in the words the user is shown (windows-1250); empty
    // unless Refused.
    std::string refusal;
};

class ZipPacker {
public:
    // `idle`, when given, runs while the archive is written and cancels the pack when it
    // reports a stop; `progress`, when given, shows the pack.
    explicit ZipPacker(Idle* idle = nullptr, PackProgress* progress = nullptr);

    ZipPacker(const ZipPacker&) = delete;
    ZipPacker& operator=(const ZipPacker&) = delete;

    // Puts `file` into `archive` under its bare name, as its only entry. A missing archive is
    // first created empty.
    // Throws Error when the archive is no zip archive or cannot be created, read or written,
    // or when the file cannot be read; the archive is then byte for byte as before.
    [[nodiscard]] PackOutcome pack(const std::filesystem::path& file,
                                   const std::filesystem::path& archive);

    // Removes the backups that packs of a process since ended (killed during a pack) left in
    // the temporary directory that packs of `file` use. Files that cannot be removed stay.
    static void removeAbandonedBackups(const std::filesystem::path& file);

private:
    PackResult add(const std::filesystem::path& file, const std::filesystem::path& archive);

    Idle* idle_;
    PackProgress* progress_;
    bool packing_ = false;
};

} // namespace kobrenta
