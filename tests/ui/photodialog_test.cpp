// The photo selection dialog over a small export table, and the picture loading behind it:
// JPEG decoded at the smallest scale that covers the frame, other pictures by extension, and
// the desktop's thumbnail cache in a scratch $XDG_CACHE_HOME of each test.

#include "base/paths.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tests/support/testutil.h"
#include "tests/ui/objectnames.h"
#include "tests/ui/uifixture.h"
#include "tools/stockgen/photos.h"
#include "ui/photodialog.h"
#include "ui/picture.h"
#include "ui/thumbnailcache.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <tuple>

using namespace kobrenta;
using namespace kobrenta::test;

namespace {

// One row to append: `photos` fills FOTO1, FOTO2 and on in order, and `chosen` names the slots
// whose ZOB_FOTO is set, whether or not that slot has a photo, as in {{}, {2, 6}} below.
struct Vehicle {
    std::vector<std::string> photos; // FOTO1.. as paths
    std::vector<int> chosen;         // slots (1-6) with ZOB_FOTO set
};

// A scratch folder, an export table kept in it and a query over that table. Members are built in
// declaration order, so dir_ exists before table_ takes its path and table_ before query_ wraps
// it; they go in reverse, the folder last.
class PhotoTable {
public:
    PhotoTable()
        : table_(dir_.path())
        , query_(table_) {
        // Opened once here, so every test appends to an open query, and emptyListOpensNothing gets
        // an open query with no records.
        query_.open();
    }

    // A JPEG file of the scratch folder, `width` x `height`.
    std::string jpeg(const std::string& name, int width = 640, int height = 480) {
        // The fill colour {40, 90, 160} is the one nearColour later looks for in a cached
        // thumbnail; the path comes back in the form the table holds, through fromFsPath.
        return fromFsPath(
            dir_.write(name, stockgen::jpegPicture(width, height, {40, 90, 160}, "1")));
    }
    // Any bytes under any name, for files that are not pictures or are broken ones.
    std::string file(const std::string& name, const std::string& bytes) {
        return fromFsPath(dir_.write(name, bytes));
    }
    // A path in the scratch folder that is never written, for a FOTO field that names nothing on
    // disk.
    std::string missing(const std::string& name) { return fromFsPath(dir_ / name); }

    void append(const Vehicle& vehicle) {
        query_.append();
        // CJ is built from the record count so that each appended row gets its own text.
        query_.setText("CJ", "V" + std::to_string(query_.recordCount() + 1));
        // Photo i goes to FOTO(i + 1), so the first path lands in FOTO1; the fields past the list
        // are left as append leaves them.
        for (std::size_t i = 0; i < vehicle.photos.size(); ++i) {
            query_.setText("FOTO" + std::to_string(i + 1), vehicle.photos[i]);
        }
        for (int slot : vehicle.chosen) {
            query_.setYes("ZOB_FOTO" + std::to_string(slot), true);
        }
        // Posting writes the row to the table, which stored and count read back.
        query_.post();
    }

    VehicleQuery& query() { return query_; }
    // A choice field as the table holds it.
    bool stored(std::size_t row, int slot) {
        return table_.read(query_.recordAt(row).poradi())->isYes("ZOB_FOTO" + std::to_string(slot));
    }
    // Tests expect ODESLI_FOTO, after the dialog closes, to hold the number of set ZOB_FOTO
    // fields, including choices on slots without a photo: chosen {1, 3, 5} plus a click on all
    // photos gives "4".
    std::string count(std::size_t row) {
        return table_.read(query_.recordAt(row).poradi())->text("ODESLI_FOTO");
    }

private:
    TempDir dir_;
    ExportTable table_;
    VehicleQuery query_;
};

QCheckBox& box(const PhotoDialog& dialog, int slot) {
    // The slot's number replaces %1 through QString::arg, so slot 4 finds the box named with a 4.
    return *dialog.findChild<QCheckBox*>(QString::fromLatin1(names::kPhotoBox).arg(slot));
}

QLabel& picture(const PhotoDialog& dialog, int slot) {
    return *dialog.findChild<QLabel*>(QString::fromLatin1(names::kPhotoPicture).arg(slot));
}

// For the two boxes below the slots, found by their plain names.
QCheckBox& bottomBox(const PhotoDialog& dialog, const char* name) {
    return *dialog.findChild<QCheckBox*>(QString::fromLatin1(name));
}

// "1" for a slot whose picture shows, "0" for a hidden one; the same for enabled and
// checked boxes: one text per slot row, so a failure shows the whole dialog at once.
struct SlotState {
    QString shown;
    QString enabled;
    QString checked;
};

// Walks slots 1 to kSlots; isVisibleTo(&dialog) asks whether the picture shows relative to the
// dialog, so it answers the same whether or not the dialog is on screen yet. A result of "101000"
// means slots 1 and 3.
SlotState stateOf(const PhotoDialog& dialog) {
    SlotState state;
    for (int slot = 1; slot <= PhotoDialog::kSlots; ++slot) {
        state.shown += picture(dialog, slot).isVisibleTo(&dialog) ? '1' : '0';
        state.enabled += box(dialog, slot).isEnabled() ? '1' : '0';
        state.checked += box(dialog, slot).isChecked() ? '1' : '0';
    }
    return state;
}

// Opens the dialog on the query's current vehicle, runs `whileOpen` inside it and closes it
// with its close box.
void openDialog(PhotoDialog& dialog, VehicleQuery& query, const std::function<void()>& whileOpen) {
    bool ran = false;
    // A zero timer fires only once an event loop runs, so whileOpen runs inside the opening that
    // openFor starts; the dialog as context drops the timer if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&] {
        whileOpen();
        ran = true;
        // Closing is what lets openFor return and the test go on.
        dialog.close();
    });
    dialog.openFor(query);
    // Fails when openFor came back without ever running a loop, for example when it showed
    // nothing.
    QVERIFY(ran);
}

// Where the cache below `cacheHome` keeps the thumbnail of `photo` (a path as the table holds
// it), named by the MD5 of its URI.
std::filesystem::path thumbnailOf(const std::filesystem::path& cacheHome, const char* flavour,
                                  const std::string& photo) {
    // Name and folder follow the desktop thumbnail layout: the MD5 of the file's URI in hex, plus
    // ".png", under thumbnails and then the size flavour, "large" or "x-large".
    const QByteArray uri = QByteArray::fromStdString(thumbnailUri(fsPath(photo)));
    const QByteArray md5 = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
    return cacheHome / "thumbnails" / flavour / (md5.toStdString() + ".png");
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    // Masking with 07777 keeps the permission bits and drops the file type, so a folder compares
    // as 0700; a failed stat gives 0, which matches no mode the tests expect.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the file's modification time `seconds` after the one it has.
void shiftMtime(const std::filesystem::path& file, int seconds) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    // Keeps the access time and moves the modification time by whole seconds, dropping the
    // nanoseconds.
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Replaces the file's content with garbage of the same length and keeps its times, so only
// opening the file shows the change.
void spoilKeepingStamp(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    // Same length as before, so the size stamp still matches; writing moves the modification time,
    // which the next two lines put back.
    writeBytes(file, std::string(static_cast<std::size_t>(info.st_size), '#'));
    const timespec times[2] = {info.st_atim, info.st_mtim};
    // With size and modification time as the cache recorded them, the thumbnail still counts as
    // current, and only reading the photo would show the garbage.
    QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::size_t filesIn(const std::filesystem::path& folder) {
    std::error_code failed;
    // An unreadable or missing folder counts as 0 entries instead of throwing; subfolders count as
    // entries too.
    const auto entries = std::filesystem::directory_iterator(folder, failed);
    return failed ? 0 : static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

bool nearColour(const QImage& image, QRgb colour) {
    // One pixel an eighth of the way in from the top left; for a 256 x 192 picture that is (32,
    // 24). Each channel must lie within 23 of the colour, which leaves room for JPEG and scaling
    // error.
    const QRgb pixel = image.pixel(image.width() / 8, image.height() / 8);
    return qAbs(qRed(pixel) - qRed(colour)) < 24 && qAbs(qGreen(pixel) - qGreen(colour)) < 24 &&
           qAbs(qBlue(pixel) - qBlue(colour)) < 24;
}

// A 400 x 300 JPEG, its top left quarter red and the rest blue, stored with the EXIF
// orientation `orientation` in the byte order a camera of either kind writes.
std::string orientedJpeg(int orientation, bool littleEndian) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The first 150 rows, 200 pixels each, are red: the top left quarter of 400 x 300.
    for (int y = 0; y < 150; ++y) {
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), 200, qRgb(255, 0, 0));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    // Writes `value` in `bytes` bytes, low byte first for little-endian, high byte first
    // otherwise; 42 in two bytes is 2A 00 or 00 2A.
    const auto number = [littleEndian](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (littleEndian ? i : bytes - 1 - i);
            text += static_cast<char>((value >> shift) & 0xFF);
        }
        return text;
    };
    // A TIFF header (byte order mark, 42, IFD at offset 8), then one IFD with a single entry: tag
    // 0x0112, type 3, count 1, the orientation as two bytes padded with two zeros to fill the
    // four-byte value field, and a next-IFD offset of 0. That is 8 + 2 + 12 + 4 = 26 bytes.
    const std::string tiff = (littleEndian ? "II" : "MM") + number(42, 2) + number(8, 4) +
                             number(1, 2) + number(0x0112, 2) + number(3, 2) + number(1, 4) +
                             number(static_cast<std::uint32_t>(orientation), 2) + number(0, 2) +
                             number(0, 4);
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // A segment's length counts its own two length bytes but not the marker: 6 + 26 + 2 = 34.
    const std::size_t length = body.size() + 2;
    // The APP1 length is written high byte first whatever byte order the TIFF part uses.
    const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                             static_cast<char>(length & 0xFF) + body;
    // Inserted right after the two start-of-image bytes, so the EXIF segment comes before every
    // segment Qt wrote.
    return jpeg.toStdString().insert(2, app1);
}

// The corners of the picture that show red: "TL", "TR", "BL", "BR".
QString redCornerOf(const QImage& image) {
    QString corners;
    for (const auto& [name, x, y] :
         {std::tuple{"TL", 1, 1}, {"TR", 3, 1}, {"BL", 1, 3}, {"BR", 3, 3}}) {
        // Samples the middle of each quarter, at a quarter or three quarters of width and height;
        // the blue fill has no red, so more than 128 means red. Several red corners would join in
        // TL, TR, BL, BR order.
        if (qRed(image.pixel(image.width() * x / 4, image.height() * y / 4)) > 128) {
            corners += QLatin1String(name);
        }
    }
    return corners;
}

} // namespace

// QTest runs each private slot as a test, with init before and cleanup after every one; a slot
// ending in _data gives rows, and the test of the same name runs once per row.
class PhotoDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void captions();
    void opensWithThePhotosAndChoicesOfTheVehicle();
    void allAndNoneSetTheEnabledSlots();
    void secondVehicleWithoutPhotosShowsNothingOfTheFirst();
    void missingFileKeepsItsBoxEnabled();
    void unreadablePictureEndsTheOpening();
    void keyboardChangeWritesItsField();
    void emptyListOpensNothing();
    void jpegDecodesAtTheSmallestCoveringScale_data();
    void jpegDecodesAtTheSmallestCoveringScale();
    void otherPicturesByExtension();
    void jpegShownUprightByItsExifOrientation_data();
    void jpegShownUprightByItsExifOrientation();
    void thumbnailUriAsTheDesktopWritesIt_data();
    void thumbnailUriAsTheDesktopWritesIt();
    void cacheFolderOfTheUser();
    void thumbnailWrittenAtFirstOpeningAndUsedAtTheNext();
    void missingOrOddPhotoIgnoresItsThumbnail();
    void unwritableCacheLeavesTheDialogAsItWas_data();
    void unwritableCacheLeavesTheDialogAsItWas();
    void thumbnailFlavourServesTheFrame_data();
    void thumbnailFlavourServesTheFrame();
    void unusableThumbnailIsMadeAgain_data();
    void unusableThumbnailIsMadeAgain();

private:
    // A cache of the test's own: the dialog reads $XDG_CACHE_HOME when it is made.
    std::unique_ptr<TempDir> cacheHome_;
};

void PhotoDialogTest::init() {
    // A fresh folder per test, and XDG_CACHE_HOME pointed at it before any dialog or cache is
    // made, so thumbnails from one test never serve another.
    cacheHome_ = std::make_unique<TempDir>();
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome_->path().string()));
}

void PhotoDialogTest::cleanup() {
    // Removes the folder; XDG_CACHE_HOME still names it until the next init sets a new one.
    cacheHome_.reset();
}

void PhotoDialogTest::captions() {
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    QCOMPARE(dialog.objectName(), QString::fromLatin1(names::kPhotoDialog));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Výběr fotografií k  přenosu na dLumo"));
    QCOMPARE(dialog.size(), QSize(738, 553));
    QCOMPARE(box(dialog, 4).text(), QString::fromUtf8("Zobrazit foto č. 4"));
    QCOMPARE(bottomBox(dialog, names::kAllPhotos).text(),
             QString::fromUtf8("Zobrazit všechny foto"));
    QCOMPARE(bottomBox(dialog, names::kNoPhoto).text(), QString::fromUtf8("Žádnou foto"));
    // The picture frame is 201 x 150, the size that later tests use as what a decode or thumbnail
    // must cover.
    QCOMPARE(picture(dialog, 1).size(), QSize(201, 150));
    QVERIFY(!picture(dialog, 1).accessibleName().isEmpty());
}

void PhotoDialogTest::opensWithThePhotosAndChoicesOfTheVehicle() {
    PhotoTable table;
    // The third photo's upper case extension must load like the others.
    table.append({{table.jpeg("a1.jpg"), table.jpeg("a2.jpg"), table.jpeg("a3.JPG")}, {1, 3}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        QCOMPARE(state.shown, QStringLiteral("111000"));
        QCOMPARE(state.enabled, QStringLiteral("111000"));
        // Choices come straight from ZOB_FOTO1 and ZOB_FOTO3.
        QCOMPARE(state.checked, QStringLiteral("101000"));
        QVERIFY(!picture(dialog, 3).pixmap().isNull());
    });
    QVERIFY(feedback.errors.empty());
    // Closing leaves ODESLI_FOTO at the number of chosen slots.
    QCOMPARE(table.count(0), std::string("2"));
}

// "Žádnou foto" clears the enabled slots only: a choice left on a slot without a photo is
// still counted.
void PhotoDialogTest::allAndNoneSetTheEnabledSlots() {
    PhotoTable table;
    table.append({{table.jpeg("a1.jpg"), table.jpeg("a2.jpg"), table.jpeg("a3.jpg")}, {1, 3, 5}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        // Only slots 1 to 3 have photos: they get checked, slot 5 keeps its stored choice, and
        // slot 2 is written at once, as the check inside the opening shows.
        bottomBox(dialog, names::kAllPhotos).click();
        QCOMPARE(stateOf(dialog).checked, QStringLiteral("111010"));
        QVERIFY(table.stored(0, 2));
        QVERIFY(!bottomBox(dialog, names::kNoPhoto).isChecked());
    });
    QCOMPARE(table.count(0), std::string("4"));
    openDialog(dialog, table.query(), [&] {
        bottomBox(dialog, names::kNoPhoto).click();
        // The no photo box clears slots 1 to 3 and leaves slot 5, so one choice stays counted.
        QCOMPARE(stateOf(dialog).checked, QStringLiteral("000010"));
        QVERIFY(!bottomBox(dialog, names::kAllPhotos).isChecked());
        QVERIFY(!table.stored(0, 1) && !table.stored(0, 3));
    });
    QCOMPARE(table.count(0), std::string("1"));
}

void PhotoDialogTest::secondVehicleWithoutPhotosShowsNothingOfTheFirst() {
    PhotoTable table;
    table.append({{table.jpeg("a1.jpg"), table.jpeg("a2.jpg")}, {1, 2}});
    table.append({{}, {2, 6}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    // The first opening, on the first vehicle, loads its pictures into slots 1 and 2; the second
    // must not keep them.
    table.query().first();
    openDialog(dialog, table.query(), [] {});
    table.query().next();
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        QCOMPARE(state.shown, QStringLiteral("000000"));
        QCOMPARE(state.enabled, QStringLiteral("000000"));
        // Stored choices on slots 2 and 6 show checked though no box is enabled, and both count.
        QCOMPARE(state.checked, QStringLiteral("010001"));
        QVERIFY(picture(dialog, 1).pixmap().isNull());
    });
    QCOMPARE(table.count(0), std::string("2"));
    QCOMPARE(table.count(1), std::string("2"));
}

void PhotoDialogTest::missingFileKeepsItsBoxEnabled() {
    PhotoTable table;
    // Slot 2 names a file that is not there.
    table.append({{table.jpeg("a1.jpg"), table.missing("gone.jpg")}, {2}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        // The missing photo hides its picture but its box stays enabled, and no error is reported.
        QCOMPARE(state.shown, QStringLiteral("100000"));
        QCOMPARE(state.enabled, QStringLiteral("110000"));
        QCOMPARE(state.checked, QStringLiteral("010000"));
    });
    QVERIFY(feedback.errors.empty());
}

void PhotoDialogTest::unreadablePictureEndsTheOpening() {
    PhotoTable table;
    // Slot 1 is good, slot 2 missing, slot 3 not a JPEG though named like one, slot 4 good, slot 5
    // a text file.
    table.append(
        {{table.jpeg("a1.jpg"), table.missing("gone.jpg"), table.file("bad.jpg", "not a jpeg"),
          table.jpeg("a4.jpg"), table.file("notes.txt", "text")},
         {}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        // The opening stops at bad.jpg: slot 3's frame shows with no picture, and slots 4 and 5
        // are neither shown nor enabled though slot 4 is a good JPEG.
        QCOMPARE(state.shown, QStringLiteral("101000"));
        QCOMPARE(state.enabled, QStringLiteral("101000"));
        QVERIFY(picture(dialog, 3).pixmap().isNull());
    });
    // One error, naming the file, and no choice counted.
    QCOMPARE(feedback.errors.size(), std::size_t{1});
    QVERIFY(feedback.errors.front().contains(QStringLiteral("bad.jpg")));
    QCOMPARE(table.count(0), std::string("0"));
}

void PhotoDialogTest::keyboardChangeWritesItsField() {
    PhotoTable table;
    table.append({{table.jpeg("a1.jpg"), table.jpeg("a2.jpg")}, {}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        box(dialog, 2).setFocus();
        // Space on the focused box toggles it, and the field is written while the dialog is still
        // open.
        QTest::keyClick(&box(dialog, 2), Qt::Key_Space);
        QVERIFY(box(dialog, 2).isChecked());
        QVERIFY(table.stored(0, 2));
    });
    QCOMPARE(table.count(0), std::string("1"));
}

void PhotoDialogTest::emptyListOpensNothing() {
    PhotoTable table;
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    // Called directly rather than through openDialog: with no record nothing opens, no loop runs
    // and the helper's check would fail.
    dialog.openFor(table.query());
    QVERIFY(!dialog.isVisible());
    QVERIFY(feedback.errors.empty());
}

void PhotoDialogTest::jpegDecodesAtTheSmallestCoveringScale_data() {
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("decoded");
    // Scales go in eighths. 4000 x 3000 at 1/8 is 500 x 375, already over 201 x 150.
    QTest::newRow("4000x3000 at 1/8") << QSize(4000, 3000) << QSize(500, 375);
    // At 1/8, 1600 x 1200 is 200 x 150, one pixel too narrow, so 2/8 gives 400 x 300.
    QTest::newRow("1600x1200 just misses 1/8") << QSize(1600, 1200) << QSize(400, 300);
    // 640 x 480 is 160 x 120 at 2/8, too small; 3/8 gives 240 x 180.
    QTest::newRow("640x480 at 3/8") << QSize(640, 480) << QSize(240, 180);
    // Compared with the frame unturned: at 3/8, 480 x 640 is 180 x 240, too narrow, so 4/8.
    QTest::newRow("portrait 480x640 at 4/8") << QSize(480, 640) << QSize(240, 320);
    // A photo smaller than the frame is decoded whole and not enlarged.
    QTest::newRow("smaller than the frame: whole") << QSize(160, 120) << QSize(160, 120);
}

void PhotoDialogTest::jpegDecodesAtTheSmallestCoveringScale() {
    QFETCH(QSize, photo);
    QFETCH(QSize, decoded);
    TempDir dir;
    const auto file = dir.write(
        "p.jpg", stockgen::jpegPicture(photo.width(), photo.height(), {200, 30, 30}, "7"));
    const QImage image = loadPicture(file, PhotoDialog::kPictureSize);
    QCOMPARE(image.size(), decoded);
    // The decode is a picture, not noise: its corner keeps the background colour.
    QVERIFY(qAbs(qRed(image.pixel(1, 1)) - 200) < 24);
}

void PhotoDialogTest::otherPicturesByExtension() {
    TempDir dir;
    QImage bitmap(30, 20, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    const auto bmp = dir / "Foto.bmp";
    QVERIFY(bitmap.save(QString::fromStdString(bmp.string()), "BMP"));
    // Not a JPEG, so no scaling: the bitmap comes back at its own 30 x 20.
    QCOMPARE(loadPicture(bmp, PhotoDialog::kPictureSize).size(), QSize(30, 20));

    // A text file, a name without extension, and JPEG and BMP files too short to be pictures.
    const std::pair<const char*, std::string> failures[] = {
        {"text.txt", "plain text"},
        {"noextension", "x"},
        {"broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4)},
        {"broken.bmp", "BM"},
    };
    for (const auto& [name, bytes] : failures) {
        const auto file = dir.write(name, bytes);
        // Each failure must throw an error whose text names the file.
        const std::string error = errorOf([&] { loadPicture(file, PhotoDialog::kPictureSize); });
        QVERIFY2(error.find(name) != std::string::npos, error.c_str());
    }
}

// Where the red quarter ends up (top left, top right, bottom left, bottom right), as every
// viewer turns the picture.
void PhotoDialogTest::jpegShownUprightByItsExifOrientation_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<QString>("redCorner");
    // Rows mix byte orders so both are read; 9 lies outside the defined values and is shown as
    // stored.
    QTest::newRow("1 as stored") << 1 << false << "TL";
    QTest::newRow("2 mirrored") << 2 << false << "TR";
    QTest::newRow("3 upside down") << 3 << false << "BR";
    QTest::newRow("4 flipped") << 4 << true << "BL";
    QTest::newRow("5 transposed") << 5 << false << "TL";
    QTest::newRow("6 a quarter clockwise") << 6 << false << "TR";
    QTest::newRow("6 little-endian") << 6 << true << "TR";
    QTest::newRow("7 transversed") << 7 << true << "BR";
    QTest::newRow("8 a quarter anticlockwise") << 8 << false << "BL";
    QTest::newRow("9 unknown, as stored") << 9 << false << "TL";
}

void PhotoDialogTest::jpegShownUprightByItsExifOrientation() {
    QFETCH(int, orientation);
    QFETCH(bool, littleEndian);
    QFETCH(QString, redCorner);
    TempDir dir;
    const auto file = dir.write("p.jpg", orientedJpeg(orientation, littleEndian));
    const QImage image = loadPicture(file, PhotoDialog::kPictureSize);
    // Orientations 5 to 8 swap the axes, so only they turn the 400 x 300 picture upright as a
    // portrait.
    QCOMPARE(image.width() < image.height(), orientation >= 5 && orientation <= 8);
    // Turning happens without losing the covering scale: the result still fills the frame.
    QVERIFY(image.width() >= 201 && image.height() >= 150);
    QCOMPARE(redCornerOf(image), redCorner);
    // Qt's own JPEG reader, turning by the orientation too, agrees.
    QImageReader qtReader(QString::fromStdString(file.string()));
    // With auto transform on, Qt's reader applies the same orientation, an independent check of
    // the expected corner.
    qtReader.setAutoTransform(true);
    QCOMPARE(redCornerOf(qtReader.read()), redCorner);
}

// The URIs GLib's g_filename_to_uri (so GNOME, which names its thumbnails by them) gives.
void PhotoDialogTest::thumbnailUriAsTheDesktopWritesIt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::newRow("blank and Czech letter")
        << QString::fromUtf8("/tmp/a b/č.jpg") << QStringLiteral("file:///tmp/a%20b/%C4%8D.jpg");
    QTest::newRow("escaped where QUrl would not")
        << QStringLiteral("/foto/[1];x#?%.jpg")
        << QStringLiteral("file:///foto/%5B1%5D%3Bx%23%3F%25.jpg");
    QTest::newRow("kept as they are, dots resolved as GIO does")
        << QStringLiteral("/a/./b/../c!$&'()*+,=:@~.jpg")
        << QStringLiteral("file:///a/c!$&'()*+,=:@~.jpg");
    QTest::newRow("stock photo name") << QString::fromUtf8("/f/Škoda Octavia (1).JPG")
                                      << QStringLiteral("file:///f/%C5%A0koda%20Octavia%20(1).JPG");
}

void PhotoDialogTest::thumbnailUriAsTheDesktopWritesIt() {
    QFETCH(QString, path);
    QFETCH(QString, uri);
    QCOMPARE(QString::fromStdString(thumbnailUri(path.toStdString())), uri);
}

void PhotoDialogTest::cacheFolderOfTheUser() {
    // Only an absolute XDG_CACHE_HOME is taken; an empty or relative one falls back to
    // $HOME/.cache. The last case leaves the variable relative until the next init replaces it.
    const std::filesystem::path home = qgetenv("HOME").toStdString();
    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"/srv/cache", "/srv/cache/thumbnails"},
        {"", home / ".cache/thumbnails"},
        {"relative/cache", home / ".cache/thumbnails"},
    };
    for (const auto& [value, folder] : cases) {
        qputenv("XDG_CACHE_HOME", value);
        QCOMPARE(ThumbnailCache::userFolder(), folder);
    }
}

// The second opening must not read the photos: they are garbage by then, with their old
// stamps. A photo whose time changes is read again, and its damage then shows.
void PhotoDialogTest::thumbnailWrittenAtFirstOpeningAndUsedAtTheNext() {
    PhotoTable table;
    // A blank and a Czech letter in the name check that the thumbnail is found by the escaped URI.
    const std::string landscape = table.jpeg("foto č 1.jpg", 1024, 768);
    const std::string portrait = table.jpeg("foto 2.jpg", 768, 1024);
    table.append({{landscape, portrait}, {}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [] {});
    const std::filesystem::path& cache = cacheHome_->path();
    const auto thumbnail = thumbnailOf(cache, "large", landscape);
    const QImage written(QString::fromStdString(thumbnail.string()));
    // Each thumbnail records its photo's URI, modification time in seconds and size in bytes;
    // these are what the next opening checks.
    QCOMPARE(written.text(QStringLiteral("Thumb::URI")).toStdString(),
             thumbnailUri(fsPath(landscape)));
    struct stat photo {};
    ::stat(fsPath(landscape).c_str(), &photo);
    QCOMPARE(written.text(QStringLiteral("Thumb::MTime")), QString::number(photo.st_mtime));
    QCOMPARE(written.text(QStringLiteral("Thumb::Size")), QString::number(photo.st_size));
    // 1024 x 768 bounded to 256 is 256 x 192, which covers the frame.
    QCOMPARE(written.size(), QSize(256, 192));
    // The portrait bounded to 256 would be 192 x 256, too narrow for the 201 wide frame, so it
    // gets x-large at 384 x 512.
    QCOMPARE(
        QImage(QString::fromStdString(thumbnailOf(cache, "x-large", portrait).string())).size(),
        QSize(384, 512));
    // The thumbnail and its folders are kept private to the user.
    QCOMPARE(modeOf(thumbnail), 0600u);
    QCOMPARE(modeOf(cache / "thumbnails"), 0700u);
    QCOMPARE(modeOf(cache / "thumbnails/large"), 0700u);
    // Only the landscape thumbnail is in large, since the portrait's went to x-large.
    QCOMPARE(filesIn(cache / "thumbnails/large"), std::size_t{1}); // no temporary file left

    spoilKeepingStamp(fsPath(landscape));
    spoilKeepingStamp(fsPath(portrait));
    openDialog(dialog, table.query(), [&] {
        // Both pictures come from the cache: 256 x 192 and the fill colour, though the photos now
        // hold only '#'.
        QCOMPARE(stateOf(dialog).shown, QStringLiteral("110000"));
        const QImage shown = picture(dialog, 1).pixmap().toImage();
        QCOMPARE(shown.size(), QSize(256, 192));
        QVERIFY(nearColour(shown, qRgb(40, 90, 160)));
    });
    QVERIFY(feedback.errors.empty());

    // Ten seconds later the portrait's stamp no longer matches, so it is read again and its damage
    // shows.
    shiftMtime(fsPath(portrait), 10);
    openDialog(dialog, table.query(), [&] {
        QCOMPARE(stateOf(dialog).shown, QStringLiteral("110000"));
        QVERIFY(picture(dialog, 2).pixmap().isNull());
    });
    // The only error of all three openings, naming the portrait.
    QCOMPARE(feedback.errors.size(), std::size_t{1});
    QVERIFY(feedback.errors.front().contains(QStringLiteral("foto 2.jpg")));
}

// The rule of the opening stands whatever the cache holds: a photo that is gone, or is now a
// folder, shows no picture, and its box is enabled as a named slot.
void PhotoDialogTest::missingOrOddPhotoIgnoresItsThumbnail() {
    PhotoTable table;
    const std::vector<std::string> photos = {table.jpeg("a1.jpg"), table.jpeg("a2.jpg"),
                                             table.jpeg("a3.jpg")};
    table.append({photos, {2, 3}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [] {});
    // The first opening cached all three photos.
    QCOMPARE(filesIn(cacheHome_->path() / "thumbnails/large"), std::size_t{3});
    std::filesystem::remove(fsPath(photos[1]));
    std::filesystem::remove(fsPath(photos[2]));
    // Slot 3's path is now a folder, while its thumbnail is still cached.
    std::filesystem::create_directory(fsPath(photos[2]));
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        // No cached picture shows for a photo that is gone or is not a regular file; their boxes
        // stay enabled and their choices checked, with no error.
        QCOMPARE(state.shown, QStringLiteral("100000"));
        QCOMPARE(state.enabled, QStringLiteral("111000"));
        QCOMPARE(state.checked, QStringLiteral("011000"));
        QVERIFY(picture(dialog, 2).pixmap().isNull());
    });
    QVERIFY(feedback.errors.empty());
}

// A regular file where a cache folder should be: no thumbnail can be written, even by root.
void PhotoDialogTest::unwritableCacheLeavesTheDialogAsItWas_data() {
    QTest::addColumn<QString>("blocked");
    // An empty row blocks the cache home itself, the others a folder inside it.
    QTest::newRow("cache home") << QString();
    QTest::newRow("thumbnails") << QStringLiteral("thumbnails");
    QTest::newRow("large") << QStringLiteral("thumbnails/large");
}

void PhotoDialogTest::unwritableCacheLeavesTheDialogAsItWas() {
    QFETCH(QString, blocked);
    // Inside the test's own cache folder, so cleanup removes it with everything else.
    const auto home = cacheHome_->path() / "home";
    const auto file = blocked.isEmpty() ? home : home / blocked.toStdString();
    std::filesystem::create_directories(file.parent_path());
    writeBytes(file, "not a folder");
    // Set after init and before the dialog is made, since the dialog reads the variable then.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home.string()));
    PhotoTable table;
    table.append({{table.jpeg("a1.jpg"), table.missing("gone.jpg"), table.jpeg("a3.jpg")}, {1}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    // Two openings: the second gets nothing from the cache and must look like the first.
    for (int opening = 0; opening < 2; ++opening) {
        openDialog(dialog, table.query(), [&] {
            const SlotState state = stateOf(dialog);
            QCOMPARE(state.shown, QStringLiteral("101000"));
            QCOMPARE(state.enabled, QStringLiteral("111000"));
            QVERIFY(!picture(dialog, 3).pixmap().isNull());
        });
    }
    QVERIFY(feedback.errors.empty());
    // The blocking file is neither replaced nor changed.
    QCOMPARE(readBytes(file), std::string("not a folder"));
}

// Which thumbnail a photo gets: the smallest of the standard's sizes that fills the frame as
// well as a decode would, or none at all; the next call shows that thumbnail.
void PhotoDialogTest::thumbnailFlavourServesTheFrame_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QString>("flavour");
    QTest::addColumn<QSize>("thumbnail");
    // 1600 x 1200 bounded to 256 is 256 x 192, filling the frame.
    QTest::newRow("landscape") << "p.jpg" << QSize(1600, 1200) << "large" << QSize(256, 192);
    // Bounded to 256 it would be 192 x 256, too narrow, so x-large at 384 x 512.
    QTest::newRow("portrait") << "p.jpg" << QSize(1200, 1600) << "x-large" << QSize(384, 512);
    QTest::newRow("smaller than the frame, kept whole")
        << "p.jpg" << QSize(160, 120) << "large" << QSize(160, 120);
    // Saved as a real bitmap, since the save at the test takes its format from the extension.
    QTest::newRow("bitmap") << "p.bmp" << QSize(400, 300) << "large" << QSize(256, 192);
    // 2400 x 480 bounded to 256 is 256 x 51 and to 512 is 512 x 102; neither is 150 high, so no
    // thumbnail.
    QTest::newRow("panorama, no size fills the frame")
        << "p.jpg" << QSize(2400, 480) << QString() << QSize();
}

void PhotoDialogTest::thumbnailFlavourServesTheFrame() {
    QFETCH(QString, name);
    QFETCH(QSize, photo);
    QFETCH(QString, flavour);
    QFETCH(QSize, thumbnail);
    TempDir dir;
    const auto file = dir / name.toStdString();
    // The generated JPEG is decoded and saved again in the format of the file's extension.
    QImage::fromData(QByteArray::fromStdString(
                         stockgen::jpegPicture(photo.width(), photo.height(), {200, 30, 30}, "7")))
        .save(QString::fromStdString(file.string()));
    const ThumbnailCache cache(cacheHome_->path() / "thumbnails");
    // The stamp of the photo as a regular file; the cache checks thumbnails against it.
    const FileStamp stamp = regularFileStamp(file).value();
    cache.picture(file, stamp, PhotoDialog::kPictureSize);
    // A file that is not there loads as a null image of 0 x 0, so the flavour not chosen must have
    // no file at all.
    for (const char* each : {"large", "x-large"}) {
        const auto written = thumbnailOf(cacheHome_->path(), each, fromFsPath(file));
        QCOMPARE(QImage(QString::fromStdString(written.string())).size(),
                 flavour == QLatin1String(each) ? thumbnail : QSize(0, 0));
    }
    if (!flavour.isEmpty()) {
        // The thumbnail's size, not a decode's, shows the second call read the cache: a decode of
        // 1600 x 1200 would give 400 x 300.
        QCOMPARE(cache.picture(file, stamp, PhotoDialog::kPictureSize).size(), thumbnail);
    }
}

void PhotoDialogTest::unusableThumbnailIsMadeAgain_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("cut short") << QString() << QString();
    // The stored URI names another photo, so the thumbnail belongs to someone else.
    QTest::newRow("another file's") << "Thumb::URI"
                                    << "file:///elsewhere/p.jpg";
    // A recorded size of 1 byte no longer matches the photo's stamp.
    QTest::newRow("another size") << "Thumb::Size"
                                  << "1";
}

void PhotoDialogTest::unusableThumbnailIsMadeAgain() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempDir dir;
    const auto photo = dir.write("p.jpg", stockgen::jpegPicture(1600, 1200, {200, 30, 30}, "7"));
    const ThumbnailCache cache(cacheHome_->path() / "thumbnails");
    const FileStamp stamp = regularFileStamp(photo).value();
    // The first call writes the large thumbnail that each row then damages.
    cache.picture(photo, stamp, PhotoDialog::kPictureSize);
    const auto thumbnail = thumbnailOf(cacheHome_->path(), "large", fromFsPath(photo));
    const QString thumbnailName = QString::fromStdString(thumbnail.string());
    if (key.isEmpty()) {
        const std::string bytes = readBytes(thumbnail);
        // Half the PNG's bytes: the file stays but no longer decodes.
        writeBytes(thumbnail, bytes.substr(0, bytes.size() / 2));
    } else {
        QImage image(thumbnailName);
        // Rewrites the thumbnail with one text key set to the row's value.
        image.setText(key, value);
        QVERIFY(image.save(thumbnailName, "PNG"));
    }
    // Decoded again (at 2/8, which covers the thumbnail), and the thumbnail written anew.
    QCOMPARE(cache.picture(photo, stamp, PhotoDialog::kPictureSize).size(), QSize(400, 300));
    const QImage remade(thumbnailName);
    QCOMPARE(remade.size(), QSize(256, 192));
    // The remade thumbnail records this photo again, with the size from its stamp.
    QCOMPARE(remade.text(QStringLiteral("Thumb::URI")).toStdString(), thumbnailUri(photo));
    QCOMPARE(remade.text(QStringLiteral("Thumb::Size")), QString::number(stamp.size));
}

// Builds the application object QWidget tests need and runs every slot of PhotoDialogTest.
QTEST_MAIN(PhotoDialogTest)
#include "photodialog_test.moc"
