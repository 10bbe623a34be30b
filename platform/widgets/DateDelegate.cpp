/*
 * Edits date cells in a Qt date editor, with or without the time of day. createEditor and
 * setModelData both ask withTime, so the value written fits the editor that was opened. The shared
 * cast to QDateTimeEdit holds for both kinds, because QDateEdit derives from it.
 */
#include "platform/widgets/DateDelegate.h"

#include "platform/dataset/Field.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/FieldText.h"

#include <QDateTimeEdit>

namespace {

// A missing field counts as having no time.
bool withTime(const Field* f)
{
    return f && f->type == FieldType::DateTime && !f->settings.dateOnly;
}

} // namespace

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const bool time = withTime(DbGridModel::fieldAt(index));
    QDateTimeEdit* editor = time ? new QDateTimeEdit(parent) : new QDateEdit(parent);
    editor->setDisplayFormat(time ? QStringLiteral("dd.MM.yyyy hh:mm") : QStringLiteral("dd.MM.yyyy"));
    editor->setCalendarPopup(true);
    editor->setFrame(false);
    return editor;
}

void DateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // An empty cell starts from today: the editor cannot show "no date".
    auto* edit = static_cast<QDateTimeEdit*>(editor);
    const QVariant v = index.data(Qt::EditRole);
    const QDateTime value = v.isNull() ? QDateTime(QDate::currentDate(), QTime(0, 0)) : v.toDateTime();
    edit->setDateTime(value);
}

void DateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = static_cast<QDateTimeEdit*>(editor);
    const Field* f = DbGridModel::fieldAt(index);
    if (!f)
        return;
    // Without a time the day alone goes on, and dateValue makes the stored value from it by the
    // field.
    const QVariant value = withTime(f) ? QVariant(edit->dateTime()) : dateValue(*f, edit->date());
    model->setData(index, value, Qt::EditRole);
}
