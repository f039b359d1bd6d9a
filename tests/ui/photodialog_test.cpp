// The photo selection dialog over a small export table, and the picture loading behind it:
// JPEG decoded at the smallest scale that covers the frame, other pictures by extension.

#include "base/paths.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tests/support/testutil.h"
#include "tests/ui/uifixture.h"
#include "tools/stockgen/photos.h"
#include "ui/photodialog.h"
#include "ui/picture.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kobrenta;
using namespace kobrenta::test;

namespace {

struct Vehicle {
    std::vector<std::string> photos; // FOTO1.. as paths
    std::vector<int> chosen;         // slots (1-6) with ZOB_FOTO set
};

class PhotoTable {
public:
    PhotoTable()
        : table_(dir_.path())
        , query_(table_) {
        query_.open();
    }

    // A JPEG file of the scratch folder, `width` x `height`.
    std::string jpeg(const std::string& name, int width = 640, int height = 480) {
        return fromFsPath(
            dir_.write(name, stockgen::jpegPicture(width, height, {40, 90, 160}, "1")));
    }
    std::string file(const std::string& name, const std::string& bytes) {
        return fromFsPath(dir_.write(name, bytes));
    }
    std::string missing(const std::string& name) { return fromFsPath(dir_ / name); }

    void append(const Vehicle& vehicle) {
        query_.append();
        query_.setText("CJ", "V" + std::to_string(query_.recordCount() + 1));
        for (std::size_t i = 0; i < vehicle.photos.size(); ++i) {
            query_.setText("FOTO" + std::to_string(i + 1), vehicle.photos[i]);
        }
        for (int slot : vehicle.chosen) {
            query_.setYes("ZOB_FOTO" + std::to_string(slot), true);
        }
        query_.post();
    }

    VehicleQuery& query() { return query_; }
    // A choice field as the table holds it.
    bool stored(std::size_t row, int slot) {
        return table_.read(query_.recordAt(row).poradi())->isYes("ZOB_FOTO" + std::to_string(slot));
    }
    std::string count(std::size_t row) {
        return table_.read(query_.recordAt(row).poradi())->text("ODESLI_FOTO");
    }

private:
    TempDir dir_;
    ExportTable table_;
    VehicleQuery query_;
};

QCheckBox& box(const PhotoDialog& dialog, int slot) {
    return *dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxFoto%1").arg(slot));
}

QLabel& picture(const PhotoDialog& dialog, int slot) {
    return *dialog.findChild<QLabel*>(QStringLiteral("Image%1").arg(slot));
}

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
    QTimer::singleShot(0, &dialog, [&] {
        whileOpen();
        ran = true;
        dialog.close();
    });
    dialog.openFor(query);
    QVERIFY(ran);
}

} // namespace

class PhotoDialogTest : public QObject {
    Q_OBJECT

private slots:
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
};

void PhotoDialogTest::captions() {
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    QCOMPARE(dialog.objectName(), QStringLiteral("Form_Foto"));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Výběr fotografií k  přenosu na dLumo"));
    QCOMPARE(dialog.size(), QSize(738, 553));
    QCOMPARE(box(dialog, 4).text(), QString::fromUtf8("Zobrazit foto č. 4"));
    QCOMPARE(bottomBox(dialog, "CheckBoxVsechny").text(),
             QString::fromUtf8("Zobrazit všechny foto"));
    QCOMPARE(bottomBox(dialog, "CheckBoxZadnou").text(), QString::fromUtf8("Žádnou foto"));
    QCOMPARE(picture(dialog, 1).size(), QSize(201, 150));
    QVERIFY(!picture(dialog, 1).accessibleName().isEmpty());
}

void PhotoDialogTest::opensWithThePhotosAndChoicesOfTheVehicle() {
    PhotoTable table;
    table.append({{table.jpeg("a1.jpg"), table.jpeg("a2.jpg"), table.jpeg("a3.JPG")}, {1, 3}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        QCOMPARE(state.shown, QStringLiteral("111000"));
        QCOMPARE(state.enabled, QStringLiteral("111000"));
        QCOMPARE(state.checked, QStringLiteral("101000"));
        QVERIFY(!picture(dialog, 3).pixmap().isNull());
    });
    QVERIFY(feedback.errors.empty());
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
        bottomBox(dialog, "CheckBoxVsechny").click();
        QCOMPARE(stateOf(dialog).checked, QStringLiteral("111010"));
        QVERIFY(table.stored(0, 2));
        QVERIFY(!bottomBox(dialog, "CheckBoxZadnou").isChecked());
    });
    QCOMPARE(table.count(0), std::string("4"));
    openDialog(dialog, table.query(), [&] {
        bottomBox(dialog, "CheckBoxZadnou").click();
        QCOMPARE(stateOf(dialog).checked, QStringLiteral("000010"));
        QVERIFY(!bottomBox(dialog, "CheckBoxVsechny").isChecked());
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
    table.query().first();
    openDialog(dialog, table.query(), [] {});
    table.query().next();
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        QCOMPARE(state.shown, QStringLiteral("000000"));
        QCOMPARE(state.enabled, QStringLiteral("000000"));
        QCOMPARE(state.checked, QStringLiteral("010001"));
        QVERIFY(picture(dialog, 1).pixmap().isNull());
    });
    QCOMPARE(table.count(0), std::string("2"));
    QCOMPARE(table.count(1), std::string("2"));
}

void PhotoDialogTest::missingFileKeepsItsBoxEnabled() {
    PhotoTable table;
    table.append({{table.jpeg("a1.jpg"), table.missing("gone.jpg")}, {2}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        QCOMPARE(state.shown, QStringLiteral("100000"));
        QCOMPARE(state.enabled, QStringLiteral("110000"));
        QCOMPARE(state.checked, QStringLiteral("010000"));
    });
    QVERIFY(feedback.errors.empty());
}

void PhotoDialogTest::unreadablePictureEndsTheOpening() {
    PhotoTable table;
    table.append(
        {{table.jpeg("a1.jpg"), table.missing("gone.jpg"), table.file("bad.jpg", "not a jpeg"),
          table.jpeg("a4.jpg"), table.file("notes.txt", "text")},
         {}});
    RecordingFeedback feedback;
    PhotoDialog dialog(feedback);
    openDialog(dialog, table.query(), [&] {
        const SlotState state = stateOf(dialog);
        QCOMPARE(state.shown, QStringLiteral("101000"));
        QCOMPARE(state.enabled, QStringLiteral("101000"));
        QVERIFY(picture(dialog, 3).pixmap().isNull());
    });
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
    dialog.openFor(table.query());
    QVERIFY(!dialog.isVisible());
    QVERIFY(feedback.errors.empty());
}

void PhotoDialogTest::jpegDecodesAtTheSmallestCoveringScale_data() {
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("4000x3000 at 1/8") << QSize(4000, 3000) << QSize(500, 375);
    QTest::newRow("1600x1200 just misses 1/8") << QSize(1600, 1200) << QSize(400, 300);
    QTest::newRow("640x480 at 3/8") << QSize(640, 480) << QSize(240, 180);
    QTest::newRow("portrait 480x640 at 4/8") << QSize(480, 640) << QSize(240, 320);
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
    QCOMPARE(loadPicture(bmp, PhotoDialog::kPictureSize).size(), QSize(30, 20));

    const std::pair<const char*, std::string> failures[] = {
        {"text.txt", "plain text"},
        {"noextension", "x"},
        {"broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4)},
        {"broken.bmp", "BM"},
    };
    for (const auto& [name, bytes] : failures) {
        const auto file = dir.write(name, bytes);
        const std::string error = errorOf([&] { loadPicture(file, PhotoDialog::kPictureSize); });
        QVERIFY2(error.find(name) != std::string::npos, error.c_str());
    }
}

QTEST_MAIN(PhotoDialogTest)
#include "photodialog_test.moc"
