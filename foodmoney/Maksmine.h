#pragma once

#include "registers/BaseSimple.h"

// "Rahade maksmine": every eater's food money of the month, where the payments and the carried
// debt are entered.
class TFMaksmine : public TFRegister {
    Q_OBJECT

public:
    explicit TFMaksmine(QWidget* parent = nullptr);
};
