#pragma once

#include <QWidget>

class DataSource;
class DataSet;
class NavigationBar;
class UpdateBar;
class SearchBar;
class WindowPlacement;
class DbGrid;
class QHBoxLayout;
class QVBoxLayout;

// The browse window every child window is built on: a panel with the navigation, update and
// search bars over one data source, and the window's placement in kelvo.ini under its class
// name. Descendants bind DSource to their dataset and add their own controls below the panel.
class TFBaseSimple : public QWidget {
    Q_OBJECT

public:
    explicit TFBaseSimple(QWidget* parent = nullptr);
    ~TFBaseSimple() override;

    QWidget* Panel1 = nullptr;
    NavigationBar* IB_NavigationBar1 = nullptr;
    UpdateBar* IB_UpdateBar1 = nullptr;
    SearchBar* IB_SearchBar1 = nullptr;
    DataSource* DSource = nullptr;
    WindowPlacement* FormPlacement1 = nullptr;

    // Gives up every row being edited, so the window can close without storing it.
    Q_INVOKABLE virtual void discardPendingChanges();

protected:
    // Opens the window's datasets; runs once, when the window is first shown.
    virtual void FormShow();
    // Closes the window's datasets when the window closes.
    virtual void FormClose();
    // Saves the rows being edited before the window closes; a refusal keeps the window open.
    virtual void postPendingChanges();
    // A row marked for deletion is deleted on closing only when the user says so; otherwise its
    // mark is taken back.
    static void confirmMarkedDeletion(DataSet* dataSet);

    QVBoxLayout* body() const { return m_body; }
    QHBoxLayout* panelLayout() const { return m_panelLayout; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_panelLayout = nullptr;
    bool m_shown = false;
};

// A browse window whose one grid shows DSource below the panel: the registers.
class TFRegister : public TFBaseSimple {
    Q_OBJECT

public:
    DbGrid* IB_Grid1 = nullptr;

protected:
    TFRegister(const QString& caption, DataSet& dataSet, bool withSearch, QWidget* parent);
};
