#include "registers/Toiduained.h"

#include "data/database.h"

TFToiduained::TFToiduained(QWidget* parent)
    : TFRegister(QStringLiteral("Toiduained"), DModul->QToiduaine, true, parent)
{
    // The kitchen adds and corrects foodstuffs but deletes none: documents of others refer to them.
    DModul->QToiduaine.setDeleteAllowed(!DModul->isKitchen());
}
