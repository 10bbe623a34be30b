#include "data/database.h"

#include "platform/messages/Messages.h"
#include "data/DatabaseConfig.h"
#include "data/SchemaSteps.h"
#include "data/SignIn.h"
#include "data/WorkLock.h"
#include "data/rules.h"
#include "platform/fb/DatabaseError.h"

#include <QFile>

TDModul* DModul = nullptr;

namespace {

QString resourceText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void label(DataSet& ds, const char* column, const char* text)
{
    ds.columnSettings(QString::fromLatin1(column)).label = QString::fromUtf8(text);
}

void width(DataSet& ds, const char* column, int pixels)
{
    ds.columnSettings(QString::fromLatin1(column)).width = pixels;
}

void hide(DataSet& ds, std::initializer_list<const char*> columns)
{
    for (const char* c : columns)
        ds.columnSettings(QString::fromLatin1(c)).hidden = true;
}

void upper(DataSet& ds, std::initializer_list<const char*> columns)
{
    for (const char* c : columns)
        ds.columnSettings(QString::fromLatin1(c)).upperCase = true;
}

void reportQuery(DataSet& ds, const char* sql)
{
    ds.setSql(QString::fromUtf8(sql));
    ds.setReadOnly(true);
}

} // namespace

QString TDModul::monthName(int month)
{
    static const char* names[] = {"jaanuar", "veebruar", "märts",     "aprill",   "mai",      "juuni",
                                  "juuli",   "august",   "september", "oktoober", "november", "detsember"};
    return month < 1 || month > 12 ? QString() : QString::fromUtf8(names[month - 1]);
}

// One form wherever a month is named: titles, messages, reports and file names.
QString TDModul::periodText(int month, int year)
{
    const QString name = monthName(month);
    return name.isEmpty() ? name : name + u' ' + QString::number(year);
}

TDModul::TDModul(const QString& iniPath, QObject* parent)
    : TDModul(iniPath, fb::Credentials::fromEnvironment(), {}, parent)
{
}

TDModul::TDModul(const QString& iniPath, const fb::Credentials& credentials, fb::Attachment connection,
                 QObject* parent)
    : QObject(parent)
    , Trans(IBConn)
    , QToiduaine(Trans, this)
    , QLadu(Trans, this)
    , QLapsed(Trans, this)
    , QLapsedSel(Trans, this)
    , QOstM(Trans, this)
    , QOstD(Trans, this)
    , QCalc(Trans, this)
    , QMyykM(Trans, this)
    , QTasu(Trans, this)
    , Query1(Trans)
    , CLaojaak(Trans)
    , COstSumma(Trans)
    , PMyykRaport(Trans)
    , PTasuRaport(Trans)
    , PToiduraha(Trans)
    , IBOOst(Trans, this)
    , IBOOstD(Trans, this)
    , IBOMyyk(Trans, this)
    , IBOLaoseis(Trans, this)
    , IBOSoojad(Trans, this)
    , IBOToiduraha(Trans, this)
    , IBOKoond(Trans, this)
    , QVersion(Trans, this)
    , Script1(Trans)
{
    setUpCatalogue();
    bindRules(*this);
    try {
        const DatabaseConfig config = DatabaseConfig::load(iniPath);
        IBConn.setDatabaseName(config.databaseName());
        LockTimeout = config.lockTimeout;
        fb::Credentials signedIn = credentials;
        IBConn.setCredentials(signedIn);
        if (connection.isConnected() && connection.database() == IBConn.databaseName())
            IBConn.adopt(std::move(connection));
        else
            IBConn.adopt(signin::attachInRole(IBConn.databaseName(), signedIn));
        // A connection opened again after a failure comes back in the same role.
        IBConn.setCredentials(signedIn);
        signin::setSignedInCredentials(signedIn);
        // Embedded, everyone is SYSDBA to the engine: the person is the system's user.
        UserName = config.server.isEmpty() ? signin::operatingSystemUser() : signedIn.user;
        Role = signedIn.role;
        signin::nameOperatingSystemUser(IBConn.attachment());
        InstitutionId = 0;
    } catch (const fb::DatabaseError& e) {
        ErrorBoxText(QStringLiteral("Andmebaasiga %1 ei saa ühendust. %2").arg(IBConn.databaseName(), e.plainText()));
    } catch (const fb::Error& e) {
        ErrorBoxText(e.message());
    } catch (const std::exception& e) {
        ErrorBoxText(QString::fromLocal8Bit(e.what()));
    }
}

TDModul::~TDModul()
{
    if (DModul == this)
        DModul = nullptr;
}

void TDModul::setUpCatalogue()
{
    QToiduaine.setSql(QStringLiteral("SELECT * FROM KAUP for update"));
    QToiduaine.setKeyColumns({QStringLiteral("KAUP.ID")});
    label(QToiduaine, "ID", "Kood");
    label(QToiduaine, "NIMI", "Nimi");
    label(QToiduaine, "YHIK", "Ühik");
    QToiduaine.columnSettings(QStringLiteral("ID")).required = true;
    QToiduaine.columnSettings(QStringLiteral("NIMI")).required = true;
    QToiduaine.setColorScheme(true);
    QToiduaine.setTwoStepDelete(true);

    QLadu.setSql(QStringLiteral("SELECT * FROM ASUTUS for update"));
    QLadu.setGenerator(QStringLiteral("ID"), QStringLiteral("GEN_ROW"));
    upper(QLadu, {"SOOGID", "PAEVAD"});
    label(QLadu, "NIMI", "Nimi");
    label(QLadu, "SOOGID", "Toidukorrad (HLOÕ)");
    label(QLadu, "PAEVAD", "Söögipäevad (ETKNRLP)");
    QLadu.columnSettings(QStringLiteral("NIMI")).required = true;
    QLadu.setColorScheme(true);
    QLadu.setTwoStepDelete(true);

    QLapsed.setSql(QStringLiteral("SELECT * FROM laps where asutusid=:asutus order by grupp,nimi for update"));
    QLapsed.setGenerator(QStringLiteral("ID"), QStringLiteral("KLIENT_ID"));
    upper(QLapsed, {"GRUPP", "SOOGID", "PAEVAD"});
    label(QLapsed, "NIMI", "Nimi");
    label(QLapsed, "GRUPP", "Grupp");
    label(QLapsed, "SOOGID", "Söögikorrad (HLOÕ)");
    label(QLapsed, "PAEVAD", "Söögipäevad (ETKNRLP)");
    hide(QLapsed, {"ID", "ASUTUSID", "LIIK"});
    QLapsed.columnSettings(QStringLiteral("NIMI")).required = true;
    QLapsed.setColorScheme(true);
    QLapsed.setTwoStepDelete(true);
    QLapsed.setSortNewRows(true);
    // The reference number parents pay with, made from the eater's id: shown, never typed.
    QLapsed.addCalculatedColumn(QStringLiteral("VIITENR"), 20);
    label(QLapsed, "VIITENR", "Viitenumber");

    QLapsedSel.setSql(QStringLiteral("SELECT * FROM laps where asutusid=:asutus order by grupp,nimi"));
    QLapsedSel.setGenerator(QStringLiteral("ID"), QStringLiteral("KLIENT_ID"));
    upper(QLapsedSel, {"GRUPP", "SOOGID", "PAEVAD"});
    label(QLapsedSel, "NIMI", "Nimi");
    label(QLapsedSel, "GRUPP", "Grupp");
    label(QLapsedSel, "SOOGID", "Söögikorrad (HLOÕ)");
    label(QLapsedSel, "PAEVAD", "Söögipäevad (ETKNRLP)");
    hide(QLapsedSel, {"ID", "ASUTUSID", "LIIK"});
    QLapsedSel.columnSettings(QStringLiteral("NIMI")).required = true;
    QLapsedSel.setColorScheme(true);
    QLapsedSel.setTwoStepDelete(true);
    QLapsedSel.setSortNewRows(true);

    QOstM.setSql(QStringLiteral("SELECT * FROM OST_M where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
                                "order by laojaak desc,kuup for update"));
    QOstM.setKeyColumns({QStringLiteral("OST_M.ID")});
    QOstM.setGenerator(QStringLiteral("ID"), QStringLiteral("GEN_OST"));
    QOstM.columnSettings(QStringLiteral("KUUP")).dateOnly = true;
    QOstM.columnSettings(QStringLiteral("LAOJAAK")).checkBox = true;
    label(QOstM, "FIRMA", "Hankija");
    label(QOstM, "NR", "Dok.nr.");
    label(QOstM, "SUMMA", "Summa");
    label(QOstM, "KUUP", "Kuupäev");
    label(QOstM, "LAOJAAK", "Algsaldo");
    QOstM.columnSettings(QStringLiteral("SUMMA")).format = QStringLiteral("0.00");
    hide(QOstM, {"ID", "ASUTUSID"});
    QOstM.setColorScheme(true);
    QOstM.setSortNewRows(true);

    QOstD.setSql(QStringLiteral("select  MASTER , KAUP ,(select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi "
                                ", KOGUS , HIND FROM ost_D order by master,kaup for update"));
    QOstD.setKeepCurrentRow(true);
    QOstD.addCalculatedColumn(QStringLiteral("YHIK"), 10);
    label(QOstD, "KAUP", "Kood");
    label(QOstD, "KAUBANIMI", "Toiduaine");
    label(QOstD, "KOGUS", "Kogus");
    label(QOstD, "HIND", "Summa");
    label(QOstD, "YHIK", "Ühik");
    QOstD.columnSettings(QStringLiteral("HIND")).format = QStringLiteral("0.00");
    hide(QOstD, {"MASTER"});
    QOstD.setColorScheme(true);
    QOstD.setTwoStepDelete(true);

    QCalc.setSql(QStringLiteral("select ID , NIMI , YHIK FROM kaup"));
    QCalc.setReadOnly(true);

    QMyykM.setSql(QStringLiteral("SELECT * FROM MYYK_M where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
                                 "order by kuup for update"));
    QMyykM.setKeyColumns({QStringLiteral("ID")});
    QMyykM.setGenerator(QStringLiteral("ID"), QStringLiteral("GEN_MYYK"));
    QMyykM.columnSettings(QStringLiteral("KUUP")).dateOnly = true;
    label(QMyykM, "KUUP", "Kuupäev");
    hide(QMyykM, {"ID", "ASUTUSID"});
    QMyykM.setColorScheme(true);
    QMyykM.setSortNewRows(true);

    QTasu.setSql(QStringLiteral("SELECT LAPSID\n     , GRUPP\n     , NIMI\n     , TASU\n     , VOLG\n"
                                "     , (tasu+volg) as Kokku\n     , TASUTUD\n     , KUUP\nFROM TASU\n"
                                "JOIN LAPS on lapsid=id\nwhere asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2\n"
                                "order by grupp,nimi\nfor update"));
    // Only the paid amount is typed here; it is written only over the value the window read, so
    // that a bank import or another seat's entry made meanwhile is never undone.
    QTasu.setUpdateSql(QStringLiteral("update tasu set tasutud=:tasutud where lapsid=:lapsid and kuup=:kuup "
                                      "and tasutud is not distinct from :old_tasutud"));
    QTasu.setKeepCurrentRow(true);
    QTasu.setInsertAllowed(false);
    QTasu.setDeleteAllowed(false);
    label(QTasu, "NIMI", "Nimi");
    label(QTasu, "GRUPP", "Grupp");
    label(QTasu, "PAEVI", "Päevad");
    label(QTasu, "VOLG", "Võlg");
    label(QTasu, "TASU", "Tasu");
    label(QTasu, "TASUTUD", "Tasutud");
    label(QTasu, "KOKKU", "Kokku");
    width(QTasu, "GRUPP", 51);
    width(QTasu, "TASU", 77);
    width(QTasu, "VOLG", 78);
    width(QTasu, "TASUTUD", 87);
    width(QTasu, "KOKKU", 94);
    width(QTasu, "NIMI", 170);
    // The debt is carried from the month before by the calculation.
    for (const char* c : {"GRUPP", "NIMI", "TASU", "VOLG", "KOKKU"})
        QTasu.columnSettings(QString::fromLatin1(c)).readOnly = true;
    hide(QTasu, {"LAPSID", "KUUP"});

    // Every movement of the range once, in the order and with the values the stock procedure
    // CRT_M_RAPORT walks them (by foodstuff and date, a day's purchases before its use, by document),
    // so that the opening balance carries exactly the stock that procedure values at the month's
    // end. Stock coming in is negative; HIND is the value coming in, the purchase line's total.
    // Empty quantities and totals count as 0; lines of no foodstuff count for none.
    CLaojaak.setSql(QStringLiteral(
        "select kaup,kuup,0 as liik,id as dok,-1*coalesce(kogus,0e0) as kogus,"
        "cast(coalesce(hind,0) as double precision) as hind "
        "from ost_d join ost_m on master=id where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
        "and kaup is not null union all "
        "select kaup,kuup,1,id,"
        "coalesce(kogus1,0e0)+coalesce(kogus2,0e0)+coalesce(kogus3,0e0)+coalesce(kogus4,0e0),0e0 "
        "from myyk_d join myyk_m on master=id where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
        "and kaup is not null "
        "order by 1,2,3,4"));
    COstSumma.setSql(QStringLiteral("EXECUTE PROCEDURE OST_SUMMA ?ID"));
    PMyykRaport.setSql(QStringLiteral("EXECUTE PROCEDURE CRT_M_RAPORT ?ASUTUS, ?KUUP1, ?KUUP2"));
    PTasuRaport.setSql(QStringLiteral("EXECUTE PROCEDURE CRT_TASU_RAPORT ?ASUTUS, ?KUUP1, ?KUUP2"));
    PToiduraha.setSql(QStringLiteral("EXECUTE PROCEDURE TOIDURAHA_ARVUTA ?ASUTUS, ?KUUP1, ?KUUP2"));

    // Every report query orders its rows completely: the same data prints the same, also from a
    // database restored from a backup, whose rows lie in another physical order.
    reportQuery(IBOOst, "SELECT KUUP , FIRMA , NR , LAOJAAK , ID , SUMMA FROM OST_M where asutusid=:asutus "
                        "and kuup>=:kuup1 and kuup<:kuup2 order by laojaak desc,kuup,id");
    DIOst.setDataSet(&IBOOst);
    reportQuery(IBOOstD, "SELECT KAUP , HIND , KOGUS , NIMI , YHIK FROM OST_d JOIN KAUP on kaup=kaup.id "
                         "where master=:id order by kaup,kogus,hind");
    reportQuery(IBOMyyk, "SELECT KUUP , KAUPID , KOGUS , HIND , NIMI , YHIK FROM MYYK_RAPORT JOIN KAUP "
                         "on kaup.id=kaupid order by kuup,kaupid,kogus,hind");
    // MAHA: what was written off less a stocktaking's surplus, at the running average.
    reportQuery(IBOLaoseis, "SELECT L.KAUP , L.KOGUS , L.HIND , L.ASUTUSID , K.NIMI , K.YHIK , "
                            "COALESCE(M.MAHA_SUMMA, 0e0) - COALESCE(M.YLE_SUMMA, 0e0) AS MAHA FROM LAOSEIS L "
                            "JOIN KAUP K on L.KAUP = K.ID LEFT JOIN LAOSEIS_MAHA M on M.ASUTUSID = L.ASUTUSID "
                            "and M.KAUP = L.KAUP where L.asutusid=:asutus order by L.kaup");
    reportQuery(IBOSoojad, "SELECT * FROM SOOK where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 order by kuup");
    reportQuery(IBOToiduraha, "SELECT LAPSID , GRUPP , NIMI , TASU , TASUTUD , PAEVI , VOLG FROM TASU JOIN LAPS "
                              "on lapsid=id where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 order by grupp,nimi,lapsid");
    reportQuery(IBOKoond, "SELECT NIMI , ALGUS , SISSE , VALJA , LOPP FROM KOOND JOIN ASUTUS on id=asutus "
                          "where kuup=:kuup1 order by asutus");

    QVersion.setSql(QStringLiteral("select ver from version for update"));
    QVersion.setReadOnly(true);
    Script1.setScript(resourceText(QStringLiteral(":/sql/upgrade.sql")));
}

void TDModul::saveFeeEdits()
{
    if (QTasu.isActive())
        QTasu.checkBrowseMode();
}

void TDModul::rereadFees()
{
    if (QTasu.isActive() && !QTasu.isEditing())
        QTasu.refresh();
}

bool TDModul::checkSchema()
{
    bool upgraded = false;
    try {
        QVersion.open();
        QVersion.close();
        upgraded = true;
    } catch (...) {
        // Any failure of the probe means the upgrade has not been made.
    }
    try {
        // The upgrade script (Script1's) and then what came after version 301, in tables of their
        // own, statement by statement so that a start stopped half-way is completed by the next.
        schema::runSteps(IBConn.attachment(), !upgraded);
        return true;
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
    } catch (const std::exception& e) {
        ErrorBoxText(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
