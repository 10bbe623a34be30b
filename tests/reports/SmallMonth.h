#pragma once

// A small, fixed month to print: the sample data of February 2024 cut after its first Tuesday
// (four kitchen days, the opening balance and the first two weeks' deliveries), an empty
// purchase document, and the eaters count and fees that the month's calculation would leave.
// Some of it is wider than the reports' boxes: lunch counts of a large school (sums of five
// digits), a document number of 20 characters, names of an eater, a foodstuff and an institution
// longer than their columns.

#include "data/DemoData.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>

namespace reporttest {

inline const QDate kMonth(2024, 2, 1);
inline const QDate kLastDay(2024, 2, 6);

inline void fillSmallMonth(TestDatabase& db)
{
    demo::fill(db.attachment(), QDate(2024, 3, 15));
    const std::vector<QVariant> cut{kLastDay, kMonth.addMonths(1)};
    db.exec(QStringLiteral("delete from myyk_d where master in (select id from myyk_m where kuup > ? and kuup < ?)"), cut);
    db.exec(QStringLiteral("delete from myyk_m where kuup > ? and kuup < ?"), cut);
    db.exec(QStringLiteral("delete from ost_d where master in (select id from ost_m where kuup > ? and kuup < ?)"), cut);
    db.exec(QStringLiteral("delete from ost_m where kuup > ? and kuup < ?"), cut);

    // A document without lines still prints, with a total of 0.
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                           "values (gen_id(gen_ost, 1), 1, ?, 'ARV-2026/00012345678', 'Tühi arve OÜ', 0, 0)"),
            {kLastDay});

    const struct {
        int day, h, l, o, u, ha, la, oa, ua;
        double hind1, hind2, hind3, hind4;
    } days[] = {{1, 18, 3870, 17, 0, 0, 3, 0, 0, 0.4137, 1.2049, 0.5512, 0},
                {2, 17, 3880, 16, 0, 0, 3, 0, 0, 0.3981, 1.3125, 0.4875, 0},
                {5, 18, 3875, 17, 0, 0, 2, 0, 0, 0.4466, 1.1871, 0.6003, 0},
                {6, 16, 3875, 15, 0, 0, 3, 0, 0, 0.4025, 1.2550, 0.5249, 0}};
    for (const auto& d : days)
        db.exec(QStringLiteral("insert into sook (asutusid, kuup, h, l, o, u, ha, la, oa, ua, hind1, hind2, hind3, hind4) "
                               "values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QDate(2024, 2, d.day), d.h, d.l, d.o, d.u, d.ha, d.la, d.oa, d.ua, d.hind1, d.hind2, d.hind3, d.hind4});

    db.exec(QStringLiteral("update laps set nimi = 'Karl-Johannes Aleksander Vähi-Põldmäe' "
                           "where id = (select min(id) from laps where asutusid = 1)"));
    db.exec(QStringLiteral("update kaup set nimi = 'Täisteraleib päevalilleseemnetega, viilutatud' "
                           "where id = (select min(kaup) from ost_d where kaup <> 12)"));
    db.exec(QStringLiteral("update asutus set nimi = 'Männiku Põhikool ja Lasteaed Sipsik' where id <> 1"));

    db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) "
                           "select id, ?, (4 - iif(mod(id, 3) = 0, 1, 0)) * 2.35, 0, 4 - iif(mod(id, 3) = 0, 1, 0), "
                           "iif(mod(id, 4) = 1, 5.20, 0) from laps where asutusid = 1"),
            {kMonth});
}

} // namespace reporttest
