#pragma once

#include <QDateEdit>

class DataSource;
class FieldLink;

// A date of the current row, typed as dd.MM.yyyy or picked from a drop-down calendar. A changed
// date is written at once. An empty date shows as a blank (the lowest date stands for it).
class DbDateEdit : public QDateEdit {
    Q_OBJECT

public:
    explicit DbDateEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setColumn(const QString& column);
    FieldLink* link() const { return m_link; }

protected:
    // Tab goes on to the next field, as everywhere in a form; the parts of the date are reached
    // by typing (a full stop moves on) or with the arrow keys.
    bool event(QEvent* event) override;

private:
    void showValue();
    void onDateChanged(const QDate& date);

    FieldLink* m_link;
    bool m_busy = false; // showing or writing: the dataset's echo must not undo the user's date
};
