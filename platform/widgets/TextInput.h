#pragma once

#include <QValidator>

struct Field;
class QLineEdit;

// What may be typed into a text editor of a column: no control characters (a pasted tab or line
// break becomes a blank) and no more characters than the column holds, so nothing is cut later.
class TextInputValidator : public QValidator {
    Q_OBJECT

public:
    explicit TextInputValidator(int maxLength, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    int maxLength() const { return m_maxLength; }

private:
    int m_maxLength;
};

// Sets up a line edit for the column: upper case where the column says so, the input rules of
// text columns, numbers right-aligned.
void setUpColumnInput(QLineEdit* edit, const Field* field);
