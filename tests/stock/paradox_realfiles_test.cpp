// The reader on real tables written by the database software, against the values an
// independent reader decoded (the *.expected.json beside each table). The tables are
// third-party files kept outside the repository; without them these tests are skipped.

#include "base/cp1250.h"
#include "base/error.h"
#include "stock/paradox/table.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kobrenta;
namespace fs = std::filesystem;

namespace {

const fs::path kTestData = KOBRENTA_PARADOX_TESTDATA;

// The error_code form stops quietly when the folder is missing or unreadable, so the list is then
// empty. Sorting fixes the order that the traces report.
std::vector<fs::path> expectedFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(kTestData, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().string().ends_with(".expected.json"))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

QJsonObject readJson(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // A file that will not open fails the test but is still parsed. It then yields an empty
    // object, and the checks that follow fail on its missing members.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::string utf8(const QJsonValue& value) {
    return value.toString().toStdString();
}

std::string hex(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toHex().toStdString();
}

std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The reader's BCD text drops trailing zeros of the fraction, and the point after them.
std::string shortestDecimal(std::string text) {
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

void expectText(const paradox::Table& table, std::size_t field, const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    // The stored bytes are always compared. The decoded text is checked only when the JSON gives a
    // string, converted from UTF-8 to windows-1250 first.
    EXPECT_EQ(hex(table.rawBytes(field)), utf8(object["hex"]));
    if (object["text"].isString()) {
        EXPECT_EQ(table.text(field), cp1250::fromUtf8(utf8(object["text"])));
    }
}

// "-12.5", "100000": optional minus, digits without leading zeros, a fraction without
// trailing zeros, no exponent.
bool isPlainDecimal(const std::string& text) {
    // For "-12.5": start 1, point 3, whole "12", fraction "5", so it passes. "007", "1." and
    // "1.50" fail. Without a point, substr takes the rest of the text.
    const std::size_t start = text.starts_with('-') ? 1 : 0;
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(start, point - start);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return !whole.empty() && digits(whole) && digits(fraction) &&
           (whole == "0" || whole[0] != '0') &&
           (point == std::string::npos || (!fraction.empty() && fraction.back() != '0'));
}

void expectNumber(const paradox::Table& table, std::size_t field, const QJsonValue& value) {
    const std::string text = table.text(field);
    EXPECT_TRUE(isPlainDecimal(text)) << text;
    // The number from the text must equal the JSON double exactly, with no tolerance.
    EXPECT_EQ(std::stod(text), value.toDouble()) << text;
}

void expectBinary(const paradox::Table& table, std::size_t field, const QJsonValue& value) {
    const std::string bytes = table.rawBytes(field);
    // Binary fields are checked by length and SHA-256, not by their bytes.
    EXPECT_EQ(qint64(bytes.size()), value.toObject()["len"].toInteger());
    EXPECT_EQ(sha256(bytes), utf8(value.toObject()["sha256"]));
}

void expectDateTime(const paradox::Table& table, std::size_t field, const QJsonValue& value) {
    if (value.isString()) {
        EXPECT_EQ(table.text(field), utf8(value));
    } else { // before 01.01.0001: no date the program could use
        EXPECT_THROW(table.text(field), Error);
    }
}

void expectBcd(const paradox::Table& table, std::size_t field, const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    EXPECT_EQ(hex(table.rawBytes(field)), utf8(object["hex"]));
    const std::string bcd = utf8(object["bcd"]);
    // Digits that are no digits: the value's "not blank" flag is clear, so it is blank.
    EXPECT_EQ(table.text(field), bcd.find('?') != std::string::npos ? "" : shortestDecimal(bcd));
}

void expectValue(const paradox::Table& table, std::size_t field, char type,
                 const QJsonValue& value) {
    SCOPED_TRACE("field " + std::to_string(field + 1) + " type " + type);
    // A JSON null stands for a blank value of any type, which the reader gives as empty text.
    if (value.isNull()) {
        EXPECT_EQ(table.text(field), "");
        return;
    }
    // Dispatches on the field's type letter. Letters not listed here are compared as binary by
    // length and hash.
    switch (type) {
    case 'A':
    case 'M':
        return expectText(table, field, value);
    case 'F':
        // For 'F', the reader's text is compared as hex with the expected bytes.
        EXPECT_EQ(hex(table.text(field)), utf8(value.toObject()["hex"]));
        return;
    case 'S':
    case 'I':
    case '+':
        EXPECT_EQ(table.text(field), std::to_string(value.toInteger()));
        return;
    case 'N':
    case '$':
        return expectNumber(table, field, value);
    case 'L':
        EXPECT_EQ(table.text(field), value.toBool() ? "True" : "False");
        return;
    case 'D':
    case 'T':
    case '@':
        return expectDateTime(table, field, value);
    case '#':
        return expectBcd(table, field, value);
    default:
        return expectBinary(table, field, value);
    }
}

void expectHeader(const paradox::Table& table, const QJsonObject& expected) {
    EXPECT_EQ(table.recordCount(), expected["recordcount"].toInteger());
    EXPECT_EQ(table.fileVersion(), expected["fileversion"].toInt());
    EXPECT_EQ(table.blockSize(), expected["blocksize"].toInteger());
    EXPECT_EQ(table.declaredCodePage(), expected["codepage"].toInt());
    const QJsonArray fields = expected["fields"].toArray();
    ASSERT_EQ(table.fields().size(), std::size_t(fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QJsonObject field = fields[i].toObject();
        EXPECT_EQ(table.fields()[i].name, cp1250::fromUtf8(utf8(field["name"])));
        EXPECT_EQ(paradox::typeLetter(table.fields()[i].type), utf8(field["type"])[0]);
        EXPECT_EQ(table.fields()[i].size, field["size"].toInt());
    }
}

// The record numbers the expected records belong to: all, or those listed.
std::vector<std::uint32_t> recordNumbers(const QJsonObject& expected) {
    // With record_indexes, element i of "records" belongs to record numbers[i]. The indexes must
    // rise, because expectRecords only steps forward.
    std::vector<std::uint32_t> numbers;
    if (expected.contains("record_indexes")) {
        for (const QJsonValue& index : expected["record_indexes"].toArray())
            numbers.push_back(std::uint32_t(index.toInteger()));
    } else {
        for (qsizetype i = 0; i < expected["records"].toArray().size(); ++i)
            numbers.push_back(std::uint32_t(i));
    }
    return numbers;
}

void expectRecords(paradox::Table& table, const QJsonObject& expected) {
    const QJsonArray records = expected["records"].toArray();
    const std::vector<std::uint32_t> numbers = recordNumbers(expected);
    // Steps forward to each listed record, then on past the last one. After recordCount records
    // the table must report its end.
    table.first();
    std::uint32_t current = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        for (; current < numbers[i]; ++current)
            table.next();
        SCOPED_TRACE("record " + std::to_string(numbers[i]));
        ASSERT_FALSE(table.atEnd());
        const QJsonArray values = records[qsizetype(i)].toArray();
        for (std::size_t f = 0; f < table.fields().size(); ++f) {
            const char type = paradox::typeLetter(table.fields()[f].type);
            expectValue(table, f, type, values[qsizetype(f)]);
        }
    }
    for (; current < table.recordCount(); ++current)
        table.next();
    EXPECT_TRUE(table.atEnd());
}

// Skips the test when the tables are absent, and names the macro that points to them.
#define SKIP_WITHOUT_TESTDATA()                                                                    \
    if (!fs::is_directory(kTestData))                                                              \
    GTEST_SKIP() << "real Paradox tables not found in " << kTestData                               \
                 << " (set KOBRENTA_PARADOX_TESTDATA)"

} // namespace

TEST(ParadoxRealTables, EveryTableReadsAsTheIndependentReaderDecodedIt) {
    SKIP_WITHOUT_TESTDATA();
    const std::vector<fs::path> files = expectedFiles();
    // The expected count of 13 guards against tables dropping out of the folder unnoticed. Each
    // table's file name comes from its JSON, relative to that JSON's folder.
    EXPECT_EQ(files.size(), 13u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const QJsonObject expected = readJson(file);
        paradox::Table table(file.parent_path() / utf8(expected["table"]));
        expectHeader(table, expected);
        expectRecords(table, expected);
    }
}
