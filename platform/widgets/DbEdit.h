#pragma once

#include "platform/widgets/DataControl.h"

#include <QLineEdit>

class DataSource;
class FieldLink;

// A line edit on one column of the current row. Typing puts the row into editing; the text is
// written when editing is finished (Enter, leaving the edit, or a bar acting on the dataset).
// Esc drops the typed text and, pressed again, cancels the row.
class DbEdit : public QLineEdit, public DataControl {
    Q_OBJECT

public:
    explicit DbEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setColumn(const QString& column);
    FieldLink* link() const { return m_link; }
    // Only shows the value, whatever the column allows (a document's total).
    void setDisplayOnly(bool displayOnly);

    DataSet* boundDataSet() const override;
    bool commitEdit() override;
    void discardEdit() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Whether reaching the edit this way selects its whole text.
    virtual bool selectsAllOn(Qt::FocusReason reason) const;

private:
    void showValue();
    void onTextEdited();
    void followColumn();

    FieldLink* m_link;
    bool m_displayOnly = false;
    bool m_committing = false;
    int m_shownRow = -1;
};
