/*
 * Asks for a user name and password in a small modal dialog. The constructor builds the form once;
 * ask() fills it, runs it and hands the two texts back through its reference parameters, so one
 * dialog can be asked repeatedly.
 */
#include "app/SignInDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSignInDialog::TSignInDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sisselogimine"));
    Kasutaja = new QLineEdit(this);
    Kasutaja->setMaxLength(31); // the engine's longest user name
    Parool = new QLineEdit(this);
    Parool->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    // A form row given a ready-made label sets no buddy itself; without setBuddy the "&" shortcuts
    // would not reach the fields.
    auto addRow = [&](const QString& text, QWidget* w) {
        auto* l = new QLabel(text, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    addRow(QStringLiteral("&Kasutaja:"), Kasutaja);
    addRow(QStringLiteral("&Parool:"), Parool);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Katkesta"), this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TSignInDialog::ask(QString& user, QString& password)
{
    Kasutaja->setText(user);
    Parool->clear();
    // With the name known, the password is what is typed next.
    (user.isEmpty() ? Kasutaja : Parool)->setFocus();
    // exec() blocks until the dialog closes. After a cancel both arguments keep the values the
    // caller passed in; after OK they are copied out before the field is cleared below.
    const bool accepted = exec() == QDialog::Accepted;
    if (accepted) {
        user = Kasutaja->text();
        password = Parool->text();
    }
    Parool->clear(); // the password stays nowhere, cancelled or not
    return accepted;
}
