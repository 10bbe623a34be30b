#include "invoices/InvoiceImport.h"

#include "data/MonthClosing.h"
#include "data/OpeningBalance.h"
#include "data/StoredText.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/text/SpreadsheetCsv.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Win1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace einvoice {

namespace {

// The columns' lengths (step 314 and the purchase documents).
constexpr int kSupplierLength = 40;
constexpr int kItemLength = 100;
constexpr int kUnitLength = 20;
constexpr int kItemNameLength = 200;
constexpr int kNumberLength = 60;
constexpr int kDocumentNumberLength = 20; // OST_M.NR
constexpr int kFirmLength = 60; // OST_M.FIRMA
constexpr int kFileNameLength = 250;

// A key as its column holds it: as it is where it fits, else its start and a digest of the whole,
// so that two long names never share a key and the same name always gets the same one.
QString keyForm(const QString& text, int length)
{
    const QString trimmed = text.trimmed();
    if (storedtext::fits(trimmed, length))
        return trimmed;
    const QByteArray digest = QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    QString start;
    for (QChar c : trimmed.left(length - 17))
        start += fb::win1252::firstUnencodable(QString(c)) == 0 ? c : QChar(u'?');
    return start + u'#' + QString::fromLatin1(digest);
}

QString mapKey(const QString& supplier, const QString& item, const QString& unit)
{
    return supplier + u'\n' + item + u'\n' + unit;
}

QString unitKey(const InvoiceLine& line)
{
    return keyForm(line.unit, kUnitLength);
}

QString supplierKey(const Invoice& invoice)
{
    return keyForm(invoice.sellerKey(), kSupplierLength);
}

struct Foodstuff {
    QString name;
    QString unit;
};

struct Institution {
    int id = 0;
    QString name;
    QString code;
    bool withVat = true;
};

struct Imported {
    int documentId = 0;
    QDate date;
};

// What the database holds that a plan reads, read once per plan.
struct Known {
    std::map<int, Institution> institutions;
    QHash<int, Foodstuff> foodstuffs;
    QHash<QString, Mapping> mappings;
    QHash<QString, Imported> imported; // by supplier key and number
    std::set<QDate> closed;
};

Known readKnown(TDModul& modul, int institutionId, const std::vector<Mapping>& pending)
{
    fb::Transaction& t = modul.Trans.current();
    Known k;
    {
        fb::Statement st(t, QStringLiteral("select a.id, a.nimi, e.regkood, coalesce(e.hind_km, 1) from asutus a "
                                           "left join asutus_earve e on e.asutusid = a.id"));
        fb::Cursor c = st.open(t);
        while (c.next())
            k.institutions[c.value(0).toInt()]
                = {c.value(0).toInt(), c.value(1).toString(), c.value(2).toString().trimmed(), c.value(3).toInt() != 0};
    }
    {
        fb::Statement st(t, QStringLiteral("select id, nimi, yhik from kaup"));
        fb::Cursor c = st.open(t);
        while (c.next())
            k.foodstuffs.insert(c.value(0).toInt(), {c.value(1).toString(), c.value(2).toString().trimmed()});
    }
    for (const Mapping& m : mappings(modul))
        k.mappings.insert(mapKey(m.supplier, m.item, m.unit), m);
    for (const Mapping& m : pending)
        k.mappings.insert(mapKey(m.supplier, m.item, m.unit), m);
    {
        fb::Statement st(t, QStringLiteral("select e.tarnija, e.nr, e.ostid, e.kuup from earve e"));
        fb::Cursor c = st.open(t);
        while (c.next())
            k.imported.insert(c.value(0).toString() + u'\n' + c.value(1).toString(),
                              {c.value(2).toInt(), c.value(3).toDate()});
    }
    if (institutionId != 0)
        k.closed = monthclose::closedMonths(modul, institutionId);
    return k;
}

// ---- Spreading the invoice's total over its food lines

double roundedQuantity(double q)
{
    // quantity × factor in binary floating point leaves tails (0.1 × 3); a purchase line keeps
    // nine decimals, more than any scale weighs.
    return std::round(q * 1e9) / 1e9;
}

// Sums with VAT per line: the line's own VAT where the invoice states it per line, else its
// share of its rate's VAT, spread over the rate's items (lines and document allowances) in
// proportion to their net sums.
std::vector<double> grossSums(const Invoice& inv)
{
    std::map<double, double> base; // net of the items whose VAT is spread, by rate
    std::map<double, qint64> spread; // VAT of the rate not stated per line
    for (const VatGroup& g : inv.vat)
        spread[g.rate] += g.vatCents;
    const double onlyRate = inv.vat.size() == 1 ? inv.vat.front().rate : 0;
    const auto rateOf = [&](const std::optional<double>& r) { return r ? *r : onlyRate; };
    for (const InvoiceLine& l : inv.lines) {
        if (l.vatCents)
            spread[rateOf(l.vatRate)] -= *l.vatCents;
        else
            base[rateOf(l.vatRate)] += double(l.netCents.value_or(0));
    }
    for (const DocumentAllowance& a : inv.allowances)
        base[rateOf(a.vatRate)] += double(a.cents);
    std::vector<double> gross;
    for (const InvoiceLine& l : inv.lines) {
        const double net = double(l.netCents.value_or(0));
        if (l.vatCents) {
            gross.push_back(net + double(*l.vatCents));
            continue;
        }
        const double r = rateOf(l.vatRate);
        const double b = base[r];
        gross.push_back(b != 0 ? net + double(spread[r]) * net / b : net);
    }
    return gross;
}

// The invoice's total with VAT (tax-inclusive, before any prepaid amount), else what its other
// totals give.
qint64 totalWithVat(const Invoice& inv)
{
    if (inv.taxInclusiveCents)
        return *inv.taxInclusiveCents;
    if (inv.payableCents)
        return *inv.payableCents + inv.prepaidCents;
    qint64 sum = inv.taxExclusiveCents.value_or(0);
    if (inv.vatTotalCents)
        return sum + *inv.vatTotalCents;
    for (const VatGroup& g : inv.vat)
        sum += g.vatCents;
    return sum;
}

qint64 totalWithoutVat(const Invoice& inv)
{
    if (inv.taxExclusiveCents)
        return *inv.taxExclusiveCents;
    qint64 sum = 0;
    for (const InvoiceLine& l : inv.lines)
        sum += l.netCents.value_or(0);
    for (const DocumentAllowance& a : inv.allowances)
        sum += a.cents;
    return sum;
}

// Each line's cost in the file's signs. The lines that are not food keep their own sum; the rest
// of the total is spread over the food lines in proportion to their sums, each rounded to the
// cent, the cents left by rounding going to the largest line: so the food lines add up to the
// total less the lines that are not food, to the cent.
std::vector<qint64> lineCosts(const Invoice& inv, const std::vector<bool>& food, bool withVat)
{
    const size_t n = inv.lines.size();
    std::vector<double> weight(n);
    if (withVat) {
        weight = grossSums(inv);
    } else {
        for (size_t i = 0; i < n; ++i)
            weight[i] = double(inv.lines[i].netCents.value_or(0));
    }
    std::vector<qint64> cost(n, 0);
    qint64 target = withVat ? totalWithVat(inv) : totalWithoutVat(inv);
    double foodWeight = 0;
    for (size_t i = 0; i < n; ++i) {
        if (food[i]) {
            foodWeight += weight[i];
        } else {
            cost[i] = qint64(std::llround(weight[i]));
            target -= cost[i];
        }
    }
    qint64 given = 0;
    int largest = -1;
    for (size_t i = 0; i < n; ++i) {
        if (!food[i])
            continue;
        cost[i] = foodWeight != 0 ? qint64(std::llround(double(target) * weight[i] / foodWeight)) : 0;
        given += cost[i];
        if (largest < 0 || std::abs(weight[i]) > std::abs(weight[size_t(largest)]))
            largest = int(i);
    }
    if (largest >= 0)
        cost[size_t(largest)] += target - given;
    return cost;
}

// A credit invoice is stored with negative quantities and sums, whatever the sign its file
// gives them: a UBL CreditNote states positive amounts, an E_Invoice of Type CRE either.
int creditSign(const Invoice& inv)
{
    if (!inv.credit)
        return 1;
    return totalWithVat(inv) > 0 || (totalWithVat(inv) == 0 && totalWithoutVat(inv) > 0) ? -1 : 1;
}

// ---- One invoice

struct Batch {
    QHash<QString, QString> seen; // invoice key → file of its first copy
};

QString fileLabel(const InvoiceFile& file)
{
    return file.path.isEmpty() ? QStringLiteral("(mälu)") : QFileInfo(file.path).fileName();
}

void planLines(PlannedInvoice& p, const Known& known, bool withVat)
{
    const Invoice& inv = p.invoice;
    const QString supplier = supplierKey(inv);
    std::vector<bool> food(inv.lines.size(), true);
    QStringList unmapped;
    for (size_t i = 0; i < inv.lines.size(); ++i) {
        const InvoiceLine& l = inv.lines[i];
        PlannedLine pl;
        pl.number = l.number;
        pl.item = itemKey(l);
        pl.unit = unitKey(l);
        pl.name = l.name;
        const auto m = known.mappings.constFind(mapKey(supplier, pl.item, pl.unit));
        if (m != known.mappings.cend()) {
            if (m->notFood()) {
                pl.mapped = true;
                pl.notFood = true;
                food[i] = false;
            } else if (const auto f = known.foodstuffs.constFind(m->foodstuff); f != known.foodstuffs.cend()) {
                pl.mapped = true;
                pl.foodstuff = m->foodstuff;
                pl.foodstuffName = f->name;
                pl.foodstuffUnit = f->unit;
                pl.factor = m->factor;
            }
        }
        if (!pl.mapped)
            unmapped << QString::number(l.number);
        p.lines.push_back(pl);
    }
    const int sign = creditSign(inv);
    const std::vector<qint64> cost = lineCosts(inv, food, withVat);
    for (size_t i = 0; i < p.lines.size(); ++i) {
        PlannedLine& pl = p.lines[i];
        const InvoiceLine& l = inv.lines[i];
        pl.costCents = cost[i] * sign;
        pl.netCents = l.netCents.value_or(0) * sign;
        double q = l.quantity.value_or(0) * sign;
        // A return line's quantity goes with its sum: both negative.
        if (pl.costCents != 0 && (q < 0) != (pl.costCents < 0))
            q = -q;
        pl.quantity = q;
        pl.kogus = roundedQuantity(q * pl.factor);
        if (pl.notFood)
            p.nonFoodCents += pl.costCents;
        else
            p.documentCents += pl.costCents;
    }
    if (!unmapped.isEmpty()) {
        p.state = State::NeedsMapping;
        p.reason
            = unmapped.size() == 1
                  ? QStringLiteral("Real %1 puudub vastavus toiduainega.").arg(unmapped.front())
                  : QStringLiteral("Ridadel %1 puudub vastavus toiduainega.").arg(unmapped.join(QStringLiteral(", ")));
    } else {
        p.state = State::New;
    }
}

PlannedInvoice planOne(const InvoiceFile& file, int fileIndex, const Invoice& inv, const Known& known,
                       int institutionId, Batch& batch, QHash<QDate, bool>& missingBalance, TDModul& modul)
{
    PlannedInvoice p;
    p.file = fileIndex;
    p.place = inv.placeInFile;
    p.invoice = inv;
    p.documentDate = inv.deliveryDate.isValid() ? inv.deliveryDate : inv.date;
    const auto refuse = [&](const QString& reason) {
        p.state = State::Refused;
        p.reason = reason;
        return p;
    };
    if (!inv.problems.isEmpty())
        return refuse(inv.problems.join(u' '));
    if (inv.number.trimmed().isEmpty())
        return refuse(QStringLiteral("Arve number puudub."));
    if (inv.sellerKey().trimmed().isEmpty())
        return refuse(QStringLiteral("Arvel puuduvad müüja registrikood ja nimi."));
    if (!p.documentDate.isValid())
        return refuse(QStringLiteral("Arve kuupäev puudub."));
    if (inv.lines.empty())
        return refuse(QStringLiteral("Arvel ei ole ühtki rida."));
    const QString number = inv.number.trimmed();
    if (!storedtext::fits(number, kDocumentNumberLength))
        return refuse(QStringLiteral("Arve number „%1“ ei mahu dokumendi numbriks (kuni %2 märki, eesti tähestik).")
                          .arg(storedtext::shortened(number, 40))
                          .arg(kDocumentNumberLength));

    // The buyer's institution, named whatever else is wrong.
    const QString buyer = inv.buyerCode.trimmed();
    for (const auto& [id, inst] : known.institutions)
        if (!buyer.isEmpty() && inst.code == buyer) {
            p.institutionId = id;
            p.institutionName = inst.name;
            if (id == institutionId)
                break;
        }

    const QString key = supplierKey(inv) + u'\n' + number;
    if (const auto done = known.imported.constFind(key); done != known.imported.cend()) {
        p.state = State::Imported;
        p.documentId = done->documentId;
        p.reason = QStringLiteral("Arve on juba imporditud (dokument %1, %2).")
                       .arg(done->documentId)
                       .arg(done->date.toString(QStringLiteral("dd.MM.yyyy")));
        return p;
    }
    if (const auto first = batch.seen.constFind(key); first != batch.seen.cend()) {
        p.state = State::Imported;
        p.reason = QStringLiteral("Sama arve on juba loetelus (fail %1).").arg(*first);
        return p;
    }
    batch.seen.insert(key, fileLabel(file));

    const auto own = known.institutions.find(institutionId);
    const QString ownCode = own != known.institutions.end() ? own->second.code : QString();
    if (ownCode.isEmpty())
        return refuse(QStringLiteral("Asutuse registrikood on määramata (Parameetrid → Asutuse e-arved)."));
    if (buyer.isEmpty())
        return refuse(QStringLiteral("Arvel puudub ostja registrikood."));
    if (buyer != ownCode) {
        p.state = State::OtherInstitution;
        p.reason = p.institutionId != 0
                       ? QStringLiteral("Arve on asutuse „%1“ oma (registrikood %2).").arg(p.institutionName, buyer)
                       : QStringLiteral("Ostja registrikood %1 ei ole ühegi asutuse oma.").arg(buyer);
        return p;
    }
    const QDate month(p.documentDate.year(), p.documentDate.month(), 1);
    if (known.closed.count(month) != 0)
        return refuse(monthclose::closedText(month));

    planLines(p, known, own->second.withVat);

    if (inv.credit)
        p.notices << QStringLiteral("Kreeditarve: kogused ja summad salvestatakse miinusmärgiga.");

    if (!storedtext::fits(inv.sellerName.trimmed(), kFirmLength))
        p.notices << QStringLiteral("Müüja nimi salvestatakse dokumendil kujul „%1“.")
                         .arg(storedtext::storable(inv.sellerName.trimmed(), kFirmLength));
    auto missing = missingBalance.find(month);
    if (missing == missingBalance.end())
        missing = missingBalance.insert(month, openingBalanceMissing(modul.Trans.current(), institutionId, month));
    if (*missing) {
        p.openingBalanceMissing = true;
        p.notices << openingBalanceMissingText(month);
    }
    return p;
}

// ---- Writing

void writeMappings(fb::Transaction& t, const std::vector<Mapping>& list)
{
    if (list.empty())
        return;
    QSet<int> foodstuffs;
    {
        fb::Statement st(t, QStringLiteral("select id from kaup"));
        fb::Cursor c = st.open(t);
        while (c.next())
            foodstuffs.insert(c.value(0).toInt());
    }
    fb::Statement put(t, QStringLiteral("update or insert into earve_kaup (tarnija, artikkel, yhik, kaup, tegur, "
                                        "nimetus, muudetud) values (?, ?, ?, ?, ?, ?, current_timestamp) "
                                        "matching (tarnija, artikkel, yhik)"));
    for (const Mapping& m : list) {
        const QString what = QStringLiteral("„%1“").arg(storedtext::shortened(m.name.isEmpty() ? m.item : m.name, 40));
        if (m.supplier.isEmpty() || m.item.isEmpty())
            throw fb::Error(QStringLiteral("Vastavusel %1 puudub tarnija või artikkel.").arg(what));
        if (!storedtext::fits(m.supplier, kSupplierLength) || !storedtext::fits(m.item, kItemLength)
            || !storedtext::fits(m.unit, kUnitLength))
            throw fb::Error(QStringLiteral("Vastavuse %1 tarnija, artikkel või ühik on liiga pikk.").arg(what));
        if (!m.notFood() && !foodstuffs.contains(m.foodstuff))
            throw fb::Error(QStringLiteral("Toiduainet koodiga %1 ei ole (vastavus %2).").arg(m.foodstuff).arg(what));
        if (!m.notFood() && !(m.factor > 0 && std::isfinite(m.factor)))
            throw fb::Error(QStringLiteral("Vastavuse %1 tegur peab olema nullist suurem.").arg(what));
        put.setParam(0, m.supplier);
        put.setParam(1, m.item);
        put.setParam(2, m.unit);
        put.setParam(3, m.notFood() ? QVariant() : QVariant(m.foodstuff));
        put.setParam(4, m.notFood() ? QVariant() : QVariant(m.factor));
        put.setParam(5, m.name.isEmpty() ? QVariant() : QVariant(storedtext::storable(m.name, kItemNameLength)));
        put.execute(t);
    }
}

int nextId(fb::Transaction& t, const char* generator)
{
    fb::Statement st(t, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(QLatin1String(generator)));
    fb::Cursor c = st.open(t);
    c.next();
    return c.value(0).toInt();
}

int storeFile(fb::Transaction& t, const InvoiceFile& file)
{
    const QString hash = QString::fromLatin1(file.sha256);
    {
        fb::Statement st(t, QStringLiteral("select id from earve_fail where rasi = ?"));
        st.setParam(0, hash);
        fb::Cursor c = st.open(t);
        if (c.next())
            return c.value(0).toInt();
    }
    const int id = nextId(t, "gen_earve");
    fb::Statement st(t, QStringLiteral("insert into earve_fail (id, rasi, nimi, suurus, sisu, aeg) "
                                       "values (?, ?, ?, ?, ?, current_timestamp)"));
    st.setParam(0, id);
    st.setParam(1, hash);
    st.setParam(2, storedtext::storable(fileLabel(file), kFileNameLength));
    st.setParam(3, int(file.bytes.size()));
    st.setParam(4, file.bytes);
    st.execute(t);
    return id;
}

int storeDocument(fb::Transaction& t, const PlannedInvoice& p, int institutionId, int fileId)
{
    const Invoice& inv = p.invoice;
    const int id = nextId(t, "gen_ost");
    fb::Statement head(t, QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                                         "values (?, ?, ?, ?, ?, 0, ?)"));
    head.setParam(0, id);
    head.setParam(1, institutionId);
    head.setParam(2, p.documentDate);
    head.setParam(3, inv.number.trimmed());
    head.setParam(4, storedtext::storable(inv.sellerName.trimmed(), kFirmLength));
    head.setParam(5, QVariant::fromValue(fb::Numeric{p.documentCents, 2}));
    head.execute(t);
    fb::Statement line(t, QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"));
    for (const PlannedLine& l : p.lines) {
        if (l.notFood)
            continue;
        line.setParam(0, id);
        line.setParam(1, l.foodstuff);
        line.setParam(2, l.kogus);
        line.setParam(3, QVariant::fromValue(fb::Numeric{l.costCents, 2}));
        line.execute(t);
    }
    fb::Statement record(t, QStringLiteral("insert into earve (tarnija, nr, asutusid, kuup, ostid, failid, koht, "
                                           "summa, aeg) values (?, ?, ?, ?, ?, ?, ?, ?, current_timestamp)"));
    record.setParam(0, supplierKey(inv));
    record.setParam(1, inv.number.trimmed());
    record.setParam(2, institutionId);
    record.setParam(3, p.documentDate);
    record.setParam(4, id);
    record.setParam(5, fileId);
    record.setParam(6, p.place);
    record.setParam(7, QVariant::fromValue(fb::Numeric{p.documentCents, 2}));
    record.execute(t);
    return id;
}

// ---- Units and factors

enum class Measure { None, Mass, Volume, Count, Package };

struct UnitScale {
    Measure measure = Measure::None;
    double scale = 1; // in kg, l or pieces
};

UnitScale unitScale(const QString& unitText)
{
    static const QHash<QString, UnitScale> units = {
        {QStringLiteral("KGM"), {Measure::Mass, 1}},       {QStringLiteral("KG"), {Measure::Mass, 1}},
        {QStringLiteral("GRM"), {Measure::Mass, 0.001}},   {QStringLiteral("G"), {Measure::Mass, 0.001}},
        {QStringLiteral("GR"), {Measure::Mass, 0.001}},    {QStringLiteral("MGM"), {Measure::Mass, 0.000001}},
        {QStringLiteral("TNE"), {Measure::Mass, 1000}},    {QStringLiteral("T"), {Measure::Mass, 1000}},
        {QStringLiteral("LTR"), {Measure::Volume, 1}},     {QStringLiteral("L"), {Measure::Volume, 1}},
        {QStringLiteral("MLT"), {Measure::Volume, 0.001}}, {QStringLiteral("ML"), {Measure::Volume, 0.001}},
        {QStringLiteral("CLT"), {Measure::Volume, 0.01}},  {QStringLiteral("CL"), {Measure::Volume, 0.01}},
        {QStringLiteral("DLT"), {Measure::Volume, 0.1}},   {QStringLiteral("DL"), {Measure::Volume, 0.1}},
        {QStringLiteral("H87"), {Measure::Count, 1}},      {QStringLiteral("C62"), {Measure::Count, 1}},
        {QStringLiteral("EA"), {Measure::Count, 1}},       {QStringLiteral("PCE"), {Measure::Count, 1}},
        {QStringLiteral("TK"), {Measure::Count, 1}},       {QStringLiteral("PCS"), {Measure::Count, 1}},
        {QStringLiteral("XPK"), {Measure::Package, 1}},    {QStringLiteral("PK"), {Measure::Package, 1}},
        {QStringLiteral("PAKK"), {Measure::Package, 1}},   {QStringLiteral("XBX"), {Measure::Package, 1}},
        {QStringLiteral("KARP"), {Measure::Package, 1}},   {QStringLiteral("KAST"), {Measure::Package, 1}},
        {QStringLiteral("XBO"), {Measure::Package, 1}},    {QStringLiteral("PDL"), {Measure::Package, 1}},
    };
    QString u = unitText.trimmed().toUpper();
    if (u.endsWith(u'.'))
        u.chop(1);
    return units.value(u);
}

// "12x1l", "1 l", "500 g", "10 tk" in an item's name: the amount of one invoiced unit.
std::optional<std::pair<UnitScale, double>> amountInName(const QString& name)
{
    static const QRegularExpression multi(
        QStringLiteral("(\\d+)\\s*[x×*]\\s*(\\d+(?:[.,]\\d+)?)\\s*(kg|g|l|ml|cl|dl|tk)(?![\\p{L}])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression single(
        QStringLiteral("(?<![\\d.,])(\\d+(?:[.,]\\d+)?)\\s*(kg|g|l|ml|cl|dl|tk)(?![\\p{L}])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto number = [](const QString& t) { return QString(t).replace(u',', u'.').toDouble(); };
    if (const QRegularExpressionMatch m = multi.match(name); m.hasMatch())
        return std::pair{unitScale(m.captured(3)), number(m.captured(1)) * number(m.captured(2))};
    if (const QRegularExpressionMatch m = single.match(name); m.hasMatch())
        return std::pair{unitScale(m.captured(2)), number(m.captured(1))};
    return std::nullopt;
}

// ---- CSV

QString csvField(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

const QString kCsvHeader = QStringLiteral("tarnija;artikkel;yhik;nimetus;kaup;tegur");

} // namespace

// ---- Public

InstitutionSettings institutionSettings(TDModul& modul, int institutionId)
{
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select regkood, hind_km from asutus_earve where asutusid = ?"));
    st.setParam(0, institutionId);
    fb::Cursor c = st.open(t);
    InstitutionSettings s;
    s.institutionId = institutionId;
    if (c.next()) {
        s.registryCode = c.value(0).toString().trimmed();
        s.pricesWithVat = c.value(1).toInt() != 0;
    }
    return s;
}

void setInstitutionSettings(TDModul& modul, const InstitutionSettings& settings)
{
    static const QRegularExpression code(QStringLiteral("^\\d{8}$"));
    const QString c = settings.registryCode.trimmed();
    if (!c.isEmpty() && !code.match(c).hasMatch())
        throw fb::Error(QStringLiteral("Registrikood „%1“ ei ole registrikood: see on 8 numbrit.")
                            .arg(storedtext::shortened(c, 30)));
    UnitOfWork work(modul.Trans);
    modul.Trans.noteWrite();
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("update or insert into asutus_earve (asutusid, regkood, hind_km) "
                                       "values (?, ?, ?) matching (asutusid)"));
    st.setParam(0, settings.institutionId);
    st.setParam(1, c.isEmpty() ? QVariant() : QVariant(c));
    st.setParam(2, settings.pricesWithVat ? 1 : 0);
    st.execute(t);
    work.commit();
}

QString itemKey(const InvoiceLine& line)
{
    return keyForm(line.itemId.trimmed().isEmpty() ? line.name : line.itemId, kItemLength);
}

std::vector<Mapping> mappings(TDModul& modul)
{
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select tarnija, artikkel, yhik, kaup, tegur, nimetus from earve_kaup "
                                       "order by tarnija, artikkel, yhik"));
    fb::Cursor c = st.open(t);
    std::vector<Mapping> out;
    while (c.next())
        out.push_back({c.value(0).toString(), c.value(1).toString(), c.value(2).toString(), c.value(3).toInt(),
                       c.value(4).isValid() ? c.value(4).toDouble() : 1.0, c.value(5).toString()});
    return out;
}

void saveMappings(TDModul& modul, const std::vector<Mapping>& list)
{
    UnitOfWork work(modul.Trans);
    modul.Trans.noteWrite();
    writeMappings(modul.Trans.current(), list);
    work.commit();
}

std::optional<FactorOffer> offeredFactor(const InvoiceLine& line, const QString& foodstuffUnit)
{
    const UnitScale food = unitScale(foodstuffUnit);
    if (food.measure == Measure::None || food.measure == Measure::Package)
        return std::nullopt;
    const UnitScale invoiced = unitScale(line.unit);
    const QString unitName = line.unit.trimmed().isEmpty() ? QStringLiteral("ühikuta") : line.unit.trimmed();
    // The name says how much one invoiced unit holds: a box of 12 × 1 l is 12 l.
    if (invoiced.measure != food.measure || invoiced.measure == Measure::Count) {
        if (const auto inName = amountInName(line.name);
            inName && inName->first.measure == food.measure
            && (invoiced.measure == Measure::Count || invoiced.measure == Measure::Package
                || invoiced.measure == Measure::None)) {
            const double factor = roundedQuantity(inName->second * inName->first.scale / food.scale);
            if (factor > 0 && (invoiced.measure != food.measure || factor != 1))
                return FactorOffer{factor, QStringLiteral("nimes „%1“").arg(line.name.trimmed())};
        }
    }
    if (invoiced.measure == food.measure)
        return FactorOffer{roundedQuantity(invoiced.scale / food.scale),
                           QStringLiteral("%1 → %2").arg(unitName, foodstuffUnit.trimmed())};
    return std::nullopt;
}

std::optional<qint64> listedCents(const PlannedInvoice& p)
{
    if (p.state == State::New)
        return p.documentCents;
    const std::optional<qint64> stated = p.invoice.payableCents ? p.invoice.payableCents : p.invoice.taxInclusiveCents;
    if (!stated)
        return std::nullopt;
    return p.invoice.credit ? -std::abs(*stated) : *stated;
}

QString stateText(State state)
{
    switch (state) {
    case State::New:
        return QStringLiteral("uus");
    case State::NeedsMapping:
        return QStringLiteral("vajab vastavust");
    case State::Imported:
        return QStringLiteral("juba imporditud");
    case State::OtherInstitution:
        return QStringLiteral("teine asutus");
    case State::Refused:
        break;
    }
    return QStringLiteral("tagasi lükatud");
}

std::vector<InvoiceFile> readPaths(const QStringList& paths)
{
    std::vector<InvoiceFile> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QFileInfoList entries
                = QDir(path).entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
            for (const QFileInfo& e : entries)
                files.push_back(readInvoiceFile(e.filePath()));
        } else {
            files.push_back(readInvoiceFile(path));
        }
    }
    return files;
}

Plan planImport(TDModul& modul, int institutionId, std::vector<InvoiceFile> files, const std::vector<Mapping>& pending)
{
    Plan plan;
    plan.institutionId = institutionId;
    plan.files = std::move(files);
    const Known known = readKnown(modul, institutionId, pending);
    Batch batch;
    QHash<QDate, bool> missingBalance;
    for (size_t f = 0; f < plan.files.size(); ++f) {
        const InvoiceFile& file = plan.files[f];
        if (!file.problem.isEmpty()) {
            plan.fileProblems << QStringLiteral("%1: %2").arg(fileLabel(file), file.problem);
            continue;
        }
        for (const Invoice& inv : file.invoices)
            plan.invoices.push_back(planOne(file, int(f), inv, known, institutionId, batch, missingBalance, modul));
    }
    return plan;
}

Plan storeImport(TDModul& modul, const Plan& plan, const std::vector<int>& chosen, const std::vector<Mapping>& pending)
{
    UnitOfWork work(modul.Trans);
    worklock::acquire(modul, {worklock::institution(plan.institutionId)});
    modul.Trans.noteWrite();
    fb::Transaction& t = modul.Trans.current();
    writeMappings(t, pending);
    // Planned again under the lock: another seat may have stored the same invoices meanwhile.
    Plan now = planImport(modul, plan.institutionId, plan.files, {});
    QHash<int, int> fileIds;
    std::vector<int> order = chosen;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (int i : order) {
        if (i < 0 || i >= int(now.invoices.size()))
            continue;
        PlannedInvoice& p = now.invoices[size_t(i)];
        if (p.state != State::New)
            continue;
        if (!fileIds.contains(p.file))
            fileIds.insert(p.file, storeFile(t, now.files[size_t(p.file)]));
        p.documentId = storeDocument(t, p, plan.institutionId, fileIds.value(p.file));
        p.state = State::Imported;
        p.reason = QStringLiteral("Salvestatud dokumendina %1.").arg(p.documentId);
    }
    work.commit();
    if (modul.QOstM.isActive())
        modul.QOstM.refresh();
    return now;
}

QByteArray unmappedCsv(const Plan& plan)
{
    QString out = kCsvHeader + QStringLiteral("\r\n");
    QSet<QString> written;
    for (const PlannedInvoice& p : plan.invoices) {
        if (p.state != State::NeedsMapping)
            continue;
        const QString supplier = supplierKey(p.invoice);
        for (const PlannedLine& l : p.lines) {
            if (l.mapped)
                continue;
            const QString key = mapKey(supplier, l.item, l.unit);
            if (written.contains(key))
                continue;
            written.insert(key);
            out += QStringList{csvField(supplier), csvField(l.item),
                               csvField(l.unit),   csvField(QString(l.name).replace(u'\n', u' ')),
                               QString(),          QString()}
                       .join(u';')
                   + QStringLiteral("\r\n");
        }
    }
    // With its byte order mark: a spreadsheet then reads the Estonian letters as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

CsvImport importMappingsCsv(TDModul& modul, const QByteArray& csv)
{
    const QStringList lines = decodeSpreadsheetCsv(csv).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.isEmpty() || lines.front().trimmed().toLower().remove(u' ') != kCsvHeader)
        throw fb::Error(QStringLiteral("Faili esimene rida peab olema „%1“.").arg(kCsvHeader));
    std::vector<Mapping> list;
    CsvImport result;
    QSet<QString> keys;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.trimmed().isEmpty())
            continue;
        const int lineNo = int(n + 1);
        const QStringList f = csvFields(line);
        if (f.size() < 6 || f.size() > 7 || (f.size() == 7 && !f[6].trimmed().isEmpty()))
            throw fb::Error(QStringLiteral("Rida %1: oodati kuut välja (%2).").arg(lineNo).arg(kCsvHeader));
        Mapping m;
        m.supplier = f[0].trimmed();
        m.item = f[1].trimmed();
        m.unit = f[2].trimmed();
        m.name = f[3].trimmed();
        const QString food = f[4].trimmed();
        const QString factor = f[5].trimmed();
        if (m.supplier.isEmpty() || m.item.isEmpty())
            throw fb::Error(QStringLiteral("Rida %1: tarnija või artikkel puudub.").arg(lineNo));
        if (food.isEmpty()) {
            ++result.empty;
            continue;
        }
        if (food == QLatin1String("-")) {
            m.foodstuff = 0;
        } else {
            bool ok = false;
            m.foodstuff = food.toInt(&ok);
            if (!ok || m.foodstuff <= 0)
                throw fb::Error(QStringLiteral("Rida %1: kaup „%2“ ei ole toiduaine kood ega „-“.")
                                    .arg(lineNo)
                                    .arg(storedtext::shortened(food)));
            bool fine = false;
            m.factor = QString(factor).replace(u',', u'.').toDouble(&fine);
            if (factor.isEmpty() || !fine || !(m.factor > 0) || !std::isfinite(m.factor))
                throw fb::Error(QStringLiteral("Rida %1: tegur „%2“ ei ole nullist suurem arv.")
                                    .arg(lineNo)
                                    .arg(storedtext::shortened(factor)));
        }
        const QString key = mapKey(m.supplier, m.item, m.unit);
        if (keys.contains(key))
            throw fb::Error(
                QStringLiteral("Rida %1: sama tarnija, artikkel ja ühik on failis juba varem.").arg(lineNo));
        keys.insert(key);
        list.push_back(m);
    }
    try {
        saveMappings(modul, list);
    } catch (const fb::DatabaseError& e) {
        throw fb::Error(worklock::errorText(e));
    }
    result.stored = int(list.size());
    return result;
}

} // namespace einvoice
