#pragma once

#include "registers/BaseSimple.h"

// "Toiduained"
class TFToiduained : public TFRegister {
    Q_OBJECT

public:
    explicit TFToiduained(QWidget* parent = nullptr);
};
