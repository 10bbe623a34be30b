#include "registers/Laod.h"

#include "data/database.h"

TFLadu::TFLadu(QWidget* parent)
    : TFRegister(QStringLiteral("Asutused"), DModul->QLadu, false, parent)
{
}
