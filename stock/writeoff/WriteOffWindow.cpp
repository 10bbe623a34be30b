#include "stock/writeoff/WriteOffWindow.h"

#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "data/rules.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Procedures.h"
#include "platform/fb/Statement.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/ErrorGuard.h"
#include "reports/MahaAkt.h"
#include "stock/StockBooks.h"
#include "stock/Stocktake.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

const QString kNoLines = QStringLiteral("Mahakandmise aktil ei ole ühtegi rida. Sisestage vähemalt üks rida "
                                        "(toiduaine ja kogus) või tühistage akt.");

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

[[noreturn]] void refuse(const QString& text)
{
    ErrorBoxText(text);
    throw Abort();
}

template <class Control>
Control* bound(Control* control, DataSource* source, const char* column)
{
    control->setDataSource(source);
    control->setColumn(QString::fromLatin1(column));
    return control;
}

// Cents as the act rounds them (ties away from zero), so that the window shows the act's values.
qint64 cents(double value)
{
    const double scaled = value * 100;
    const double nudge = std::max(std::abs(scaled), 1.0) * 1e-12;
    return qint64(std::llround(scaled + std::copysign(nudge, scaled)));
}

QString decimalText(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

bool mentions(const fb::DatabaseError& e, const char* text)
{
    return e.message().contains(QString::fromLatin1(text), Qt::CaseInsensitive);
}

// The program's words for a write the database refused: the write-offs' own constraints, then
// the rules' words, and failing those the words of the program's error path. Never the engine's.
QString explainWriteOffError(const fb::DatabaseError& e)
{
    if (QString closed = monthclose::explain(e); !closed.isEmpty())
        return closed;
    if (mentions(e, "FK_MAHA_D_KAUP"))
        return QStringLiteral("Sellise koodiga toiduainet ei ole. Valige toiduaine loendist.");
    if (mentions(e, "FK_MAHA_D_MASTER"))
        return QStringLiteral("Rida ei saa salvestada: selle mahakandmise akti ei ole enam (teine töökoht võis "
                              "selle kustutada).");
    if (mentions(e, "CHK_MAHA_D_KOGUS"))
        return QStringLiteral("Maha kantav kogus peab olema suurem kui 0.");
    if (mentions(e, "CHK_MAHA_D_POHJUS"))
        return QStringLiteral("Sellist mahakandmise põhjust ei ole. Valige põhjus loendist.");
    if (QString rule = explainWriteError(e); !rule.isEmpty())
        return rule;
    return worklock::errorText(e);
}

struct Foodstuff {
    QString name;
    QString unit;
};

std::optional<Foodstuff> foodstuffOf(int code)
{
    fb::Transaction& t = DModul->Trans.current();
    fb::Statement st(t, QStringLiteral("select nimi, yhik from kaup where id = ?"));
    st.setParam(0, code);
    fb::Cursor c = st.open(t);
    if (!c.next())
        return std::nullopt;
    return Foodstuff{c.value(0).toString().trimmed(), c.value(1).toString().trimmed()};
}

// The reasons as rows to pick from, in their own order.
QString reasonsSql()
{
    QStringList rows;
    const QStringList reasons = stocktake::reasons();
    for (qsizetype i = 0; i < reasons.size(); ++i)
        rows << QStringLiteral("select %1 as JRK, cast('%2' as varchar(20)) as POHJUS from rdb$database")
                    .arg(i)
                    .arg(QString(reasons[i]).replace(u'\'', QStringLiteral("''")));
    return rows.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1");
}

} // namespace

TFMaha::TFMaha(QWidget* parent)
    : TFDocument(QStringLiteral("Mahakandmine"), parent)
{
    // --- The documents
    QMahaM = newDataSet(QStringLiteral(
        "SELECT MAHA_M.*, (select inventuur.kuup from inventuur where inventuur.id = maha_m.inventuurid) "
        "as INVENTUURI_KUUP FROM MAHA_M where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
        "order by kuup, id for update"));
    QMahaM->setKeyColumns({QStringLiteral("ID")});
    QMahaM->setGenerator(QStringLiteral("ID"), QStringLiteral("GEN_MAHA"));
    QMahaM->addCalculatedColumn(QStringLiteral("ALLIKAS"), 40);
    struct Column {
        const char* name;
        const char* label;
        int width;
    };
    static const Column documentColumns[] = {
        {"NR", "Nr.", 70},
        {"KUUP", "Kuupäev", 0},
        {"ALLIKAS", "Päritolu", 170},
        {"KOMISJON1", "Komisjon 1", 0},
        {"KOMISJON2", "Komisjon 2", 0},
        {"KOMISJON3", "Komisjon 3", 0},
    };
    QStringList documentOrder;
    for (const Column& c : documentColumns) {
        ColumnSettings& s = QMahaM->columnSettings(QString::fromLatin1(c.name));
        s.label = QString::fromUtf8(c.label);
        s.width = c.width;
        documentOrder << QString::fromLatin1(c.name);
    }
    QMahaM->columnSettings(QStringLiteral("KUUP")).dateOnly = true;
    // Typed here: a write-off. A stocktaking writes its own documents.
    QMahaM->columnSettings(QStringLiteral("LIIK")).defaultValue = 0;
    for (const char* hidden : {"ID", "ASUTUSID", "LIIK", "INVENTUURID", "INVENTUURI_KUUP"})
        QMahaM->columnSettings(QString::fromLatin1(hidden)).hidden = true;
    QMahaM->setColorScheme(true);
    // Also: a new document saved by its own bar has its line being typed saved with it (the data
    // layer stores the lines before it puts the document in its place), never left without it.
    QMahaM->setSortNewRows(true);
    QMahaM->setDeleteAsUnit(true);
    QMahaM->setErrorTranslator(explainWriteOffError);
    QMahaM->beforeOpen = [this](DataSet& ds) { QMahaMBeforeOpen(ds); };
    QMahaM->beforePost = [this](DataSet& ds) { QMahaMBeforePost(ds); };
    QMahaM->afterPost = [this](DataSet& ds) { QMahaMAfterPost(ds); };
    QMahaM->beforeDelete = [this](DataSet& ds) { QMahaMBeforeDelete(ds); };
    QMahaM->calculateField = [this](DataSet& ds, int row, const Field& f) { return QMahaMCalculateField(ds, row, f); };
    // Before the data source hears of it, so that the bars enable by what this document allows.
    connect(QMahaM, &DataSet::currentRowChanged, this, [this] { followDocument(); });
    connect(QMahaM, &DataSet::rowsReset, this, [this] { followDocument(); });
    connect(QMahaM, &DataSet::stateChanged, this, [this] { followDocument(); });
    Grid->setColumnOrder(documentOrder);

    // --- The lines
    DMahaD = linesSource();
    QMahaD
        = newDataSet(QStringLiteral("select ID, MASTER, KAUP, (select nimi from kaup where kaup.id=maha_d.kaup) "
                                    "as KAUBANIMI, KOGUS, POHJUS, MARKUS FROM maha_d order by master, id for update"));
    QMahaD->setMasterLink(DSource, QStringLiteral("MASTER"), QStringLiteral("ID"));
    QMahaD->setGenerator(QStringLiteral("ID"), QStringLiteral("GEN_MAHA"));
    QMahaD->addCalculatedColumn(QStringLiteral("YHIK"), 10);
    QMahaD->addCalculatedColumn(QStringLiteral("HIND"), 20);
    QMahaD->addCalculatedColumn(QStringLiteral("VAARTUS"), 20);
    static const Column lineColumns[] = {
        {"KAUP", "Kood", 64},      {"KAUBANIMI", "Toiduaine", 0}, {"YHIK", "Ühik", 0},  {"KOGUS", "Kogus", 70},
        {"POHJUS", "Põhjus", 110}, {"MARKUS", "Märkus", 170},     {"HIND", "Hind", 70}, {"VAARTUS", "Väärtus", 70},
    };
    QStringList lineOrder;
    for (const Column& c : lineColumns) {
        ColumnSettings& s = QMahaD->columnSettings(QString::fromLatin1(c.name));
        s.label = QString::fromUtf8(c.label);
        s.width = c.width;
        lineOrder << QString::fromLatin1(c.name);
    }
    QMahaD->columnSettings(QStringLiteral("POHJUS")).defaultValue = QStringLiteral("riknenud");
    for (const char* hidden : {"ID", "MASTER"})
        QMahaD->columnSettings(QString::fromLatin1(hidden)).hidden = true;
    QMahaD->setColorScheme(true);
    QMahaD->setTwoStepDelete(true);
    QMahaD->setKeepCurrentRow(true);
    QMahaD->setErrorTranslator(explainWriteOffError);
    QMahaD->beforeOpen = [](DataSet& ds) { monthclose::followClosedState(*DModul, ds); };
    QMahaD->beforePost = [this](DataSet& ds) { QMahaDBeforePost(ds); };
    QMahaD->beforeDelete = [this](DataSet& ds) { QMahaDBeforeDelete(ds); };
    QMahaD->afterDelete = [this](DataSet& ds) { QMahaDAfterDelete(ds); };
    QMahaD->calculateField = [this](DataSet& ds, int row, const Field& f) { return QMahaDCalculateField(ds, row, f); };
    QMahaD->validateField = [this](DataSet& ds, const Field& f) { QMahaDValidateField(ds, f); };
    // Other lines, another document or the rows read again: the averages are read again too.
    connect(QMahaD, &DataSet::rowsReset, this, [this] { m_priceDay = QDate(); });
    DMahaD->setDataSet(QMahaD);
    IB_Grid1->setColumnOrder(lineOrder);

    QCalc = newDataSet(QStringLiteral("select ID , NIMI , YHIK FROM kaup"));
    QCalc->setReadOnly(true);
    QPohjus = newDataSet(reasonsSql());
    QPohjus->setReadOnly(true);
    QPohjus->columnSettings(QStringLiteral("JRK")).hidden = true;
    QPohjus->columnSettings(QStringLiteral("POHJUS")).label = QStringLiteral("Põhjus");
    IB_Grid1->setLookup(QStringLiteral("POHJUS"), QStringLiteral("POHJUS"), QPohjus, QStringLiteral("POHJUS"),
                        QStringLiteral("POHJUS"));

    // --- The document's own fields
    QWidget* header = headerLayout()->parentWidget();
    Docnr = bound(new DbEdit(header), DSource, "NR");
    Label1 = new QLabel(QStringLiteral("&Nr.:"), header);
    Label1->setBuddy(Docnr);
    Kuup = bound(new DbDateEdit(header), DSource, "KUUP");
    Label2 = new QLabel(QStringLiteral("&Kuupäev:"), header);
    Label2->setBuddy(Kuup);
    Komisjon1 = bound(new DbEdit(header), DSource, "KOMISJON1");
    Komisjon2 = bound(new DbEdit(header), DSource, "KOMISJON2");
    Komisjon3 = bound(new DbEdit(header), DSource, "KOMISJON3");
    Label3 = new QLabel(QStringLiteral("Ko&misjon:"), header);
    Label3->setBuddy(Komisjon1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Docnr, Label2, Kuup, Label3, Komisjon1, Komisjon2, Komisjon3})
        headerLayout()->addWidget(w);
    Docnr->setMaximumWidth(90);
    for (DbEdit* member : {Komisjon1, Komisjon2, Komisjon3})
        headerLayout()->setStretchFactor(member, 1);
    setHeaderFields({Docnr, Kuup, Komisjon1, Komisjon2, Komisjon3});

    Allikas = new QLabel(linesPanelLayout()->parentWidget());
    Allikas->setObjectName(QStringLiteral("Allikas"));
    linesPanelLayout()->addWidget(Allikas);

    // --- The act on paper
    PrindiAkt = new QAction(QStringLiteral("Prindi akt"), this);
    PrindiAkt->setObjectName(QStringLiteral("PrindiAkt"));
    PrindiAkt->setStatusTip(QStringLiteral("Valitud dokumendi mahakandmise akt"));
    PrindiAkt->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PrindiAkt->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(PrindiAkt);
    connect(PrindiAkt, &QAction::triggered, this, [this] { printAct(); });
    auto* print = new QToolButton(Panel1);
    print->setDefaultAction(PrindiAkt);
    print->setToolButtonStyle(Qt::ToolButtonTextOnly);
    print->setFocusPolicy(Qt::NoFocus);
    panelLayout()->insertWidget(panelLayout()->count() - 1, print);

    followDocument();
    resize(760, 440);
}

TFMaha::~TFMaha() = default;

void TFMaha::FormShow()
{
    QCalc->open();
    QPohjus->open();
    DSource->setDataSet(QMahaM);
    QMahaM->open();
    QMahaD->open();
    QKaup->open();
    Pages->setCurrentWidget(TabSheet1);
}

void TFMaha::FormClose()
{
    QMahaM->close();
    QMahaD->close();
    QKaup->close();
    QCalc->close();
    QPohjus->close();
}

// --- Whose document

bool TFMaha::fromStocktaking(const DataSet& documents, int row) const
{
    if (row < 0 || row >= documents.rowCount())
        return false;
    return documents.value(row, documents.fieldIndex(QStringLiteral("LIIK"))).toInt() == 1
           || !documents.value(row, documents.fieldIndex(QStringLiteral("INVENTUURID"))).isNull();
}

bool TFMaha::currentFromStocktaking() const
{
    return QMahaM->isActive() && fromStocktaking(*QMahaM, QMahaM->currentRow());
}

QString TFMaha::sourceText(const DataSet& documents, int row) const
{
    if (!fromStocktaking(documents, row))
        return QString();
    QDate day = documents.value(row, documents.fieldIndex(QStringLiteral("INVENTUURI_KUUP"))).toDate();
    if (!day.isValid())
        day = documents.value(row, documents.fieldIndex(QStringLiteral("KUUP"))).toDate();
    const bool surplus = documents.value(row, documents.fieldIndex(QStringLiteral("LIIK"))).toInt() == 1;
    return QStringLiteral("Inventuur %1%2").arg(dayText(day), surplus ? QStringLiteral(", ülejääk") : QString());
}

void TFMaha::refuseStocktaking() const
{
    refuse(QStringLiteral("See dokument on kirjutatud inventuuriga (%1): seda ei saa siin muuta ega kustutada.")
               .arg(sourceText(*QMahaM, QMahaM->currentRow())));
}

// A stocktaking's document is only looked at: its lines, its fields and its deletion are closed,
// and what the window allows follows the current document.
void TFMaha::followDocument()
{
    const bool locked = currentFromStocktaking();
    QMahaM->setDeleteAllowed(!locked);
    QMahaD->setInsertAllowed(!locked);
    QMahaD->setDeleteAllowed(!locked);
    if (m_locked != locked) {
        m_locked = locked;
        IB_Grid1->setReadOnly(locked);
        for (DbEdit* field : {static_cast<DbEdit*>(Docnr), static_cast<DbEdit*>(Kuup), Komisjon1, Komisjon2, Komisjon3})
            field->setDisplayOnly(locked);
    }
    Allikas->setText(locked ? sourceText(*QMahaM, QMahaM->currentRow()) + QStringLiteral(": ainult vaatamiseks")
                            : QString());
    PrindiAkt->setEnabled(canPrint());
}

// A stored write-off has an act; a stocktaking's surplus is no write-off.
bool TFMaha::canPrint() const
{
    if (!QMahaM->isActive() || QMahaM->state() == DataSetState::Insert)
        return false;
    const int row = QMahaM->currentRow();
    return row >= 0 && row < QMahaM->rowCount()
           && QMahaM->value(row, QMahaM->fieldIndex(QStringLiteral("LIIK"))).toInt() == 0;
}

void TFMaha::printAct()
{
    guarded([this] {
        // The act shows what is stored: what is typed is stored first.
        if (!commitPendingEdits(this))
            throw Abort();
        if (QMahaD->isActive())
            QMahaD->checkBrowseMode();
        if (QMahaM->isActive())
            QMahaM->checkBrowseMode();
        if (!canPrint())
            return;
        reports::showWriteOffAct(this, *DModul, QMahaM->value(QStringLiteral("ID")).toInt());
    });
}

// --- The documents' rules

void TFMaha::QMahaMBeforeOpen(DataSet& ds)
{
    TDModul& m = *DModul;
    if (m.InstitutionId == 0)
        refuse(QStringLiteral("Valige asutus"));
    ds.setParam(QStringLiteral("asutus"), m.InstitutionId);
    ds.setParam(QStringLiteral("kuup1"), m.monthStart());
    ds.setParam(QStringLiteral("kuup2"), m.monthEnd());
    monthclose::followClosedState(m, ds);
    // Defaults are no change: a new document nothing was typed into is dropped, not stored.
    const QDate today = QDate::currentDate();
    ds.columnSettings(QStringLiteral("ASUTUSID")).defaultValue = m.InstitutionId;
    ds.columnSettings(QStringLiteral("KUUP")).defaultValue
        = today >= m.monthStart() && today < m.monthEnd() ? today : m.monthStart();
}

void TFMaha::QMahaMBeforePost(DataSet& ds)
{
    TDModul& m = *DModul;
    m_redateLines = false;
    if (ds.state() == DataSetState::Edit && currentFromStocktaking())
        refuseStocktaking();
    const QDate date = ds.value(QStringLiteral("KUUP")).toDate();
    if (!date.isValid())
        refuse(QStringLiteral("Mahakandmise aktil puudub kuupäev."));
    // The stock it is checked against is the selected month's.
    if (date < m.monthStart() || date >= m.monthEnd())
        refuse(QStringLiteral("Kuupäev %1 ei ole valitud kuus (%2): mahakandmise kuupäev peab olema valitud kuus.")
                   .arg(dayText(date), monthclose::monthText(m.monthStart())));
    if (monthclose::isClosed(m, m.InstitutionId, date))
        refuse(monthclose::closedText(date));
    if (ds.state() == DataSetState::Insert) {
        // Stored with its first line only, and only when that line may be stored; what is typed
        // in the line counts, wherever the save came from.
        if (QMahaD->state() == DataSetState::Insert && !commitPendingEdits(QMahaD))
            throw Abort();
        if (QMahaD->state() != DataSetState::Insert || !QMahaD->isModified())
            refuse(kNoLines);
        checkLine(*QMahaD);
        return;
    }
    const QDate stored = ds.storedValue(QStringLiteral("KUUP")).toDate();
    if (stored.isValid() && stored != date) {
        checkLinesOnDate(ds.value(QStringLiteral("ID")).toInt(), stored, date);
        m_redateLines = true;
    }
}

void TFMaha::QMahaMAfterPost(DataSet&)
{
    // Another day has other averages.
    if (std::exchange(m_redateLines, false) && QMahaD->isActive() && !QMahaD->isEditing())
        QMahaD->refresh();
}

void TFMaha::QMahaMBeforeDelete(DataSet& ds)
{
    if (currentFromStocktaking())
        refuseStocktaking();
    if (!std::exchange(m_deleteConfirmed, false)
        && MsgBox(0, QStringLiteral("Kas soovite seda dokumenti kustutada?")) != mrYes)
        throw Abort();
    StoredProc lines(DModul->Trans);
    lines.setSql(QStringLiteral("delete from maha_d where master = :id"));
    lines.setParam(QStringLiteral("ID"), ds.value(QStringLiteral("ID")));
    lines.execute();
}

void TFMaha::deleteCurrentDocument()
{
    m_deleteConfirmed = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_deleteConfirmed};
    QMahaM->deleteRow();
}

QVariant TFMaha::QMahaMCalculateField(DataSet& ds, int row, const Field& field)
{
    if (field.name != QLatin1String("ALLIKAS"))
        return QVariant();
    const QString text = sourceText(ds, row);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A move to another day is checked as the lines are: each foodstuff of the document against what
// the books hold at the end of the new day without this document.
void TFMaha::checkLinesOnDate(int documentId, QDate storedDate, QDate newDate)
{
    struct Lines {
        int first = 0; // one of its lines, left out of the books' walk
        double firstQuantity = 0;
        double total = 0;
    };
    std::map<int, Lines> byFoodstuff;
    fb::Transaction& t = DModul->Trans.current();
    {
        fb::Statement st(t, QStringLiteral("select id, kaup, kogus from maha_d where master = ? and kaup is not null "
                                           "order by id"));
        st.setParam(0, documentId);
        fb::Cursor c = st.open(t);
        while (c.next()) {
            Lines& l = byFoodstuff[c.value(1).toInt()];
            if (l.first == 0) {
                l.first = c.value(0).toInt();
                l.firstQuantity = c.value(2).toDouble();
            }
            l.total += c.value(2).toDouble();
        }
    }
    for (const auto& [foodstuff, l] : byFoodstuff) {
        const double held = stockbooks::of(t, DModul->InstitutionId, newDate, foodstuff, l.first).quantity;
        // The walk still has the document on its stored day: its other lines count from then.
        const double onHand = held + (storedDate <= newDate ? l.total - l.firstQuantity : 0.0);
        if (stockbooks::fits(l.total, onHand))
            continue;
        const Foodstuff f = foodstuffOf(foodstuff).value_or(Foodstuff{});
        refuse(stockbooks::tooMuchText(foodstuff, f.name, f.unit, newDate, onHand, l.total));
    }
}

// --- The lines' rules

void TFMaha::checkLine(DataSet& line)
{
    const QVariant code = line.value(QStringLiteral("KAUP"));
    if (code.isNull())
        refuse(QStringLiteral("Mahakandmise real puudub toiduaine. Sisestage toiduaine kood või valige see loendist."));
    const int foodstuff = code.toInt();
    const std::optional<Foodstuff> f = foodstuffOf(foodstuff);
    if (!f)
        refuse(QStringLiteral("Toiduainet koodiga %1 ei ole. Valige toiduaine loendist.").arg(foodstuff));
    const QVariant quantity = line.value(QStringLiteral("KOGUS"));
    if (quantity.isNull())
        refuse(QStringLiteral("Mahakandmise real puudub kogus (toiduaine %1 %2).").arg(foodstuff).arg(f->name));
    const double wanted = quantity.toDouble();
    if (!(wanted > 0))
        refuse(QStringLiteral("Maha kantav kogus peab olema suurem kui 0 (toiduaine %1 %2: %3).")
                   .arg(foodstuff)
                   .arg(f->name, line.value(QStringLiteral("KOGUS")).toString().replace(u'.', u',')));
    const QString reason = line.value(QStringLiteral("POHJUS")).toString();
    if (reason.trimmed().isEmpty())
        refuse(QStringLiteral("Mahakandmise real puudub põhjus. Valige põhjus loendist."));
    if (!stocktake::reasons().contains(reason))
        refuse(QStringLiteral("Põhjust „%1“ ei ole. Valige põhjus loendist.").arg(reason));
    // A line whose foodstuff and quantity stay as stored takes nothing more out: its remark or
    // reason is changed whatever happened to the stock since.
    if (line.state() == DataSetState::Edit && line.storedValue(QStringLiteral("KAUP")) == code
        && line.storedValue(QStringLiteral("KOGUS")) == quantity)
        return;
    const QDate day = QMahaM->value(QStringLiteral("KUUP")).toDate();
    // The line's own stored quantity is part of the books: it is left out of what it is checked against.
    const QVariant id = line.value(QStringLiteral("ID"));
    const stockbooks::Holding held
        = stockbooks::of(DModul->Trans.current(), DModul->InstitutionId, day, foodstuff,
                         id.isNull() ? std::optional<int>() : std::optional<int>(id.toInt()));
    if (!stockbooks::fits(wanted, held.quantity))
        refuse(stockbooks::tooMuchText(foodstuff, f->name, f->unit, day, held.quantity, wanted));
}

void TFMaha::QMahaDBeforePost(DataSet& ds)
{
    // Stored already, with its new document.
    if (ds.state() != DataSetState::Insert && ds.state() != DataSetState::Edit)
        return;
    if (currentFromStocktaking())
        refuseStocktaking();
    checkLine(ds);
}

void TFMaha::QMahaDBeforeDelete(DataSet& ds)
{
    if (currentFromStocktaking()) {
        ds.cancel();
        refuseStocktaking();
    }
    if (ds.rowCount() > 1)
        return;
    if (MsgBox(0, QStringLiteral("See on akti viimane rida: ilma ridadeta akti ei jäeta. Kas kustutada kogu akt?"))
        != mrYes) {
        ds.cancel();
        throw Abort();
    }
    m_dropDocument = true;
}

void TFMaha::QMahaDAfterDelete(DataSet&)
{
    if (std::exchange(m_dropDocument, false))
        deleteCurrentDocument();
}

std::optional<double> TFMaha::priceOf(int foodstuff)
{
    if (!QMahaM->isActive() || QMahaM->currentRow() < 0)
        return std::nullopt;
    const QDate day = QMahaM->value(QStringLiteral("KUUP")).toDate();
    if (!day.isValid())
        return std::nullopt;
    if (day != m_priceDay) {
        m_prices.clear();
        try {
            for (const stockbooks::Holding& h : stockbooks::at(DModul->Trans.current(), DModul->InstitutionId, day))
                m_prices[h.foodstuff] = h.price;
        } catch (const fb::Error&) {
            // Shown blank; a read that fails says so where the user acts, not while a grid paints.
            return std::nullopt;
        }
        m_priceDay = day;
    }
    const auto p = m_prices.find(foodstuff);
    // Nothing bought in the month: nothing to take out, at no price.
    return p == m_prices.end() ? 0.0 : p->second;
}

QVariant TFMaha::QMahaDCalculateField(DataSet& ds, int row, const Field& field)
{
    const QVariant code = ds.value(row, ds.fieldIndex(QStringLiteral("KAUP")));
    if (code.isNull())
        return QVariant();
    if (field.name == QLatin1String("YHIK"))
        return foodstuffColumn(*QCalc, code.toString(), QStringLiteral("YHIK"));
    const std::optional<double> price = priceOf(code.toInt());
    if (!price)
        return QVariant();
    if (field.name == QLatin1String("HIND"))
        return decimalText(*price, 4);
    if (field.name == QLatin1String("VAARTUS")) {
        const QVariant quantity = ds.value(row, ds.fieldIndex(QStringLiteral("KOGUS")));
        if (quantity.isNull())
            return QVariant();
        return decimalText(double(cents(quantity.toDouble() * *price)) / 100, 2);
    }
    return QVariant();
}

void TFMaha::QMahaDValidateField(DataSet& ds, const Field& field)
{
    if (field.name != QLatin1String("KAUP"))
        return;
    showFoodstuffName(ds, *QCalc);
}

// --- Closing

int TFMaha::emptyStoredDocument()
{
    if (!QMahaM->isActive() || QMahaM->isReadOnly() || QMahaM->state() != DataSetState::Browse
        || QMahaM->currentRow() < 0 || currentFromStocktaking())
        return 0;
    const int id = QMahaM->value(QStringLiteral("ID")).toInt();
    fb::Transaction& t = DModul->Trans.current();
    fb::Statement st(t, QStringLiteral("select count(*) from maha_m m where m.id = ? "
                                       "and not exists (select 1 from maha_d d where d.master = m.id)"));
    st.setParam(0, id);
    fb::Cursor c = st.open(t);
    return c.next() && c.value(0).toInt() > 0 ? id : 0;
}

// A document is not left without lines: a new one nothing was stored of is given up, a stored
// one deleted, when the user says so; otherwise the window stays open on it.
void TFMaha::postPendingChanges()
{
    if (QMahaM->isActive() && QMahaM->state() == DataSetState::Insert
        && (QMahaD->state() != DataSetState::Insert || !QMahaD->isModified())) {
        if (!commitPendingEdits(QMahaM))
            throw Abort();
        if (QMahaM->isModified()
            && MsgBox(0, QStringLiteral("Uuel mahakandmise aktil ei ole ühtegi rida. Kas loobuda aktist?")) != mrYes)
            throw Abort();
        discardPendingEdits(QMahaM);
        QMahaM->cancel();
    }
    TFDocument::postPendingChanges();
    if (emptyStoredDocument() == 0)
        return;
    const QString number = QMahaM->value(QStringLiteral("NR")).toString().trimmed();
    const QString day = dayText(QMahaM->value(QStringLiteral("KUUP")).toDate());
    if (MsgBox(0, QStringLiteral("Mahakandmise aktil %s ei ole ühtegi rida. Kas kustutada akt?"),
               number.isEmpty() ? day : QStringLiteral("nr %1 (%2)").arg(number, day))
        != mrYes)
        throw Abort();
    deleteCurrentDocument();
}
