#include "registers/Lapsed.h"

#include "data/database.h"

TFLapsed::TFLapsed(QWidget* parent)
    : TFRegister(QStringLiteral("Sööjate nimekiri"), DModul->QLapsed, true, parent)
{
}
