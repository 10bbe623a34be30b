#pragma once

#include "platform/report/PageModel.h"

namespace report {

// A plain-text rendering of the page model for regression tests: the pages, each placed band with
// its top edge on the paper, and under it one line per item with its position in the band
// (x from the printable area's left edge, y from the band's top), in mm:
//
//   page 1
//    band title 20.00 h=16.70
//     text 0.00 0.00 175.00x3.97 center Arial 12 bold "Laoseis"
//     line 21.00 0.00 21.00 6.90
//     frame 0.00 0.00 175.00x6.90
QString dumpText(const Document& document);

} // namespace report
