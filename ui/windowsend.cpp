#include "ui/windowsend.h"

#include "transfer/zippacker.h"
#include "ui/messageboxes.h"
#include "ui/packdialog.h"
#include "ui/progresspanel.h"
#include "ui/resultpage.h"

namespace kobrenta {

// The window's turn during a wait, and whether the running operation must give up.
class WindowSend::StopIdle : public Idle {
public:
    StopIdle(Feedback& feedback, std::function<bool()> stopped)
        : feedback_(feedback)
        , stopped_(std::move(stopped)) {}

    void idle() override { feedback_.idle(); }
    bool stopRequested() override { return stopped_() || feedback_.stopRequested(); }

private:
    Feedback& feedback_;
    std::function<bool()> stopped_;
};

WindowSend::WindowSend(WindowFeedback& feedback, const SendControls& controls)
    : showResultPage_(controls.showResultPage)
    , transferIdle_(std::make_unique<StopIdle>(feedback, [this] { return stopPressed_; }))
    , packDialog_(new PackDialog(controls.window))
    , packIdle_(std::make_unique<StopIdle>(feedback, [this] { return packDialog_->cancelled(); }))
    , panel_(controls.progressPanel)
    , resultPage_(controls.resultPage)
    , packer_(packIdle_.get(), packDialog_)
    , send_(feedback, *this, ftp_, packer_) {
    ftp_.setIdle(transferIdle_.get());
    ftp_.setObserver(panel_);
    resultPage_->setAnswerHandler(
        [this](const ImportAnswer& answer) { send_.importAnswered(answer); });
}

// The result page outlives the send: it must not hand an answer to a send that is gone.
WindowSend::~WindowSend() {
    resultPage_->setAnswerHandler(nullptr);
}

SendOutcome WindowSend::send(const SendSettings& settings, std::size_t markedCount,
                             const std::function<void()>& writeFeed) {
    return run([&] { return send_.send(settings, markedCount, writeFeed); });
}

SendOutcome WindowSend::upload(const SendSettings& settings) {
    return run([&] { return send_.upload(settings); });
}

// A STOP belongs to the command it was pressed in; a nested command (a second send started
// while one waits) leaves it to the outer one.
SendOutcome WindowSend::run(const std::function<SendOutcome()>& command) {
    if (depth_ == 0) {
        stopPressed_ = false;
    }
    ++depth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    return command();
}

void WindowSend::stop() {
    stopPressed_ = true;
    ftp_.stop();
}

void WindowSend::sendBegins() {
    resultPage_->sendBegins();
}

void WindowSend::uploadBegins(const QDateTime&) {
    panel_->begin();
}

void WindowSend::uploadStored() {
    panel_->stored();
}

void WindowSend::uploadEnds() {
    panel_->end();
}

// The answer comes later, when the page has loaded (ResultPage hands it to the send).
std::optional<ImportAnswer> WindowSend::openImport(const std::string& address) {
    showResultPage_();
    resultPage_->open(address);
    return std::nullopt;
}

} // namespace kobrenta
