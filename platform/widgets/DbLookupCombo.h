#pragma once

#include "platform/widgets/LookupComboBox.h"

class DataSource;
class FieldLink;

// The drop-down lookup as a control of its own: shows the lookup row whose key the current row
// holds; choosing a row writes its key, and its display text where a display column is named.
class DbLookupCombo : public LookupComboBox {
    Q_OBJECT

public:
    explicit DbLookupCombo(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setLookup(const QString& keyColumn, const QString& displayColumn, DataSet* lookupDataSet,
                   const QString& lookupKeyColumn, const QString& lookupDisplayColumn);
    FieldLink* link() const { return m_link; }

private:
    void showValue();
    void onActivated(int row);

    FieldLink* m_link;
    QString m_displayColumn;
    bool m_busy = false;
};
