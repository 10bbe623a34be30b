#include "registers/Toiduained.h"

#include "data/database.h"

TFToiduained::TFToiduained(QWidget* parent)
    : TFRegister(QStringLiteral("Toiduained"), DModul->QToiduaine, true, parent)
{
}
