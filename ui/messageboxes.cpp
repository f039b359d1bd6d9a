/*
 * Turns the window's feedback requests into modal Qt message boxes, and adds two free helpers: an
 * error-report callable bound to a WindowFeedback, and a loader for Qt's Czech translation. Most
 * boxes are built by showBox; ask builds its own. Both then pass through run, which forces plain
 * text and shows an arrow cursor while the box is open. setBusy counts its wait-cursor pushes in
 * busy_, so it never pops more cursors than it pushed.
 */
#include "ui/messageboxes.h"

#include "base/czechtexts.h"
#include "controls/fieldformat.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace kobrenta {
namespace {

// Some of the program's messages read right-aligned, as the dealer knows them.
void alignRight(QMessageBox& box) {
    // Looks for the text label that QMessageBox names qt_msgbox_label. If no such child exists,
    // the text keeps its default alignment.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

QMessageBox::StandardButton run(QMessageBox& box) {
    // With plain text, characters such as < or & in record data are shown as written and are not
    // read as rich text.
    box.setTextFormat(Qt::PlainText);
    // A message must be readable even while a long operation shows the wait cursor.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // A box with standard buttons returns the value of the button that was pressed.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // This pops only the arrow pushed above, so a wait cursor set earlier by setBusy returns once
    // the box closes.
    QApplication::restoreOverrideCursor();
    return answer;
}

QMessageBox::StandardButton showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    TextAlign align = TextAlign::Left) {
    // The box lives on the stack with `owner` as its parent. While no owner is set, owner_ is null
    // and the box has no parent.
    QMessageBox box(icon, title, text, buttons, owner);
    if (align == TextAlign::Right) {
        alignRight(box);
    }
    return run(box);
}

} // namespace

ErrorReport errorReportOf(WindowFeedback& feedback) {
    // The lambda captures `feedback` by reference, so the returned callable must not outlive it.
    return [&feedback](const std::string& text) { feedback.reportError(text); };
}

bool installQtCzech(QCoreApplication& app) {
    // The translator is parented to `app`, so `app` owns it once it is installed. If loading
    // fails, it is deleted at once because nothing else will.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_cs"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // This returns installTranslator's own result, so the function also returns false when Qt
    // refuses the translator.
    return QCoreApplication::installTranslator(translator);
}

void MessageBoxes::inform(const std::string& title, const std::string& text, TextAlign align) {
    showBox(owner_, QMessageBox::Warning, toQString(title), toQString(text), QMessageBox::Ok,
            align);
}

void MessageBoxes::warn(const std::string& title, const std::string& text, TextAlign align) {
    showBox(owner_, QMessageBox::Warning, toQString(title), toQString(text), QMessageBox::Ok,
            align);
}

// The details go behind the box's own "Ukázat podrobnosti..." button; a warning question has the
// exclamation icon and No as its default, so that Enter does no harm.
bool MessageBoxes::ask(const Question& question) {
    QMessageBox box(question.warning ? QMessageBox::Warning : QMessageBox::Question,
                    toQString(question.title), toQString(question.text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDetailedText(toQString(question.details));
    box.setDefaultButton(question.warning ? QMessageBox::No : QMessageBox::Yes);
    return run(box) == QMessageBox::Yes;
}

bool MessageBoxes::askYesNo(const std::string& title, const std::string& text) {
    // Only Yes counts as true; any other way of closing the box gives false.
    return showBox(owner_, QMessageBox::Question, toQString(title), toQString(text),
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxes::setBusy(bool busy) {
    if (busy) {
        // Each busy call pushes one wait cursor and counts it. For example, two nested operations
        // leave busy_ at 2 and need two setBusy(false) calls.
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

void MessageBoxes::idle() {
    // Handles pending events, such as a click on STOP, while a long operation runs on this thread.
    QApplication::processEvents();
}

void MessageBoxes::reportError(const std::string& text) {
    showBox(owner_, QMessageBox::Critical, toQString(errorTitle()), toQString(text),
            QMessageBox::Ok);
}

bool MessageBoxes::confirm(const std::string& text) {
    // Only OK gives true; Cancel or closing the box gives false.
    return showBox(owner_, QMessageBox::Question, toQString(questionTitle()), toQString(text),
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace kobrenta
