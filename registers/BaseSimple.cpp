/*
 * A base window with a panel of three bars that share one DataSource, above which nothing else
 * sits, and a body layout for descendants to fill. The first show restores the placement and then
 * calls FormShow(), which opens the dataset. Closing runs the other way: the pending row is
 * settled first, and only then does FormClose() close the dataset. TFRegister puts a grid in the
 * body and connects it to a dataset given by the caller.
 */
#include "registers/BaseSimple.h"

#include "platform/dataset/DataSource.h"
#include "platform/dataset/Abort.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/UpdateBar.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFBaseSimple::TFBaseSimple(QWidget* parent)
    : QWidget(parent)
{
    DSource = new DataSource(this);
    Panel1 = new QWidget(this);
    m_panelLayout = new QHBoxLayout(Panel1);
    m_panelLayout->setContentsMargins(2, 2, 2, 2);
    IB_NavigationBar1 = new NavigationBar(Panel1);
    IB_UpdateBar1 = new UpdateBar(Panel1);
    IB_UpdateBar1->setButtons(UpdateBar::Edit | UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post |
                              UpdateBar::Cancel);
    IB_SearchBar1 = new SearchBar(Panel1);
    // The list type is spelled out because the three pointers have different classes and share
    // only the base DataBar.
    for (DataBar* bar : std::initializer_list<DataBar*>{IB_NavigationBar1, IB_UpdateBar1, IB_SearchBar1}) {
        bar->setDataSource(DSource);
        m_panelLayout->addWidget(bar);
    }
    m_panelLayout->addStretch();
    IB_UpdateBar1->setShortcutScope({this});
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_body->addWidget(Panel1);
}

TFBaseSimple::~TFBaseSimple() = default;

void TFBaseSimple::showEvent(QShowEvent* event)
{
    if (!FormPlacement1) {
        // The class name is known only now, in the descendant's own show.
        FormPlacement1 = new WindowPlacement(this, QStringLiteral("./kelvo.ini"),
                                             QString::fromLatin1(metaObject()->className()));
        FormPlacement1->restore();
    }
    QWidget::showEvent(event);
    if (!m_shown) {
        // Set before FormShow() runs, so it is called once only: hiding and showing the window
        // again does not reopen the dataset, nor does a failed first try repeat.
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TFBaseSimple::FormShow()
{
    if (DSource->dataSet())
        DSource->dataSet()->open();
}

void TFBaseSimple::FormClose()
{
    if (DSource->dataSet())
        DSource->dataSet()->close();
}

void TFBaseSimple::postPendingChanges()
{
    DataSet* ds = DSource->dataSet();
    if (!ds || !ds->isActive())
        return;
    // The question comes before anything is written, so a deletion the user declines is cancelled
    // before checkBrowseMode() below meets it.
    confirmMarkedDeletion(ds);
    // Text still typed in an editor belongs to the row; refused text keeps the window open.
    if (!commitPendingEdits(ds))
        throw Abort();
    // Last, so that the text just committed from the editors is already in the row.
    ds->checkBrowseMode();
}

void TFBaseSimple::confirmMarkedDeletion(DataSet* dataSet)
{
    if (!dataSet || !dataSet->isActive() || dataSet->state() != DataSetState::Delete)
        return;
    // Any answer but mrYes cancels, so dismissing the box does not delete the row.
    if (MsgBox(0, QStringLiteral("Rida on kustutamiseks märgitud. Kas kustutada?")) != mrYes)
        dataSet->cancel();
}

void TFBaseSimple::discardPendingChanges()
{
    if (DataSet* ds = DSource->dataSet(); ds && ds->isActive()) {
        // Typed text is dropped before cancel(), so that no editor still holds it when the row's
        // changes are given up.
        discardPendingEdits(ds);
        ds->cancel();
    }
}

void TFBaseSimple::closeEvent(QCloseEvent* event)
{
    // A false result, such as after the Abort for refused text, keeps the window and its dataset
    // open. The result of FormClose() below is ignored, so trouble there does not stop the
    // closing.
    if (!guarded([this] { postPendingChanges(); })) {
        event->ignore();
        return;
    }
    guarded([this] { FormClose(); });
    event->accept();
}

TFRegister::TFRegister(const QString& caption, DataSet& dataSet, bool withSearch, QWidget* parent)
    : TFBaseSimple(parent)
{
    setWindowTitle(caption);
    // The bars already listen to DSource, so setting the dataset there serves them and the grid
    // alike. It is opened at the first show, not here.
    DSource->setDataSet(&dataSet);
    IB_SearchBar1->setVisible(withSearch);
    IB_Grid1 = new DbGrid(this);
    IB_Grid1->setDataSource(DSource);
    // Stretch 1 gives the grid the spare height, while the panel keeps its own.
    body()->addWidget(IB_Grid1, 1);
    resize(560, 380);
}
