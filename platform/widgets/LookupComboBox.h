#pragma once

#include <QComboBox>
#include <QPointer>

class DataSet;
class DataSource;
class DbGridModel;
class QTableView;

// A drop-down list of a lookup dataset's rows, its visible columns side by side, showing one
// column in the box. Not bound to any dataset itself: the lookup editor of the grid and the
// data-aware lookup combo both stand on it.
class LookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LookupComboBox(QWidget* parent = nullptr);
    ~LookupComboBox() override;

    void setLookupDataSet(DataSet* lookup, const QString& keyColumn, const QString& displayColumn);
    DataSet* lookupDataSet() const;

    // Shows the row whose key is key; no row for a NULL or unknown key.
    void selectKey(const QVariant& key);
    QVariant currentKey() const;
    QVariant currentDisplay() const;

    void showPopup() override;

private:
    QVariant lookupValue(int row, const QString& column) const;
    void followColumns();

    DataSource* m_source;
    DbGridModel* m_model;
    QTableView* m_view;
    QString m_keyColumn;
    QString m_displayColumn;
};
