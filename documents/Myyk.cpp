#include "documents/Myyk.h"

#include "data/MonthClosing.h"
#include "data/database.h"
#include "data/rules.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>

TFMyyk::TFMyyk(QWidget* parent)
    : TFDocument(QStringLiteral("Väljaminekud"), parent)
{
    DMyykD = linesSource();
    QMyykD = newDataSet(QStringLiteral("select  MASTER , KAUP ,(select nimi from kaup where kaup.id=myyk_d.kaup) as "
                                       "kaubanimi , KOGUS1 , KOGUS2 , KOGUS3 , KOGUS4 FROM myyk_D order by master,kaup "
                                       "for update"));
    QMyykD->setMasterLink(DSource, QStringLiteral("MASTER"), QStringLiteral("ID"));
    QMyykD->addCalculatedColumn(QStringLiteral("YHIK"), 10);
    struct Column {
        const char* name;
        const char* label;
        int width;
    };
    static const Column columns[] = {
        {"KAUP", "Kood", 64},    {"KAUBANIMI", "Toiduaine", 0}, {"YHIK", "Ühik", 0},    {"KOGUS1", "Hommik", 64},
        {"KOGUS2", "Lõuna", 70}, {"KOGUS3", "Oode", 71},        {"KOGUS4", "Õhtu", 66},
    };
    QStringList order;
    for (const Column& c : columns) {
        ColumnSettings& s = QMyykD->columnSettings(QString::fromLatin1(c.name));
        s.label = QString::fromUtf8(c.label);
        s.width = c.width;
        order << QString::fromLatin1(c.name);
    }
    // A meal quantity is a number that adds up: a cleared cell is 0, never NULL.
    for (const char* meal : {"KOGUS1", "KOGUS2", "KOGUS3", "KOGUS4"}) {
        ColumnSettings& quantity = QMyykD->columnSettings(QString::fromLatin1(meal));
        quantity.defaultValue = 0;
        quantity.emptyValue = 0;
    }
    QMyykD->columnSettings(QStringLiteral("MASTER")).hidden = true;
    QMyykD->setColorScheme(true);
    QMyykD->setTwoStepDelete(true);
    QMyykD->setKeepCurrentRow(true);
    QMyykD->setErrorTranslator(explainWriteError);
    QMyykD->beforeOpen = [](DataSet& ds) { monthclose::followClosedState(*DModul, ds); };
    QMyykD->calculateField = [this](DataSet& ds, int row, const Field& f) { return QMyykDCalculateField(ds, row, f); };
    QMyykD->validateField = [this](DataSet& ds, const Field& f) { QMyykDValidateField(ds, f); };
    QMyykD->beforePost = checkMenuSheetLine;
    DMyykD->setDataSet(QMyykD);
    IB_Grid1->setColumnOrder(order);

    QCalc = newDataSet(QStringLiteral("select ID , NIMI , YHIK FROM kaup"));
    QCalc->setReadOnly(true);
    DCalc = new DataSource(this);
    DCalc->setDataSet(QCalc);
    DModul->QMyykD = QMyykD;

    QWidget* header = headerLayout()->parentWidget();
    Kuup = new DbDateEdit(header);
    Kuup->setDataSource(DSource);
    Kuup->setColumn(QStringLiteral("KUUP"));
    Label2 = new QLabel(QStringLiteral("&Kuupäev:"), header);
    Label2->setBuddy(Kuup);
    headerLayout()->addWidget(Label2);
    headerLayout()->addWidget(Kuup);
    headerLayout()->addStretch();
    setHeaderFields({Kuup});
}

TFMyyk::~TFMyyk()
{
    if (DModul && DModul->QMyykD == QMyykD)
        DModul->QMyykD = nullptr;
}

void TFMyyk::FormShow()
{
    TDModul& m = *DModul;
    QCalc->open();
    DSource->setDataSet(&m.QMyykM);
    m.QMyykM.open();
    QMyykD->open();
    QKaup->open();
    Pages->setCurrentWidget(TabSheet1);
}

void TFMyyk::FormClose()
{
    DModul->QMyykM.close();
    QMyykD->close();
    QKaup->close();
    QCalc->close();
}

QVariant TFMyyk::QMyykDCalculateField(DataSet& ds, int row, const Field& field)
{
    if (field.name != QLatin1String("YHIK"))
        return QVariant();
    return foodstuffColumn(*QCalc, ds.value(row, ds.fieldIndex(QStringLiteral("KAUP"))).toString(),
                           QStringLiteral("YHIK"));
}

void TFMyyk::QMyykDValidateField(DataSet& ds, const Field& field)
{
    if (field.name != QLatin1String("KAUP"))
        return;
    showFoodstuffName(ds, *QCalc);
}
