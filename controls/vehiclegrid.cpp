/*
 * Builds the vehicle grid on a VehicleGridModel, with a private row header and item delegate that
 * read records and marks back from the grid. The current row is synced both ways. currentChanged()
 * moves the query when the user moves. followQuery() moves the view when the model emits
 * currentMoved or modelReset, with following_ set so that this echo does not move the query again.
 * Marks are never changed here: a header click or Space emits checkRow() for the owner, and
 * showMarks() or marksChanged() repaint them.
 */
#include "controls/vehiclegrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <utility>

namespace kobrenta {
namespace {

// Height of every row in pixels, the row header's fixed section size.
constexpr int kRowHeight = 17;
// The row header's width in pixels, used as both its minimum and its maximum.
constexpr int kIndicatorWidth = 14;
// Used for both normal and highlighted text, so an unmarked vehicle stays grey on the current row
// too.
const QColor kUnmarkedText(128, 128, 128);
const QColor kFocusedMarked(0, 0, 128);
const QColor kCheckedIndicator(Qt::yellow);
// Tint of the current row; its text keeps the normal text colour (see applyRules).
const QColor kCurrentRow(204, 218, 240);
// What a screen reader says about the grid beside its name.
constexpr const char* kMarkingHelp = "Mezerník nebo klepnutí do prvního sloupce označí vozidlo "
                                     "aktuálního řádku k odeslání, nebo značku zruší.";

// The row header: an arrow at the current row, yellow with a check sign at checked rows.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(VehicleGrid& grid)
        : QHeaderView(Qt::Vertical, &grid)
        , grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(kRowHeight);
        setMinimumWidth(kIndicatorWidth);
        setMaximumWidth(kIndicatorWidth);
        // Clickable so sectionClicked reaches indicatorClicked; no highlight, so the selected
        // row's section is drawn like the others.
        setSectionsClickable(true);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int row) const override {
        painter->save();
        // Checks show only after enableCheckColumn(); before that each section gets the button
        // colour and at most the arrow.
        const bool checked = grid_.checkColumnEnabled() && rowChecked(row);
        painter->fillRect(rect, checked ? kCheckedIndicator : palette().button().color());
        painter->setPen(palette().mid().color());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->setPen(Qt::black);
        // A checked current row shows the check, not the arrow.
        if (checked) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("✓"));
        } else if (grid_.currentIndex().row() == row) {
            drawArrow(painter, rect);
        }
        painter->restore();
    }

private:
    bool rowChecked(int row) const {
        // The key comes from the model's record of the painted row, not from the query's current
        // record.
        return grid_.keyChecked(grid_.vehicleModel().record(row).poradi());
    }

    static void drawArrow(QPainter* painter, const QRect& rect) {
        const QPoint centre = rect.center();
        // A triangle pointing right, 4 pixels wide and 8 tall, centred in the section.
        const QPolygon arrow{QPoint(centre.x() - 2, centre.y() - 4),
                             QPoint(centre.x() + 2, centre.y()),
                             QPoint(centre.x() - 2, centre.y() + 4)};
        painter->setBrush(Qt::black);
        painter->drawPolygon(arrow);
    }

    VehicleGrid& grid_;
};

// The drawing rules of the rows: unmarked vehicles in grey, the focused cell of a marked
// vehicle white and bold on navy, and the photo icon in the photo column.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(VehicleGrid& grid)
        : QStyledItemDelegate(&grid)
        , grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Grey or normal text follows the row's OZNACENO field, not the mark test the header uses.
        const bool marked = grid_.vehicleModel().record(index.row()).isYes("OZNACENO");
        QStyleOptionViewItem styled(option);
        applyRules(styled, index, marked);
        // The photo column skips the base painting, so its stored text is never drawn, only the
        // icon.
        if (isPhotoColumn(index)) {
            paintPhoto(painter, styled, index);
            return;
        }
        QStyledItemDelegate::paint(painter, styled, index);
    }

private:
    void applyRules(QStyleOptionViewItem& option, const QModelIndex& index, bool marked) const {
        // The current row is tinted lightly, so grey and black texts both stay readable on it.
        option.palette.setColor(QPalette::Highlight, kCurrentRow);
        // Copying Text keeps the current row's text black or grey on the light tint.
        option.palette.setColor(QPalette::HighlightedText, option.palette.color(QPalette::Text));
        if (!marked) {
            option.palette.setColor(QPalette::Text, kUnmarkedText);
            option.palette.setColor(QPalette::HighlightedText, kUnmarkedText);
        }
        // Only the focused cell of a focused grid gets the navy style; the rest of a marked
        // current row keeps the tint.
        const bool focused = grid_.hasFocus() && index == grid_.currentIndex();
        if (focused && marked) {
            option.palette.setColor(QPalette::Highlight, kFocusedMarked);
            option.palette.setColor(QPalette::HighlightedText, Qt::white);
            option.palette.setColor(QPalette::Text, Qt::white);
            option.font.setBold(true);
            // Selected state makes the base painting fill the cell with the navy Highlight.
            option.state |= QStyle::State_Selected;
        }
    }

    static bool isPhotoColumn(const QModelIndex& index) {
        // A column index is used directly as a position in gridColumns().
        return gridColumns()[static_cast<std::size_t>(index.column())].field == "FOTO1";
    }

    void paintPhoto(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Filled here because the base painting that would fill the cell is skipped.
        painter->fillRect(option.rect,
                          selected ? option.palette.highlight() : option.palette.base());
        const bool hasPhoto = !grid_.vehicleModel().record(index.row()).text("FOTO1").empty();
        // With no icon set the cell stays empty even when the vehicle has a photo.
        if (hasPhoto && !grid_.photoIcon().isNull()) {
            painter->drawPixmap(option.rect, grid_.photoIcon());
        }
    }

    VehicleGrid& grid_;
};

int fieldWidthPixels(std::string_view field, const QFontMetrics& metrics) {
    const ExportField& definition = exportFields()[exportFieldIndex(field)];
    // Width is characters times the width of '0' plus 4 pixels; logical fields count 5 characters,
    // any other non-text kind 10. Example: a text field 20 wide with a 7-pixel '0' gets 20 × 7 + 4
    // = 144.
    std::size_t characters = definition.width;
    if (definition.kind == FieldKind::Logical) {
        characters = 5;
    } else if (definition.kind != FieldKind::Text) {
        characters = 10;
    }
    return static_cast<int>(characters) * metrics.horizontalAdvance(QLatin1Char('0')) + 4;
}

} // namespace

VehicleGrid::VehicleGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new VehicleGridModel(this)) {
    // The header and delegate hold a reference to this grid and are parented to it, so they go
    // with it.
    setVerticalHeader(new IndicatorHeader(*this));
    setModel(model_);
    setItemDelegate(new GridDelegate(*this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setAccessibleName(QStringLiteral("Seznam vozidel"));
    setAccessibleDescription(QString::fromUtf8(kMarkingHelp));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(8);
    setUpColumns();
    // Both a move of the query and a re-read of its rows bring the view's current cell to the
    // query's position.
    connect(model_, &VehicleGridModel::currentMoved, this, &VehicleGrid::followQuery);
    connect(model_, &QAbstractItemModel::modelReset, this, &VehicleGrid::followQuery);
    // A header click picks the row and may ask for a toggle; a double-click only tells the owner.
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, &VehicleGrid::indicatorClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, &VehicleGrid::rowOpened);
}

void VehicleGrid::bind(VehicleQuery* query) {
    // Kept besides the model's binding, since the grid reads the position and moves the query
    // itself.
    query_ = query;
    model_->bind(query);
}

void VehicleGrid::showMarks(MarkTest marked) {
    marked_ = std::move(marked);
    // Repainted at once, since the new test may answer differently for rows already drawn.
    marksChanged();
}

void VehicleGrid::marksChanged() {
    // The row header has its own viewport, so both are updated.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

bool VehicleGrid::hasCurrentRow() const {
    return query_ != nullptr && query_->isOpen() && !query_->isEmpty();
}

void VehicleGrid::setUpColumns() {
    const QFontMetrics metrics(font());
    const auto columns = gridColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int width =
            columns[i].width > 0 ? columns[i].width : fieldWidthPixels(columns[i].field, metrics);
        setColumnWidth(static_cast<int>(i), width);
    }
}

void VehicleGrid::enableCheckColumn() {
    checkColumn_ = true;
    // Only the header draws checks, so only its viewport repaints.
    verticalHeader()->viewport()->update();
}

void VehicleGrid::askToggle() {
    // No signal while the query is unbound, closed or empty, so the owner gets one only when a
    // current row exists.
    if (hasCurrentRow()) {
        emit checkRow();
    }
}

bool VehicleGrid::currentRowChecked() const {
    // Asks about the query's current record, which the grid keeps in step with its current row.
    return hasCurrentRow() && keyChecked(query_->poradi());
}

void VehicleGrid::setPhotoIcon(const QPixmap& icon) {
    photoIcon_ = icon;
    viewport()->update();
}

void VehicleGrid::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl alone; plain Delete and Ctrl with other modifiers go to the table.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        emit deleteRequested();
        return;
    }
    // Space on the current row is the keyboard's click in its indicator cell; a held key
    // toggles once, not back and forth.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && checkColumn_) {
        if (!event->isAutoRepeat()) {
            askToggle();
        }
        // Space is consumed even when repeated, so the table never sees it while the check column
        // is on; before that Space reaches the table.
        return;
    }
    QTableView::keyPressEvent(event);
}

// The user moved in the grid: the query follows.
void VehicleGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The arrow follows the current cell, so the header repaints on every move.
    verticalHeader()->viewport()->update();
    // following_ is set while followQuery() moves the view, so the query is not moved to where it
    // already is.
    if (following_ || !current.isValid() || !hasCurrentRow()) {
        return;
    }
    // Only a change of row moves the query; moving between columns of one row leaves it alone.
    if (static_cast<std::size_t>(current.row()) != query_->position()) {
        query_->moveTo(static_cast<std::size_t>(current.row()));
    }
}

// The query moved (a command, the navigator, a re-read): the grid follows.
void VehicleGrid::followQuery() {
    if (!hasCurrentRow()) {
        return;
    }
    const int row = static_cast<int>(query_->position());
    // The model fetches through the target row before its index is taken.
    model_->fetchThrough(row);
    // Keeps the user's column; -1, when there is no current cell yet, becomes the first column.
    const int column = std::max(currentIndex().column(), 0);
    following_ = true;
    setCurrentIndex(model_->index(row, column));
    following_ = false;
    // Scrolled afterwards, so a jump from the navigator brings the row into view.
    scrollTo(currentIndex());
}

void VehicleGrid::indicatorClicked(int row) {
    // A click while there are no rows, or on a row beyond the query's records, is ignored.
    if (!hasCurrentRow() || row < 0 || static_cast<std::size_t>(row) >= query_->recordCount()) {
        return;
    }
    // The row becomes current before the toggle is asked for, so the owner toggles the clicked
    // row; without the check column a click only moves.
    query_->moveTo(static_cast<std::size_t>(row));
    if (checkColumn_) {
        askToggle();
    }
}

} // namespace kobrenta
