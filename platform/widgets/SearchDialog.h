#pragma once

#include <QDialog>

#include <map>

class DataSet;
class QLineEdit;

// One line per searchable column of a dataset, filled with the criteria in force. Text columns
// match from the start ignoring case ('*' and '%' stand for any text), others match exactly.
class SearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit SearchDialog(const DataSet& dataSet, QWidget* parent = nullptr);

    // Column name -> typed criterion; empty lines left out.
    std::map<QString, QString> criteria() const;
    QLineEdit* editor(const QString& column) const;

private:
    std::map<QString, QLineEdit*> m_editors; // by column name
};
