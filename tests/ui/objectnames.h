#pragma once

// The object names the window tests find the controls by: the component names of the
// dealer's screens, which assistive technology and scripts rely on too. Named once here, by
// what each control is, so that a test reads by meaning and a renamed control fails here.

namespace kobrenta::test::names {

// --- The main window ------------------------------------------------------------------------
inline constexpr const char* kPages = "PageControl1";
inline constexpr const char* kVehiclePage = "TabSheet1";

// The vehicle page's header band, its counts and the progress panel of an upload.
inline constexpr const char* kTitle = "Label1";
inline constexpr const char* kVersionText = "Label2";
inline constexpr const char* kTotalCount = "Label15";
inline constexpr const char* kSelectedCount = "Label16";
inline constexpr const char* kNavigator = "DBNavigator1";
inline constexpr const char* kProgressPanel = "Panel1";
inline constexpr const char* kProgressBackground = "Shape2";
inline constexpr const char* kGauge = "Gauge1";
inline constexpr const char* kTransferredCaption = "Label28";
inline constexpr const char* kTransferred = "LabelPreneseno";
inline constexpr const char* kRemainingCaption = "Label29";
inline constexpr const char* kRemaining = "LabelZbyvCas";
inline constexpr const char* kSpeedCaption = "Label30";
inline constexpr const char* kSpeed = "LabelRychlost";
inline constexpr const char* kStop = "BitBtnStop";

// The navigator's buttons.
inline constexpr const char* kNavFirst = "NavFirst";
inline constexpr const char* kNavPrior = "NavPrior";
inline constexpr const char* kNavNext = "NavNext";
inline constexpr const char* kNavLast = "NavLast";
inline constexpr const char* kNavDelete = "NavDelete";
inline constexpr const char* kNavRefresh = "NavRefresh";

// The grid and the detail panel of the current vehicle.
inline constexpr const char* kGrid = "DBGrid1";
inline constexpr const char* kOrderNumber = "DBText_CJ";
inline constexpr const char* kFlagLpg = "CheckBoxLPG";
inline constexpr const char* kFlagMetallic = "CheckBoxMetal";
inline constexpr const char* kFlagServiceBook = "CheckBoxServisKn";
inline constexpr const char* kFlagFirstOwner = "CheckBoxPrvniMaj";

// The vehicle page's commands.
inline constexpr const char* kMarkRow = "Button7";
inline constexpr const char* kMarkAll = "Button8";
inline constexpr const char* kClearMarks = "Button6";
inline constexpr const char* kOnlyMarked = "SpeedButtonVybrane";
inline constexpr const char* kShowPhotos = "BitBtnFOTO";
inline constexpr const char* kSend = "BitBtn3";
inline constexpr const char* kClose = "BitBtn4";

// The hidden commands.
inline constexpr const char* kCreateTable = "Button1";
inline constexpr const char* kCreateTableToo = "Button4";
inline constexpr const char* kCreateTableOnSettings = "Button9";
inline constexpr const char* kReloadStock = "Button2";
inline constexpr const char* kWriteInterchangeFile = "Button3";
inline constexpr const char* kWriteFeed = "BitBtn2";
inline constexpr const char* kRefreshPhotoRecords = "ButtonAktual";
inline constexpr const char* kListPhotoHost = "ButtonFTP";
inline constexpr const char* kUploadFeed = "Button5";

// The settings page.
inline constexpr const char* kPassiveMode = "CheckBox_FTPrezim";
inline constexpr const char* kDownloadPhotos = "CheckBoxStahovatFoto";
inline constexpr const char* kFirstPhotoOnly = "CheckBox_JenPrvniFoto";
inline constexpr const char* kSelectionLimit = "KComboBoxMaxModulu";
inline constexpr const char* kUserName = "KEdit_UzivJmeno";
inline constexpr const char* kUserPassword = "KEdit_UzivHeslo";
inline constexpr const char* kFtpServer = "KEdit_FTPserver";
inline constexpr const char* kFtpPassword = "KEdit_FTPHeslo";
inline constexpr const char* kSaveAndClose = "BitBtnUloz";

// The result page.
inline constexpr const char* kResultClose = "BitBtn1";
inline constexpr const char* kResultAbort = "BitBtn5";

// The packing dialog.
inline constexpr const char* kPackCancel = "CancelBtn";

// --- The photo selection dialog -------------------------------------------------------------
inline constexpr const char* kPhotoDialog = "Form_Foto";
inline constexpr const char* kPhotoTitle = "DBTextZnacka";
// With the slot's number (1 to 6) for %1.
inline constexpr const char* kPhotoBox = "CheckBoxFoto%1";
inline constexpr const char* kPhotoPicture = "Image%1";
inline constexpr const char* kAllPhotos = "CheckBoxVsechny";
inline constexpr const char* kNoPhoto = "CheckBoxZadnou";

} // namespace kobrenta::test::names
