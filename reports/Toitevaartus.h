#pragma once
// "Toiteväärtus": the nutrition of one portion of each meal of the month's days (the meal's grams
// over the eaters who had it), each day's whole against the institution's norm, the month's
// average day against it, and the foodstuffs the figures could not count, with their grams, so
// that the reader knows how complete the figures are.

#include "reports/ReportTemplate.h"

#include <QDate>
#include <QString>

#include <memory>

class TDModul;

namespace report {
class MemoryRecordSource;
}

namespace reports {

// What marks a printed figure outside the norm's range.
inline const QString kAboveNorm = QStringLiteral("▲");
inline const QString kBelowNorm = QStringLiteral("▼");

// The report of one institution's month, read when it is made. Throws fb::Error in words when
// the month's menu sheets hold no meal.
class TRToitevaartus : public ReportTemplate {
    Q_OBJECT

public:
    TRToitevaartus(TDModul& modul, int institutionId, QDate month, QObject* owner = nullptr);
    ~TRToitevaartus() override;

private:
    std::unique_ptr<report::MemoryRecordSource> m_rows;
};

} // namespace reports
