#include "transfer/zippacker.h"

#include "base/cp1250.h"
#include "base/englishtexts.h"
#include "base/error.h"
#include "base/idle.h"
#include "base/textfile.h"
#include "transfer/deflatedsource.h"
#include "transfer/localfile.h"
#include "transfer/zipdirectory.h"

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <charconv>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace kobrenta {

namespace {

constexpr double kProgressPrecision = 1.0 / 65535; // the finest step a progress bar shows
constexpr double kEveryWrite = 0.0; // libzip's precision for a call after every write

// Marks the packer busy for the length of a pack. The progress dialog lets the window run
// while the archive is written, and a second pack must not start on top of the first.
class BusyFlag {
public:
    explicit BusyFlag(bool& busy)
        : busy_(busy) {
        if (busy_) {
            throw Error(cp1250::fromUtf8("Archiv se právě balí, nové balení může začít až po "
                                         "skončení předchozího."));
        }
        busy_ = true;
    }
    ~BusyFlag() { busy_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& busy_;
};

[[noreturn]] void refuseToCreate(const fs::path& archive) {
    throw Error(english::unableToCreate(quotedPath(archive)));
}

// Creates the archive as a bare end record, unless a file is already there; true when it
// created one.
bool createIfMissing(const fs::path& archive) {
    const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        refuseToCreate(archive);
    }
    const std::string empty = emptyZipArchive();
    const bool written =
        ::write(fd, empty.data(), empty.size()) == static_cast<ssize_t>(empty.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(archive.c_str());
        refuseToCreate(archive);
    }
    return true;
}

// Naming the archive creates it when missing. An archive created so is removed again when
// the pack then fails or is cancelled, so that the archive is as it was before: absent. A
// guard's refusal keeps it, as naming alone has always done.
class NamedArchive {
public:
    explicit NamedArchive(const fs::path& archive)
        : archive_(archive)
        , created_(createIfMissing(archive)) {}
    ~NamedArchive() {
        if (created_ && !kept_) {
            ::unlink(archive_.c_str());
        }
    }
    NamedArchive(const NamedArchive&) = delete;
    NamedArchive& operator=(const NamedArchive&) = delete;

    void keep() { kept_ = true; }

private:
    fs::path archive_;
    bool created_;
    bool kept_ = false;
};

// Why an add is refused, if it is: the text of the information box the user is shown.
std::optional<std::string> refusalOf(const fs::path& file, const ZipDirectory& directory) {
    if (file.filename().empty()) {
        return std::string(english::kNoFilesSelected);
    }
    if (directory.spanned()) {
        return std::string(english::kSpannedArchive);
    }
    return std::nullopt;
}

// The system's directory for temporary files; the file's own directory when it names none.
fs::path temporaryDirectory(const fs::path& file) {
    std::error_code error;
    fs::path directory = fs::temp_directory_path(error);
    if (!error) {
        return directory;
    }
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Copies `from` into the open file `to` and closes it: 0, or the error number of the first
// call that failed.
int copyAndClose(const fs::path& from, int to) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int error = source < 0 ? errno : copyBytes(source, to);
    if (source >= 0) {
        ::close(source);
    }
    if (::close(to) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

// A backup's name: "zzz" as the zip library has always named it, then the program and the
// pid of the process that made it, so that the start of a later run can tell the backups of
// a killed pack from those of a pack still running (of another installation, perhaps).
constexpr std::string_view kBackupStart = "zzzkobrenta-";

std::string backupPrefix(long pid) {
    return std::string(kBackupStart) + std::to_string(pid) + "-";
}

// The pid in a backup's name, or 0 when the name is no backup's.
long backupOwner(const std::string& name) {
    if (!name.starts_with(kBackupStart)) {
        return 0;
    }
    long pid = 0;
    const char* first = name.data() + kBackupStart.size();
    const auto [end, error] = std::from_chars(first, name.data() + name.size(), pid);
    const bool named = error == std::errc() && *end == '-' && name == backupPrefix(pid) + (end + 1);
    return named && std::string_view(end + 1).size() == 6 ? pid : 0;
}

// A copy of the archive in the temporary directory, taken before an add so that a cancelled
// or failed add leaves the archive exactly as it was. Removed with the object, unless the
// archive could not be restored from it: then it is the one good copy and stays.
class ArchiveBackup {
public:
    ArchiveBackup(const fs::path& archive, const fs::path& directory)
        : archive_(archive) {
        std::string name = (directory / (backupPrefix(::getpid()) + "XXXXXX")).string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            fail(directory, errno);
        }
        backup_ = name;
        if (const int error = copyAndClose(archive_, fd)) {
            ::unlink(backup_.c_str());
            fail(directory, error);
        }
    }
    ~ArchiveBackup() {
        if (!keep_) {
            std::error_code ignored;
            fs::remove(backup_, ignored);
        }
    }
    ArchiveBackup(const ArchiveBackup&) = delete;
    ArchiveBackup& operator=(const ArchiveBackup&) = delete;

    // Puts the archive back as it was, unless it still is.
    void restore() {
        const std::optional<std::string> saved = readFile(backup_);
        if (!saved) {
            failRestore(cp1250::fromUtf8("záloha nejde přečíst"));
        }
        if (readFile(archive_) == saved) {
            return;
        }
        QSaveFile file(QString::fromStdString(archive_.string()));
        const auto size = static_cast<qint64>(saved->size());
        if (!file.open(QIODevice::WriteOnly) || file.write(saved->data(), size) != size ||
            !file.commit()) {
            failRestore(cp1250::fromUtf8(file.errorString().toStdString()));
        }
    }

private:
    [[noreturn]] void fail(const fs::path& directory, int error) const {
        if (isDiskFull(error)) {
            throw writeError({}, directory, error); // the folder of the backup is full
        }
        throw systemError(cp1250::fromUtf8("Nelze vytvořit zálohu archivu ") + shownPath(archive_) +
                              cp1250::fromUtf8(" v adresáři ") + shownPath(directory),
                          error);
    }
    [[noreturn]] void failRestore(const std::string& reason) {
        keep_ = true;
        throw Error(cp1250::fromUtf8("Archiv ") + shownPath(archive_) +
                    cp1250::fromUtf8(" nelze obnovit ze zálohy ") + shownPath(backup_) + " (" +
                    reason + cp1250::fromUtf8("). Záloha zůstává na svém místě."));
    }

    fs::path archive_;
    fs::path backup_;
    bool keep_ = false;
};

// Why libzip failed: a system error in the program's words, any other in libzip's.
std::string reasonOf(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        return systemReason(zip_error_code_system(error));
    }
    return zip_error_strerror(error);
}

std::string libzipReason(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = reasonOf(&error);
    zip_error_fini(&error);
    return reason;
}

[[noreturn]] void failPacking(const fs::path& file, const fs::path& archive,
                              const std::string& reason) {
    throw Error(cp1250::fromUtf8("Soubor ") + shownPath(file) +
                cp1250::fromUtf8(" nelze zabalit do archivu ") + shownPath(archive) + ": " +
                reason + ".");
}

// A full disk names itself, the archive being its file.
[[noreturn]] void failPacking(const fs::path& file, const fs::path& archive, zip_t* zip) {
    zip_error_t* error = zip_get_error(zip);
    if (zip_error_system_type(error) == ZIP_ET_SYS && isDiskFull(zip_error_code_system(error))) {
        throw writeError({}, archive, zip_error_code_system(error));
    }
    failPacking(file, archive, reasonOf(error));
}

struct ZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

ZipArchive openForUpdate(const fs::path& file, const fs::path& archive) {
    int code = ZIP_ER_OK;
    zip_t* zip = zip_open(archive.c_str(), 0, &code);
    if (zip == nullptr) {
        failPacking(file, archive, libzipReason(code));
    }
    return ZipArchive(zip);
}

// The file opened for libzip, which has it deflated when it writes the archive; only a
// regular file is taken (LocalFile).
zip_source_t* openSource(zip_t* zip, const fs::path& file, const fs::path& archive,
                         DeflateWatch& watch) {
    LocalFile opened(file);
    zip_source_t* source = deflatedSource(zip, opened.release(), watch);
    if (source == nullptr) {
        failPacking(file, archive, zip);
    }
    return source;
}

// The archive carries one feed: an entry under another name (the feed of a client name the
// dealer has since changed) would go to the ad server beside this one, which refuses both.
void dropOtherEntries(zip_t* zip, const std::string& name, const fs::path& file,
                      const fs::path& archive) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto entry = static_cast<zip_uint64_t>(index);
        const char* entryName = zip_get_name(zip, entry, ZIP_FL_ENC_RAW);
        if (entryName != nullptr && entryName == name) {
            continue;
        }
        if (zip_delete(zip, entry) < 0) {
            failPacking(file, archive, zip);
        }
    }
}

// Puts the file into the archive under its bare name, replacing an entry of that name.
// libzip marks a name that is valid UTF-8 as such and stores any other as it is. The source
// is deflated at level 9 already: libzip takes the entry's method from it and copies it.
void addEntry(zip_t* zip, const fs::path& file, const fs::path& archive, DeflateWatch& watch) {
    const std::string name = file.filename().string();
    dropOtherEntries(zip, name, file, archive);
    zip_source_t* source = openSource(zip, file, archive, watch);
    if (zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        failPacking(file, archive, zip);
    }
}

// Connects the writing of an archive to the progress dialog and the Idle: forwards the
// progress, gives the caller its turn and asks for a stop, both on libzip's calls and while
// the file's source waits for its deflated bytes, and keeps an exception thrown by either
// from crossing libzip's C frames (the writing is then given up and the exception rethrown
// afterwards).
class WriteWatch : public DeflateWatch {
public:
    WriteWatch(Idle* idle, PackProgress* progress, zip_t* zip)
        : idle_(idle)
        , progress_(progress) {
        if (progress_ != nullptr && zip_register_progress_callback_with_state(
                                        zip, kEveryWrite, &onProgress, nullptr, this) < 0) {
            throw std::bad_alloc();
        }
        if (idle_ != nullptr &&
            zip_register_cancel_callback_with_state(zip, &onCancelCheck, nullptr, this) < 0) {
            throw std::bad_alloc();
        }
    }
    ~WriteWatch() override {
        if (started_) {
            progress_->finish();
        }
    }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // The archive is about to be written: the dialog shows the file's name.
    void start(const fs::path& file) {
        if (progress_ != nullptr) {
            progress_->start(cp1250::fromUtf8(file.filename().string()));
            started_ = true;
        }
    }

    bool keepWaiting() override { return !checkForStop(); }
    void packed(double share) override { packed_ = share; }

    bool cancelled() const { return cancelled_; }
    // Whether the watch told libzip to stop, for a stop or for an exception.
    bool stopped() const { return cancelled_ || error_ != nullptr; }
    void rethrowError() const {
        if (error_ != nullptr) {
            std::rethrow_exception(error_);
        }
    }

private:
    // libzip counts the compressed bytes written against the file's size: for a feed that
    // count stops near three quarters and jumps to 1 at the end. The dialog is shown the share
    // of the file packed instead, on libzip's calls; libzip's 1 stays, as it says the archive
    // is complete. libzip calls after every write and the steps are thinned here: thinned by
    // libzip's count, its final 1 could be swallowed.
    static void onProgress(zip_t* /*zip*/, double fraction, void* self) {
        auto* watch = static_cast<WriteWatch*>(self);
        const double shown = fraction < 1.0 ? watch->packed_ : 1.0;
        const double last = watch->shown_;
        if (shown >= last + kProgressPrecision || (shown == 1.0 && last < 1.0)) {
            watch->shown_ = shown;
            watch->guarded([=] { watch->progress_->advance(shown); });
        }
    }
    static int onCancelCheck(zip_t* /*zip*/, void* self) {
        return static_cast<WriteWatch*>(self)->checkForStop() ? 1 : 0;
    }
    // Gives the caller its turn: true when the writing is to stop.
    bool checkForStop() {
        if (idle_ != nullptr) {
            guarded([this] {
                idle_->idle();
                cancelled_ = idle_->stopRequested();
            });
        }
        return stopped();
    }
    template <typename Call> void guarded(const Call& call) noexcept {
        if (stopped()) {
            return;
        }
        try {
            call();
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    Idle* idle_;
    PackProgress* progress_;
    bool started_ = false;
    double packed_ = 0.0;
    double shown_ = -1.0; // nothing shown yet
    bool cancelled_ = false;
    std::exception_ptr error_;
};

// Writes the file into the archive; false when the user cancelled. libzip writes a new
// archive beside the old one and renames it over it only once it is complete.
bool writeArchive(const fs::path& file, const fs::path& archive, Idle* idle,
                  PackProgress* progress) {
    ZipArchive zip = openForUpdate(file, archive);
    WriteWatch watch(idle, progress, zip.get());
    addEntry(zip.get(), file, archive, watch);
    watch.start(file);
    if (zip_close(zip.get()) == 0) {
        static_cast<void>(zip.release()); // zip_close has freed it
    } else if (!watch.stopped()) {
        failPacking(file, archive, zip.get());
    }
    watch.rethrowError();
    return !watch.cancelled();
}

} // namespace

ZipPacker::ZipPacker(Idle* idle, PackProgress* progress)
    : idle_(idle)
    , progress_(progress) {}

void ZipPacker::removeAbandonedBackups(const fs::path& file) {
    std::error_code error;
    for (fs::directory_iterator it(temporaryDirectory(file), error), end; !error && it != end;
         it.increment(error)) {
        const long owner = backupOwner(it->path().filename().string());
        if (owner != 0 && processEnded(owner)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

PackOutcome ZipPacker::pack(const fs::path& file, const fs::path& archive) {
    const BusyFlag busy(packing_);
    if (archive.empty()) {
        return {PackResult::Refused, std::string(english::kNoArchiveNamed)};
    }
    NamedArchive named(archive);
    if (std::optional<std::string> refusal = refusalOf(file, readZipDirectory(archive))) {
        named.keep();
        return {PackResult::Refused, std::move(*refusal)};
    }
    const PackResult result = add(file, archive);
    if (result == PackResult::Packed) {
        named.keep();
    }
    return {result, {}};
}

PackResult ZipPacker::add(const fs::path& file, const fs::path& archive) {
    ArchiveBackup backup(archive, temporaryDirectory(file));
    try {
        if (writeArchive(file, archive, idle_, progress_)) {
            readZipDirectory(archive);
            return PackResult::Packed;
        }
    } catch (...) {
        backup.restore();
        throw;
    }
    // Cancel may come after libzip has put the new archive in place: the backup undoes it.
    backup.restore();
    return PackResult::Cancelled;
}

} // namespace kobrenta
