#include "ui/resultpage.h"

#include "ui/look.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <unistd.h>

namespace kobrenta {
namespace {

// What the page load tells of the import: whether a page arrived at all, and its HTTP status
// where the engine names one.
ImportAnswer answerOf(const QWebEngineLoadingInfo& info) {
    const bool httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        return {true, httpStatus ? info.errorCode() : 200};
    }
    return {httpStatus, httpStatus ? info.errorCode() : 0};
}

} // namespace

void prepareWebEngine() {
    // The browser shares its graphics context with the window; it must be said before the
    // application object exists, even though the browser comes later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    }
}

ResultPage::ResultPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet_Prubeh"));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel2"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(8, 8, 761, 457);
    frame_ = frame;
    closeButton_ = look::addButton(this, "BitBtn1", "Zavřít", QRect(320, 483, 209, 30), true);
    closeButton_->setEnabled(false);
    connect(closeButton_, &QPushButton::clicked, this, &ResultPage::closeClicked);
    connect(look::addButton(this, "BitBtn5", "Přerušit přenos", QRect(8, 483, 137, 30), true),
            &QPushButton::clicked, this, &ResultPage::closeClicked);
}

void ResultPage::sendBegins() {
    closeButton_->setEnabled(false);
}

void ResultPage::open(const std::string& address) {
    if (address.empty()) {
        return;
    }
    createBrowser();
    importAwaited_ = true;
    // Taken as encoded: the client name's windows-1250 bytes must reach the server unchanged.
    browser_->load(QUrl::fromEncoded(QByteArray::fromStdString(importUrl(address))));
}

void ResultPage::createBrowser() {
    if (browser_ != nullptr) {
        return;
    }
    browser_ = new QWebEngineView(frame_);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(browser_);
    connect(browser_->page(), &QWebEnginePage::loadingChanged, this, &ResultPage::loadingChanged);
}

// The first page that ends loading after the import address was opened is the answer; a
// load that another one interrupted is not.
void ResultPage::loadingChanged(const QWebEngineLoadingInfo& info) {
    const auto status = info.status();
    if (!importAwaited_ || status == QWebEngineLoadingInfo::LoadStartedStatus ||
        status == QWebEngineLoadingInfo::LoadStoppedStatus) {
        return;
    }
    importAwaited_ = false;
    closeButton_->setText(QString::fromUtf8("Konec - přenos ukončen"));
    closeButton_->setEnabled(true);
    if (answered_) {
        answered_(answerOf(info));
    }
}

} // namespace kobrenta
