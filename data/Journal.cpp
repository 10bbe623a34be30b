#include "data/Journal.h"

#include "data/database.h"

namespace journal {

void startJob(TDModul& modul, const QString& table, int institutionId, QDate month, const QString& what)
{
    ScratchQuery q(modul.Trans);
    q.setSql(QStringLiteral("execute procedure logi_too_algus :tabel, :asutus, :kuup, :too"));
    q.setParam(QStringLiteral("tabel"), table);
    q.setParam(QStringLiteral("asutus"), institutionId);
    q.setParam(QStringLiteral("kuup"), month);
    q.setParam(QStringLiteral("too"), what);
    q.execute();
}

} // namespace journal
