#pragma once

#include <QDate>

namespace fb {
class Attachment;
}

namespace demo {

// Fills a new database with believable sample data: a kindergarten and a school with their
// eaters (three groups and "ADM" staff each), about thirty foodstuffs, and the purchase documents
// and daily menu sheets of the month before `today` and of its own month. The previous month
// opens with an opening-balance document; the current month has none yet, so computing it can
// be tried. The stock never goes below zero. The same `today` always gives the same data.
// Where the schema's steps have made their tables, the foodstuffs also get their composition and
// allergens and the menu sheets the names of their dishes; a database of the base schema alone
// gets only the rest (run the steps first for all of it).
void fill(fb::Attachment& attachment, QDate today);

} // namespace demo
