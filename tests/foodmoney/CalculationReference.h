#pragma once

class TDModul;

// The month's stock and cost walk as the program did it before the server took it over: row by
// row through datasets, one stock row update per movement line and two count queries per day,
// then the fee procedure, in one unit of work (rolled back when the fee procedure reports an
// error). The selected institution and month of the module; returns the fee procedure's ERR.
// The lines of a day go in the order the server walks them, so that both add up alike.
int referenceCalculation(TDModul& modul);
