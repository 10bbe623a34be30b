#include "platform/widgets/TextDelegate.h"

#include "platform/dataset/Field.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/UpperCaseInput.h"

#include <QLineEdit>

QWidget* TextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (const Field* f = DbGridModel::fieldAt(index)) {
        if (f->settings.upperCase)
            new UpperCaseInput(editor);
        if (f->type == FieldType::Text && f->size > 0)
            editor->setMaxLength(f->size);
        if (f->isNumeric())
            editor->setAlignment(Qt::AlignRight);
    }
    return editor;
}

void TextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const Field* f = DbGridModel::fieldAt(index);
    line->setText(f ? formatForEditing(*f, index.data(Qt::EditRole)) : index.data(Qt::EditRole).toString());
    line->setModified(false);
}

void TextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Untouched text is not written back: a write would run the column's rules for nothing.
    auto* line = static_cast<QLineEdit*>(editor);
    if (line->isModified())
        model->setData(index, line->text(), Qt::EditRole);
}
