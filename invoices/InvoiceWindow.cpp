/*
 * Shows a batch of e-invoices as an import plan, lets the user tie unknown invoice lines to
 * foodstuffs, and stores the ticked invoices; a second small dialog edits the institution's own
 * settings. Paths go through load() into m_plan, which showPlan() and showLines() draw. Each
 * choice made in a line editor goes into m_pending and replan() works the whole plan out again, so
 * the tables are redrawn from the plan and not patched by hand. m_opened is the index in
 * m_plan.invoices of the invoice whose lines are shown, or -1. m_showing is set while the tables
 * are filled, so that their signals are not taken for the user's actions. Nothing chosen here
 * reaches the database before storeClick().
 */
#include "invoices/InvoiceWindow.h"

#include "data/OpeningBalance.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Session.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/ErrorGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace einvoice {

namespace {

const QString kNotFood = QStringLiteral("ei ole toit");
// Kept apart from 0, which Mapping uses for "not food": -1 means undecided, 0 not food, above 0 a
// foodstuff's ID. The tests id > 0 and id == 0 further down rest on this.
constexpr int kNoChoice = -1; // the foodstuff editor's empty entry

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString numberText(double value)
{
    // Twelve significant digits hide binary rounding: 3 × 0.1 is held as 0.30000000000000004 and
    // shows as 0.3. Whole numbers get no trailing zeros.
    return QString::number(value, 'g', 12);
}

QString factorText(double factor)
{
    // The comma is for display only; parseFactor() turns it back, so 0.001 shows as "0,001" and
    // reads as 0.001 again.
    return numberText(factor).replace(u'.', u',');
}

// A factor as typed, with a decimal comma or point; nullopt when it is no number.
std::optional<double> parseFactor(const QString& text)
{
    bool ok = false;
    // Both "1,5" and "1.5" give 1.5, whatever the system's locale. A number with both marks, such
    // as "1.234,5", becomes "1.234.5" and is refused rather than guessed at. Zero and negative
    // numbers pass here; factorTyped() refuses them.
    const double value = QLocale::c().toDouble(text.trimmed().replace(u',', u'.'), &ok);
    // The conversion can accept words such as "inf" and "nan", which are no use as a factor.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The caller hands the item to a table with setItem(), which then owns it. The tool tip repeats
// the text so that it can be read in full where the column is too narrow.
QTableWidgetItem* readOnlyItem(const QString& text, bool right = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString keyOf(const QString& supplier, const QString& item, const QString& unit)
{
    // The unit separator character keeps the parts apart: without it "ab" + "c" and "a" + "bc"
    // would make the same key.
    return supplier + u'\x1f' + item + u'\x1f' + unit;
}

bool sameKey(const Mapping& m, const QString& supplier, const QString& item, const QString& unit)
{
    return m.supplier == supplier && m.item == item && m.unit == unit;
}

// Returns a pointer into the given invoice, so it is good only as long as that invoice is, and not
// after m_plan has been replaced. The first line with the number wins; nullptr when there is none.
const InvoiceLine* invoiceLine(const Invoice& invoice, int number)
{
    for (const InvoiceLine& l : invoice.lines)
        if (l.number == number)
            return &l;
    return nullptr;
}

QString invoiceSumText(const PlannedInvoice& p)
{
    const std::optional<qint64> cents = listedCents(p);
    return cents ? moneyText(*cents) : QString();
}

bool lacksOpeningBalance(const PlannedInvoice& p)
{
    return p.openingBalanceMissing;
}

} // namespace

// ---- E-arved

InvoiceImportDialog::InvoiceImportDialog(TDModul& modul, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
{
    setWindowTitle(QStringLiteral("E-arved – %1, %2").arg(modul.InstitutionName, modul.PeriodText));
    filesButton = new QPushButton(QStringLiteral("Vali &failid…"));
    folderButton = new QPushButton(QStringLiteral("Vali &kaust…"));
    storeButton = new QPushButton(QStringLiteral("&Salvesta"));
    // updateSummary() enables it once at least one new invoice is ticked.
    storeButton->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("S&ulge"));
    // Enter opens an invoice of the list; it never stores.
    for (QPushButton* b : {filesButton, folderButton, storeButton, close})
        b->setAutoDefault(false);

    // One model serves the foodstuff editors of all lines, so the list is built once per load and
    // not once per line.
    m_foodstuffModel = new QStandardItemModel(this);
    invoices = new QTableWidget(0, 6);
    invoices->setHorizontalHeaderLabels({QStringLiteral("Müüja"), QStringLiteral("Arve nr"), QStringLiteral("Kuupäev"),
                                         QStringLiteral("Asutus"), QStringLiteral("Summa"), QStringLiteral("Olek")});
    // Stops typing into cells only; the ticks in the seller's column still work, as they depend on
    // the item's own flags.
    invoices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    invoices->setSelectionBehavior(QAbstractItemView::SelectRows);
    invoices->setSelectionMode(QAbstractItemView::SingleSelection);
    invoices->setTabKeyNavigation(false);
    invoices->verticalHeader()->setDefaultSectionSize(17);
    invoices->horizontalHeader()->setStretchLastSection(true);

    lines = new QTableWidget(0, 9);
    lines->setHorizontalHeaderLabels({QStringLiteral("Rida"), QStringLiteral("Artikkel"), QStringLiteral("Nimetus"),
                                      QStringLiteral("Kogus"), QStringLiteral("Ühik"), QStringLiteral("Summa"),
                                      QStringLiteral("Toiduaine"), QStringLiteral("Tegur"),
                                      QStringLiteral("Laokogus")});
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes through the editors of the unmapped lines rather than cell by cell.
    lines->setTabKeyNavigation(false);
    lines->verticalHeader()->setDefaultSectionSize(22);
    linesTitle = new QLabel(QStringLiteral("Arve ridade nägemiseks valige arve (Enter või topeltklõps)."));
    linesTitle->setWordWrap(true);
    linesTitle->setTextFormat(Qt::PlainText);
    linesTitle->setBuddy(lines);

    summary = new QLabel(QStringLiteral("Valige e-arvete failid (XML) või kaust."));
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);

    auto* listLabel = new QLabel(QStringLiteral("&Arved"));
    listLabel->setBuddy(invoices);
    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(listLabel);
    topLayout->addWidget(invoices);
    topLayout->addWidget(summary);
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(linesTitle);
    bottomLayout->addWidget(lines);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filesButton);
    buttons->addWidget(folderButton);
    buttons->addStretch();
    buttons->addWidget(storeButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    resize(1100, 640);

    setTabOrder(filesButton, folderButton);
    setTabOrder(folderButton, invoices);
    setTabOrder(invoices, lines);
    setTabOrder(lines, storeButton);
    setTabOrder(storeButton, close);

    connect(filesButton, &QPushButton::clicked, this, [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("E-arvete failid"), QString(),
                                                                QStringLiteral("E-arved (*.xml);;Kõik failid (*)"));
        if (!paths.isEmpty())
            load(paths);
    });
    connect(folderButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("E-arvete kaust"));
        if (!folder.isEmpty())
            load({folder});
    });
    connect(storeButton, &QPushButton::clicked, this, [this] { storeClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Moving through the list with the arrow keys shows each invoice's lines. While the table is
    // being filled the current cell changes too, and then showPlan() or replan() decides what is
    // opened.
    connect(invoices, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_showing)
            openInvoice(row);
    });
    connect(invoices, &QTableWidget::cellActivated, this, [this](int row) {
        openInvoice(row);
        lines->setFocus();
    });
    // Only the exceptions are remembered: an invoice not in m_unchecked counts as chosen, so new
    // ones start ticked. The rows past the end of m_plan.invoices are files that could not be read
    // and have no invoice behind them.
    connect(invoices, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_showing || item->column() != ColSeller || item->row() >= int(m_plan.invoices.size()))
            return;
        const PlannedInvoice& p = m_plan.invoices[size_t(item->row())];
        if (p.state != State::New)
            return;
        // The key is the file and the place in it, not the row or the state, so a tick taken off
        // survives replan(), which plans the same files again.
        if (item->checkState() == Qt::Checked)
            m_unchecked.remove({p.file, p.place});
        else
            m_unchecked.insert({p.file, p.place});
        updateSummary();
    });
    // Enter on a line with editors goes into its foodstuff.
    connect(lines, &QTableWidget::cellActivated, this, [this](int row) {
        if (QComboBox* editor = foodstuffEditor(row))
            editor->setFocus();
    });
}

// Fills both m_foodstuffs, where foodstuffChosen() looks up the unit, and the model behind the
// editors. The two must be refilled together, since an ID picked from the model is searched for in
// the vector.
void InvoiceImportDialog::readFoodstuffs()
{
    m_foodstuffs.clear();
    fb::Transaction& t = m_modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select ID, NIMI, YHIK from KAUP order by NIMI"));
    fb::Cursor c = st.open(t);
    while (c.next())
        m_foodstuffs.push_back({c.value(0).toInt(), c.value(1).toString().trimmed(), c.value(2).toString().trimmed()});
    m_foodstuffModel->clear();
    const auto add = [&](const QString& text, int id) {
        auto* item = new QStandardItem(text);
        item->setData(id, Qt::UserRole);
        m_foodstuffModel->appendRow(item);
    };
    // The empty entry has to be first: showLines() falls back to index 0 when a mapping's
    // foodstuff is not in the list.
    add(QString(), kNoChoice);
    add(kNotFood, 0);
    // The ID in brackets tells foodstuffs of the same name apart, also when the editor's text is
    // looked up again in the model.
    for (const Foodstuff& f : m_foodstuffs)
        add(QStringLiteral("%1 (%2)").arg(f.name).arg(f.id), f.id);
}

void InvoiceImportDialog::load(const QStringList& paths)
{
    // The choices made stay: they are about the supplier's items, whatever files come next.
    m_loaded = false;
    // The keys are positions in the list of files, so they would point at other invoices in the
    // new batch.
    m_unchecked.clear();
    m_opened = -1;
    m_plan = Plan{};
    // Empties both tables before anything is read. A load that fails then leaves no old invoices
    // to store, and no line editor is in use while readFoodstuffs() clears the model they share.
    showPlan();
    guarded([&] {
        try {
            std::vector<InvoiceFile> files;
            {
                // The inner block ends the busy state before the plan is drawn; when something
                // throws, it ends before the error message is shown.
                Session::BusyScope busy;
                files = readPaths(paths);
                readFoodstuffs();
                m_plan = planImport(m_modul, m_modul.InstitutionId, std::move(files), m_pending);
            }
            // Must come before showPlan(): through it updateSummary() and chosen() look at
            // m_loaded, and would otherwise show the opening prompt and leave the store button
            // disabled.
            m_loaded = true;
            showPlan();
            if (!m_plan.invoices.empty()) {
                invoices->setCurrentCell(0, ColSeller);
                openInvoice(0);
            }
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
        }
    });
}

// Needed after every change of m_pending, since one mapping can settle lines in several invoices
// of the same supplier. It redraws everything: the line editors are replaced, and references into
// m_plan held by the caller no longer hold. Callers therefore return straight after it.
void InvoiceImportDialog::replan()
{
    guarded([&] {
        try {
            {
                Session::BusyScope busy;
                // The files are passed as a copy and not moved: if planning throws, m_plan is
                // still whole and stays on the screen. They come from memory, so files changed or
                // removed on disk since loading make no difference.
                m_plan = planImport(m_modul, m_modul.InstitutionId, m_plan.files, m_pending);
            }
            const int opened = m_opened;
            showPlan();
            if (opened >= 0 && opened < invoices->rowCount()) {
                // The flag keeps the selection from opening the invoice through the signal;
                // openInvoice() below does it once.
                m_showing = true;
                invoices->setCurrentCell(opened, ColSeller);
                m_showing = false;
                openInvoice(opened);
            }
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
        }
    });
}

void InvoiceImportDialog::showPlan()
{
    m_showing = true;
    invoices->setRowCount(0);
    // Invoices take the first rows, in plan order, and file problems the rest. A row number below
    // m_plan.invoices.size() is therefore also the index of its invoice, which openInvoice() and
    // the tick handler depend on.
    invoices->setRowCount(int(m_plan.invoices.size() + m_plan.fileProblems.size()));
    int row = 0;
    for (const PlannedInvoice& p : m_plan.invoices) {
        QString state = stateText(p.state);
        if (!p.reason.isEmpty())
            state += QStringLiteral(": ") + p.reason;
        // The position in this list is the column number, so the order must stay that of the
        // table's headings.
        const QStringList cells = {p.invoice.sellerName,
                                   p.invoice.number,
                                   dateText(p.documentDate.isValid() ? p.documentDate : p.invoice.date),
                                   p.institutionName,
                                   invoiceSumText(p),
                                   state};
        for (int c = 0; c < cells.size(); ++c)
            invoices->setItem(row, c, readOnlyItem(cells[c], c == ColSum));
        if (!p.notices.isEmpty())
            invoices->item(row, ColState)->setToolTip(state + u'\n' + p.notices.join(u'\n'));
        if (p.invoice.deliveryDate.isValid() && p.invoice.deliveryDate != p.invoice.date)
            invoices->item(row, ColDate)
                ->setToolTip(QStringLiteral("Tarne %1, arve %2")
                                 .arg(dateText(p.invoice.deliveryDate), dateText(p.invoice.date)));
        if (p.nonFoodCents != 0)
            invoices->item(row, ColSum)
                ->setToolTip(QStringLiteral("Toiduks mittearvestatud read (%1) ei ole dokumendi summas.")
                                 .arg(moneyText(p.nonFoodCents)));
        if (p.state == State::New) {
            QTableWidgetItem* seller = invoices->item(row, ColSeller);
            // Only a new invoice gets a tick box, since storing takes no other state.
            seller->setFlags(seller->flags() | Qt::ItemIsUserCheckable);
            seller->setCheckState(m_unchecked.contains({p.file, p.place}) ? Qt::Unchecked : Qt::Checked);
        }
        ++row;
    }
    for (const QString& problem : m_plan.fileProblems) {
        // "<file>: <why>": the file in the seller's column, its why in the state's.
        const qsizetype colon = problem.indexOf(QStringLiteral(": "));
        const QString file = colon < 0 ? problem : problem.left(colon);
        const QString why = colon < 0 ? QString() : problem.mid(colon + 2);
        for (int c = 0; c <= ColState; ++c)
            invoices->setItem(row, c, readOnlyItem(QString()));
        invoices->setItem(row, ColSeller, readOnlyItem(file));
        invoices->setItem(row, ColState, readOnlyItem(stateText(State::Refused) + QStringLiteral(": ") + why));
        invoices->item(row, ColState)->setToolTip(problem);
        ++row;
    }
    invoices->resizeColumnsToContents();
    // Long seller and institution names are cut to the width of a typical one, so that the other
    // columns stay in view.
    const int widest = invoices->fontMetrics().horizontalAdvance(QStringLiteral("Toidukaupade Hulgimüük OÜ"));
    for (int c : {ColSeller, ColInstitution})
        invoices->setColumnWidth(c, std::min(invoices->columnWidth(c), widest));
    m_showing = false;
    showLines();
    updateSummary();
}

void InvoiceImportDialog::openInvoice(int row)
{
    // A row that holds a file problem, or no row at all, becomes -1, and showLines() then empties
    // the lines table.
    m_opened = row >= 0 && row < int(m_plan.invoices.size()) ? row : -1;
    showLines();
}

bool InvoiceImportDialog::editable(const PlannedInvoice& invoice, const PlannedLine& line) const
{
    // A line the user has mapped in this window stays open to a second thought until stored.
    return !line.mapped || pendingFor(invoice, line) != nullptr;
}

// The pointer leads into m_pending and must not be used after setPending() or an erase, either of
// which can move the elements.
const Mapping* InvoiceImportDialog::pendingFor(const PlannedInvoice& invoice, const PlannedLine& line) const
{
    const QString supplier = invoice.invoice.sellerKey();
    for (const Mapping& m : m_pending)
        if (sameKey(m, supplier, line.item, line.unit))
            return &m;
    return nullptr;
}

void InvoiceImportDialog::showLines()
{
    m_showing = true;
    lines->setRowCount(0);
    if (m_opened < 0) {
        linesTitle->setText(m_plan.invoices.empty()
                                ? QStringLiteral("Arve ridade nägemiseks valige arve (Enter või topeltklõps).")
                                : QStringLiteral("Valitud real ei ole arvet."));
        m_showing = false;
        return;
    }
    const PlannedInvoice& p = m_plan.invoices[size_t(m_opened)];
    // The supplier's words shown as they are: an "&" of theirs is no mnemonic.
    const auto literal = [](QString text) { return text.replace(u'&', QStringLiteral("&&")); };
    QString title = QStringLiteral("A&rve %1 (%2) read").arg(literal(p.invoice.number), literal(p.invoice.sellerName));
    if (!p.notices.isEmpty())
        title += QStringLiteral(" – ") + literal(p.notices.join(u' '));
    linesTitle->setText(title);
    // For an invoice already stored, refused or meant for another institution a mapping would
    // change nothing here, so its lines get no editors.
    const bool canMap = p.state == State::New || p.state == State::NeedsMapping;
    lines->setRowCount(int(p.lines.size()));
    // The last widget in the Tab chain so far. It runs table, foodstuff, factor, next foodstuff
    // and so on, and ends at the store button.
    QWidget* previous = lines;
    for (int row = 0; row < int(p.lines.size()); ++row) {
        const PlannedLine& l = p.lines[size_t(row)];
        lines->setItem(row, ColLine, readOnlyItem(QString::number(l.number), true));
        // Taken from the invoice itself because PlannedLine::item may be the line's name, used as
        // its key when the seller gives no item id. In that case this column stays empty.
        const InvoiceLine* source = invoiceLine(p.invoice, l.number);
        lines->setItem(row, ColItem, readOnlyItem(source ? source->itemId : QString()));
        lines->setItem(row, ColName, readOnlyItem(l.name));
        lines->setItem(row, ColQuantity, readOnlyItem(numberText(l.quantity), true));
        lines->setItem(row, ColUnit, readOnlyItem(l.unit));
        lines->setItem(row, ColCost, readOnlyItem(moneyText(l.costCents), true));
        QString food;
        if (l.mapped)
            food = l.notFood ? kNotFood : QStringLiteral("%1 (%2)").arg(l.foodstuffName).arg(l.foodstuff);
        lines->setItem(row, ColFoodstuff, readOnlyItem(food));
        lines->setItem(row, ColFactor, readOnlyItem(l.mapped && !l.notFood ? factorText(l.factor) : QString(), true));
        // The stock quantity is the invoiced one times the factor: 500 g with the factor 0,001
        // shows 0.5 for a foodstuff kept in kg. It has no meaning for a line that is unmapped or
        // not food.
        lines->setItem(row, ColKogus, readOnlyItem(l.mapped && !l.notFood ? numberText(l.kogus) : QString(), true));
        if (!canMap || !editable(p, l))
            continue;

        auto* combo = new QComboBox;
        combo->setEditable(true);
        // Text typed and confirmed with Enter must not become a new entry, which would appear in
        // every line's list through the shared model.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setModel(m_foodstuffModel);
        auto* completer = new QCompleter(combo->model(), combo);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // Finds the typed text anywhere in the entry, so a foodstuff can be found by a later word
        // of its name or by its ID.
        completer->setFilterMode(Qt::MatchContains);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        combo->setCompleter(completer);
        combo->setToolTip(QStringLiteral("Toiduaine, millena seda artiklit arvestada, või „ei ole toit“"));
        auto* factor = new QLineEdit;
        factor->setAlignment(Qt::AlignRight);
        factor->setPlaceholderText(QStringLiteral("tegur"));
        if (const Mapping* m = pendingFor(p, l)) {
            // findData() gives -1 for a foodstuff that is not in the list; the editor then shows
            // the empty entry.
            combo->setCurrentIndex(std::max(0, combo->findData(m->foodstuff)));
            if (!m->notFood())
                factor->setText(factorText(m->factor));
            const auto offer = m_offers.constFind(keyOf(m->supplier, m->item, m->unit));
            // The explanation is shown only while the factor is still the one offered. Comparing
            // doubles exactly works here, because an accepted offer is copied into the mapping
            // unchanged.
            if (!m->notFood() && offer != m_offers.constEnd() && offer->factor == m->factor)
                factor->setToolTip(QStringLiteral("Pakutud tegur: %1").arg(offer->why));
        }
        // Neither the empty entry (-1) nor "not food" (0) takes a factor.
        factor->setEnabled(combo->currentData().toInt() > 0);
        lines->setCellWidget(row, ColFoodstuff, combo);
        lines->setCellWidget(row, ColFactor, factor);
        setTabOrder(previous, combo);
        setTabOrder(combo, factor);
        previous = factor;
        // activated comes only from the user's own choice and not from setCurrentIndex(). The
        // captured row stays right because the editors are rebuilt whenever the lines are.
        connect(combo, &QComboBox::activated, this, [this, row] { foodstuffChosen(row); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, row, combo] {
            // Text typed and left: the entry it names, or back to what was chosen.
            const int at = combo->findText(combo->currentText(), Qt::MatchFixedString);
            if (at >= 0 && at != combo->currentIndex()) {
                // Setting the index in code does not emit activated, so the choice has to be
                // passed on by hand.
                combo->setCurrentIndex(at);
                foodstuffChosen(row);
            } else if (at < 0) {
                combo->setEditText(combo->itemText(combo->currentIndex()));
            }
        });
        // Also fires when the field is merely left, so factorTyped() has to do nothing when the
        // value is unchanged.
        connect(factor, &QLineEdit::editingFinished, this, [this, row] { factorTyped(row); });
    }
    if (previous != lines)
        setTabOrder(previous, storeButton);
    lines->resizeColumnsToContents();
    lines->setColumnWidth(
        ColFoodstuff, std::max(lines->columnWidth(ColFoodstuff),
                               lines->fontMetrics().horizontalAdvance(QStringLiteral("Kartul, varajane (1234)")) + 40));
    lines->setColumnWidth(ColFactor, std::max(lines->columnWidth(ColFactor), 70));
    m_showing = false;
}

// Gives nullptr for a line without an editor, which callers take as nothing to edit.
QComboBox* InvoiceImportDialog::foodstuffEditor(int lineRow) const
{
    return qobject_cast<QComboBox*>(lines->cellWidget(lineRow, ColFoodstuff));
}

QLineEdit* InvoiceImportDialog::factorEditor(int lineRow) const
{
    return qobject_cast<QLineEdit*>(lines->cellWidget(lineRow, ColFactor));
}

// The close button, Esc and the window's own close mark all end here, so the question about
// unstored mappings cannot be bypassed. After a successful store m_pending is empty and the window
// leaves through accept().
void InvoiceImportDialog::reject()
{
    if (!m_pending.empty()
        && MsgBox(0,
                  QStringLiteral("Artiklite vastavused (%d) on salvestamata: need salvestatakse koos arvetega. "
                                 "Kas sulgeda ikkagi?"),
                  int(m_pending.size()))
               != mrYes)
        return;
    QDialog::reject();
}

// Keeps at most one mapping for a supplier, item and unit. A later choice replaces the earlier
// one, so pendingFor() can stop at the first match.
void InvoiceImportDialog::setPending(const Mapping& mapping)
{
    for (Mapping& m : m_pending)
        if (sameKey(m, mapping.supplier, mapping.item, mapping.unit)) {
            m = mapping;
            return;
        }
    m_pending.push_back(mapping);
}

// Turns the chosen entry into a pending mapping. The empty entry removes the mapping, "not food"
// is recorded at once, and a foodstuff is recorded at once only if a factor can be offered for it.
// Otherwise factorTyped() records it when the user has given the factor.
void InvoiceImportDialog::foodstuffChosen(int lineRow)
{
    if (m_showing || m_opened < 0)
        return;
    QComboBox* combo = foodstuffEditor(lineRow);
    QLineEdit* factor = factorEditor(lineRow);
    if (!combo || !factor)
        return;
    const PlannedInvoice& p = m_plan.invoices[size_t(m_opened)];
    const PlannedLine& l = p.lines[size_t(lineRow)];
    const int id = combo->currentData().toInt();
    // Starts as "not food" with the factor 1, which is already complete for that case; a
    // foodstuff's ID and factor are filled in further down.
    Mapping mapping{p.invoice.sellerKey(), l.item, l.unit, 0, 1, l.name};
    if (id == kNoChoice) {
        // Nothing chosen: the line waits for its foodstuff again.
        const QString supplier = p.invoice.sellerKey();
        const auto before = m_pending.size();
        std::erase_if(m_pending, [&](const Mapping& m) { return sameKey(m, supplier, l.item, l.unit); });
        factor->clear();
        factor->setToolTip(QString());
        factor->setEnabled(false);
        // Planning again is needed only if a mapping was really taken away; otherwise the plan is
        // the same.
        if (m_pending.size() != before)
            replan();
        return;
    }
    factor->setEnabled(id > 0);
    if (id == 0) {
        factor->clear();
        factor->setToolTip(QString());
        setPending(mapping);
        replan();
        return;
    }
    const auto food
        = std::find_if(m_foodstuffs.begin(), m_foodstuffs.end(), [&](const Foodstuff& f) { return f.id == id; });
    const InvoiceLine* source = invoiceLine(p.invoice, l.number);
    const std::optional<FactorOffer> offer
        = food != m_foodstuffs.end() && source ? offeredFactor(*source, food->unit) : std::nullopt;
    if (!offer) {
        // Nothing to offer: the factor is the user's to type.
        const QString unit = food != m_foodstuffs.end() ? food->unit : QString();
        factor->clear();
        factor->setToolTip(QStringLiteral("Sisestage, mitu %1 on üks arve ühik (%2).").arg(unit, l.unit));
        factor->setFocus();
        // No mapping is made with an assumed factor, because a wrong one would put a wrong
        // quantity into stock without anyone noticing.
        return;
    }
    factor->setText(factorText(offer->factor));
    factor->setToolTip(QStringLiteral("Pakutud tegur: %1").arg(offer->why));
    mapping.foodstuff = id;
    mapping.factor = offer->factor;
    // replan() replaces this factor field and its tool tip. The offer is kept by key so that
    // showLines() can explain the factor again in the new one.
    m_offers.insert(keyOf(mapping.supplier, mapping.item, mapping.unit), *offer);
    setPending(mapping);
    replan();
}

// Takes a factor into m_pending only if it is a number above 0 and differs from what is already
// there. The foodstuff is read from the editor and not from the pending mapping, which may not
// exist yet.
void InvoiceImportDialog::factorTyped(int lineRow)
{
    if (m_showing || m_opened < 0)
        return;
    QComboBox* combo = foodstuffEditor(lineRow);
    QLineEdit* factor = factorEditor(lineRow);
    if (!combo || !factor)
        return;
    const int id = combo->currentData().toInt();
    if (id <= 0)
        return; // no factor without a foodstuff
    const PlannedInvoice& p = m_plan.invoices[size_t(m_opened)];
    const PlannedLine& l = p.lines[size_t(lineRow)];
    const Mapping* current = pendingFor(p, l);
    const QString typed = factor->text();
    // Leaving a factor field that was never filled is no mistake, so the user can pass through it
    // without a message.
    if (typed.trimmed().isEmpty() && !current)
        return;
    const std::optional<double> value = parseFactor(typed);
    if (!value || *value <= 0) {
        // Refused: the field goes back to what counts before the message is shown.
        factor->setText(current && current->foodstuff == id ? factorText(current->factor) : QString());
        // "abc" is reported as no number; "0", "-2" and an emptied field get the shorter message.
        if (!value && !typed.trimmed().isEmpty())
            ErrorBox(QStringLiteral("Tegur „%s“ ei ole arv. Tegur peab olema nullist suurem."), typed.trimmed());
        else
            ErrorBox(QStringLiteral("Tegur peab olema nullist suurem."));
        return;
    }
    // Saves a replan(), and with it the rebuilding of all editors, each time the user just tabs
    // through. The foodstuff is compared as well: the same factor for another foodstuff is a new
    // mapping.
    if (current && current->foodstuff == id && current->factor == *value)
        return;
    // The typed factor is the user's own, so the explanation of an offer no longer belongs to it.
    factor->setToolTip(QString());
    setPending(Mapping{p.invoice.sellerKey(), l.item, l.unit, id, *value, l.name});
    replan();
}

// Gives ascending indices into m_plan.invoices, the form storeImport() expects. They are valid
// only for the plan they were taken from.
std::vector<int> InvoiceImportDialog::chosen() const
{
    std::vector<int> result;
    if (!m_loaded)
        return result;
    for (int i = 0; i < int(m_plan.invoices.size()); ++i) {
        const PlannedInvoice& p = m_plan.invoices[size_t(i)];
        if (p.state == State::New && !m_unchecked.contains({p.file, p.place}))
            result.push_back(i);
    }
    return result;
}

void InvoiceImportDialog::updateSummary()
{
    const std::vector<int> picked = chosen();
    storeButton->setEnabled(!picked.empty());
    if (!m_loaded) {
        summary->setText(QStringLiteral("Valige e-arvete failid (XML) või kaust."));
        return;
    }
    int fresh = 0, mapping = 0;
    for (const PlannedInvoice& p : m_plan.invoices) {
        fresh += p.state == State::New;
        mapping += p.state == State::NeedsMapping;
    }
    qint64 cents = 0;
    // Added up in whole cents, so no rounding creeps in. Credits are negative and lower the total:
    // 120.00 and -20.00 make 100.00.
    for (int i : picked)
        cents += m_plan.invoices[size_t(i)].documentCents;
    QString text = QStringLiteral("Arveid %1, neist uusi %2, vastavust vajab %3. Valitud %4 %5 kokku %6 EUR.")
                       .arg(m_plan.invoices.size())
                       .arg(fresh)
                       .arg(mapping)
                       .arg(picked.size())
                       .arg(picked.size() == 1 ? QStringLiteral("arve") : QStringLiteral("arvet"))
                       .arg(moneyText(cents));
    if (!m_plan.fileProblems.isEmpty())
        text += QStringLiteral(" Tagasi lükatud faile %1.").arg(m_plan.fileProblems.size());
    if (!m_pending.empty())
        text += QStringLiteral(" Uusi vastavusi %1: need salvestatakse koos arvetega.").arg(m_pending.size());
    summary->setText(text);
}

// Asks only about the month now open in the program, since that is the one computeOpeningBalance()
// is called for here. Chosen invoices of other months do not raise the question. Returns true only
// when the balance was computed.
bool InvoiceImportDialog::askOpeningBalance(const std::vector<int>& picked)
{
    const bool missing = std::any_of(picked.begin(), picked.end(), [&](int i) {
        const PlannedInvoice& p = m_plan.invoices[size_t(i)];
        return p.documentDate.year() == m_modul.monthStart().year()
               && p.documentDate.month() == m_modul.monthStart().month() && lacksOpeningBalance(p);
    });
    if (!missing || MsgBox(0, QStringLiteral("Algsaldo puudub! Kas soovite arvutada?")) != mrYes)
        return false;
    computeOpeningBalance(m_modul);
    return true;
}

void InvoiceImportDialog::storeClick()
{
    const std::vector<int> picked = chosen();
    if (picked.empty())
        return;
    guarded([&] {
        try {
            // Comes before storing so that the month has its opening balance when the documents
            // arrive. The result is not used: answering no does not stop the import.
            askOpeningBalance(picked);
            Plan stored;
            {
                Session::BusyScope busy;
                // The plan on the screen may be out of date, so storeImport() plans again and its
                // result, not m_plan, says what was stored.
                stored = storeImport(m_modul, m_plan, picked, m_pending);
            }
            int count = 0, firstId = 0;
            qint64 cents = 0;
            for (int i : picked) {
                // The indices were picked in m_plan and are used on the new plan, which is made
                // from the same files in the same order; the test keeps them within its bounds.
                if (i >= int(stored.invoices.size()))
                    continue;
                const PlannedInvoice& p = stored.invoices[size_t(i)];
                if (p.state != State::Imported || p.documentId == 0)
                    continue;
                // The first document counted is the one opened after the window closes.
                if (count++ == 0)
                    firstId = p.documentId;
                cents += p.documentCents;
            }
            // Counted before clearing, for the message below. This point is reached only if
            // storeImport() succeeded, and then the mappings are stored even when no invoice was.
            // After an error they stay pending and the user can try again.
            const int mappings = int(m_pending.size());
            m_pending.clear();
            m_offers.clear();
            if (count == 0) {
                // Stored by another seat meanwhile, a month closed: the list says what each is now.
                m_plan = std::move(stored);
                m_unchecked.clear();
                showPlan();
                QString text = QStringLiteral("Ühtki ostudokumenti ei salvestatud: valitud arved ei olnud enam uued. "
                                              "Nende olek on loetelus.");
                if (mappings > 0)
                    text += QStringLiteral(" Artiklite vastavused (%1) on salvestatud.").arg(mappings);
                // The text goes in as an argument and not as the format, so a percent sign in it
                // could do no harm.
                MsgBox(3, QStringLiteral("%s"), text);
                return;
            }
            QString text = QStringLiteral("Salvestatud %1 %2 kokku %3 EUR.")
                               .arg(count)
                               .arg(count == 1 ? QStringLiteral("ostudokument") : QStringLiteral("ostudokumenti"))
                               .arg(moneyText(cents));
            if (const int left = int(picked.size()) - count; left > 0)
                text += left == 1 ? QStringLiteral(" Üks valitud arve jäi salvestamata, sest see ei olnud enam uus; "
                                                   "selle olek on arvete loetelus.")
                                  : QStringLiteral(" %1 valitud arvet jäi salvestamata, sest need ei olnud enam uued; "
                                                   "nende olek on arvete loetelus.")
                                        .arg(left);
            MsgBox(3, QStringLiteral("%s"), text);
            // The window is closed first, and only then is the stored document opened.
            accept();
            if (m_openDocument)
                m_openDocument(firstId);
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::failureText(QStringLiteral("E-arvete salvestamine ebaõnnestus"), e,
                                               QStringLiteral("Midagi ei salvestatud.")));
        }
    });
}

// ---- Asutuse e-arved

InstitutionInvoiceDialog::InstitutionInvoiceDialog(TDModul& modul, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
{
    setWindowTitle(QStringLiteral("Asutuse e-arved – %1").arg(modul.InstitutionName));
    const InstitutionSettings settings = institutionSettings(modul, modul.InstitutionId);
    registryCode = new QLineEdit(settings.registryCode);
    // The field limits only the length. Whether the code has eight digits is checked by
    // setInstitutionSettings(), which refuses it in words.
    registryCode->setMaxLength(20);
    registryCode->setToolTip(QStringLiteral("Asutuse registrikood (8 numbrit), mis on arvetel ostjana"));
    pricesWithVat = new QCheckBox(QStringLiteral("Ostuhinnad &koos käibemaksuga"));
    pricesWithVat->setChecked(settings.pricesWithVat);
    saveButton = new QPushButton(QStringLiteral("&Salvesta"));
    saveButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Loobu"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Registrikood"), registryCode);
    form->addRow(pricesWithVat);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(saveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Bound to the button's click and not to the box's accepted signal, so that the window closes
    // only after saveClick() has stored the settings.
    connect(saveButton, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InstitutionInvoiceDialog::saveClick()
{
    guarded([&] {
        try {
            setInstitutionSettings(m_modul,
                                   {m_modul.InstitutionId, registryCode->text().trimmed(), pricesWithVat->isChecked()});
            // Not reached when the code is refused, so the window stays open with what was typed
            // and can be corrected.
            accept();
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
        }
    });
}

} // namespace einvoice
