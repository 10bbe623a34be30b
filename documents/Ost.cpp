#include "documents/Ost.h"

#include "data/database.h"
#include "platform/widgets/DbCheckBox.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

template <class Control>
Control* bound(Control* control, DataSource* source, const char* column)
{
    control->setDataSource(source);
    control->setColumn(QString::fromLatin1(column));
    return control;
}

QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

} // namespace

TFOst::TFOst(QWidget* parent)
    : TFDocument(QStringLiteral("Ostud"), parent)
{
    DOstD = linesSource();
    QWidget* header = headerLayout()->parentWidget();
    Docnr = bound(new DbEdit(header), DSource, "NR");
    Label1 = labelFor(QStringLiteral("&Dok. nr.:"), Docnr);
    Kuup = bound(new DbDateEdit(header), DSource, "KUUP");
    Label2 = labelFor(QStringLiteral("&Kuupäev:"), Kuup);
    IB_Edit1 = bound(new DbEdit(header), DSource, "FIRMA");
    Label3 = labelFor(QStringLiteral("&Firma:"), IB_Edit1);
    Jaak = bound(new DbCheckBox(QStringLiteral("Laojääk"), header), DSource, "LAOJAAK");
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Docnr, Label2, Kuup, Label3, IB_Edit1, Jaak})
        headerLayout()->addWidget(w);
    headerLayout()->setStretchFactor(IB_Edit1, 1);
    setHeaderFields({Docnr, Kuup, IB_Edit1, Jaak});

    QWidget* linesPanel = linesPanelLayout()->parentWidget();
    Edit1 = bound(new DbEdit(linesPanel), DSource, "SUMMA");
    Edit1->setDisplayOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Label5 = new QLabel(QStringLiteral("Summa:"), linesPanel);
    linesPanelLayout()->addWidget(Label5);
    linesPanelLayout()->addWidget(Edit1);
}

void TFOst::FormShow()
{
    TDModul& m = *DModul;
    m.QCalc.open();
    DSource->setDataSet(&m.QOstM);
    DOstD->setDataSet(&m.QOstD);
    m.QOstD.setMasterLink(DSource, QStringLiteral("MASTER"), QStringLiteral("ID"));
    // Opening the documents runs the opening stock balance when the month has none.
    m.QOstM.open();
    m.QOstD.open();
    QKaup->open();
    Pages->setCurrentWidget(TabSheet1);
}

void TFOst::FormClose()
{
    TDModul& m = *DModul;
    m.QOstM.close();
    m.QOstD.close();
    QKaup->close();
    m.QCalc.close();
    // The lines no longer follow this window's source, which goes with the window.
    m.QOstD.setMasterLink(nullptr, QString(), QString());
}
