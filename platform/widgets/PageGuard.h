#pragma once

class QTabWidget;

// Leaving a page (a click on another tab, Ctrl+Tab, Ctrl+PgUp/PgDn) first writes what the page's
// controls hold; text they refuse keeps the page, with its editor open on it.
void guardPageSwitch(QTabWidget* pages);
