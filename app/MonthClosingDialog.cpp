/*
 * Shows whether the selected month of the current institution is closed and lets the user check,
 * close or reopen it. The state line, the enabling of the two change buttons and the event table
 * come from refresh(), which runs at construction and again once monthclose has answered a request
 * to change the month. Closing and reopening share one order: confirm, let m_beforeChange agree,
 * write through monthclose, refresh, then tell the result. Both take their reason from the same
 * field, which is emptied only after success.
 */
#include "app/MonthClosingDialog.h"

#include "data/MonthClosing.h"
#include "data/database.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/ErrorGuard.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

MonthClosingDialog::MonthClosingDialog(TDModul& modul, std::function<bool()> beforeChange, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
    , m_beforeChange(std::move(beforeChange))
{
    // Both values go into one arg() call, so a "%1" or "%2" inside the institution's name is not
    // taken for a placeholder.
    setWindowTitle(QStringLiteral("Kuu sulgemine – %1, %2").arg(modul.InstitutionName, modul.PeriodText));
    state = new QLabel;
    state->setWordWrap(true);
    report = new QPlainTextEdit;
    report->setReadOnly(true);
    report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report->setPlaceholderText(QStringLiteral("„Kontrolli“ näitab, kas kuu andmed on kooskõlas."));
    events = new QTableWidget(0, 5);
    events->setHorizontalHeaderLabels({QStringLiteral("Kuu"), QStringLiteral("Tegevus"), QStringLiteral("Aeg"),
                                       QStringLiteral("Kasutaja"), QStringLiteral("Põhjus")});
    events->setEditTriggers(QAbstractItemView::NoEditTriggers);
    events->setSelectionBehavior(QAbstractItemView::SelectRows);
    events->verticalHeader()->hide();
    // The hidden vertical header still sets the row height, here 17 pixels.
    events->verticalHeader()->setDefaultSectionSize(17);
    events->horizontalHeader()->setStretchLastSection(true);
    reason = new QLineEdit;
    reason->setMaxLength(monthclose::kReasonLength);
    auto* reasonLabel = new QLabel(QStringLiteral("&Põhjus:"));
    reasonLabel->setBuddy(reason);

    checkButton = new QPushButton(QStringLiteral("&Kontrolli"));
    closeButton = new QPushButton(QStringLiteral("&Sulge kuu"));
    reopenButton = new QPushButton(QStringLiteral("&Ava kuu"));
    // Reopening a month is the administrator's: the accountant's role may close one only.
    reopenButton->setVisible(modul.isAdministrator());
    auto* done = new QPushButton(QStringLiteral("&Välju"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    buttons->addWidget(reopenButton);
    buttons->addWidget(done);

    auto* reasonRow = new QHBoxLayout;
    reasonRow->addWidget(reasonLabel);
    reasonRow->addWidget(reason);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(state);
    layout->addWidget(report, 3);
    layout->addWidget(new QLabel(QStringLiteral("Sulgemised ja avamised:")));
    layout->addWidget(events, 2);
    layout->addLayout(reasonRow);
    layout->addLayout(buttons);
    resize(760, 520);

    connect(checkButton, &QPushButton::clicked, this, [this] { checkClick(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeClick(); });
    connect(reopenButton, &QPushButton::clicked, this, [this] { reopenClick(); });
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    // The first fill reads the database, so it runs under guarded() as the button handlers do;
    // refresh() has no guard of its own.
    guarded([this] { refresh(); });
}

void MonthClosingDialog::refresh()
{
    const QDate month = m_modul.monthStart();
    const bool closed = monthclose::isClosed(m_modul, m_modul.InstitutionId, month);
    const std::vector<monthclose::Event> all = monthclose::history(m_modul, m_modul.InstitutionId);
    QString text = closed ? QStringLiteral("Kuu %1 on suletud.").arg(monthclose::monthText(month))
                          : QStringLiteral("Kuu %1 on avatud.").arg(monthclose::monthText(month));
    // The history covers the institution's other months too, so the month is filtered here. The
    // loop stops at the first match, and "Viimati" (last) is therefore true only while history()
    // lists the newest event first.
    for (const monthclose::Event& e : all)
        if (e.month == month) {
            text += QStringLiteral(" Viimati %1 %2, %3.")
                        .arg(e.closed ? QStringLiteral("suletud") : QStringLiteral("avatud"),
                             e.when.toString(QStringLiteral("dd.MM.yyyy hh:mm")), e.user);
            break;
        }
    state->setText(text);
    // Exactly one of the two buttons is enabled, so a closed month cannot be closed again from
    // here, nor an open one reopened.
    closeButton->setEnabled(!closed);
    reopenButton->setEnabled(closed);
    events->setRowCount(int(all.size()));
    int row = 0;
    for (const monthclose::Event& e : all) {
        // The order of the five strings must match the header labels set in the constructor, as
        // the index in this list is the column number.
        const QStringList cells = {e.month.toString(QStringLiteral("MM.yyyy")),
                                   e.closed ? QStringLiteral("suletud") : QStringLiteral("avatud"),
                                   e.when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), e.user, e.reason};
        for (int c = 0; c < cells.size(); ++c)
            events->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    events->resizeColumnsToContents();
}

// Puts a fresh reconciliation into the report pane, replacing the earlier text. It neither asks
// m_beforeChange nor calls refresh().
void MonthClosingDialog::checkClick()
{
    guarded([this] {
        const monthclose::Reconciliation r = monthclose::reconcile(m_modul, m_modul.InstitutionId, m_modul.monthStart());
        report->setPlainText(r.text());
    });
}

void MonthClosingDialog::closeClick()
{
    const QString month = monthclose::monthText(m_modul.monthStart());
    if (MsgBox(0, QStringLiteral("Kas soovite kuu %s sulgeda? Suletud kuu dokumente, söögipäevi, toiduraha ja makseid "
                                 "ei saa enam muuta."),
               month)
        != mrYes)
        return;
    // Asked after the confirmation, so answering no leaves the month's windows open, and before
    // closeMonth(), so a refusal leaves the month as it was. An empty function counts as
    // agreement.
    if (m_beforeChange && !m_beforeChange())
        return;
    guarded([&] {
        const monthclose::Outcome out =
            monthclose::closeMonth(m_modul, m_modul.InstitutionId, m_modul.monthStart(), reason->text());
        // Shown for a refused closing as well as a successful one. An outcome without a report
        // leaves the pane's earlier text standing.
        if (!out.reconciliation.report.isEmpty())
            report->setPlainText(out.reconciliation.text());
        // Comes before the message boxes, so the state line and buttons behind them already show
        // what the database holds, even when the closing was refused.
        refresh();
        if (!out.done) {
            // When the reconciliation holds, the refusal has another cause and the error stands
            // alone. Otherwise the differences follow after an empty line, one to a line: error E
            // with differences A and B reads E, blank, A, B.
            ErrorBoxText(out.reconciliation.holds() ? out.error
                                                    : out.error + QStringLiteral("\n\n")
                                                          + out.reconciliation.differences.join(u'\n'));
            return;
        }
        reason->clear();
        MsgBox(3, QStringLiteral("Kuu %s on suletud."), month);
    });
}

void MonthClosingDialog::reopenClick()
{
    const QString month = monthclose::monthText(m_modul.monthStart());
    // Reopening demands a reason, while closing passes on even an empty one. The test trims, so
    // three spaces count as no reason, and it comes before the question so that the user is not
    // asked in vain.
    if (reason->text().trimmed().isEmpty()) {
        ErrorBoxText(QStringLiteral("Kirjutage kuu avamise põhjus."));
        reason->setFocus();
        return;
    }
    if (MsgBox(0, QStringLiteral("Kas soovite kuu %s avada? Selle kuu andmeid saab siis jälle muuta."), month) != mrYes)
        return;
    if (m_beforeChange && !m_beforeChange())
        return;
    guarded([&] {
        const monthclose::Outcome out =
            monthclose::reopenMonth(m_modul, m_modul.InstitutionId, m_modul.monthStart(), reason->text());
        refresh();
        if (!out.done) {
            ErrorBoxText(out.error);
            return;
        }
        // Reached only on success; after a refusal the typed reason stays for another try.
        reason->clear();
        MsgBox(3, QStringLiteral("Kuu %s on avatud."), month);
    });
}
