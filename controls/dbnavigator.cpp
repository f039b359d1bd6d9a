/*
 * Builds a row of ten glyph buttons, four of them hidden, and wires the visible ones. The four
 * moves call the bound query through run(); Delete and Refresh only emit signals for the owner.
 * bind() swaps which query notifies the navigator. The constructor, bind() and every notification
 * all end in currentRowChanged(), which greys the buttons whose action would lead nowhere.
 */
#include "controls/dbnavigator.h"

#include <QHBoxLayout>
#include <QStyle>

namespace kobrenta {

DbNavigator::DbNavigator(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(addButton("NavFirst", "První", QStyle::SP_MediaSkipBackward), &QPushButton::clicked,
            this, [this] { run(&VehicleQuery::first); });
    connect(addButton("NavPrior", "Předch", QStyle::SP_MediaSeekBackward), &QPushButton::clicked,
            this, [this] { run(&VehicleQuery::prior); });
    connect(addButton("NavNext", "Další", QStyle::SP_MediaSeekForward), &QPushButton::clicked, this,
            [this] { run(&VehicleQuery::next); });
    connect(addButton("NavLast", "Posled", QStyle::SP_MediaSkipForward), &QPushButton::clicked,
            this, [this] { run(&VehicleQuery::last); });
    addButton("NavInsert", "Přidat", QStyle::SP_FileIcon)->hide();
    connect(addButton("NavDelete", "Smazat", QStyle::SP_TrashIcon), &QPushButton::clicked, this,
            &DbNavigator::deleteRequested);
    addButton("NavEdit", "Opravit", QStyle::SP_FileDialogDetailedView)->hide();
    addButton("NavPost", "Uložit", QStyle::SP_DialogSaveButton)->hide();
    addButton("NavCancel", "Storno", QStyle::SP_DialogCancelButton)->hide();
    connect(addButton("NavRefresh", "Obnovit", QStyle::SP_BrowserReload), &QPushButton::clicked,
            this, &DbNavigator::refreshRequested);
    // No query is bound yet, so every visible button starts greyed; the hidden ones are never
    // touched.
    currentRowChanged();
}

DbNavigator::~DbNavigator() {
    bind(nullptr);
}

void DbNavigator::bind(VehicleQuery* query) {
    if (query_ != nullptr) {
        query_->removeObserver(this);
    }
    query_ = query;
    if (query_ != nullptr) {
        query_->addObserver(this);
    }
    // Runs for nullptr too, so unbinding greys the buttons.
    currentRowChanged();
}

QPushButton* DbNavigator::addButton(const char* name, const char* caption,
                                    QStyle::StandardPixmap glyph) {
    auto* button = new QPushButton(style()->standardIcon(glyph), QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    // Tab focus only: a click does not take the focus from the control the user is in.
    button->setFocusPolicy(Qt::TabFocus);
    layout()->addWidget(button);
    return button;
}

QPushButton* DbNavigator::button(const char* objectName) const {
    // Found by object name among the children; nullptr when no button has that name.
    return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

void DbNavigator::run(void (VehicleQuery::*step)()) {
    // A move on an unbound or closed query does nothing.
    if (query_ != nullptr && query_->isOpen()) {
        (query_->*step)();
    }
}

// Like every record navigator: the moves that lead nowhere are greyed.
void DbNavigator::currentRowChanged() {
    const bool open = query_ != nullptr && query_->isOpen();
    const bool rows = open && !query_->isEmpty();
    const bool atStart = !rows || query_->position() == 0;
    // Example: with 3 records at position 2, 2 + 1 >= 3 makes atEnd true, so Next and Last grey
    // while First and Prior stay enabled.
    const bool atEnd = !rows || query_->position() + 1 >= query_->recordCount();
    button("NavFirst")->setEnabled(!atStart);
    button("NavPrior")->setEnabled(!atStart);
    button("NavNext")->setEnabled(!atEnd);
    button("NavLast")->setEnabled(!atEnd);
    button("NavDelete")->setEnabled(rows);
    button("NavRefresh")->setEnabled(open);
}

} // namespace kobrenta
