#include "registers/Lapsed.h"

#include "data/database.h"

TFLapsed::TFLapsed(QWidget* parent)
    : TFRegister(QStringLiteral("Sööjate nimekiri"), DModul->QLapsed, true, parent)
{
    resize(800, 420); // every column in sight, the reference number too
}
