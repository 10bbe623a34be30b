#pragma once

#include "platform/report/PageModel.h"

#include <QByteArray>

namespace report {

// The report's table as printed, for a spreadsheet: UTF-8 with a byte order mark, fields
// separated by ";" (the decimal comma stays as printed), lines ending in CR LF.
//
// The first field of every line marks what the line is: empty for the column captions and the
// rows, "grupp" for a group header, "vahesumma" for a group or sub-detail total, "kokku" for the
// summary. Titles and page headers are left out, the column captions are written once.
//
// Columns are the table's cells: the spaces between the vertical rules of the column header and
// the rows, split further where a cell holds several values. The rows of the innermost level
// (a document's lines rather than the documents) decide them. A text falls into the column under
// its anchor: the left edge of a left-aligned text, the right edge of a right-aligned one.
QByteArray csvText(const Document& document);

// Throws ReportError when the file cannot be written.
void saveCsv(const Document& document, const QString& fileName);

} // namespace report
