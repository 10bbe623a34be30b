#pragma once

#include "platform/widgets/UpdateBar.h"
#include "registers/BaseSimple.h"

#include <vector>

class DataSet;
class DataSource;
class DbGrid;
class NavigationBar;
class QHBoxLayout;
class QTabWidget;

// What the purchases and the outgoings windows share: the list page "Nimekiri" with the month's
// documents, and the data page "Andmed" with the document's own fields above its lines. Document
// and lines are each saved through their own bar; the foodstuff of a line is typed by its code or
// picked by its name from the window's foodstuff list QKaup.
class TFDocument : public TFBaseSimple {
    Q_OBJECT

public:
    ~TFDocument() override;

    QTabWidget* Pages = nullptr;
    QWidget* TabSheet1 = nullptr; // "Nimekiri"
    QWidget* TabSheet2 = nullptr; // "Andmed"
    DbGrid* Grid = nullptr; // the documents, read-only
    NavigationBar* IB_NavigationBar2 = nullptr;
    UpdateBar* IB_UpdateBar2 = nullptr;
    DbGrid* IB_Grid1 = nullptr; // the lines
    DataSet* QKaup = nullptr;
    DataSource* DKaup = nullptr;

    void discardPendingChanges() override;

protected:
    TFDocument(const QString& caption, QWidget* parent);

    // The lines' source; each window names it and binds it to its line dataset.
    DataSource* linesSource() const { return m_lines; }
    // The document's own fields go here, on the panel across the top of the data page.
    QHBoxLayout* headerLayout() const { return m_header; }
    // The panel with the lines' bars; anything added goes to their right.
    QHBoxLayout* linesPanelLayout() const { return m_linesPanel; }
    // The document's own fields in their tab order; a new document is filled in from the first.
    // Tab runs through them into the lines, Shift+Tab back.
    void setHeaderFields(const QList<QWidget*>& fields);
    // A query of the window's own on the data module's transaction.
    DataSet* newDataSet(const QString& sql);
    // A column of the foodstuff with this code from the window's foodstuff lookup (ID, NIMI,
    // YHIK); nothing while the code is empty, unknown or the lookup is closed.
    static QVariant foodstuffColumn(DataSet& lookup, const QString& code, const QString& column);
    // After a line's KAUP was validated: its KAUBANIMI follows the typed code at once, as picking
    // the name does.
    static void showFoodstuffName(DataSet& lines, DataSet& lookup);

    void GridCellDblClick();
    void IB_UpdateBar1AfterAction(UpdateBar::Button button);
    void postPendingChanges() override;
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> m_tabChain;
    DataSource* m_lines = nullptr;
    QHBoxLayout* m_header = nullptr;
    QHBoxLayout* m_linesPanel = nullptr;
    QWidget* m_firstField = nullptr;
};
