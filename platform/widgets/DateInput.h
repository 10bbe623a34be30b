#pragma once

class QLineEdit;

// The one date editor of the program, for grid cells and single fields alike: the date typed in
// full (24.11.2026, 4.1.2027, 06.01.27) and read by the columns' own parser when it is written,
// or picked from a calendar opened by the editor's button or Alt+Down.
void setUpDateInput(QLineEdit* editor);
