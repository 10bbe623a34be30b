#include "registers/Toiduained.h"

#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/DataSource.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/PageGuard.h"
#include "platform/widgets/UpdateBar.h"
#include "registers/CompositionPanel.h"

#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kAskToStore = QStringLiteral("Toiduaine „%s“ koostis on salvestamata. Kas salvestada?");

} // namespace

TFToiduained::TFToiduained(QWidget* parent)
    : TFRegister(QStringLiteral("Toiduained"), DModul->QToiduaine, true, parent)
{
    // The kitchen adds and corrects foodstuffs but deletes none: documents of others refer to them.
    DModul->QToiduaine.setDeleteAllowed(!DModul->isKitchen());

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    TabSheet1 = new QWidget(Pages);
    body()->removeWidget(IB_Grid1);
    auto* list = new QVBoxLayout(TabSheet1);
    list->setContentsMargins(0, 0, 0, 0);
    list->addWidget(IB_Grid1);
    Koostis = new CompositionPanel(Pages);
    Pages->addTab(TabSheet1, QStringLiteral("Toiduained"));
    Pages->addTab(Koostis, QStringLiteral("Koostis"));
    body()->addWidget(Pages, 1);
    guardPageSwitch(Pages);
    // The list's keys on the list; Ctrl+S on the composition stores the composition.
    IB_UpdateBar1->setShortcutScope({TabSheet1});

    connect(Koostis, &CompositionPanel::storeRequested, this, [this] { guarded([this] { KoostisStore(); }); });
    const auto follow = [this] { guarded([this] { followFoodstuff(); }); };
    connect(DSource, &DataSource::dataSetChanged, this, follow);
    connect(DSource, &DataSource::currentRowChanged, this, follow);
    connect(DSource, &DataSource::rowsReset, this, follow);
    connect(DSource, &DataSource::stateChanged, this, follow);
    connect(DSource, &DataSource::rowChanged, this, [this, follow](int row) {
        if (DataSet* ds = DSource->dataSet(); ds && row == ds->currentRow())
            follow();
    });
    resize(760, 460);
}

void TFToiduained::followFoodstuff()
{
    DataSet* ds = DSource->dataSet();
    int id = 0;
    QString name;
    QString unit;
    // A new foodstuff gets its composition once it is stored; an edited one keeps its stored code.
    if (ds && ds->isActive() && ds->currentRow() >= 0 && !ds->isRowInserted(ds->currentRow())) {
        const bool editing = ds->state() == DataSetState::Edit;
        id = (editing ? ds->storedValue(QStringLiteral("ID")) : ds->value(QStringLiteral("ID"))).toInt();
        name = ds->value(QStringLiteral("NIMI")).toString().trimmed();
        unit = ds->value(QStringLiteral("YHIK")).toString();
    }
    if (id == Koostis->foodstuff()) {
        Koostis->setNameAndUnit(name, unit);
        return;
    }
    if (m_returning)
        return;
    if (Koostis->isModified()) {
        const int left = Koostis->foodstuff();
        if (MsgBox(0, kAskToStore, Koostis->foodstuffName()) == mrYes && !Koostis->store()) {
            // Back to the foodstuff being typed, once the move that left it has ended.
            QTimer::singleShot(0, this, [this, left] { returnTo(left); });
            return;
        }
    }
    Koostis->setFoodstuff(id, name, unit);
}

void TFToiduained::returnTo(int foodstuff)
{
    DataSet* ds = DSource->dataSet();
    bool found = false;
    m_returning = true;
    guarded([&] { found = ds && ds->isActive() && ds->locate(QStringLiteral("ID"), foodstuff); });
    m_returning = false;
    // Gone from the list (another search): what was refused cannot stay on show for another one.
    if (!found)
        Koostis->setFoodstuff(0, QString(), QString());
    guarded([this] { followFoodstuff(); });
}

// The foodstuff's own row is stored first: the composition is checked against its stored unit.
void TFToiduained::KoostisStore()
{
    if (DataSet* ds = DSource->dataSet(); ds && ds->isActive() && ds->isEditing()) {
        if (!commitPendingEdits(ds))
            throw Abort();
        ds->checkBrowseMode();
    }
    followFoodstuff();
    Koostis->store();
}

void TFToiduained::postPendingChanges()
{
    TFBaseSimple::postPendingChanges();
    if (!Koostis->isModified())
        return;
    if (MsgBox(0, kAskToStore, Koostis->foodstuffName()) != mrYes) {
        Koostis->revert();
        return;
    }
    if (!Koostis->store()) {
        Pages->setCurrentWidget(Koostis);
        throw Abort();
    }
}

void TFToiduained::discardPendingChanges()
{
    TFBaseSimple::discardPendingChanges();
    Koostis->revert();
}
