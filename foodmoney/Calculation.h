#pragma once

#include "foodmoney/JobResult.h"

class TDModul;

// The food money of the selected institution and month, as one unit of work: the month's
// purchases and menu sheets are walked day by day at weighted average stock prices, each day gets
// its cost of one portion per meal and its portion counts (children and staff apart), and then
// the fee procedure charges every eater. Asks first; errors are shown and nothing of a failed run
// is kept. The walk and the fees are one call to the server, so the progress goes from start to
// end. A payment being typed in the payments window is saved before (a refusal throws) and the
// window reads the fees again after.
JobResult calculateFoodMoney(TDModul& modul, const JobProgress& progress = {});
