#pragma once

#include <QObject>

class QLineEdit;

// Turns letters to upper case as they are typed into a line edit (pattern columns such as
// "HLOÕ"). Not a validator: a validator that rewrites the text clears the edit's modified flag.
// Lives as the edit's child; deleting it ends the conversion.
class UpperCaseInput : public QObject {
    Q_OBJECT

public:
    explicit UpperCaseInput(QLineEdit* edit);
};
