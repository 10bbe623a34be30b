#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/widgets/TextDelegate.h"

#include <QPointer>
#include <QStyledItemDelegate>

// The drop-down lookup of a grid column: choosing a row of the lookup dataset writes its key
// into the key column and its display text into the display column of the edited row (a
// purchase line picking a foodstuff by name gets both its code and its name). Typing in the
// editor searches the display texts from their start, ignoring case; text that names no row is
// refused.
class LookupDelegate : public QStyledItemDelegate, public CheckedDelegate {
    Q_OBJECT

public:
    LookupDelegate(const QString& keyColumn, const QString& displayColumn, DataSet* lookup,
                   const QString& lookupKeyColumn, const QString& lookupDisplayColumn, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QString refusal(QWidget* editor, const QModelIndex& index) const override;

private:
    QString m_keyColumn;
    QString m_displayColumn;
    QPointer<DataSet> m_lookup;
    QString m_lookupKeyColumn;
    QString m_lookupDisplayColumn;
};
