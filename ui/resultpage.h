#pragma once

// The result page of a send (TabSheet_Prubeh): the browser WebBrowser1 in the frame Panel2,
// which opens the import address and shows the ad server's answer, the close button BitBtn1,
// disabled until the answer has loaded and then enabled with "Konec - přenos ukončen", and
// the button BitBtn5, which closes the window too. The browser is created the first time an
// import address is opened, so a run without a send never starts the web engine.

#include "workflow/importcall.h"

#include <QWidget>
#include <functional>
#include <string>

class QPushButton;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace kobrenta {

// Call before the QApplication is created: Chromium's sandbox cannot run for root, so a
// program run as root (a container, a test machine) switches it off unless
// QTWEBENGINE_CHROMIUM_FLAGS already says what to do.
void prepareWebEngine();

class ResultPage : public QWidget {
    Q_OBJECT
public:
    using AnswerHandler = std::function<void(const ImportAnswer&)>;

    explicit ResultPage(QWidget* parent = nullptr);

    // `answered` gets the answer of each import address opened, once.
    void setAnswerHandler(AnswerHandler answered) { answered_ = std::move(answered); }

    // A send begins: the close button waits for the next answer.
    void sendBegins();
    // Opens the import address (windows-1250, as the settings file keeps it).
    void open(const std::string& address);
    // The browser; nullptr until the first import address was opened.
    QWebEngineView* browser() const { return browser_; }

signals:
    // One of the page's two buttons was pressed: the window closes.
    void closeClicked();

private:
    void createBrowser();
    void loadingChanged(const QWebEngineLoadingInfo& info);

    QWidget* frame_;
    QPushButton* closeButton_;
    AnswerHandler answered_;
    QWebEngineView* browser_ = nullptr;
    bool importAwaited_ = false;
};

} // namespace kobrenta
