#pragma once

#include "platform/dataset/DataSource.h"
#include "platform/widgets/BarIcons.h"

#include <QKeySequence>
#include <QPointer>
#include <QToolBar>

#include <functional>

// A small tool bar bound to a data source. Its buttons take no focus, so before acting on the
// dataset the bar has the focused control of that dataset write what the user typed; buttons
// enable by the dataset's state whenever the source reports a change.
class DataBar : public QToolBar {
    Q_OBJECT

public:
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    DataSet* dataSet() const;

    // The keyboard shortcuts of the buttons work while the focus is inside these widgets (the
    // window, or the part of it that shows this bar's data).
    void setShortcutScope(const QList<QWidget*>& scope);

protected:
    explicit DataBar(QWidget* parent);

    // The tool tip names the shortcut, if any: "Salvesta (Ctrl+S)".
    QAction* addButton(BarGlyph glyph, const QString& toolTip, const std::function<void()>& onClick,
                       const QKeySequence& shortcut = {});
    // Runs an action on the dataset, the focused control's typed text written first (or, with
    // keepTypedText false, dropped). False when there was nothing to act on or it was refused.
    bool run(const std::function<void(DataSet&)>& action, bool keepTypedText = true);

    // The source switched datasets or read its rows anew.
    virtual void reset() { updateButtons(); }
    virtual void updateButtons() = 0;

private:
    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<QPointer<QWidget>> m_scope;
};
