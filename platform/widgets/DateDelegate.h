#pragma once

#include <QStyledItemDelegate>

// Dates are picked from a drop-down calendar or typed as dd.MM.yyyy; a timestamp column that is
// not date-only gets the time of day too.
class DateDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
