#include "platform/widgets/NavigationBar.h"

#include "platform/dataset/DataSet.h"

NavigationBar::NavigationBar(QWidget* parent)
    : DataBar(parent)
{
    m_actions = {
        addButton(BarGlyph::First, QStringLiteral("Esimene"), [this] { run([](DataSet& d) { d.first(); }); }),
        addButton(BarGlyph::Prior, QStringLiteral("Eelmine"), [this] { run([](DataSet& d) { d.prior(); }); }),
        addButton(BarGlyph::Next, QStringLiteral("Järgmine"), [this] { run([](DataSet& d) { d.next(); }); }),
        addButton(BarGlyph::Last, QStringLiteral("Viimane"), [this] { run([](DataSet& d) { d.last(); }); }),
    };
    updateButtons();
}

void NavigationBar::updateButtons()
{
    const DataSet* ds = dataSet();
    const bool rows = ds && ds->isActive() && !ds->isEmpty();
    const int row = rows ? ds->currentRow() : -1;
    // Judged by the row as well as by bof/eof: on the first row there is nothing before it,
    // whether or not the dataset has tried to move past it yet.
    const bool back = rows && row > 0 && !ds->bof();
    const bool forward = rows && row < ds->rowCount() - 1 && !ds->eof();
    m_actions[First]->setEnabled(back);
    m_actions[Prior]->setEnabled(back);
    m_actions[Next]->setEnabled(forward);
    m_actions[Last]->setEnabled(forward);
}
