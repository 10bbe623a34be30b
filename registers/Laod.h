#pragma once

#include "registers/BaseSimple.h"

// "Asutused"
class TFLadu : public TFRegister {
    Q_OBJECT

public:
    explicit TFLadu(QWidget* parent = nullptr);
};
