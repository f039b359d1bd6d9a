/*
 * Presents the rows of a bound VehicleQuery as a table of the 54 columns in kColumns. bind() makes
 * the model the query's observer and hands the view a first batch of rows; fetchMore() and
 * fetchThrough() then add rows in batches of kFetchBatch, up to the query's record count. data()
 * reads each cell through record(), which takes the query's current row straight from the query
 * and caches every other row by its number. The query reports through currentRowChanged() and
 * rowsChanged(), and either a rebinding or a change of rows empties the cache.
 */
#include "controls/vehiclegridmodel.h"

#include "controls/fieldformat.h"

#include <QFont>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace kobrenta {
namespace {

// An entry's position is its column number: data() and headerData() index this array by column, so
// inserting an entry shifts every column after it.
constexpr std::array<GridColumn, 54> kColumns{{
    {"PORADI", "Čís.", 25},
    {"CJ", "č. zak.", 55},
    {"FOTO1", "foto", 23},
    {"ODESLI_FOTO", "ks", 0},
    {"ZNACKA_TYP", "Značka a typ", 182, true},
    {"DATUM_VYROBY", "Výroba", 45},
    {"NAJETO", "Stav km", 67},
    {"VYKON", "Výkon", 48},
    {"OBSAH", "Obsah", 52},
    {"BARVA", "Barva", 77},
    {"PALIVO", "Palivo", 52},
    {"CENA_VOZIDLA", "CENA", 73, false, true},
    {"DRUH_VOZIDLA", nullptr, 77},
    {"ALIAS", nullptr, 0},
    {"BARVA_XML", nullptr, 0},
    {"ZNACKA", nullptr, 0},
    {"TYP", nullptr, 75},
    {"MODEL", nullptr, 0},
    {"STAT_XML", nullptr, 0},
    {"STAT", nullptr, 0},
    {"PALIVO_XML", nullptr, 0},
    {"OZNACENI_KM", nullptr, 0},
    {"DATUM_VYROBY_XML", nullptr, 0},
    {"PRV_MAJITEL", nullptr, 0},
    {"SERVIS_KN", nullptr, 0},
    {"LPG", nullptr, 0},
    {"METALIZA", nullptr, 0},
    {"STK_DO_XML", nullptr, 0},
    {"STK_DO", nullptr, 0},
    {"STAV_VOZIDLA_XML", nullptr, 0},
    {"STAV_VOZIDLA", nullptr, 0},
    {"CENA_MENA", nullptr, 0},
    {"POZNAMKA", nullptr, 0},
    {"VYBAVA_XML", nullptr, 0},
    {"VYBAVA", nullptr, 0},
    {"VYBAVA_DO_POZNAMKY", nullptr, 0},
    {"FOTO2", nullptr, 0},
    {"FOTO3", nullptr, 0},
    {"FOTO4", nullptr, 0},
    {"FOTO5", nullptr, 0},
    {"FOTO6", nullptr, 0},
    {"CELK_HMOTNOST", nullptr, 0},
    {"OZNACENO", nullptr, 0},
    {"PRIJEM_DNE", nullptr, 0},
    {"REZERVA1", nullptr, 0},
    {"REZERVA2", nullptr, 0},
    {"REZERVA3", nullptr, 0},
    {"REZERVA4", nullptr, 0},
    {"REZERVA5", nullptr, 0},
    {"REZERVA6", nullptr, 0},
    {"REZERVA7", nullptr, 0},
    {"REZERVA8", nullptr, 0},
    {"REZERVA9", nullptr, 0},
    {"REZERVA10", nullptr, 0},
}};

// Enough records for several screens of rows; beyond it the cache starts again.
constexpr std::size_t kCacheLimit = 1024;

// A memo shows its first line in a cell.
QString cellText(std::string_view field, const std::string& stored) {
    QString text = displayText(field, stored);
    // Cuts at the first CR or LF: "Klima\r\nABS" shows as "Klima". Text without a line break is
    // returned whole.
    const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return lineEnd < 0 ? text : text.left(lineEnd);
}

// A default-constructed font with only bold set, given to the columns flagged bold.
QFont boldFont() {
    QFont font;
    font.setBold(true);
    return font;
}

} // namespace

std::span<const GridColumn> gridColumns() {
    return kColumns;
}

VehicleGridModel::VehicleGridModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// Quietly: the view that would hear a reset may be half destroyed already.
VehicleGridModel::~VehicleGridModel() {
    if (query_ != nullptr) {
        query_->removeObserver(this);
    }
}

void VehicleGridModel::bind(VehicleQuery* query) {
    // The old query is detached and the new one attached inside one reset, so the view never pairs
    // the new query with the old row count. The cache is cleared because its rows were numbered by
    // the old query.
    beginResetModel();
    if (query_ != nullptr) {
        query_->removeObserver(this);
    }
    query_ = query;
    cache_.clear();
    if (query_ != nullptr) {
        query_->addObserver(this);
    }
    // Starts with one batch at most: 100 records give 100 rows, 10 000 give 256, and the rest come
    // through fetchMore.
    fetched_ = std::min(kFetchBatch, available());
    endResetModel();
}

int VehicleGridModel::available() const {
    // A null or closed query counts as empty, so canFetchMore and data never touch it.
    return query_ != nullptr && query_->isOpen() ? static_cast<int>(query_->recordCount()) : 0;
}

int VehicleGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fetched_;
}

int VehicleGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

bool VehicleGridModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && fetched_ < available();
}

void VehicleGridModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    // canFetchMore guarantees at least one row here. With 600 records and 512 fetched, more =
    // min(256, 88) = 88, and rows 512..599 are inserted.
    const int more = std::min(kFetchBatch, available() - fetched_);
    beginInsertRows({}, fetched_, fetched_ + more - 1);
    fetched_ += more;
    endInsertRows();
}

void VehicleGridModel::fetchThrough(int row) {
    // Stops once `row` is covered or nothing more is available, so a row past the end only fetches
    // everything there is.
    while (fetched_ <= row && canFetchMore({})) {
        fetchMore({});
    }
}

const ExportRecord& VehicleGridModel::record(int row) const {
    // The current row comes from the query itself, so its edits show. Requires a bound query,
    // since query_ is dereferenced unchecked.
    if (static_cast<std::size_t>(row) == query_->position()) {
        return query_->record();
    }
    if (auto found = cache_.find(row); found != cache_.end()) {
        return found->second;
    }
    // Emptied whole before it would grow past kCacheLimit. A reference handed out stays valid
    // until the next clear here, in bind() or in rowsChanged().
    if (cache_.size() >= kCacheLimit) {
        cache_.clear();
    }
    return cache_.emplace(row, query_->recordAt(static_cast<std::size_t>(row))).first->second;
}

QVariant VehicleGridModel::data(const QModelIndex& index, int role) const {
    // Checked against the query's record count rather than fetched_, so no record past the query's
    // end is read.
    if (!index.isValid() || index.row() >= available()) {
        return {};
    }
    const GridColumn& column = kColumns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // FOTO1 has no text in either role. Every other column shows the first line of its field's
        // display text.
        return column.field == "FOTO1"
                   ? QVariant()
                   : cellText(column.field, record(index.row()).text(column.field));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(fieldAlignment(column.field));
    case Qt::FontRole:
        return column.bold ? QVariant(boldFont()) : QVariant();
    default:
        return {};
    }
}

QVariant VehicleGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical || section < 0 || section >= columnCount()) {
        // Vertical headers get an empty string, so rows carry no number.
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    const GridColumn& column = kColumns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) {
        // A column without a title shows its field name, read as Latin-1 with the view's explicit
        // length.
        return column.title != nullptr
                   ? QString::fromUtf8(column.title)
                   : QString::fromLatin1(column.field.data(),
                                         static_cast<qsizetype>(column.field.size()));
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (column.titleCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

void VehicleGridModel::currentRowChanged() {
    emit currentMoved();
}

void VehicleGridModel::rowsChanged() {
    cache_.clear();
    // The cache goes because any row may now hold another record. wanted keeps at least one batch,
    // or the rows already fetched if more, but never more than the query now has. With 300 fetched
    // and 1000 available, it stays 300 and only dataChanged is sent. With 300 fetched and 120
    // available, it becomes 120 and the model resets.
    const int wanted = std::min(std::max(fetched_, kFetchBatch), available());
    if (wanted == fetched_ && fetched_ > 0) {
        // When the row count is unchanged, cells and vertical headers are refreshed without
        // resetting the view.
        emit dataChanged(index(0, 0), index(fetched_ - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, fetched_ - 1);
        return;
    }
    beginResetModel();
    fetched_ = wanted;
    endResetModel();
}

} // namespace kobrenta
