/*
 * Builds three dialogs over the billing functions: statements for parents, the import of bank
 * payments, and the institution's account details. Each constructor creates the widgets and
 * connects the buttons, and the handlers run their work inside showingErrors, so an expected
 * failure becomes a message box and the dialog stays open. The import has two steps joined by
 * m_file, m_plan and m_loaded: load() reads and matches a file without storing anything, and
 * storeClick() works on what load() left there. The dialogs hold a reference to the data module,
 * which must outlive them.
 */
#include "billing/BillingWindows.h"

#include "platform/messages/Messages.h"
#include "billing/Statements.h"
#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/report/ReportError.h"
#include "platform/dataset/Session.h"
#include "platform/widgets/ErrorGuard.h"
#include "reports/netprev.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace billing {

namespace {

// The errors these windows expect, shown in the standard box; anything else goes to the guard.
template <class Work> void showingErrors(Work&& work, QString (*errorText)(const fb::Error&) = worklock::errorText)
{
    // The inner try takes the three expected error types; whatever else the work throws passes
    // through it to guarded. An exception also skips the rest of the work, so callers put accept()
    // and the success message after the call that can fail.
    guarded([&] {
        try {
            work();
        } catch (const fb::Error& e) {
            // Database errors alone go through errorText, which lets the import use
            // importErrorText in place of the default wording. The other two types carry their own
            // message.
            ErrorBoxText(errorText(e));
        } catch (const report::ReportError& e) {
            ErrorBoxText(e.message());
        } catch (const CamtError& e) {
            ErrorBoxText(e.message());
        }
    });
}

} // namespace

StatementsDialog::StatementsDialog(TDModul& modul, PreviewHook preview, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
    , m_preview(std::move(preview))
{
    setWindowTitle(QStringLiteral("Toiduraha teatised – %1, %2").arg(modul.InstitutionName, modul.PeriodText));
    scope = new QButtonGroup(this);
    auto* all = new QRadioButton(QStringLiteral("&Kõik sööjad"));
    auto* group = new QRadioButton(QStringLiteral("&Rühm"));
    auto* one = new QRadioButton(QStringLiteral("&Üks sööja"));
    // The ids 0, 1 and 2 are what choice() compares with checkedId(); change them in both places
    // together.
    scope->addButton(all, 0);
    scope->addButton(group, 1);
    scope->addButton(one, 2);
    all->setChecked(true);
    groups = new QComboBox;
    eaters = new QComboBox;
    for (const StatementRow& r : readStatementRows(modul)) {
        // The rows come one per eater, so a group repeats; findText keeps it to one item, in the
        // order of first appearance.
        if (groups->findText(r.group) < 0)
            groups->addItem(r.group);
        // The id travels as the item's data, because the visible "name (group)" need not be unique
        // and choice() must not have to parse it.
        eaters->addItem(QStringLiteral("%1 (%2)").arg(r.name, r.group), r.eaterId);
    }
    previewButton = new QPushButton(QStringLiteral("&Eelvaade"));
    previewButton->setDefault(true);
    pdfButton = new QPushButton(QStringLiteral("Salvesta &PDF…"));
    auto* close = new QPushButton(QStringLiteral("&Sulge"));
    auto* form = new QFormLayout;
    form->addRow(all);
    form->addRow(group, groups);
    form->addRow(one, eaters);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(previewButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(pdfButton, QDialogButtonBox::ActionRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(previewButton, &QPushButton::clicked, this, [this] { previewClick(); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { pdfClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills in just the field the checked button stands for. With "all" checked neither condition
// holds and the default StatementChoice goes out, whatever the two lists show.
StatementChoice StatementsDialog::choice() const
{
    StatementChoice choice;
    if (scope->checkedId() == 1)
        choice.group = groups->currentText();
    if (scope->checkedId() == 2)
        choice.eaterId = eaters->currentData().toInt();
    return choice;
}

void StatementsDialog::previewClick()
{
    showingErrors([&] {
        // The pages are made before accept(): if makeStatements throws, the dialog stays open with
        // its selection. The shared pointer lets the preview keep the pages after this dialog has
        // closed.
        auto pages = std::make_shared<const report::Document>(makeStatements(m_modul, choice()));
        accept();
        m_preview(std::move(pages));
    });
}

// The preview keeps every page to page back and forth; a file for a whole institution is written
// without it, one page at a time.
void StatementsDialog::pdfClick()
{
    const QString file = reports::askSaveFileName(
        this, QStringLiteral("Teatiste salvestamine PDF-failina"),
        reports::inDocuments(QStringLiteral("Toiduraha teatised %1.pdf").arg(m_modul.PeriodText)),
        QStringLiteral("PDF-failid (*.pdf)"), QStringLiteral("pdf"));
    if (file.isEmpty())
        return;
    showingErrors([&] {
        int pages = 0;
        {
            // The inner block ends the busy scope before the message box below waits for the user,
            // and also when saving throws.
            Session::BusyScope busy;
            pages = saveStatementsPdf(m_modul, file, choice());
        }
        MsgBox(3, QStringLiteral("Teatised on salvestatud faili %s (%d lk)."), QDir::toNativeSeparators(file), pages);
        accept();
    });
}

BankImportDialog::BankImportDialog(TDModul& modul, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
{
    setWindowTitle(QStringLiteral("Panga väljavõtte import – %1, %2").arg(modul.InstitutionName, modul.PeriodText));
    openButton = new QPushButton(QStringLiteral("&Ava fail…"));
    storeButton = new QPushButton(QStringLiteral("&Lisa maksed"));
    storeButton->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("&Sulge"));
    // The ten columns follow the order of the cells in showPlan(), which also addresses columns by
    // number when it aligns and sizes them; a new or moved column must be changed there too.
    table = new QTableWidget(0, 10);
    table->setHorizontalHeaderLabels({QStringLiteral("Olek"), QStringLiteral("Kande viide"), QStringLiteral("Kuupäev"),
                                      QStringLiteral("Summa"), QStringLiteral("Valuuta"), QStringLiteral("Viitenumber"),
                                      QStringLiteral("Maksja"), QStringLiteral("Sööja"), QStringLiteral("Põhjus"),
                                      QStringLiteral("Selgitus")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setDefaultSectionSize(17);
    table->horizontalHeader()->setStretchLastSection(true);
    summary = new QLabel(QStringLiteral("Valige panga väljavõte (camt.053) või teatis (camt.054)."));
    summary->setWordWrap(true);
    // A closed month does not stop a file from being opened and looked at; load() then leaves the
    // store button disabled.
    if (monthclose::selectedMonthClosed(modul))
        summary->setText(monthclose::closedText(modul.monthStart()) + u' ' + summary->text());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openButton);
    buttons->addStretch();
    buttons->addWidget(storeButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(summary);
    layout->addLayout(buttons);
    resize(1120, 520);
    connect(openButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Panga väljavõte"), QString(),
                                                          QStringLiteral("XML (*.xml);;Kõik failid (*)"));
        if (!path.isEmpty())
            load(path);
    });
    connect(storeButton, &QPushButton::clicked, this, [this] { storeClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void BankImportDialog::load(const QString& path)
{
    // The old result is dropped before reading starts. If reading or matching throws, m_file and
    // m_plan may belong to different files, and m_loaded staying false is what keeps storeClick()
    // from using them.
    m_loaded = false;
    storeButton->setEnabled(false);
    table->setRowCount(0);
    showingErrors(
        [&] {
            m_file = readCamtFile(path);
            m_plan = matchPayments(m_modul, m_file);
            m_loaded = true;
            showPlan(m_plan);
            // Matching by itself permits nothing: there must be a matched payment and the month
            // must be open.
            storeButton->setEnabled(m_plan.matchedCount > 0 && !m_plan.closed);
        },
        importErrorText);
}

void BankImportDialog::showPlan(const ImportPlan& plan)
{
    table->setRowCount(int(plan.lines.size()));
    int row = 0;
    for (const ImportLine& line : plan.lines) {
        const BankPayment& p = line.payment;
        // An amount that could not be parsed has cents of -1, so its text is shown as the file
        // gave it. A matched payment has no reason, which leaves that column free for the note
        // that it was booked outside the month.
        const QStringList cells
            = {line.matched() ? QStringLiteral("seotud") : QStringLiteral("seomata"),
               p.entryRef,
               p.booked.toString(QStringLiteral("dd.MM.yyyy")),
               p.cents > 0 ? centsText(p.cents).replace(u'.', u',') : p.amountText,
               p.currency,
               p.reference,
               p.debtor,
               line.eaterId ? QStringLiteral("%1 (%2)").arg(line.eaterName, line.group) : QString(),
               line.matched() && line.outside ? QStringLiteral("Kirjendatud väljaspool kuud") : line.reason,
               p.unstructured};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]); // the whole text where the column is narrower
            table->setItem(row, c, item);
        }
        table->item(row, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ++row;
    }
    // Comes before the limits below, since they start from the widths it sets.
    table->resizeColumnsToContents();
    // Long texts of the file do not push the reason off the window: their columns stay narrow
    // (the whole text is in the tooltip), and the reason's column fits every reason.
    const int longest
        = table->fontMetrics().horizontalAdvance(QStringLiteral("Viitenumber kuulub teise asutuse sööjale"));
    // With a longest reason of 250 pixels the limit is 100: a column of 300 shrinks to 100 and one
    // of 60 stays as it is.
    for (int c : {1, 3, 5, 6, 7, 9})
        table->setColumnWidth(c, std::min(table->columnWidth(c), longest * 2 / 5));
    table->setColumnWidth(8, std::max(table->columnWidth(8), longest + 12));
    // The unmatched number is derived from the others: 12 lines with 9 matched give 3.
    QString text = QStringLiteral("Seotud %1 makset kokku %2 EUR; seomata %3.")
                       .arg(plan.matchedCount)
                       .arg(centsText(plan.matchedCents).replace(u'.', u','))
                       .arg(int(plan.lines.size()) - plan.matchedCount);
    if (hasOutside(plan))
        text += QStringLiteral(" Osa makseid on kirjendatud väljaspool kuud %1.")
                    .arg(monthclose::monthText(m_modul.monthStart()));
    // Warnings are put in front one after another, so the label reads: closed month, foreign
    // account, counts, payments outside the month.
    if (const QString warning = accountWarning(plan); !warning.isEmpty())
        text = warning + u' ' + text;
    // A closed month is said before anything else.
    if (plan.closed)
        text = monthclose::closedText(m_modul.monthStart()) + u' ' + text;
    summary->setText(text);
}

void BankImportDialog::storeClick()
{
    if (!m_loaded)
        return;
    // Asked anew at the click, because the closed flag in m_plan dates from the time of loading.
    if (monthclose::refusedAsClosed(m_modul))
        return;
    ImportChoice choice;
    // Answering no does not cancel the import; it sets countOutside to false and goes on to the
    // next question. Without outside payments the default of true stays and nothing is asked.
    if (hasOutside(m_plan))
        choice.countOutside = MsgBox(0,
                                     QStringLiteral("%s\nKas lisada ka need kuu %s tasutud summadele? (Ei: need jäävad "
                                                    "seomata; neid saab importida oma kuu valikuga.)"),
                                     outsideListing(m_modul, m_plan), monthclose::monthText(m_modul.monthStart()))
                              == mrYes;
    const QString warning = accountWarning(m_plan);
    // The last question before anything is written; any answer but yes leaves the loaded file
    // ready for another try.
    if (MsgBox(0,
               warning.isEmpty() ? QStringLiteral("%sKas lisada seotud maksed sööjate %s tasutud summadele?")
                                 : QStringLiteral("%s\n\nKas lisada seotud maksed sööjate %s tasutud summadele?"),
               warning, m_modul.PeriodText)
        != mrYes)
        return;
    showingErrors(
        [&] {
            // The payments are matched again while storing, so the table and the message use the
            // returned plan and not m_plan, whose counts may differ. If this throws, m_loaded
            // stays true and the user can try again.
            const ImportPlan stored = storePayments(m_modul, m_file, choice);
            showPlan(stored);
            // A stored file must be loaded again before it can be stored again.
            storeButton->setEnabled(false);
            m_loaded = false;
            // Zero is possible although the button needed a match: refusing the outside payments
            // may have left none.
            if (stored.matchedCount > 0)
                MsgBox(3, QStringLiteral("Lisatud %d makset kokku %s EUR."), stored.matchedCount,
                       centsText(stored.matchedCents).replace(u'.', u','));
            else
                MsgBox(3, QStringLiteral("Ühtki makset ei lisatud; kanded on loetletud koos põhjustega."));
        },
        importErrorText);
}

BankDetailsDialog::BankDetailsDialog(TDModul& modul, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
{
    setWindowTitle(QStringLiteral("Asutuse arveldusarve – %1").arg(modul.InstitutionName));
    const BankDetails details = readBankDetails(modul, modul.InstitutionId);
    iban = new QLineEdit(details.iban);
    iban->setMaxLength(42); // room for the spaces people type in groups of four
    text = new QPlainTextEdit(details.text);
    saveButton = new QPushButton(QStringLiteral("&Salvesta"));
    saveButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Loobu"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&IBAN"), iban);
    form->addRow(QStringLiteral("&Teatise tekst"), text);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(saveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(saveButton, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BankDetailsDialog::saveClick()
{
    showingErrors([&] {
        // The fields are handed over as typed, spaces included. When saving throws, accept() is
        // not reached and the typed text stays on the screen.
        saveBankDetails(m_modul, m_modul.InstitutionId, {iban->text(), text->toPlainText()});
        accept();
    });
}

} // namespace billing
