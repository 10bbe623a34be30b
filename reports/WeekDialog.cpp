#include "reports/WeekDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

TDNadal::TDNadal(const QString& title, const std::vector<Week>& weeks, QDate chosen, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    Nadal = new QComboBox(this);
    for (const Week& w : weeks) {
        Nadal->addItem(w.text, w.monday);
        if (w.monday == chosen)
            Nadal->setCurrentIndex(Nadal->count() - 1);
    }
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("&Nädal:"), this);
    label->setBuddy(Nadal);
    form->addRow(label, Nadal);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Katkesta"), this);
    Csv = new QPushButton(QStringLiteral("Salvesta &CSV…"), this);
    Csv->setToolTip(QStringLiteral("Nädala menüü CSV-failina, iga rida oma kuupäevaga"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Csv, &QPushButton::clicked, this, [this] { done(SaveCsv); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Csv);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QDate TDNadal::monday() const
{
    return Nadal->currentData().toDate();
}

} // namespace reports
