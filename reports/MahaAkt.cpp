#include "reports/MahaAkt.h"

#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "reports/PrintJob.h"
#include "reports/netprev.h"
#include "stock/StockBooks.h"

#include <cmath>
#include <map>

using namespace report;

namespace reports {

namespace {

const QStringList kColumns
    = {QStringLiteral("ID"),        QStringLiteral("ASUTUS"),    QStringLiteral("DOKUMENT"), QStringLiteral("KAUP"),
       QStringLiteral("NIMI"),      QStringLiteral("KOGUS"),     QStringLiteral("YHIK"),     QStringLiteral("HIND"),
       QStringLiteral("VAARTUS"),   QStringLiteral("POHJUS"),    QStringLiteral("MARKUS"),   QStringLiteral("KOKKU"),
       QStringLiteral("KOMISJON1"), QStringLiteral("KOMISJON2"), QStringLiteral("KOMISJON3")};

// The column rules of the lines, in mm from the printable area's left edge (175 mm wide).
const std::vector<double> kRules{12, 58, 75, 85, 101, 118, 142};

// Cents as the act prints them: to the cent, ties away from zero (the report engine's rounding,
// so that a line's printed value is the one added up).
qint64 cents(double value)
{
    const double scaled = value * 100;
    const double nudge = std::max(std::abs(scaled), 1.0) * 1e-12;
    return qint64(std::llround(scaled + std::copysign(nudge, scaled)));
}

struct Act {
    int id = 0;
    int institutionId = 0;
    QString institution;
    QDate day;
    QString number;
    QStringList committee; // the names given, in order
    struct Line {
        std::optional<int> foodstuff;
        QString name, unit, reason, remark;
        double quantity = 0;
    };
    std::vector<Line> lines;
};

QString text(const QVariant& v)
{
    return v.isValid() ? v.toString().trimmed() : QString();
}

// The heading's second line: "Nr 7, 05.03.2024", or the date alone for a document without a number.
QString documentText(const Act& act)
{
    const QString day = act.day.toString(QStringLiteral("dd.MM.yyyy"));
    return act.number.isEmpty() ? day : QStringLiteral("Nr %1, %2").arg(act.number, day);
}

std::vector<Act> readActs(TDModul& modul, int institutionId, QDate month, int documentId)
{
    fb::Transaction& t = modul.Trans.current();
    // A number that is a figure sorts as one: "2" before "10".
    const QString documents
        = QStringLiteral("select m.id, m.asutusid, a.nimi, m.kuup, m.nr, m.komisjon1, m.komisjon2, m.komisjon3 "
                         "from maha_m m join asutus a on a.id = m.asutusid where m.liik = 0 and ");
    fb::Statement st(t, documentId > 0 ? documents + QStringLiteral("m.id = ?")
                                       : documents
                                             + QStringLiteral("m.asutusid = ? and m.kuup >= ? and m.kuup < ? "
                                                              "order by m.kuup, char_length(m.nr), m.nr, m.id"));
    if (documentId > 0) {
        st.setParam(0, documentId);
    } else {
        const QDate first(month.year(), month.month(), 1);
        st.setParam(0, institutionId);
        st.setParam(1, first);
        st.setParam(2, first.addMonths(1));
    }
    std::vector<Act> acts;
    fb::Cursor c = st.open(t);
    while (c.next()) {
        Act a;
        a.id = c.value(0).toInt();
        a.institutionId = c.value(1).toInt();
        a.institution = text(c.value(2));
        a.day = c.value(3).toDate();
        a.number = text(c.value(4));
        for (int k = 5; k < 8; ++k)
            if (!text(c.value(k)).isEmpty())
                a.committee << text(c.value(k));
        acts.push_back(std::move(a));
    }

    fb::Statement lines(t, QStringLiteral("select d.kaup, k.nimi, k.yhik, d.kogus, d.pohjus, d.markus "
                                          "from maha_d d left join kaup k on k.id = d.kaup "
                                          "where d.master = ? order by d.id"));
    for (Act& a : acts) {
        lines.setParam(0, a.id);
        fb::Cursor l = lines.open(t);
        while (l.next()) {
            Act::Line line;
            if (l.value(0).isValid())
                line.foodstuff = l.value(0).toInt();
            line.name = text(l.value(1));
            line.unit = text(l.value(2));
            line.quantity = l.value(3).toDouble();
            line.reason = text(l.value(4));
            line.remark = text(l.value(5));
            a.lines.push_back(std::move(line));
        }
    }
    return acts;
}

} // namespace

TRMahaAkt::TRMahaAkt(TDModul& modul, int institutionId, QDate month, int documentId, QObject* owner)
    : ReportTemplate(QStringLiteral("Mahakandmise akt"), QStringLiteral("Arial"), owner)
    , m_rows(std::make_unique<MemoryRecordSource>(kColumns))
{
    const std::vector<Act> acts = readActs(modul, institutionId, month, documentId);
    if (acts.empty()) {
        if (documentId > 0)
            throw fb::Error(QStringLiteral("Mahakandmise dokumenti %1 ei ole.").arg(documentId));
        QString name;
        for (const InstitutionEntry& e : readInstitutions(modul, false))
            if (e.id == institutionId)
                name = e.name;
        throw fb::Error(QStringLiteral("Mahakandmise akte ei ole: %1, %2.")
                            .arg(name.isEmpty() ? QString::number(institutionId) : name,
                                 monthclose::monthText(QDate(month.year(), month.month(), 1))));
    }

    // The saved PDF is offered under the document's number and date, or the month.
    PeriodText = documentId > 0 ? documentText(acts.front()) : monthclose::monthText(acts.front().day);
    InstitutionName = acts.front().institution;

    // Every foodstuff's average at the end of each day that has an act: the price its lines left at.
    std::map<std::pair<int, QDate>, std::map<int, double>> prices;
    for (const Act& a : acts) {
        auto& day = prices[{a.institutionId, a.day}];
        if (day.empty())
            for (const stockbooks::Holding& h : stockbooks::at(modul.Trans.current(), a.institutionId, a.day))
                day[h.foodstuff] = h.price;
    }

    for (const Act& a : acts) {
        const std::map<int, double>& day = prices[{a.institutionId, a.day}];
        QVariantList committee;
        for (int k = 0; k < 3; ++k)
            committee << (k < a.committee.size() ? QVariant(a.committee[k]) : QVariant());
        std::vector<QVariantList> rows;
        qint64 total = 0;
        for (const Act::Line& line : a.lines) {
            double price = 0; // a foodstuff used before it was bought leaves at nothing
            if (line.foodstuff) {
                const auto p = day.find(*line.foodstuff);
                if (p != day.end())
                    price = p->second;
            }
            const qint64 value = cents(line.quantity * price);
            total += value;
            rows.push_back({line.foodstuff ? QVariant(*line.foodstuff) : QVariant(), line.name, line.quantity,
                            line.unit, price, double(value) / 100, line.reason, line.remark});
        }
        // A document without lines still prints: its heading, a total of 0 and the signatures.
        if (rows.empty())
            rows.push_back(
                {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        for (const QVariantList& r : rows)
            m_rows->addRow(QVariantList{a.id, a.institution, documentText(a), r[0], r[1], r[2], r[3], r[4], r[5], r[6],
                                        r[7], double(total) / 100}
                           + committee);
    }

    QReport.setSource(m_rows.get());

    // Every act on a page of its own: its heading, the captions, its lines, its total and the
    // commission's signatures. Two groups on the same key, so that the heading and the captions
    // stay lines of their own in a spreadsheet.
    Group& act = QReport.addGroup(QStringLiteral("ID"));
    act.newPage = true;
    Band& heading = act.header(20);
    heading.name = QStringLiteral("act");
    heading.text(0, 0, QStringLiteral("Asutus:"), 15);
    heading.value(15, 0, QStringLiteral("ASUTUS"), 160);
    heading.text(0, 7, QReport.reportTitle).center().size(12).bold();
    heading.value(0, 13, QStringLiteral("DOKUMENT")).center().whole();

    Group& table = QReport.addGroup(QStringLiteral("ID"));
    Band& captions = table.header(6.9);
    captions.name = QStringLiteral("captions");
    captions.ruleTop();
    captions.ruleBottom();
    columnRules(captions, kRules);
    const QStringList names{QStringLiteral("Kood"),   QStringLiteral("Toiduaine"), QStringLiteral("Kogus"),
                            QStringLiteral("Ühik"),   QStringLiteral("Hind"),      QStringLiteral("Väärtus"),
                            QStringLiteral("Põhjus"), QStringLiteral("Märkus")};
    const double right = QReport.page.printableWidth();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const double from = i == 0 ? 0 : kRules[size_t(i - 1)];
        const double to = size_t(i) < kRules.size() ? kRules[size_t(i)] : right;
        captions.text(from + 1, 1.5, names[i], to - from - 2);
    }

    Band& line = QReport.detail(4.2);
    line.name = QStringLiteral("line");
    columnRules(line, kRules);
    line.ruleBottom();
    line.value(1, 0.3, QStringLiteral("KAUP"), 10).whole();
    line.value(13, 0.3, QStringLiteral("NIMI"), 44);
    line.valueEndingAt(74, 0.3, QStringLiteral("KOGUS"), 15).withMask(QStringLiteral("0.000"));
    line.value(76, 0.3, QStringLiteral("YHIK"), 8);
    line.valueEndingAt(100, 0.3, QStringLiteral("HIND"), 14).withMask(QStringLiteral("0.0000"));
    line.valueEndingAt(117, 0.3, QStringLiteral("VAARTUS"), 15).withMask(QStringLiteral("0.00"));
    line.value(119, 0.3, QStringLiteral("POHJUS"), 22);
    line.value(143, 0.3, QStringLiteral("MARKUS"), 31);

    // The total is the sum of the printed line values, added in cents.
    Band& total = table.footer(6.3);
    total.name = QStringLiteral("total");
    total.text(76, 1.5, QStringLiteral("Kokku:"), 24);
    total.valueEndingAt(117, 1.5, QStringLiteral("KOKKU"), 20).withMask(QStringLiteral("0.00")).bold();
    total.text(119, 1.5, QStringLiteral("eurot"), 20);

    // Three members sign: a name given stands over its name line, else the line is left to write on.
    Band& signatures = act.footer(44);
    signatures.name = QStringLiteral("signatures");
    signatures.text(0, 6, QStringLiteral("Komisjon:"), 40);
    for (int k = 0; k < 3; ++k) {
        const double y = 14 + k * 10;
        signatures.value(0, y, QStringLiteral("KOMISJON%1").arg(k + 1), 80);
        signatures.hline(y + 4.5, 0, 80);
        signatures.hline(y + 4.5, 95, 155);
        signatures.text(0, y + 5, QStringLiteral("(nimi)"), 80).center().size(7);
        signatures.text(95, y + 5, QStringLiteral("(allkiri)"), 60).center().size(7);
    }
    // The signatures never stand on a page of their own, away from the total.
    total.keepRoomFor(signatures);
}

TRMahaAkt::~TRMahaAkt() = default;

std::shared_ptr<const Document> writeOffActs(TDModul& modul, int institutionId, QDate month, int documentId)
{
    return std::make_shared<const Document>(TRMahaAkt(modul, institutionId, month, documentId).generate());
}

void showWriteOffAct(QWidget* parent, TDModul& modul, int documentId)
{
    const TRMahaAkt act(modul, 0, QDate(), documentId);
    // The job lives as long as its window.
    auto* job = new PrintJob(std::make_shared<const Document>(act.generate()), act.PeriodText);
    job->setParent(showPreview(parent, *job));
}

} // namespace reports
