#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

// Keeps a window's position, size and state (normal, minimised, maximised) in an INI file, in
// a section named after the window's class (e.g. "TFLadu"); every other line of the file stays.
// An MDI child is placed through the sub-window that holds it.
//
// Restored before the window is first shown (call restore() before show(), or the first show
// does it); saved when the window is closed and when it is destroyed. What is saved at the
// destruction is the placement last seen while the window stood whole: an MDI child is destroyed
// with its sub-window, whose own geometry is then out of reach.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // The placement lives as long as the window (it is the window's child).
    WindowPlacement(QWidget* window, QString iniPath, QString section = {});
    ~WindowPlacement() override;

    const QString& section() const { return m_section; }
    void restore();
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Seen {
        QRect rect; // empty: the normal geometry is not known (a maximised MDI child)
        int state = 0;
    };

    QWidget* placed() const;
    void apply();
    void watchPlaced();
    Seen current() const;
    void remember();
    void write(const Seen& seen);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_placed; // the window or its sub-window, once it has been shown
    Seen m_seen;
    QString m_path;
    QString m_section;
    bool m_restored = false;
    bool m_saved = false;
};
