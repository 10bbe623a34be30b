#include "data/rules.h"

#include "data/ReferenceNumber.h"
#include "platform/messages/Messages.h"
#include "data/database.h"
#include "data/MonthClosing.h"
#include "data/OpeningBalance.h"
#include "platform/dataset/Abort.h"

namespace {

TDModul* M = nullptr;

void QLapsedBeforeOpen(DataSet& ds)
{
    if (M->InstitutionId == 0) {
        ErrorBox(QStringLiteral("Valige asutus"));
        throw Abort();
    }
    ds.setParam(QStringLiteral("asutus"), M->InstitutionId);
    if (ds.paramCount() >= 2) {
        ds.setParam(QStringLiteral("KUUP1"), QDateTime(M->monthStart(), QTime(0, 0)));
        ds.setParam(QStringLiteral("KUUP2"), QDateTime(M->monthEnd(), QTime(0, 0)));
    }
}

void QLaduAfterInsert(DataSet& ds)
{
    ds.setValue(QStringLiteral("PAEVAD"), QStringLiteral("ETKNR"));
}

void QLapsedAfterInsert(DataSet& ds)
{
    ds.setValue(QStringLiteral("ASUTUSID"), M->InstitutionId);
    if (ds.fieldIndex(QStringLiteral("SOOGID")) >= 0)
        ds.setValue(QStringLiteral("SOOGID"), M->MealPattern);
    if (ds.fieldIndex(QStringLiteral("PAEVAD")) >= 0)
        ds.setValue(QStringLiteral("PAEVAD"), M->DayPattern);
}

void QOstMAfterInsert(DataSet& ds)
{
    ds.setValue(QStringLiteral("ASUTUSID"), M->InstitutionId);
    ds.setValue(QStringLiteral("LAOJAAK"), 0);
    ds.setValue(QStringLiteral("KUUP"), M->monthStart());
}

void QMyykMAfterInsert(DataSet& ds)
{
    ds.setValue(QStringLiteral("ASUTUSID"), M->InstitutionId);
    ds.setValue(QStringLiteral("KUUP"), M->monthStart());
}

void QLaduBeforePost(DataSet& ds)
{
    static const QString meals = QStringLiteral("HLOÕ");
    static const QString days = QStringLiteral("ETKNRLP");
    for (QChar c : ds.value(QStringLiteral("SOOGID")).toString())
        if (!meals.contains(c)) {
            ErrorBox(QStringLiteral("Tundmatu toidukord: %c"), c);
            throw Abort();
        }
    for (QChar c : ds.value(QStringLiteral("PAEVAD")).toString())
        if (!days.contains(c)) {
            ErrorBox(QStringLiteral("Tundmatu nädalapäev: %c"), c);
            throw Abort();
        }
}

bool deletingDocument = false;

// The lines go first, each through the line dataset when it shows this document (so its rules
// and its display follow), otherwise with one statement; the caller's unit of work makes the
// lines and the document one change.
void deleteLines(DataSet* lines, DataSet& document, const QString& table)
{
    const QVariant id = document.value(QStringLiteral("ID"));
    deletingDocument = true;
    struct Reset {
        ~Reset() { deletingDocument = false; }
    } reset;
    if (lines && lines->isActive() && lines->masterSource() && lines->masterSource()->dataSet() == &document) {
        const bool twoStep = lines->twoStepDelete();
        lines->setTwoStepDelete(false);
        struct Restore {
            DataSet* ds;
            bool on;
            ~Restore() { ds->setTwoStepDelete(on); }
        } restore{lines, twoStep};
        lines->first();
        while (!lines->isEmpty())
            lines->deleteRow();
    }
    StoredProc rest(M->Trans);
    rest.setSql(QStringLiteral("delete from %1 where master = :id").arg(table));
    rest.setParam(QStringLiteral("ID"), id);
    rest.execute();
}

void confirmDocumentDelete()
{
    if (MsgBox(0, QStringLiteral("Kas soovite seda dokumenti kustutada?")) != mrYes)
        throw Abort();
}

void QOstMBeforeDelete(DataSet& ds)
{
    confirmDocumentDelete();
    deleteLines(&M->QOstD, ds, QStringLiteral("ost_d"));
}

void QMyykMBeforeDelete(DataSet& ds)
{
    confirmDocumentDelete();
    deleteLines(M->QMyykD, ds, QStringLiteral("myyk_d"));
}

// A column of the foodstuff with this code, through the unit lookup QCalc.
QVariant foodstuffColumn(const QString& code, const QString& column)
{
    if (code.isEmpty() || !M->QCalc.isActive())
        return QVariant();
    M->QCalc.setFilter(QStringLiteral("ID=") + code);
    M->QCalc.setFiltered(true);
    M->QCalc.first();
    return M->QCalc.isEmpty() ? QVariant() : M->QCalc.value(column);
}

QVariant QOstDCalculateField(DataSet& ds, int row, const Field& field)
{
    if (field.name != QLatin1String("YHIK"))
        return QVariant();
    return foodstuffColumn(ds.value(row, ds.fieldIndex(QStringLiteral("KAUP"))).toString(), QStringLiteral("YHIK"));
}

void QOstDValidateField(DataSet& ds, const Field& field)
{
    if (field.name != QLatin1String("KAUP"))
        return;
    ds.recalculate();
    // A typed code shows its foodstuff's name at once, as picking the name does.
    if (!M->QCalc.isActive())
        return;
    const QVariant name = foodstuffColumn(ds.value(QStringLiteral("KAUP")).toString(), QStringLiteral("NIMI"));
    if (name != ds.value(QStringLiteral("KAUBANIMI")))
        ds.setValue(QStringLiteral("KAUBANIMI"), name);
}

// A purchase line says what came, how much and for what sum. The opening balance's lines are
// the computed stock, which may have come to nothing: they are not typed and not checked here.
void QOstDBeforePost(DataSet& ds)
{
    const DataSet& document = M->QOstM;
    if (document.isActive() && document.currentRow() >= 0 && document.value(QStringLiteral("LAOJAAK")).toInt() != 0)
        return;
    const QVariant quantity = ds.value(QStringLiteral("KOGUS"));
    QString missing;
    if (ds.value(QStringLiteral("KAUP")).isNull())
        missing = QStringLiteral("Ostu real puudub toiduaine. Sisestage toiduaine kood või valige see loendist.");
    else if (quantity.isNull() || quantity.toDouble() == 0)
        missing = QStringLiteral("Ostu real puudub kogus. Kogus ei saa olla 0.");
    else if (ds.value(QStringLiteral("HIND")).isNull())
        missing = QStringLiteral("Ostu real puudub summa.");
    if (missing.isEmpty())
        return;
    ErrorBoxText(missing);
    throw Abort();
}

// The document's total follows its lines: after a line is saved, and after one is deleted.
void updateDocumentTotal(DataSet&)
{
    if (deletingDocument || !M->QOstM.isActive() || M->QOstM.currentRow() < 0)
        return;
    M->COstSumma.setParam(QStringLiteral("ID"), M->QOstM.value(QStringLiteral("ID")));
    M->COstSumma.execute();
    const QVariant summa = M->COstSumma.output(QStringLiteral("SUMMA"));
    emit M->documentTotalChanged(summa.toString());
    M->QOstM.setValue(QStringLiteral("SUMMA"), summa.toDouble());
}

// A document dated outside the month leaves this month's list once it is saved: ask first, once. One
// dated into a closed month is refused.
void confirmDocumentDate(DataSet& document)
{
    const QDate date = document.value(QStringLiteral("KUUP")).toDate();
    if (monthclose::isClosed(*M, M->InstitutionId, date)) {
        ErrorBoxText(monthclose::closedText(date));
        throw Abort();
    }
    if (date.isValid() && date >= M->monthStart() && date < M->monthEnd())
        return;
    // Asked when the date was stored; a later change of the document (its total) asks nothing.
    if (document.state() == DataSetState::Edit && document.storedValue(QStringLiteral("KUUP")).toDate() == date)
        return;
    const int answer = date.isValid()
        ? MsgBox(0, QStringLiteral("Kuupäev %s ei ole valitud kuus (%s). Salvestatud dokument kaob selle kuu "
                                   "nimekirjast. Kas salvestada?"),
                 date.toString(QStringLiteral("dd.MM.yyyy")), M->PeriodText)
        : MsgBox(0, QStringLiteral("Dokumendil ei ole kuupäeva. Salvestatud dokument kaob selle kuu nimekirjast. "
                                   "Kas salvestada?"));
    if (answer != mrYes)
        throw Abort();
}

QString moneyText(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("tühi") : QString::number(v.toDouble(), 'f', 2).replace(u'.', u',');
}

// The payments window wrote over no one: what was typed is named, the row shows what is stored.
QString QTasuChangedElsewhere(DataSet& ds, const std::vector<QVariant>& typed, bool found)
{
    const QString name = typed[size_t(ds.fieldIndex(QStringLiteral("NIMI")))].toString();
    const QString mine = moneyText(typed[size_t(ds.fieldIndex(QStringLiteral("TASUTUD")))]);
    if (!found)
        return QStringLiteral("Sööja „%1“ rida on vahepeal mujal kustutatud. Teie sisestatud tasutud summat %2 "
                              "ei salvestatud.")
            .arg(name, mine);
    return QStringLiteral("Sööja „%1“ rida on vahepeal mujal muudetud (teisel töökohal, panga väljavõtte importi "
                          "või arvutusega). Tasutud on nüüd %2. Teie sisestatud summat %3 ei salvestatud; kui see "
                          "on õige, sisestage see uuesti.")
        .arg(name, moneyText(ds.value(QStringLiteral("TASUTUD"))), mine);
}

bool mentions(const fb::DatabaseError& e, const char* text)
{
    return e.message().contains(QString::fromLatin1(text), Qt::CaseInsensitive);
}

// What still refers to a row that was to be deleted or whose key was to change, or what a new
// row lacks, in words. The engine says the same of a delete and of a key change: the dataset's
// state tells them apart (a change is written in Edit).
QString explain(const fb::DatabaseError& e, bool keyChange)
{
    if (QString closed = monthclose::explain(e); !closed.isEmpty())
        return closed;
    const bool stillUsed = mentions(e, "references are present");
    struct Case {
        const char* constraint;
        const char* whenDeleted;
        const char* whenChanged;
        const char* whenMissing;
    };
    static const Case cases[] = {
        {"FK_LAPS_ASUTUS", "Asutust ei saa kustutada: sellel on veel sööjaid.",
         "Asutuse koodi ei saa muuta: kood on kasutusel sööjate nimekirjas.", "Sellist asutust ei ole."},
        {"FK_OST_M_ASUTUS", "Asutust ei saa kustutada: sellel on veel ostudokumente.",
         "Asutuse koodi ei saa muuta: kood on kasutusel ostudokumentides.", "Sellist asutust ei ole."},
        {"FK_MYYK_M_ASUTUS", "Asutust ei saa kustutada: sellel on veel menüülehti.",
         "Asutuse koodi ei saa muuta: kood on kasutusel menüülehtedel.", "Sellist asutust ei ole."},
        {"FK_ASUTUS_PANK", "Asutust ei saa kustutada: sellel on veel pangaandmed.",
         "Asutuse koodi ei saa muuta: kood on kasutusel asutuse pangaandmetes.", "Sellist asutust ei ole."},
        {"FK_OST_D_KAUP", "Toiduainet ei saa kustutada: see on veel ostudokumentides.",
         "Toiduaine koodi ei saa muuta: kood on kasutusel ostudokumentides.",
         "Sellise koodiga toiduainet ei ole. Valige toiduaine loendist."},
        {"FK_MYYK_D_KAUP", "Toiduainet ei saa kustutada: see on veel menüülehtedel.",
         "Toiduaine koodi ei saa muuta: kood on kasutusel menüülehtedel.",
         "Sellise koodiga toiduainet ei ole. Valige toiduaine loendist."},
        {"FK_OST_D_MASTER", "Ostudokumenti ei saa kustutada: sellel on veel ridu.",
         "Ostudokumendi tunnust ei saa muuta: sellel on ridu.",
         "Rida ei saa salvestada: selle ostudokumenti ei ole enam (teine töökoht võis selle kustutada)."},
        {"FK_MYYK_D_MASTER", "Menüülehte ei saa kustutada: sellel on veel ridu.",
         "Menüülehe tunnust ei saa muuta: sellel on ridu.",
         "Rida ei saa salvestada: selle menüülehte ei ole enam (teine töökoht võis selle kustutada)."},
        {"FK_MAHA_M_ASUTUS", "Asutust ei saa kustutada: sellel on veel mahakandmise akte.",
         "Asutuse koodi ei saa muuta: kood on kasutusel mahakandmise aktides.", "Sellist asutust ei ole."},
        {"FK_INVENTUUR_ASUTUS", "Asutust ei saa kustutada: sellel on veel inventuure.",
         "Asutuse koodi ei saa muuta: kood on kasutusel inventuurides.", "Sellist asutust ei ole."},
        {"FK_MAHA_D_KAUP", "Toiduainet ei saa kustutada: see on veel mahakandmise aktides.",
         "Toiduaine koodi ei saa muuta: kood on kasutusel mahakandmise aktides.",
         "Sellise koodiga toiduainet ei ole. Valige toiduaine loendist."},
        {"FK_INVENTUUR_D_KAUP", "Toiduainet ei saa kustutada: see on veel inventuuri loenduslehel.",
         "Toiduaine koodi ei saa muuta: kood on kasutusel inventuuri loenduslehel.",
         "Sellise koodiga toiduainet ei ole. Valige toiduaine loendist."},
        {"FK_SOOGIPAEVAD_LAPS", "Sööjat ei saa kustutada: tal on veel söögipäevi.",
         "Sööja koodi ei saa muuta: kood on kasutusel söögipäevades.", "Sellist sööjat ei ole."},
        {"FK_TASU_LAPS", "Sööjat ei saa kustutada: tal on veel toiduraha arvestusi (tasu, võlg või makseid).",
         "Sööja koodi ei saa muuta: kood on kasutusel toiduraha arvestustes (tasu, võlg või maksed).",
         "Sellist sööjat ei ole."},
    };
    for (const Case& c : cases)
        if (mentions(e, c.constraint))
            return QString::fromUtf8(!stillUsed ? c.whenMissing : keyChange ? c.whenChanged : c.whenDeleted);
    if (mentions(e, "PK_KAUP"))
        return QStringLiteral("Sellise koodiga toiduaine on juba olemas. Valige teine kood.");
    if (mentions(e, "PK_SOOGIPAEVAD"))
        return QStringLiteral("Sellel sööjal on selle kuupäeva söögikorrad juba olemas.");
    return QString();
}

} // namespace

void bindRules(TDModul& modul)
{
    M = &modul;
    for (DataSet* ds : {&modul.QLapsed, &modul.QLapsedSel})
        ds->beforeOpen = QLapsedBeforeOpen;
    // The month's own data: read-only while the month is closed.
    for (DataSet* ds : {&modul.QOstM, &modul.QMyykM, &modul.QTasu})
        ds->beforeOpen = [](DataSet& ds) {
            QLapsedBeforeOpen(ds);
            monthclose::followClosedState(*M, ds);
        };
    modul.QOstD.beforeOpen = [](DataSet& ds) { monthclose::followClosedState(*M, ds); };
    modul.QLadu.afterInsert = QLaduAfterInsert;
    modul.QLapsed.afterInsert = QLapsedAfterInsert;
    modul.QLapsedSel.afterInsert = QLapsedAfterInsert;
    modul.QOstM.afterInsert = QOstMAfterInsert;
    modul.QMyykM.afterInsert = QMyykMAfterInsert;
    modul.QLadu.beforePost = QLaduBeforePost;
    modul.QLapsed.beforePost = QLaduBeforePost;
    modul.QLapsedSel.beforePost = QLaduBeforePost; // the eaters list of the food money window too
    modul.QOstM.beforeDelete = QOstMBeforeDelete;
    modul.QOstM.setDeleteAsUnit(true);
    modul.QMyykM.beforeDelete = QMyykMBeforeDelete;
    modul.QMyykM.setDeleteAsUnit(true);
    modul.QOstD.calculateField = QOstDCalculateField;
    modul.QLapsed.calculateField = [](DataSet& ds, int row, const Field& field) {
        const int id = ds.value(row, ds.fieldIndex(QStringLiteral("ID"))).toInt();
        return field.name == QLatin1String("VIITENR") && id > 0 ? QVariant(billing::eaterReference(id)) : QVariant();
    };
    modul.QOstD.validateField = QOstDValidateField;
    modul.QOstD.beforePost = QOstDBeforePost;
    modul.QTasu.changedElsewhere = QTasuChangedElsewhere;
    modul.QOstD.afterPost = updateDocumentTotal;
    modul.QOstD.afterDelete = updateDocumentTotal;
    modul.QOstM.beforePost = confirmDocumentDate;
    modul.QMyykM.beforePost = confirmDocumentDate;
    modul.QOstM.afterOpen = [&modul](DataSet&) { QOstMAfterOpen(modul); };

    for (DataSet* ds : {&modul.QLadu, &modul.QLapsed, &modul.QLapsedSel, &modul.QToiduaine, &modul.QOstM,
                        &modul.QOstD, &modul.QMyykM, &modul.QTasu})
        ds->setErrorTranslator(
            [ds](const fb::DatabaseError& e) { return explain(e, ds->state() == DataSetState::Edit); });
}

void checkMenuSheetLine(DataSet& line)
{
    for (const char* meal : {"KOGUS1", "KOGUS2", "KOGUS3", "KOGUS4"}) {
        const int i = line.fieldIndex(QString::fromLatin1(meal));
        if (i < 0 || line.value(i).toDouble() >= 0)
            continue;
        ErrorBox(QStringLiteral("Menüülehe kogus ei saa olla negatiivne (%s: %s)."),
                 line.fields()[size_t(i)].displayLabel(), line.value(i).toString().replace(u'.', u','));
        throw Abort();
    }
}

QString explainWriteError(const fb::DatabaseError& e)
{
    return explain(e, false);
}
