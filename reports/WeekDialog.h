#pragma once
// The week a weekly report is printed for: the weeks of the selected month by their ISO number.

#include <QDate>
#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QPushButton;

namespace reports {

class TDNadal : public QDialog {
    Q_OBJECT

public:
    struct Week {
        QDate monday;
        QString text; // "Nädal 10: 04.03.–08.03.2024"
    };
    // `chosen` is the week shown first; the first one when it is not among them.
    TDNadal(const QString& title, const std::vector<Week>& weeks, QDate chosen, QWidget* parent = nullptr);

    // What exec() returns for "Salvesta CSV…": the week's rows to a file rather than the preview.
    static constexpr int SaveCsv = 2;

    // The Monday of the week chosen.
    QDate monday() const;

    QComboBox* Nadal;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Katkesta
    QPushButton* Csv; // Salvesta CSV…
};

} // namespace reports
