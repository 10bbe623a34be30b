#pragma once
// The large month of the checking benchmarks (bench_stock, bench_nutrition), as bench_kitchen
// makes it: one kindergarten, February and March each with 8 purchase documents of 25 lines and a
// menu sheet of 150 lines every weekday over the first `moving` foodstuffs, March's eating days of
// every eater, February's fees; then the schema upgraded by a module as start-up does.

#include "bench/BenchDatabase.h"
#include "data/Schema.h"
#include "data/database.h"

#include <QDate>

#include <functional>
#include <vector>

inline const QDate kLargeFebruary(2024, 2, 1);
inline const QDate kLargeMarch(2024, 3, 1);

inline std::vector<QDate> weekdays(QDate month)
{
    std::vector<QDate> days;
    for (QDate d = month; d < month.addMonths(1); d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            days.push_back(d);
    return days;
}

struct LargeMonth {
    int foods = 400; // in the register
    int moving = 400; // of them, the ones the documents move
    int eaters = 1000;
    std::function<QString(int food)> unit = [](int) { return QStringLiteral("kg"); };
    // What a benchmark adds in the same transaction, before the upgrade.
    std::function<void(Batch&)> extra;
};

// Returns the menu sheets' ids.
inline std::vector<int> makeLargeMonth(const QString& path, const QString& ini, const LargeMonth& m)
{
    std::vector<int> sheets;
    {
        fb::Attachment att = schema::createDatabase(path);
        Batch b(att);
        b.run(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"),
              {});
        for (int f = 1; f <= m.foods; ++f)
            b.run(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                  {f, QStringLiteral("Toiduaine %1 õäöü").arg(f), m.unit(f)});
        for (int i = 1; i <= m.eaters; ++i) {
            const QString group
                = i % 20 == 0 ? QStringLiteral("ADM") : QStringLiteral("R%1").arg(i % 10, 2, 10, QChar(u'0'));
            b.run(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) values (?, 1, ?, "
                                 "?, 'HLO', 'ETKNR', 0)"),
                  {i, QStringLiteral("Sööja Õunapuu %1").arg(i), group});
        }
        int id = 1;
        for (QDate month : {kLargeFebruary, kLargeMarch}) {
            const auto days = weekdays(month);
            const int docs = 8, lines = 8 * 25;
            for (int d = 0; d < docs; ++d)
                b.run(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) values (?, 1, "
                                     "?, ?, 'Hulgiladu', 0, 0)"),
                      {id + d, days[size_t(d) * days.size() / size_t(docs)], QStringLiteral("A-%1").arg(d)});
            for (int i = 0; i < lines; ++i) {
                const double quantity = 20 + i % 7;
                b.run(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                      {id + i * docs / lines, 1 + i % m.moving, quantity, quantity * (1.5 + (i % 11) * 0.1)});
            }
            const int count = int(days.size());
            for (int d = 0; d < count; ++d) {
                b.run(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, 1, ?)"),
                      {id + d, days[size_t(d)]});
                sheets.push_back(id + d);
            }
            for (int i = 0; i < count * 150; ++i)
                b.run(
                    QStringLiteral(
                        "insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (?, ?, ?, ?, ?, 0)"),
                    {id + i / 150, 1 + (i * 7) % m.moving, 0.1 + (i % 3) * 0.05, 0.2, 0.05});
            id += 100;
        }
        if (m.extra)
            m.extra(b);
        for (int i = 1; i <= m.eaters; ++i)
            for (QDate d : weekdays(kLargeMarch))
                b.run(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, 1, 1, 1, 0)"),
                      {i, d});
        for (int i = 1; i <= m.eaters; ++i)
            b.run(
                QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (?, ?, ?, ?, ?, ?)"),
                {i, kLargeFebruary, 45.5 + i % 13, 40.0, 20 + i % 3, (i % 5) * 3.25});
        for (const char* gen : {"gen_row", "klient_id", "gen_ost", "gen_myyk"})
            b.run(QStringLiteral("set generator %1 to 1000000").arg(QString::fromLatin1(gen)), {});
        b.commit();
        att.detach();
    }
    writeIni(ini, path);
    TDModul modul(ini);
    DModul = &modul;
    if (!modul.checkSchema())
        qFatal("the schema upgrade failed");
    DModul = nullptr;
    return sheets;
}
