#pragma once

#include "platform/report/PageModel.h"
#include "platform/report/TextFit.h"
#include "platform/report/ValueFormat.h"

#include <QDate>

namespace report {

struct LayoutOptions {
    QDate printDate = QDate::currentDate(); // what date() prints
    ValueFormat format;
    // Texts wider than their boxes are fitted (see fitText) where widths can be measured.
    TextWidth textWidth = fontTextWidth();
};

// Lays the report's rows out into pages. Throws ReportError for a template that cannot print
// (bad expression or mask, unknown column) before any row is read where it can tell.
//
// The page flow: every page starts with the page header, then (first page only) the title band,
// then the column header. A band that does not fit on the rest of the page moves whole to the
// next one; a band that keeps room for another needs room for both. A group header needs room for
// the first row of its group as well, so it never ends a page. A band taller than an empty page is
// printed anyway and runs over the bottom margin.
Document layoutReport(const Report& report, const LayoutOptions& options = {});
// The same pages handed to sink as each one is finished; returns how many there were.
int layoutReport(const Report& report, const PageSink& sink, const LayoutOptions& options = {});

} // namespace report
