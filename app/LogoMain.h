#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class TAboutBox;

namespace reports {
class PrintJob;
}

// The kinds of child window; at most one of each is open at a time.
enum class ChildKind { Ladu, Lapsed, Toiduained, Ost, Myyk, Toiduraha, Tasu, Maha, Inventuur, Count };

// The main window: a multiple-document frame whose menu is the way into every function.
class TLogoAppForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TLogoAppForm(QWidget* parent = nullptr);
    ~TLogoAppForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    void setAboutBox(TAboutBox* box) { m_about = box; }

    // Makes a new child window of the kind; the windows are built by their own units.
    using ChildFactory = std::function<QWidget*(QWidget* parent)>;
    void setChildFactory(ChildKind kind, ChildFactory factory);
    // Opens the kind's window, or brings the open one to the front; returns it.
    QWidget* openChild(ChildKind kind);
    QWidget* child(ChildKind kind) const;

    // The report actions are bound by the report runner.
    using ReportHandler = std::function<void(const QString& actionName)>;
    void setReportHandler(ReportHandler handler) { m_reports = std::move(handler); }
    // The reports' preview hook: a preview window of its own, maximised and on top.
    void ShowPreview(reports::PrintJob& job);

    // The first show: the schema probe and the selection. False when no selection was confirmed:
    // the program ends.
    bool FormShow();
    // "&Asutuse valik": a new selection. Confirming it closes every child window first through its
    // close handler, as closing it does; a window that stays open (a row its rules refuse, a
    // question answered No) keeps the dialog open and the selection as it was.
    void AsutusExecute();
    // The windows of the month's data close through their close handlers, before the month is
    // closed or reopened; false when one of them kept a row its rules refused (it stays open).
    bool closeMonthWindows();

    // The program was asked to end (a termination signal): it ends as "&Lõpp" does, without a
    // question. Open dialogs and message boxes are cancelled, every child window closes through
    // its close handler (a pending row its rules accept is saved, any other is given up), the
    // placements are saved and the event loop ends with 0. Messages go to stderr from here on.
    void endWithoutQuestions();
    // A job waits for another seat: said in the status bar at once, the loop being busy.
    void showWaitNotice(const QString& text);

    QAction* Ost = nullptr;
    QAction* Myyk = nullptr;
    QAction* Maha = nullptr;
    QAction* Inventuur = nullptr;
    QAction* Toiduraha = nullptr;
    QAction* Tasu = nullptr;
    QAction* Asutus = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* Osturaport = nullptr;
    QAction* MyykRaport = nullptr;
    QAction* Laoseis = nullptr;
    QAction* Soojad = nullptr;
    QAction* Tasumine = nullptr;
    QAction* Koond = nullptr;
    QAction* Toitevaartus = nullptr;
    QAction* Ladu = nullptr;
    QAction* Lapsed = nullptr;
    QAction* Toiduained = nullptr;
    QAction* HelpAbout1 = nullptr;

protected:
    // Every way out of the program (the menu's "&Lõpp", the window's close button, the session
    // ending) closes the child windows first, each through its close handler: a window that stays
    // open keeps the program running.
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* action(const QString& name, const QString& caption, const QString& category, const QString& hint,
                    std::function<void()> handler);
    void buildMenu();
    // The user's name in the status bar; what the role may not do is not offered.
    void showUserAndRole();
    bool runSelection(bool closingChildren = false);
    // Closes the child windows through their close handlers; false at the first that stays open.
    bool closeChildWindows();
    void closeChildren();

    QMdiArea* m_mdi = nullptr;
    TAboutBox* m_about = nullptr;
    std::array<ChildFactory, size_t(ChildKind::Count)> m_factories;
    std::array<QPointer<QMdiSubWindow>, size_t(ChildKind::Count)> m_children;
    ReportHandler m_reports;
    bool m_ending = false;
};
