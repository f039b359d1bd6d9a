// The message boxes through which the window talks to the user: title, icon, buttons and
// their Czech captions, the alignment of the text, and the answer given by the button pressed.

#include "base/cp1250.h"
#include "ui/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kobrenta;

namespace {

// What one message box showed while it was up, filled in by answerBox and compared field by field
// with a test case; each member keeps its default if no box was found.
struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::Alignment alignment;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString details = {};
    QStringList captions = {}; // of every button, as read (without the & of the shortcut)
};

// The captions are sorted so the comparison does not depend on the order in which the box lays out
// its buttons; the expected lists are sorted the same way before they are compared.
QStringList captionsOf(const QMessageBox& box) {
    QStringList captions;
    for (const QAbstractButton* button : box.buttons()) {
        captions << button->text().remove(QLatin1Char('&'));
    }
    captions.sort();
    return captions;
}

// Runs `show` and, once its box is up, records it and presses `press`.
Seen answerBox(const std::function<void()>& show, QMessageBox::StandardButton press) {
    Seen seen;
    // The zero-delay timer is queued before show() runs, and it fires inside the modal box's own
    // event loop once the box is up; capturing seen by reference is fine because show() blocks
    // until the box closes.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no message box is the active modal widget, nothing is recorded or pressed, and the
        // test sees a Seen with default values.
        if (box == nullptr) {
            return;
        }
        // The alignment is read from the label that holds the text, found by Qt's internal object
        // name; the default button is converted back to its standard-button value so it can be
        // compared with the enum.
        seen = {box->windowTitle(),
                box->text(),
                box->icon(),
                box->standardButtons(),
                box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->alignment(),
                box->standardButton(box->defaultButton()),
                box->detailedText(),
                captionsOf(*box)};
        // Clicking ends the box's exec, so show() returns and the answer computed from this button
        // reaches the case.
        box->button(press)->click();
    });
    show();
    return seen;
}

// The MessageBoxes calls take text encoded in cp1250, so every argument goes through here, while
// the expected titles stay UTF-8 QStrings; the box must convert back for them to match.
std::string cp(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

} // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void titlesIconsButtonsAndAnswers();
    void standardButtonsReadCzech();
};

// As the program does at its start.
void MessageBoxesTest::initTestCase() {
    // Without Qt's Czech translation the standard buttons would keep their English captions, and
    // standardButtonsReadCzech would fail.
    QVERIFY2(installQtCzech(*QCoreApplication::instance()),
             "Qt's Czech translation (qt6-translations-l10n) is not installed");
}

void MessageBoxesTest::titlesIconsButtonsAndAnswers() {
    MessageBoxes boxes;
    // Only the cases that ask a question assign this; the loop resets it so a previous case's true
    // cannot leak into one that shows a plain message.
    bool answer = false;
    struct Case {
        const char* name;
        std::function<void()> show;
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        bool answer;
        // Cases leave this false unless they ask for right-aligned text, and leave defaultButton
        // as NoButton to skip the default-button and details checks.
        bool right = false;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButtons okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const Case cases[] = {
        {"warning", [&] { boxes.warn(cp("Varování ..."), cp("Přenos selhal")); },
         QString::fromUtf8("Varování ..."), QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
         false},
        {"warning, right-aligned",
         [&] { boxes.warn(cp("Varování ..."), cp("Přenos selhal"), TextAlign::Right); },
         QString::fromUtf8("Varování ..."), QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
         false, true},
        {"warning question with details, default No",
         [&] {
             // With the last field true, this case expects a Warning icon, Yes and No buttons, No
             // as the default, and "D" as the detailed text.
             answer = boxes.ask({cp("Varování ..."), cp("Přenos selhal"), "D", true});
         },
         QString::fromUtf8("Varování ..."), QMessageBox::Warning, yesNo, QMessageBox::Yes, true,
         false, QMessageBox::No},
        {"information", [&] { boxes.inform(cp("Informace ..."), cp("Přenos selhal")); },
         QString::fromUtf8("Informace ..."), QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
         false},
        {"question, yes", [&] { answer = boxes.askYesNo(cp("Dotaz ..."), cp("Přenos selhal")); },
         QString::fromUtf8("Dotaz ..."), QMessageBox::Question, yesNo, QMessageBox::Yes, true},
        {"question, no", [&] { answer = boxes.askYesNo(cp("Dotaz ..."), cp("Přenos selhal")); },
         QString::fromUtf8("Dotaz ..."), QMessageBox::Question, yesNo, QMessageBox::No, false},
        {"error report", [&] { boxes.reportError(cp("Přenos selhal")); },
         QString::fromUtf8("Chyba ..."), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
         false},
        {"delete, OK", [&] { answer = boxes.confirm(cp("Přenos selhal")); },
         QString::fromUtf8("Dotaz ..."), QMessageBox::Question, okCancel, QMessageBox::Ok, true},
        {"delete, Cancel", [&] { answer = boxes.confirm(cp("Přenos selhal")); },
         QString::fromUtf8("Dotaz ..."), QMessageBox::Question, okCancel, QMessageBox::Cancel,
         false},
    };
    for (const Case& c : cases) {
        answer = false;
        const Seen seen = answerBox(c.show, c.press);
        QVERIFY2(seen.title == c.title, c.name);
        QVERIFY2(seen.text == QString::fromUtf8("Přenos selhal"), c.name);
        QVERIFY2(seen.icon == c.icon, c.name);
        QVERIFY2(seen.buttons == c.buttons, c.name);
        // Only the AlignRight bit is compared, so other alignment flags the box sets do not
        // matter.
        QVERIFY2(bool(seen.alignment & Qt::AlignRight) == c.right, c.name);
        // Only the case that names a default button also passed "D" as details, so both checks
        // share this condition.
        if (c.defaultButton != QMessageBox::NoButton) {
            QVERIFY2(seen.defaultButton == c.defaultButton, c.name);
            QVERIFY2(seen.details == "D", c.name);
        }
        QVERIFY2(answer == c.answer, c.name);
    }
}

// The send's questions and the delete question as a Czech dealer reads them.
void MessageBoxesTest::standardButtonsReadCzech() {
    MessageBoxes boxes;
    // The caption of the button that QMessageBox adds when detailed text is set, as the Czech
    // translation gives it.
    const QString details = QString::fromUtf8("Ukázat podrobnosti...");
    struct Case {
        const char* name;
        std::function<void()> show;
        QMessageBox::StandardButton press;
        QStringList captions;
    };
    const Case cases[] = {
        {"send question",
         [&] { boxes.askYesNo(cp("Dotaz ..."), cp("Odeslat?")); },
         QMessageBox::Yes,
         {"Ano", "Ne"}},
        {"send question with the changes",
         [&] {
             boxes.ask({cp("Dotaz ..."), cp("Odeslat?"), "D", false});
         },
         QMessageBox::No,
         {"Ano", "Ne", details}},
        {"delete question",
         [&] { boxes.confirm(kDeleteQuestion); },
         QMessageBox::Cancel,
         {"OK", QString::fromUtf8("Zrušit")}},
        {"message",
         [&] { boxes.inform(cp("Informace ..."), cp("Hotovo")); },
         QMessageBox::Ok,
         {"OK"}},
    };
    for (const Case& c : cases) {
        QStringList expected = c.captions;
        expected.sort();
        const Seen seen = answerBox(c.show, c.press);
        // The failure message appends the captions actually seen, joined by '|', so a wrong or
        // untranslated caption shows up in the output.
        QVERIFY2(seen.captions == expected, qPrintable(c.name + (": " + seen.captions.join('|'))));
    }
}

// QTEST_MAIN creates the QApplication that the modal boxes and QApplication::activeModalWidget
// need.
QTEST_MAIN(MessageBoxesTest)
#include "messageboxes_test.moc"
