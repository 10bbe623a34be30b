/*
 * Offers ordering, searching and clearing as three actions that reach the dataset through run().
 * Ordering and opening the search dialog call checkBrowseMode() before going on. reset() rebuilds
 * the order menu from the dataset's fields and then sets which buttons are enabled, so the menu
 * holds no state that must be kept in step by hand. The direction is the exception: it lives in
 * the bar and is carried over from one rebuild to the next.
 */
#include "platform/widgets/SearchBar.h"

#include "platform/dataset/DataSet.h"
#include "platform/widgets/SearchDialog.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

SearchBar::SearchBar(QWidget* parent)
    : DataBar(parent)
    , m_orderMenu(new QMenu(this))
{
    m_actions[Order] = addButton(BarGlyph::Order, QStringLiteral("Järjestus"), [] {});
    m_actions[Order]->setMenu(m_orderMenu);
    // InstantPopup opens the menu on a plain click, which is why the action's own handler can be
    // empty.
    static_cast<QToolButton*>(widgetForAction(m_actions[Order]))->setPopupMode(QToolButton::InstantPopup);
    m_actions[Search] = addButton(BarGlyph::Search, QStringLiteral("Otsi"), [this] { search(); });
    m_actions[Clear] = addButton(BarGlyph::ClearSearch, QStringLiteral("Tühjenda otsing"),
                                 [this] { run([](DataSet& d) { d.clearSearchCriteria(); }); });
    // Must follow the three assignments: updateButtons() looks the actions up with [], which would
    // insert a null pointer for a missing button.
    reset();
}

void SearchBar::setButtons(Buttons buttons)
{
    for (const auto& [button, action] : m_actions)
        action->setVisible(buttons.testFlag(button));
}

void SearchBar::reset()
{
    buildOrderMenu();
    updateButtons();
}

void SearchBar::updateButtons()
{
    const DataSet* ds = dataSet();
    const bool active = ds && ds->isActive();
    m_actions[Order]->setEnabled(active);
    m_actions[Search]->setEnabled(active);
    m_actions[Clear]->setEnabled(active && !ds->searchCriteria().empty());
}

// Called when the rows were sorted, from inside the menu's own action: the old actions are
// deleted later, not while they are still emitting.
void SearchBar::buildOrderMenu()
{
    for (QAction* a : m_orderMenu->actions()) {
        m_orderMenu->removeAction(a);
        a->deleteLater();
    }
    // The group is a child of the menu and does not go with its actions; without this, each
    // rebuild would leave one more behind.
    for (QActionGroup* g : m_orderMenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        g->deleteLater();
    // The action it points to is about to be deleted, and no new one is made when the function
    // returns early below.
    m_descending = nullptr;
    const DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    // Without an order column there is nothing to reverse, so a leftover "descending" must not
    // carry over to the next column.
    if (ds->orderColumn().isEmpty())
        m_orderDescending = false;
    auto* group = new QActionGroup(m_orderMenu);
    const auto addColumn = [&](const QString& text, const QString& column) {
        QAction* a = m_orderMenu->addAction(text, this, [this, column] { orderBy(column); });
        a->setCheckable(true);
        // The query's own order is the empty column: two empty strings compare equal, so that
        // entry is ticked when no column is set.
        a->setChecked(ds->orderColumn().compare(column, Qt::CaseInsensitive) == 0);
        a->setData(column);
        group->addAction(a);
    };
    addColumn(QStringLiteral("Päringu järjestus"), QString());
    for (const Field& f : ds->fields()) {
        if (!f.settings.hidden && !f.calculated)
            addColumn(f.displayLabel(), f.name);
    }
    m_orderMenu->addSeparator();
    m_descending = m_orderMenu->addAction(QStringLiteral("Kahanevalt"));
    m_descending->setCheckable(true);
    m_descending->setEnabled(!ds->orderColumn().isEmpty());
    m_descending->setChecked(m_orderDescending);
    connect(m_descending, &QAction::triggered, this, &SearchBar::setDescending);
}

void SearchBar::orderBy(const QString& column)
{
    // A new order starts ascending; the menu is built anew when the rows are sorted.
    m_orderDescending = false;
    run([&](DataSet& d) {
        d.checkBrowseMode();
        d.setOrderColumn(column);
    });
}

void SearchBar::setDescending(bool descending)
{
    const DataSet* ds = dataSet();
    if (!ds)
        return;
    const QString column = ds->orderColumn();
    // Set before run(), because the menu rebuilt by the sorting reads this flag for its check
    // mark.
    m_orderDescending = descending;
    run([&](DataSet& d) {
        d.checkBrowseMode();
        d.setOrderColumn(column, descending);
    });
}

SearchDialog* SearchBar::searchDialog() const
{
    return m_dialog;
}

void SearchBar::search()
{
    // One dialog at a time: m_dialog is a QPointer and turns null once the closed dialog has
    // deleted itself, which allows the next search.
    if (m_dialog || !run([](DataSet& d) { d.checkBrowseMode(); }))
        return;
    m_dialog = new SearchDialog(*dataSet(), this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    SearchDialog* dialog = m_dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const auto criteria = dialog->criteria();
        run([&](DataSet& d) { d.setSearchCriteria(criteria); });
    });
    dialog->open();
}
