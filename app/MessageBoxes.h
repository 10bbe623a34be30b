#pragma once

#include "platform/messages/Messages.h"

// The program's message boxes: the toolkit's standard boxes, centred, sized to their text.
class MessageBoxPresenter : public MessagePresenter {
public:
    void error(const QString& text) override;
    int ask(int style, const QString& text) override;
    void standardError(const QString& text) override;
};
