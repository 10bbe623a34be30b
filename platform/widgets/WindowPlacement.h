#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Keeps a window's position, size and state (normal, minimised, maximised) in an INI file, in
// a section named after the window's class (e.g. "TFLadu"); every other line of the file stays.
// An MDI child is placed through the sub-window that holds it.
//
// Restored before the window is first shown (call restore() before show(), or the first show
// does it); saved when the window is closed and when it is destroyed.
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
    QWidget* placed() const;

    QPointer<QWidget> m_window;
    QString m_path;
    QString m_section;
    bool m_restored = false;
    bool m_saved = false;
};
