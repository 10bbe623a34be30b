#pragma once

#include <QCheckBox>

class DataSource;
class FieldLink;

// A check box on one column of the current row: checked stores 1, unchecked 0, at once.
class DbCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit DbCheckBox(const QString& text, QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setColumn(const QString& column);
    FieldLink* link() const { return m_link; }

private:
    void showValue();
    void onClicked(bool checked);

    FieldLink* m_link;
};
