#pragma once

#include "foodmoney/JobResult.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"

#include <QObject>

class TDModul;

// The eating days of one eater's month and their generation from the eater's meal and weekday
// patterns. `eaters` is the source over the eaters list (QLapsedSel); QPaevad follows its
// current row. The food money window and kelvo-admin run the same code.
class EatingDays : public QObject {
    Q_OBJECT

public:
    EatingDays(TDModul& modul, DataSource& eaters, QObject* parent = nullptr);

    DataSet QPaevad;
    DataSource DPaevad;

    // For the eater selected in the list: asks before replacing the eater's days of the month.
    // Database errors are not caught; the days shown are read again whatever happens.
    JobResult generateForSelected();

    // For every eater without a single day in the month, as one unit of work: an error is shown
    // and undoes the whole run.
    JobResult generateForAllNew();

private:
    void QPaevadBeforeOpen(DataSet& ds);
    void QPaevadBeforePost(DataSet& ds);
    DataSet* eaterList() const;
    // The default days of the month for the eater, or for every eater of the institution, who has
    // none yet, written by the server in one call; returns the rows written. A letter counts
    // wherever it stands in the patterns; case matters, as the registers store upper case.
    int generateInServer(const QVariant& eater);

    TDModul& m_modul;
    DataSource& m_eaters;
};
