/*
 * Runs the feed step in a fixed order: refresh the photo records, list the photo host over FTP,
 * then write the feed of the marked vehicles. It also builds the warning texts these parts report.
 * The names from the refresh feed both the listing login and the writer's input. Server addresses
 * are read again from the program directory's addresses file each time one is needed.
 */
#include "workflow/feedstep.h"

#include "base/cp1250.h"
#include "base/czechtexts.h"
#include "base/error.h"
#include "base/feedback.h"
#include "base/paths.h"
#include "feed/feedwriter.h"
#include "feed/hostlisting.h"
#include "installation/servery.h"
#include "installation/settings.h"
#include "transfer/httpclient.h"
#include "workflow/startup.h"
#include "workflow/stockload.h"

namespace kobrenta {
namespace {

ServerAddresses serverAddresses(const RunState& state) {
    return readServerAddresses(fsPath(state.directories.program + kServerAddressesFileName));
}

std::filesystem::path programFile(const RunState& state, const char* name) {
    return fsPath(state.directories.program + name);
}

// Credentials are fetched over HTTP, within the HTTP time limit, each time the listing logs in.
// The login uses passive mode only when the run state's transfer mode is Passive.
FtpLogin listingLogin(const RunState& state, const PhotoHostNames& names) {
    const PhotoHostCredentials credentials =
        fetchCredentials(serverAddresses(state).credentialsUrl,
                         programFile(state, kCredentialsFileName), kHttpTimeLimit);
    return photoHostLogin(credentials, names.ftpHost, state.photoHostPassword,
                          state.transferMode == TransferMode::Passive);
}

// Warns before rethrowing, so the user sees the message and the caller still gets the Error and
// stops the step.
void connectPhotoHost(FtpConnection& connection, const FtpLogin& login, Feedback& feedback) {
    try {
        connection.connect(login);
    } catch (const Error&) {
        feedback.warn(warningTitle(), photoHostConnectWarning(), TextAlign::Right);
        throw;
    }
}

FeedInput feedInput(const RunState& state, const PhotoHostNames& names,
                    const FeedSettings& settings) {
    return {settings, state.sellerHeader, names.clientName, serverAddresses(state).photoBaseUrl,
            state.directories.program};
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // The separator goes before every name but the first: {"A", "B"} gives "A, B".
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// What the writer mended or left out on its own, told once for the whole feed.
void tellFindings(const WrittenFeed& written, Feedback& feedback) {
    // Each finding is warned about only when present, once for the whole feed rather than per
    // vehicle.
    if (written.vehiclesWithUnassignedBytes > 0) {
        feedback.warn(warningTitle(), unassignedBytesWarning(written.vehiclesWithUnassignedBytes));
    }
    if (!written.vehiclesWithUnreadablePhotos.empty()) {
        feedback.warn(warningTitle(),
                      unreadablePhotosWarning(written.vehiclesWithUnreadablePhotos));
    }
}

} // namespace

FeedSettings feedSettingsOf(const Settings& settings) {
    return {settings.userName, settings.userPassword, settings.downloadPhotos,
            settings.firstPhotoOnly};
}

PhotoHostNames refreshPhotoRecordsStep(const RunState& state, const FeedSettings& settings) {
    return refreshPhotoRecords(state.directories, serverAddresses(state).photoHostFtpHost,
                               state.clientName, settings.downloadPhotos);
}

// The connection reports waiting to feedback and waits at most the run state's limit. A failed
// connection throws out of here, but a failed listing is only warned about with its cause, and the
// step goes on.
void listPhotoHostStep(const RunState& state, const PhotoHostNames& names,
                       const FeedSettings& settings, Feedback& feedback) {
    const BusyCursor busy(feedback);
    FtpConnection connection;
    connection.setIdle(&feedback);
    connection.setWaitLimit(state.serverWaitLimit);
    connectPhotoHost(connection, listingLogin(state, names), feedback);
    try {
        writeHostPhotoList(connection, names.clientName, settings.downloadPhotos,
                           programFile(state, kHostPhotoListFileName));
    } catch (const Error& error) {
        feedback.warn(warningTitle(), photoHostListingWarning() + causeLine(error),
                      TextAlign::Right);
    }
}

FeedResult writeFeedStep(const RunState& state, OpenStock& stock, const FeedSettings& settings,
                         Feedback& feedback) {
    // The refresh must come first: its names are needed by both the listing and the feed input.
    const PhotoHostNames names = refreshPhotoRecordsStep(state, settings);
    listPhotoHostStep(state, names, settings, feedback);
    // This busy cursor covers only the write; the listing holds its own.
    const BusyCursor busy(feedback);
    const WrittenFeed written =
        writeFeed(markedRows(stock.query()), feedInput(state, names, settings));
    tellFindings(written, feedback);
    // The returned path is always the feed file name in the program directory.
    return {written.counts, programFile(state, kFeedFileName)};
}

std::string unassignedBytesWarning(std::size_t vehicles) {
    return cp1250::fromUtf8("U " + std::to_string(vehicles) +
                            " vozidel byly v textech znaky, které kódování windows-1250 nezná; "
                            "v inzerci jsou nahrazeny znakem „?“.");
}

std::string unreadablePhotosWarning(const std::vector<std::string>& vehicles) {
    return cp1250::fromUtf8("Některé fotografie nelze přečíst (soubor je nečitelný, prázdný, "
                            "větší než 20 MB nebo to není JPEG), a proto nejsou v inzerci. "
                            "Týká se vozidel: ") +
           joined(vehicles);
}

std::string photoHostConnectWarning() {
    return connectWarning("Melvaron");
}

std::string photoHostListingWarning() {
    return cp1250::fromUtf8("Nepodařilo se načíst LISTING serveru");
}

} // namespace kobrenta
