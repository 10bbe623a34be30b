#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

// A delegate whose editor may hold text its column cannot take. The grid asks before it writes
// the editor's text, however the cell is left, and keeps the editor open on a refusal.
class CheckedDelegate {
public:
    virtual ~CheckedDelegate() = default;
    // The message for the user when the editor's text cannot be stored; empty when it can.
    virtual QString refusal(QWidget* editor, const QModelIndex& index) const = 0;
};

// The line editor of text, number and date columns: letters turned to upper case where the
// column says so, no more characters than the column holds, and text that is no value of the
// column (no number, no date) refused with its message.
class TextDelegate : public QStyledItemDelegate, public CheckedDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QString refusal(QWidget* editor, const QModelIndex& index) const override;
};

// Dates typed in full (24.11.2026) or picked from a calendar opened by the cell's button or
// Alt+Down.
class DateDelegate : public TextDelegate {
    Q_OBJECT

public:
    using TextDelegate::TextDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
