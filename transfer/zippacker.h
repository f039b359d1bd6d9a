#pragma once

// The packer that puts the feed copy into the archive the send uploads. It updates the
// archive in place: the file is stored under its bare name, deflated at level 9, without
// encryption and without directory entries; entries of other names stay as they are. The
// file always replaces its own entry, whatever the dates of file and entry say, so a clock
// set back can never leave the previous feed in the archive.

#include <filesystem>
#include <string>

namespace kobrenta {

class Feedback;

// The window's progress dialog during a pack. Every call comes from inside ZipPacker::pack,
// on the thread that runs it; texts are windows-1250.
class PackProgress {
public:
    virtual ~PackProgress() = default;

    // The archive is about to be written: show the dialog, naming the file being packed.
    virtual void start(const std::string& fileName) = 0;
    // The share of the work done so far, from 0 to 1.
    virtual void advance(double fraction) = 0;
    // Called often while the archive is written: let the window process its pending events
    // and tell whether the user has pressed Cancel since start().
    virtual bool cancelRequested() = 0;
    // The writing has ended, whatever its outcome: hide the dialog.
    virtual void finish() noexcept = 0;
};

enum class PackResult {
    Packed,    // the file is in the archive
    Cancelled, // the user cancelled; the archive is byte for byte as before
    NotPacked, // a guard refused the add and told the user why; the archive is unchanged
};

class ZipPacker {
public:
    // `applicationTitle` is the caption of the packer's information boxes; `progress`, when
    // given, shows the pack and may cancel it.
    ZipPacker(Feedback& feedback, std::string applicationTitle, PackProgress* progress = nullptr);

    ZipPacker(const ZipPacker&) = delete;
    ZipPacker& operator=(const ZipPacker&) = delete;

    // Adds `file` to `archive` under its bare name. A missing archive is first created empty.
    // Throws Error when the archive is no zip archive or cannot be created, read or written,
    // or when the file cannot be read; the archive is then byte for byte as before.
    [[nodiscard]] PackResult pack(const std::filesystem::path& file,
                                  const std::filesystem::path& archive);

private:
    PackResult add(const std::filesystem::path& file, const std::filesystem::path& archive);

    Feedback& feedback_;
    std::string applicationTitle_;
    PackProgress* progress_;
    bool packing_ = false;
};

} // namespace kobrenta
