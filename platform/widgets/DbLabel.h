#pragma once

#include <QLabel>

class DataSource;
class FieldLink;

// The text of one column of the current row, read-only ("Grupp:" / "Nimi:" headers).
class DbLabel : public QLabel {
    Q_OBJECT

public:
    explicit DbLabel(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setColumn(const QString& column);
    FieldLink* link() const { return m_link; }

private:
    void showValue();

    FieldLink* m_link;
};
