#include "registers/Laod.h"

#include "data/database.h"

TFLadu::TFLadu(QWidget* parent)
    : TFRegister(QStringLiteral("Asutused"), DModul->QLadu, false, parent)
{
    // The institutions are the administrator's to change; the others' roles may only read them.
    if (!DModul->QLadu.isActive())
        DModul->QLadu.setReadOnly(!DModul->isAdministrator(), QStringLiteral("Asutusi saab muuta ainult haldur."));
}
