#pragma once

#include "platform/widgets/DataBar.h"

#include <array>

// First, previous, next and last row. Moving posts a pending edit.
class NavigationBar : public DataBar {
    Q_OBJECT

public:
    enum Button { First, Prior, Next, Last };
    Q_ENUM(Button)

    explicit NavigationBar(QWidget* parent = nullptr);
    QAction* action(Button button) const { return m_actions[button]; }

protected:
    void updateButtons() override;

private:
    std::array<QAction*, 4> m_actions;
};
