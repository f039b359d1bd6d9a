#pragma once

// What the feed tests share: an export table in a temporary program directory with its query
// open, cars appended and changed field by field, the feed written there and checked against
// the schema with xmllint.

#include "feed/feedwriter.h"
#include "store/exporttable.h"
#include "store/vehiclequery.h"
#include "tests/support/tempdir.h"
#include "tests/support/testutil.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace kobrenta::test {

using Fields = std::map<std::string, std::string>;

// xmllint's verdict on `file` against the feed schema: empty when it validates.
inline std::string schemaErrors(const std::filesystem::path& file) {
    QProcess xmllint;
    xmllint.setProcessChannelMode(QProcess::MergedChannels);
    xmllint.start("xmllint", {"--noout", "--schema", KOBRENTA_FEED_SCHEMA,
                              QString::fromStdString(file.string())});
    xmllint.waitForFinished(60'000);
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0) {
        return {};
    }
    return xmllint.readAll().toStdString();
}

class FeedFixture : public testing::Test {
protected:
    FeedFixture() {
        query.open();
        input.settings.userName = "novy_prodejce";
        input.clientName = "Auto Praha";
        input.photoBaseUrl = "http://127.0.0.1:8080/foto/";
        input.programDir = dir.dir();
    }

    // Appends a row; "1" in a logical field (OZNACENO, ZOB_FOTOn) sets it, "0" clears it.
    void addCar(const Fields& fields) {
        query.append();
        setFields(fields);
    }

    // Writes the fields of the row at `position`, as addCar does.
    void changeCar(std::size_t position, const Fields& fields) {
        query.moveTo(position);
        query.edit();
        setFields(fields);
    }

    // Writes the fields of the row being edited, and saves it.
    void setFields(const Fields& fields) {
        for (const auto& [name, value] : fields) {
            if (name == "OZNACENO" || name.starts_with("ZOB_FOTO")) {
                query.setYes(name, value == "1");
            } else {
                query.setText(name, value);
            }
        }
        query.post();
    }

    // Writes the feed and checks it against the schema; returns its bytes.
    std::string feed() {
        written = writeFeed(markedRows(query), input);
        const std::filesystem::path file = dir / kFeedFileName;
        EXPECT_EQ(schemaErrors(file), "");
        return readBytes(file);
    }

    TempDir dir;
    ExportTable table{dir.path()};
    VehicleQuery query{table};
    FeedInput input;
    WrittenFeed written;
};

} // namespace kobrenta::test
