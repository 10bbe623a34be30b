#include "documents/DocumentWindow.h"

#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/DataSource.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PageGuard.h"
#include "platform/widgets/SearchBar.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QHBoxLayout* panel(QWidget* page, QVBoxLayout* layout)
{
    auto* widget = new QWidget(page);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(widget);
    return row;
}

} // namespace

TFDocument::TFDocument(const QString& caption, QWidget* parent)
    : TFBaseSimple(parent)
{
    setWindowTitle(caption);
    IB_UpdateBar1->setButtons(UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel);
    IB_SearchBar1->setButtons(SearchBar::Search | SearchBar::Clear);
    connect(IB_UpdateBar1, &UpdateBar::afterAction, this, &TFDocument::IB_UpdateBar1AfterAction);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    TabSheet1 = new QWidget(Pages);
    TabSheet2 = new QWidget(Pages);
    Pages->addTab(TabSheet1, QStringLiteral("Nimekiri"));
    Pages->addTab(TabSheet2, QStringLiteral("Andmed"));
    body()->addWidget(Pages, 1);
    guardPageSwitch(Pages);

    auto* list = new QVBoxLayout(TabSheet1);
    list->setContentsMargins(0, 0, 0, 0);
    Grid = new DbGrid(TabSheet1);
    Grid->setReadOnly(true);
    Grid->setDataSource(DSource);
    list->addWidget(Grid);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { GridCellDblClick(); });
    // Enter on a document opens it, as a double click does.
    connect(Grid, &QAbstractItemView::activated, this, [this] { GridCellDblClick(); });

    auto* data = new QVBoxLayout(TabSheet2);
    data->setContentsMargins(0, 0, 0, 0);
    data->setSpacing(0);
    m_header = panel(TabSheet2, data);
    m_linesPanel = panel(TabSheet2, data);
    m_lines = new DataSource(this);
    IB_NavigationBar2 = new NavigationBar(TabSheet2);
    IB_UpdateBar2 = new UpdateBar(TabSheet2);
    IB_UpdateBar2->setButtons(UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel);
    for (DataBar* bar : std::initializer_list<DataBar*>{IB_NavigationBar2, IB_UpdateBar2}) {
        bar->setDataSource(m_lines);
        m_linesPanel->addWidget(bar);
    }
    m_linesPanel->addStretch();

    QKaup = newDataSet(QStringLiteral("select ID,Nimi , YHIK FROM kaup"));
    QKaup->setReadOnly(true);
    QKaup->columnSettings(QStringLiteral("ID")).label = QStringLiteral("Kood");
    QKaup->columnSettings(QStringLiteral("ID")).width = 52;
    QKaup->columnSettings(QStringLiteral("NIMI")).label = QStringLiteral("Nimetus");
    QKaup->columnSettings(QStringLiteral("NIMI")).caseInsensitive = true;
    QKaup->columnSettings(QStringLiteral("YHIK")).label = QStringLiteral("Ühik");
    QKaup->columnSettings(QStringLiteral("YHIK")).width = 39;
    QKaup->setOrderColumn(QStringLiteral("NIMI"));
    DKaup = new DataSource(this);
    DKaup->setDataSet(QKaup);

    IB_Grid1 = new DbGrid(TabSheet2);
    IB_Grid1->setDataSource(m_lines);
    IB_Grid1->setLineEntry(true);
    IB_Grid1->setLookup(QStringLiteral("KAUP"), QStringLiteral("KAUBANIMI"), QKaup, QStringLiteral("ID"),
                        QStringLiteral("NIMI"));
    data->addWidget(IB_Grid1, 1);
    // The document's keys work on the list and on its own fields, the lines' keys in the lines.
    IB_UpdateBar1->setShortcutScope({TabSheet1, m_header->parentWidget()});
    IB_UpdateBar2->setShortcutScope({IB_Grid1, m_linesPanel->parentWidget()});
    // A new line is typed at once, starting on its foodstuff code.
    connect(IB_UpdateBar2, &UpdateBar::afterAction, this, [this](UpdateBar::Button button) {
        if (button == UpdateBar::Insert)
            IB_Grid1->setFocus();
    });
    resize(640, 440);
}

TFDocument::~TFDocument() = default;

DataSet* TFDocument::newDataSet(const QString& sql)
{
    auto* ds = new DataSet(DModul->Trans, this);
    ds->setSql(sql);
    return ds;
}

QVariant TFDocument::foodstuffColumn(DataSet& lookup, const QString& code, const QString& column)
{
    if (code.isEmpty() || !lookup.isActive())
        return QVariant();
    lookup.setFilter(QStringLiteral("ID=") + code);
    lookup.setFiltered(true);
    lookup.first();
    return lookup.isEmpty() ? QVariant() : lookup.value(column);
}

void TFDocument::showFoodstuffName(DataSet& lines, DataSet& lookup)
{
    lines.recalculate();
    if (!lookup.isActive())
        return;
    const QVariant name
        = foodstuffColumn(lookup, lines.value(QStringLiteral("KAUP")).toString(), QStringLiteral("NIMI"));
    if (name != lines.value(QStringLiteral("KAUBANIMI")))
        lines.setValue(QStringLiteral("KAUBANIMI"), name);
}

void TFDocument::setHeaderFields(const QList<QWidget*>& fields)
{
    m_firstField = fields.value(0);
    m_tabChain = fields;
    m_tabChain << IB_Grid1;
}

// The order is set once the window sits in the main window: moving it there rebuilds the chain.
void TFDocument::showEvent(QShowEvent* event)
{
    TFBaseSimple::showEvent(event);
    for (qsizetype i = 1; i < m_tabChain.size(); ++i)
        setTabOrder(m_tabChain[i - 1], m_tabChain[i]);
}

void TFDocument::GridCellDblClick()
{
    Pages->setCurrentWidget(TabSheet2);
    if (m_firstField)
        m_firstField->setFocus();
}

void TFDocument::IB_UpdateBar1AfterAction(UpdateBar::Button button)
{
    if (button != UpdateBar::Insert)
        return;
    Pages->setCurrentWidget(TabSheet2);
    if (m_firstField)
        m_firstField->setFocus();
}

// The line being typed is saved before its document.
void TFDocument::postPendingChanges()
{
    if (DataSet* lines = m_lines->dataSet(); lines && lines->isActive()) {
        confirmMarkedDeletion(lines);
        if (!commitPendingEdits(lines))
            throw Abort();
        lines->checkBrowseMode();
    }
    TFBaseSimple::postPendingChanges();
}

void TFDocument::discardPendingChanges()
{
    if (DataSet* lines = m_lines->dataSet(); lines && lines->isActive()) {
        discardPendingEdits(lines);
        lines->cancel();
    }
    TFBaseSimple::discardPendingChanges();
}
