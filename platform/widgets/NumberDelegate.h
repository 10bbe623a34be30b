#pragma once

#include "platform/widgets/TextDelegate.h"

class QLineEdit;

// The editor of number columns. A comma or a full stop separates the decimals. Text that is no
// number is refused when the user tries to leave the cell with the keyboard: the message is
// shown and the editor stays open, the row stays in editing. Lost focus drops such text.
class NumberDelegate : public TextDelegate {
    Q_OBJECT

public:
    using TextDelegate::TextDelegate;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // Tells the user when the editor's text is no number for its column; false then.
    bool checkInput(QWidget* editor) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QString refusal(const QLineEdit* editor) const;

    bool m_reporting = false;
};
