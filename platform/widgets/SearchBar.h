#pragma once

#include "platform/widgets/DataBar.h"

#include <map>

class QActionGroup;
class QMenu;
class SearchDialog;

// Chooses the order of the rows by a column, searches by criteria per column and clears the
// criteria again.
class SearchBar : public DataBar {
    Q_OBJECT

public:
    enum Button { Order = 0x1, Search = 0x2, Clear = 0x4 };
    Q_ENUM(Button)
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit SearchBar(QWidget* parent = nullptr);

    void setButtons(Buttons buttons);
    QAction* action(Button button) const { return m_actions.at(button); }
    // The columns to order by, the query's own order first, and "descending".
    QMenu* orderMenu() const { return m_orderMenu; }

    // Opens the criteria dialog (not modal to the program: the bar applies it when accepted).
    void search();
    SearchDialog* searchDialog() const;

protected:
    void reset() override;
    void updateButtons() override;

private:
    void buildOrderMenu();
    void orderBy(const QString& column);
    void setDescending(bool descending);

    std::map<Button, QAction*> m_actions;
    QMenu* m_orderMenu;
    QAction* m_descending = nullptr;
    bool m_orderDescending = false; // the dataset does not tell
    QPointer<SearchDialog> m_dialog;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SearchBar::Buttons)
