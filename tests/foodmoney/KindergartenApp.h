#pragma once

#include "tests/fixtures/AppEnv.h"

// The whole program over a kindergarten (1) with Mari (eater 1, group A) and Jüri (eater 2,
// group B).
struct KindergartenApp : AppEnv {
    KindergartenApp()
    {
        if (!modul.checkSchema())
            qFatal("the schema upgrade failed");
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad) "
                               "values (1, 1, 'Mari', 'A', 'HL', 'ETKNR')"));
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad) "
                               "values (2, 1, 'Jüri', 'B', 'L', 'ETK')"));
    }
};
