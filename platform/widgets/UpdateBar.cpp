/*
 * Ties six buttons to DataSet member functions and runs them through run() on the bar's dataset.
 * Enabling and visibility are separate: updateButtons() derives the first from the dataset's
 * state, setButtons() sets the second from the caller's choice.
 */
#include "platform/widgets/UpdateBar.h"

#include "platform/dataset/DataSet.h"

UpdateBar::UpdateBar(QWidget* parent)
    : DataBar(parent)
    , m_buttons(Edit | Insert | Delete | Post | Cancel | Refresh)
{
    add(Edit, BarGlyph::Edit, QStringLiteral("Muuda"), {}, &DataSet::edit, true);
    add(Insert, BarGlyph::Insert, QStringLiteral("Lisa"), QKeySequence(Qt::Key_Insert), &DataSet::insert, true);
    add(Delete, BarGlyph::Delete, QStringLiteral("Kustuta"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
        &DataSet::deleteRow, true);
    add(Post, BarGlyph::Post, QStringLiteral("Salvesta"), QKeySequence(Qt::CTRL | Qt::Key_S), &DataSet::post, true);
    // Cancel and refresh throw away what was typed, they do not write it first.
    add(Cancel, BarGlyph::Cancel, QStringLiteral("Tühista"), QKeySequence(Qt::Key_Escape), &DataSet::cancel, false);
    add(Refresh, BarGlyph::Refresh, QStringLiteral("Värskenda"), QKeySequence(Qt::Key_F5), &DataSet::refresh, false);
    // Has to come after the add() calls, since it expects an action under every button's key.
    updateButtons();
}

void UpdateBar::add(Button button, BarGlyph glyph, const QString& toolTip, const QKeySequence& shortcut,
                    void (DataSet::*method)(), bool keepTypedText)
{
    m_actions[button] = addButton(
        glyph, toolTip,
        [this, button, method, keepTypedText] {
            // The signal follows only a run() that returned true, so listeners do not react to an
            // action that failed.
            if (run([method](DataSet& d) { (d.*method)(); }, keepTypedText))
                emit afterAction(button);
        },
        shortcut);
}

void UpdateBar::setButtons(Buttons buttons)
{
    m_buttons = buttons;
    for (const auto& [button, action] : m_actions)
        action->setVisible(buttons.testFlag(button));
}

void UpdateBar::updateButtons()
{
    const DataSet* ds = dataSet();
    // The flags below build on this one: when it is false, && and ?: stop before ds is used, so a
    // null dataset simply disables every button.
    const bool active = ds && ds->isActive();
    const bool rows = active && !ds->isEmpty();
    const DataSetState state = active ? ds->state() : DataSetState::Inactive;
    const bool editing = active && ds->isEditing();
    m_actions[Edit]->setEnabled(rows && state == DataSetState::Browse && !ds->isReadOnly());
    m_actions[Insert]->setEnabled(active && ds->insertAllowed());
    // Delete stays available while a row is in Edit, unlike the Edit button, which needs Browse.
    // In the Insert and Delete states both are off.
    m_actions[Delete]->setEnabled(rows && ds->deleteAllowed()
                                  && (state == DataSetState::Browse || state == DataSetState::Edit));
    m_actions[Post]->setEnabled(editing);
    m_actions[Cancel]->setEnabled(editing);
    m_actions[Refresh]->setEnabled(active);
}
