/*
 * Runs a query window over the change journal: the filter fields become a journal::Filter, the
 * entries read with it go into a table model, and the same entries feed the print preview and the
 * CSV file. The constructor builds the widgets, fills the choice lists and then does the first
 * read, in that order, because filter() takes its values from the lists. The filter used for the
 * last successful read is kept in m_shown beside the model's entries, so output describes the rows
 * on screen even after the fields have been altered.
 */
#include "app/JournalDialog.h"

#include "data/database.h"
#include "platform/messages/Messages.h"
#include "platform/report/ReportError.h"
#include "platform/widgets/ErrorGuard.h"
#include "reports/JournalReport.h"
#include "reports/netprev.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The lines of the rows read; the texts are made as the view asks for them, so that tens of
// thousands of rows show at once.
class JournalModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes over the entries and derives the lines from them. The lines point into m_entries, so
    // they must be rebuilt whenever that vector is replaced, and from the member, not from the
    // moved-out argument.
    void setEntries(std::vector<journal::Entry> entries)
    {
        // The reset brackets both assignments: in between, the old lines would point at entries
        // that are gone, and the view must drop its indexes before the row count changes.
        beginResetModel();
        m_entries = std::move(entries);
        m_lines = journal::linesOf(m_entries);
        endResetModel();
    }
    const std::vector<journal::Entry>& entries() const { return m_entries; }

    // A valid parent is a cell, and cells have no children in a flat table, hence 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : journal::kColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The tooltip gives the same text as the cell, so a value cut off by a narrow column can
        // still be read.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        return journal::fieldText(m_lines[size_t(index.row())], journal::Column(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return journal::caption(journal::Column(section));
    }

private:
    std::vector<journal::Entry> m_entries;
    std::vector<journal::Line> m_lines; // point into m_entries
};

namespace {

// The buddy makes the label's & letter work: Alt with that letter moves the focus to the field.
QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

QDateEdit* dayEdit(QDate day)
{
    auto* e = new QDateEdit(day);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

} // namespace

JournalDialog::JournalDialog(TDModul& modul, PreviewHook preview, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
    , m_preview(std::move(preview))
{
    setWindowTitle(QStringLiteral("Muudatuste logi"));
    const QDate today = QDate::currentDate();
    // The period starts as the current month so far: opened on 17 May, it runs from 01.05 to
    // 17.05.
    from = dayEdit(QDate(today.year(), today.month(), 1));
    to = dayEdit(today);
    user = new QComboBox;
    // Editable, so a name that is not in the list can be typed; filter() therefore reads the text
    // here, not item data.
    user->setEditable(true);
    institution = new QComboBox;
    month = new QComboBox;
    table = new QComboBox;
    showButton = new QPushButton(QStringLiteral("&Näita"));
    showButton->setDefault(true);

    auto* filters = new QGridLayout;
    filters->addWidget(labelFor(QStringLiteral("&Alates:"), from), 0, 0);
    filters->addWidget(from, 0, 1);
    filters->addWidget(labelFor(QStringLiteral("&Kuni:"), to), 0, 2);
    filters->addWidget(to, 0, 3);
    filters->addWidget(labelFor(QStringLiteral("Ka&sutaja:"), user), 0, 4);
    filters->addWidget(user, 0, 5);
    filters->addWidget(labelFor(QStringLiteral("As&utus:"), institution), 1, 0);
    filters->addWidget(institution, 1, 1);
    filters->addWidget(labelFor(QStringLiteral("Ku&u:"), month), 1, 2);
    filters->addWidget(month, 1, 3);
    filters->addWidget(labelFor(QStringLiteral("&Tabel:"), table), 1, 4);
    filters->addWidget(table, 1, 5);
    filters->addWidget(showButton, 1, 6);
    // Column 7 holds nothing and takes the spare width, which keeps the fields together on the
    // left.
    filters->setColumnStretch(7, 1);

    m_model = new JournalModel(this);
    lines = new QTableView;
    lines->setModel(m_model);
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines->setWordWrap(false);
    lines->verticalHeader()->hide();
    // Rows of one height: the view need not measure tens of thousands of them.
    lines->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lines->verticalHeader()->setDefaultSectionSize(lines->fontMetrics().height() + 4);
    lines->horizontalHeader()->setStretchLastSection(true);
    // One width per journal column, in column order. A column added without a width here would get
    // 0; the last one stretches past its 150.
    const int widths[journal::kColumnCount] = {150, 90, 100, 90, 170, 80, 50, 60, 45, 100, 150, 150};
    for (int c = 0; c < journal::kColumnCount; ++c)
        lines->setColumnWidth(c, widths[c]);
    count = new QLabel;

    previewButton = new QPushButton(QStringLiteral("&Eelvaade ja trükk"));
    csvButton = new QPushButton(QStringLiteral("Salvesta &CSV-failina…"));
    auto* done = new QPushButton(QStringLiteral("&Välju"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count);
    buttons->addStretch();
    buttons->addWidget(previewButton);
    buttons->addWidget(csvButton);
    buttons->addWidget(done);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(lines, 1);
    layout->addLayout(buttons);
    resize(1100, 600);

    connect(showButton, &QPushButton::clicked, this, [this] { guarded([this] { showClick(); }); });
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded([this] { previewClick(); }); });
    connect(csvButton, &QPushButton::clicked, this, [this] { guarded([this] { csvClick(); }); });
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    guarded([this] {
        fillChoices();
        showClick();
    });
}

JournalDialog::~JournalDialog() = default;

// Each list begins with an entry that means no restriction. Qt selects the first item added to an
// empty box, so the first read starts unrestricted by these four fields.
void JournalDialog::fillChoices()
{
    const journal::Choices c = journal::choices(m_modul);
    user->addItem(QString());
    user->addItems(c.users);
    institution->addItem(QStringLiteral("kõik"), 0);
    // The id is kept as item data for the filter. Trimming covers an empty name: id 7 shows as
    // "7", not "7 ".
    for (const auto& [id, name] : c.institutions)
        institution->addItem(QStringLiteral("%1 %2").arg(id).arg(name).trimmed(), id);
    month->addItem(QStringLiteral("kõik"), QDate());
    for (QDate m : c.months)
        month->addItem(m.toString(QStringLiteral("MM.yyyy")), m);
    table->addItem(QStringLiteral("kõik"), QString());
    for (const QString& t : c.tables)
        table->addItem(t, t);
}

journal::Filter JournalDialog::filter() const
{
    journal::Filter f;
    f.from = from->date();
    f.to = to->date();
    f.user = user->currentText().trimmed();
    // With no current item the data is invalid and toInt() gives 0, the same value as the "kõik"
    // entry.
    f.institutionId = institution->currentData().toInt();
    f.month = month->currentData().toDate();
    f.table = table->currentData().toString();
    return f;
}

void JournalDialog::showClick()
{
    const journal::Filter f = filter();
    // Equal dates pass as a period of one day. A reversed period returns before the read, leaving
    // the old lines and m_shown in place.
    if (f.to < f.from) {
        ErrorBox(QStringLiteral("Periood on tühi: „Kuni“ on enne „Alates“."));
        return;
    }
    // The read finishes before the model is touched, and m_shown is set last: if reading throws,
    // the old lines stay together with their own filter.
    m_model->setEntries(journal::read(m_modul, f));
    m_shown = f;
    // The first number counts entries, the second table lines; one entry can give several lines.
    count->setText(QStringLiteral("Muudatusi: %1, ridu: %2").arg(m_model->entries().size()).arg(m_model->rowCount()));
    previewButton->setEnabled(!m_model->entries().empty());
    csvButton->setEnabled(!m_model->entries().empty());
}

void JournalDialog::previewClick()
{
    // The heading text comes from m_shown, not from filter(), since the fields may have changed
    // after the read. Without a hook the click does nothing.
    if (m_preview)
        m_preview(this, std::make_shared<const report::Document>(
                            reports::journalDocument(m_model->entries(), reports::journalFilterText(m_shown))));
}

void JournalDialog::csvClick()
{
    const QString file = reports::askSaveFileName(this, QStringLiteral("Muudatuste logi salvestamine CSV-failina"),
                                                  reports::inDocuments(QStringLiteral("Muudatuste logi.csv")),
                                                  QStringLiteral("CSV-failid (*.csv)"), QStringLiteral("csv"));
    // An empty file name ends the save before anything is written.
    if (file.isEmpty())
        return;
    // A ReportError is shown here with its own message; any other exception passes on to the
    // guarded call around the click.
    try {
        reports::saveJournalCsv(m_model->entries(), reports::journalFilterText(m_shown), file);
    } catch (const report::ReportError& e) {
        ErrorBoxText(e.message());
    }
}
