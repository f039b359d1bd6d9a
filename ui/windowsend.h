#pragma once

// The send as the window runs it: the send command and the upload step of workflow/, shown
// through the window's message boxes, the packing dialog, the progress panel with its STOP
// and the result page. Everything runs on the window's thread; the FTP connection and the
// packer give the window its events while they wait, so the window stays usable, and a
// second send started meanwhile meets "Already connected.".

#include "transfer/zippacker.h"
#include "workflow/send.h"

#include <functional>
#include <memory>

class QWidget;

namespace kobrenta {

class PackDialog;
class ProgressPanel;
class ResultPage;
class WindowFeedback;

// The parts of the window that a send uses.
struct SendControls {
    QWidget* window = nullptr; // owns the packing dialog
    ProgressPanel* progressPanel = nullptr;
    ResultPage* resultPage = nullptr;
    std::function<void()> showResultPage;
};

class WindowSend : public SendView {
public:
    WindowSend(WindowFeedback& feedback, const SendControls& controls);
    ~WindowSend() override;
    WindowSend(const WindowSend&) = delete;
    WindowSend& operator=(const WindowSend&) = delete;

    // The send command and the upload step; their errors go to the caller.
    SendOutcome send(const SendSettings& settings, std::size_t markedCount,
                     const std::function<void()>& writeFeed);
    SendOutcome upload(const SendSettings& settings);
    // STOP: the running upload sends ABOR, closes its connections and ends as a failure; a
    // send still writing its feed ends before its question.
    void stop();
    // Whether a send command or an upload step is running.
    bool running() const { return depth_ > 0; }
    ResultPage& resultPage() const { return *resultPage_; }
    // The import address of the last upload ("" before one).
    const std::string& lastImportAddress() const { return send_.lastImportAddress(); }

    void sendBegins() override;
    void uploadBegins(const QDateTime& startTime) override;
    void uploadStored() override;
    void uploadEnds() override;
    std::optional<ImportAnswer> openImport(const std::string& address) override;
    bool stopped() const override { return stopPressed_; }

private:
    class StopIdle;
    SendOutcome run(const std::function<SendOutcome()>& command);

    std::function<void()> showResultPage_;
    bool stopPressed_ = false;
    int depth_ = 0;
    std::unique_ptr<StopIdle> transferIdle_;
    PackDialog* packDialog_; // a child of the window
    std::unique_ptr<StopIdle> packIdle_;
    ProgressPanel* panel_;   // on the vehicle page
    ResultPage* resultPage_; // the window's third page
    FtpConnection ftp_;
    ZipPacker packer_;
    Send send_;
};

} // namespace kobrenta
