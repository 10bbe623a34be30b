/*
 * Keeps a list of the live controls, which join it in their constructor and leave it in their
 * destructor, and walks it to write or drop pending text. A commit stops at the first refusal;
 * texts written before that stay written.
 */
#include "platform/widgets/DataControl.h"

#include "platform/dataset/DataSet.h"

#include <QList>
#include <QWidget>

namespace {

// A static inside the function exists from its first use, whatever the order in which other
// statics are set up.
QList<DataControl*>& controls()
{
    static QList<DataControl*> all;
    return all;
}

template <class Pred>
bool commitWhere(Pred pred)
{
    const QList<DataControl*> all = controls(); // a commit may create or destroy controls
    // The loop runs over the copy but asks the live list, so a control destroyed by an earlier
    // commit is skipped before its pointer is used.
    for (DataControl* c : all)
        if (controls().contains(c) && pred(c) && !c->commitEdit())
            return false;
    return true;
}

} // namespace

DataControl::DataControl()
{
    // Rows are posted from many places (bars, moves, rules); all of them ask the controls first.
    static const bool installed = [] {
        DataSet::setPendingInputHandler([](DataSet& ds) { return commitPendingEdits(&ds); });
        return true;
    }();
    Q_UNUSED(installed);
    controls().append(this);
}

DataControl::~DataControl()
{
    controls().removeAll(this);
}

bool commitPendingEdits(const DataSet* dataSet)
{
    return !dataSet || commitWhere([dataSet](DataControl* c) { return c->boundDataSet() == dataSet; });
}

bool commitPendingEdits(const QWidget* scope)
{
    return commitWhere([scope](DataControl* c) {
        // DataControl is no QWidget, hence the cross cast; a control that is not a widget never
        // matches, and a null scope matches none, which gives true.
        const auto* w = dynamic_cast<const QWidget*>(c);
        return w && scope && (w == scope || scope->isAncestorOf(w));
    });
}

void discardPendingEdits(const DataSet* dataSet)
{
    const QList<DataControl*> all = controls();
    for (DataControl* c : all)
        if (dataSet && controls().contains(c) && c->boundDataSet() == dataSet)
            c->discardEdit();
}
