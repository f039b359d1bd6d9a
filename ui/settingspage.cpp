/*
 * Builds the settings page at fixed positions: a title band with a passive-mode box the user
 * cannot change, a group with the photo options and the selection limit, and a group with the five
 * login and FTP edit boxes. showSettings() copies a Settings value into the controls and values()
 * copies them back onto a given base, so between the two calls the controls hold the edited
 * settings. The limit box's exited signal and the save button are passed on as the page's own
 * signals.
 */
#include "ui/settingspage.h"

#include "controls/fieldformat.h"
#include "controls/kedit.h"
#include "ui/look.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kobrenta {
namespace {

using look::kTeal;
using look::pixelFont;

// Takes the caption as UTF-8, so the Czech texts of this file reach Qt unchanged.
QLabel* addLabel(QWidget* parent, const char* text, const QRect& where, const QColor& color,
                 const QFont& font) {
    return look::addLabel(parent, QString::fromUtf8(text), where, color, font);
}

// Each check box gets its object name, the 13-pixel face and a fixed place in its parent.
QCheckBox* addCheckBox(QWidget* parent, const char* name, const char* caption, const QRect& where) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(pixelFont(13));
    box->setGeometry(where);
    return box;
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet2"));
    buildTitle();
    buildBasics();
    buildTransfer();
    auto* save = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                 QString::fromUtf8("Zavřít -  ULOŽIT NASTAVENÍ"), this);
    save->setObjectName(QStringLiteral("BitBtnUloz"));
    save->setFont(pixelFont(11, true));
    save->setGeometry(8, 496, 260, 32);
    connect(save, &QPushButton::clicked, this, &SettingsPage::saveAndCloseClicked);
}

void SettingsPage::buildTitle() {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setGeometry(8, 6, 770, 42);
    auto* title = new QHBoxLayout(frame);
    title->setContentsMargins(10, 4, 10, 4);
    // The empty rectangles leave the placing to the horizontal layout; the stretch keeps both
    // titles at the left.
    title->addWidget(addLabel(frame, "Nastavení modulu pro export vozidel na server", QRect(),
                              kTeal, pixelFont(23)));
    title->addWidget(addLabel(frame, "Kobrenta", QRect(), Qt::blue, pixelFont(23)));
    title->addStretch();
    passiveMode_ =
        addCheckBox(this, "CheckBox_FTPrezim", "Pasivní režim přenosu", QRect(8, 54, 220, 20));
    // Checked and disabled: the box only reports the mode, which showTransferMode() sets; values()
    // never reads it.
    passiveMode_->setChecked(true);
    passiveMode_->setEnabled(false);
}

void SettingsPage::buildBasics() {
    auto* frame = new QGroupBox(QString::fromUtf8(" Základní nastavení  "), this);
    frame->setGeometry(8, 80, 770, 176);
    const QFont note = pixelFont(11);
    addLabel(frame, "Nastavení jen pro inzerenty serveru Vendrix", QRect(16, 22, 600, 16), Qt::blue,
             note);
    downloadPhotos_ = addCheckBox(frame, "CheckBoxStahovatFoto", "Stahovat foto ze serveru Vendrix",
                                  QRect(16, 40, 400, 20));
    addLabel(frame, "U všech vozidel bude odeslána jen první fotografie", QRect(16, 66, 600, 16),
             Qt::blue, note);
    firstPhotoOnly_ =
        addCheckBox(frame, "CheckBox_JenPrvniFoto", "Odesílat jen první FOTO (přednastavení)",
                    QRect(16, 84, 400, 20));
    auto* caption = addLabel(frame, "Rezervace početu vozidel v inzerci", QRect(16, 114, 240, 22),
                             Qt::black, pixelFont(13));
    limit_ = new KComboBox(frame);
    limit_->setObjectName(QStringLiteral("KComboBoxMaxModulu"));
    // The four choices are texts: showSettings() puts the saved text in with setEditText() and
    // values() gives back whatever text is current, keeping the limit's number from its base.
    limit_->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("150"),
                      QStringLiteral("200")});
    limit_->setGeometry(260, 112, 90, 24);
    caption->setBuddy(limit_);
    // The combo box's exited signal is forwarded as the page's limitExited.
    connect(limit_, &KComboBox::exited, this, &SettingsPage::limitExited);
    addLabel(frame, "Upozorní uživatele na překročení přednastaveného počtu",
             QRect(16, 144, 600, 16), Qt::blue, note);
}

// A hidden box hides its caption with it.
KEdit* SettingsPage::addEdit(const char* name, const char* caption, int y, bool shown) {
    // Caption and box share the row y: the caption at x 16, 150 wide, the box at x 170, 260 wide,
    // both 22 high; the user password at y 54 takes the row from 54 to 76.
    auto* label =
        addLabel(transferFrame_, caption, QRect(16, y, 150, 22), Qt::black, pixelFont(13, true));
    label->setObjectName(QStringLiteral("Caption_") + QString::fromLatin1(name));
    auto* edit = new KEdit(transferFrame_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(170, y, 260, 22);
    label->setBuddy(edit);
    if (!shown) {
        label->hide();
        edit->hide();
    }
    return edit;
}

void SettingsPage::buildTransfer() {
    auto* frame = new QGroupBox(
        QString::fromUtf8(" Nastavení parametrů pro přenos inzerce na Kobrenta  "), this);
    frame->setGeometry(8, 264, 770, 224);
    // Set before the first addEdit(), which puts every caption and box into transferFrame_.
    transferFrame_ = frame;
    userName_ = addEdit("KEdit_UzivJmeno", "Uživatelské jméno:", 26);
    userPassword_ = addEdit("KEdit_UzivHeslo", "Uživatelské heslo:", 54);
    userPassword_->setMasked(true);
    ftpServer_ = addEdit("KEdit_FTPserver", "FTP server:", 82);
    // The FTP server and name are shown but disabled; values() still reads them back, so they keep
    // the loaded values.
    ftpServer_->setEnabled(false);
    ftpUserName_ = addEdit("KEdit_FTPJmeno", "FTP jméno:", 110);
    ftpUserName_->setMasked(true);
    ftpUserName_->setEnabled(false);
    // The settings file carries the FTP password; the page keeps it out of sight.
    ftpPassword_ = addEdit("KEdit_FTPHeslo", "FTP heslo:", 138, false);
    // Hidden, the box still takes the password in showSettings() and gives it back in values(), so
    // saving keeps it.
    ftpPassword_->setMasked(true);
    addLabel(frame, "Bez správného nastavení parametrů nelze úspěšně odeslat inzerci na Kobrenta",
             QRect(16, 170, 700, 16), Qt::blue, pixelFont(11));
    addLabel(frame, "Pro správné nastavení kontaktujte  Kobrenta", QRect(16, 190, 700, 16), Qt::red,
             pixelFont(11, true));
}

void SettingsPage::showSettings(const Settings& settings) {
    // Fills every control but the passive-mode box, which showTransferMode() sets.
    downloadPhotos_->setChecked(settings.downloadPhotos);
    firstPhotoOnly_->setChecked(settings.firstPhotoOnly);
    limit_->setEditText(toQString(settings.selectionLimitText));
    userName_->setText(toQString(settings.userName));
    userPassword_->setText(toQString(settings.userPassword));
    ftpServer_->setText(toQString(settings.ftpServer));
    ftpUserName_->setText(toQString(settings.ftpUserName));
    ftpPassword_->setText(toQString(settings.ftpPassword));
}

// base is taken by value and returned with only the eight control values replaced; fields without
// a control on the page pass through unchanged.
Settings SettingsPage::values(Settings base) const {
    base.downloadPhotos = downloadPhotos_->isChecked();
    base.firstPhotoOnly = firstPhotoOnly_->isChecked();
    base.selectionLimitText = fromQString(limit_->currentText());
    base.userName = fromQString(userName_->text());
    base.userPassword = fromQString(userPassword_->text());
    base.ftpServer = fromQString(ftpServer_->text());
    base.ftpUserName = fromQString(ftpUserName_->text());
    base.ftpPassword = fromQString(ftpPassword_->text());
    return base;
}

void SettingsPage::showTransferMode(TransferMode mode) {
    passiveMode_->setChecked(mode == TransferMode::Passive);
}

// The text now in the limit's box, whether picked from the four items or put there by
// showSettings().
QString SettingsPage::limitText() const {
    return limit_->currentText();
}

} // namespace kobrenta
