#pragma once

// The settings page (TabSheet2): its controls are the live settings. The page shows a
// Settings value and gives the values its controls hold at the moment of asking; it tells
// when the user leaves the limit's combo box and when the focus leaves the page.

#include "installation/installationfiles.h"
#include "installation/settings.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace kobrenta {

class KComboBox;
class KEdit;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    void showSettings(const Settings& settings);
    // `base` with the values of the controls: the two photo options, the limit's text and
    // the five edit boxes. The limit's number and the import address stay as in `base`.
    Settings values(Settings base) const;
    void showTransferMode(TransferMode mode);
    QString limitText() const;

signals:
    // The focus left the limit's combo box (KComboBoxMaxModulu).
    void limitExited();
    // "Zavřít -  ULOŽIT NASTAVENÍ" (BitBtnUloz) was pressed.
    void saveAndCloseClicked();

private:
    void buildTitle();
    void buildBasics();
    void buildTransfer();
    KEdit* addEdit(const char* name, const char* caption, int y, bool shown = true);

    QCheckBox* passiveMode_ = nullptr;
    QCheckBox* downloadPhotos_ = nullptr;
    QCheckBox* firstPhotoOnly_ = nullptr;
    KComboBox* limit_ = nullptr;
    KEdit* userName_ = nullptr;
    KEdit* userPassword_ = nullptr;
    KEdit* ftpServer_ = nullptr;
    KEdit* ftpUserName_ = nullptr;
    KEdit* ftpPassword_ = nullptr;
    QWidget* transferFrame_ = nullptr;
};

} // namespace kobrenta
