#include "base/textfile.h"

#include "base/cp1250.h"
#include "base/error.h"

#include <QSaveFile>
#include <QString>
#include <fstream>
#include <iterator>

namespace kobrenta {

const std::string& TextLines::line(std::size_t number) const {
    static const std::string empty;
    return number >= 1 && number <= lines_.size() ? lines_[number - 1] : empty;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') {
            ++pos;
            continue;
        }
        lines.emplace_back(text.substr(start, pos - start));
        pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        start = pos;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<TextLines> readTextFile(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return TextLines(splitLines(*bytes));
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        throw Error(cp1250::fromUtf8("Soubor " + path.string() +
                                     " nelze zapsat: " + file.errorString().toStdString()));
    }
    return true;
}

bool writeTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    return writeFile(path, joinLines(lines));
}

} // namespace kobrenta
