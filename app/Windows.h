#pragma once

class TLogoAppForm;

// Tells the main window how to make each kind of child window and how to run the reports.
void registerWindows(TLogoAppForm& mainWindow);
