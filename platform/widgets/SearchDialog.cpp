/*
 * Builds a form from the dataset's fields and gives back what was typed as a map. The dataset is
 * only read, in the constructor; applying the criteria is left to whoever handles the accepted
 * signal and calls criteria().
 */
#include "platform/widgets/SearchDialog.h"

#include "platform/dataset/DataSet.h"
#include "platform/widgets/StateColors.h"
#include "platform/widgets/UpperCaseInput.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(const DataSet& dataSet, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Otsing"));
    auto* form = new QFormLayout;
    const auto& current = dataSet.searchCriteria();
    for (const Field& f : dataSet.fields()) {
        if (f.settings.hidden || f.calculated)
            continue;
        auto* edit = new QLineEdit(this);
        if (f.settings.upperCase)
            new UpperCaseInput(edit);
        // setText() does not emit textEdited, so UpperCaseInput leaves a criterion already in
        // force as it was stored.
        if (const auto it = current.find(f.name); it != current.end())
            edit->setText(it->second);
        if (dataSet.colorScheme())
            applyStateColor(edit, ControlState::Search);
        form->addRow(f.displayLabel() + u':', edit);
        m_editors[f.name] = edit;
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Otsi"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Loobu"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::map<QString, QString> SearchDialog::criteria() const
{
    std::map<QString, QString> result;
    for (const auto& [name, edit] : m_editors) {
        // Blanks alone count as empty: " AB " gives "AB", while "  " leaves the column out. With
        // no line filled the map is empty.
        if (!edit->text().trimmed().isEmpty())
            result[name] = edit->text().trimmed();
    }
    return result;
}

QLineEdit* SearchDialog::editor(const QString& column) const
{
    // Only the argument is turned to upper case, so "name" looks for the key "NAME". A column that
    // got no line, such as a hidden one, gives null.
    const auto it = m_editors.find(column.toUpper());
    return it == m_editors.end() ? nullptr : it->second;
}
