#pragma once

class TDModul;

// Binds the rules of the shared datasets to their events: the selection into the queries, the
// defaults of new rows, the pattern checks, the deletion of documents with their lines, the unit
// and the total of purchase lines, and the program's own words for refused deletions.
void bindRules(TDModul& modul);
