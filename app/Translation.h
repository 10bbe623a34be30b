#pragma once

// Puts the toolkit's own texts (standard buttons, the file, print and page set-up dialogs) into
// Estonian for the rest of the program's life. False when the translation could not be loaded.
bool installToolkitTranslation();
