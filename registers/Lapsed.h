#pragma once

#include "registers/BaseSimple.h"

// "Sööjate nimekiri"
class TFLapsed : public TFRegister {
    Q_OBJECT

public:
    explicit TFLapsed(QWidget* parent = nullptr);
};
