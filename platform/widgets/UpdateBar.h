#pragma once

#include "platform/widgets/DataBar.h"

#include <map>

// Edit, insert, delete, post, cancel and refresh. Post and cancel only while a row is being
// edited, insert and delete only where the dataset allows them. Shortcuts, within the bar's
// scope: Insert, Ctrl+Delete, Ctrl+S save, Esc cancel, F5 refresh. Windows react to afterAction
// (a purchase document's insert shows the data page).
class UpdateBar : public DataBar {
    Q_OBJECT

public:
    enum Button { Edit = 0x1, Insert = 0x2, Delete = 0x4, Post = 0x8, Cancel = 0x10, Refresh = 0x20 };
    Q_ENUM(Button)
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit UpdateBar(QWidget* parent = nullptr);

    // Shows only these buttons.
    void setButtons(Buttons buttons);
    Buttons buttons() const { return m_buttons; }
    QAction* action(Button button) const { return m_actions.at(button); }

signals:
    void afterAction(UpdateBar::Button button);

protected:
    void updateButtons() override;

private:
    void add(Button button, BarGlyph glyph, const QString& toolTip, const QKeySequence& shortcut,
             void (DataSet::*method)(), bool keepTypedText);

    std::map<Button, QAction*> m_actions;
    Buttons m_buttons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UpdateBar::Buttons)
