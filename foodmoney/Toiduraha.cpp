/*
 * Builds the window with the eaters list on one page and the selected eater's days on the other,
 * and starts generation and calculation from its buttons. The constructor only lays out and
 * connects; rows are read in FormShow and released in FormClose. Both pages hang on DSource: the
 * first grid shows its rows, and the days follow its current row through the master link in
 * EatingDays. The click handlers pass the work on to m_days and calculateFoodMoney.
 */
#include "foodmoney/Toiduraha.h"

#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"
#include "platform/dataset/Abort.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbLabel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PageGuard.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/UpdateBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A short calculation shows only the busy cursor; a longer one shows its progress too.
constexpr int kProgressDelayMs = 400;

// The button never takes the keyboard focus, so a click leaves a cell editor in the grid open; a
// handler that needs the typed value has to save it itself.
QToolButton* flatButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    return b;
}

QLabel* boldValue(DbLabel* label)
{
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TFToiduraha::TFToiduraha(QWidget* parent)
    : TFBaseSimple(parent)
{
    setWindowTitle(QStringLiteral("Toiduraha arvutus"));
    // The window owns m_days as its QObject parent; QPaevad and DPaevad only point at its members
    // and must not be deleted.
    m_days = new EatingDays(*DModul, *DSource, this);
    QPaevad = &m_days->QPaevad;
    DPaevad = &m_days->DPaevad;

    IB_UpdateBar1->hide();
    IB_SearchBar1->hide();
    SpeedButton2 = flatButton(Panel1, QStyle::SP_FileDialogDetailedView,
                              QStringLiteral("Söögikordade genereerimine kõigile sööjatele"));
    Calculation = flatButton(Panel1, QStyle::SP_DialogApplyButton, QStringLiteral("Toiduraha arvutus"));
    // The index of the panel's last item, so both buttons land before it: with five items they go
    // in at 4 and 5 and the last item moves to 6.
    const int stretch = panelLayout()->count() - 1;
    panelLayout()->insertWidget(stretch, SpeedButton2);
    panelLayout()->insertWidget(stretch + 1, Calculation);

    Pages = new QTabWidget(this);
    TabSheet1 = new QWidget;
    auto* list = new QVBoxLayout(TabSheet1);
    list->setContentsMargins(0, 0, 0, 0);
    IB_Grid1 = new DbGrid(TabSheet1);
    IB_Grid1->setDataSource(DSource);
    list->addWidget(IB_Grid1);
    Pages->addTab(TabSheet1, QStringLiteral("Nimekiri"));

    TabSheet2 = new QWidget;
    auto* page = new QVBoxLayout(TabSheet2);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* header = new QWidget(TabSheet2);
    auto* headerLayout = new QHBoxLayout(header);
    GruppText = new DbLabel(header);
    GruppText->setDataSource(DSource);
    GruppText->setColumn(QStringLiteral("GRUPP"));
    NimiText = new DbLabel(header);
    NimiText->setDataSource(DSource);
    NimiText->setColumn(QStringLiteral("NIMI"));
    headerLayout->addWidget(new QLabel(QStringLiteral("Grupp:"), header));
    headerLayout->addWidget(boldValue(GruppText));
    headerLayout->addSpacing(24);
    headerLayout->addWidget(new QLabel(QStringLiteral("Nimi:"), header));
    headerLayout->addWidget(boldValue(NimiText), 1);
    page->addWidget(header);

    auto* tools = new QWidget(TabSheet2);
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 2);
    IB_NavigationBar2 = new NavigationBar(tools);
    IB_NavigationBar2->setDataSource(DPaevad);
    IB_UpdateBar2 = new UpdateBar(tools);
    IB_UpdateBar2->setButtons(UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel);
    IB_UpdateBar2->setDataSource(DPaevad);
    SpeedButton1 = flatButton(tools, QStyle::SP_FileDialogDetailedView,
                              QStringLiteral("Söögikordade genereerimine valitud sööjale"));
    toolsLayout->addWidget(IB_NavigationBar2);
    toolsLayout->addWidget(IB_UpdateBar2);
    toolsLayout->addWidget(SpeedButton1);
    toolsLayout->addStretch();
    page->addWidget(tools);

    IB_Grid2 = new DbGrid(TabSheet2);
    IB_Grid2->setDataSource(DPaevad);
    page->addWidget(IB_Grid2, 1);
    IB_UpdateBar1->setShortcutScope({TabSheet1});
    IB_UpdateBar2->setShortcutScope({TabSheet2});
    Pages->addTab(TabSheet2, QStringLiteral("Andmed"));
    body()->addWidget(Pages, 1);
    guardPageSwitch(Pages);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(Calculation, &QToolButton::clicked, this, [this] { guarded([this] { CalculationClick(); }); });
    resize(680, 420); // the eaters' columns in sight
}

// Master before detail: the eaters are opened first, so the days have a current eater to be read
// for. Opening the days also sets their month, in QPaevadBeforeOpen.
void TFToiduraha::FormShow()
{
    Pages->setCurrentWidget(TabSheet1);
    DSource->setDataSet(&DModul->QLapsedSel);
    DModul->QLapsedSel.open();
    QPaevad->open();
}

void TFToiduraha::FormClose()
{
    // The days first: closing the eaters would have them read for no eater.
    QPaevad->close();
    DModul->QLapsedSel.close();
}

// Works from the inside out: text still in a cell editor goes into the row, then the row is
// stored, then the base class has its turn. A refusal throws, so neither the later steps nor the
// caller's work runs.
void TFToiduraha::postPendingChanges()
{
    if (QPaevad->isActive()) {
        if (!commitPendingEdits(QPaevad))
            throw Abort();
        QPaevad->checkBrowseMode();
    }
    TFBaseSimple::postPendingChanges();
}

void TFToiduraha::discardPendingChanges()
{
    if (QPaevad->isActive()) {
        discardPendingEdits(QPaevad);
        QPaevad->cancel();
    }
    TFBaseSimple::discardPendingChanges();
}

// The result is not needed, as the job shows its own errors. An edited day is not saved here:
// generateForSelected cancels it once the user agrees to replace the days.
void TFToiduraha::SpeedButton1Click()
{
    m_days->generateForSelected();
}

// Here an edited day is kept: generateForAllNew stores it inside its unit of work.
void TFToiduraha::SpeedButton2Click()
{
    m_days->generateForAllNew();
}

void TFToiduraha::CalculationClick()
{
    // The calculation counts the days as stored: a day being edited is saved first.
    postPendingChanges();
    std::unique_ptr<QProgressDialog> dialog;
    // The dialog is created at the first report because the total is known only then.
    calculateFoodMoney(*DModul, [&](int done, int total) {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(QStringLiteral("Toiduraha arvutus"), QString(), 0, total, this);
            // setValue lets a modal dialog process events, so the modality is what keeps the user
            // from clicking in other windows during the run.
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setCancelButton(nullptr);
            dialog->setMinimumDuration(kProgressDelayMs);
        }
        dialog->setValue(done);
    });
}
