#pragma once
// "E-arved": the suppliers' e-invoices read, matched and shown before anything is stored, the
// lines of items not learnt yet mapped to foodstuffs, and the chosen invoices stored as purchase
// documents. "Asutuse e-arved": the institution's registry code and how it counts VAT.

#include "invoices/InvoiceImport.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableWidget;
class TDModul;

namespace einvoice {

class InvoiceImportDialog : public QDialog {
    Q_OBJECT

public:
    // Opens the purchases window on a stored document.
    using OpenDocument = std::function<void(int documentId)>;

    explicit InvoiceImportDialog(TDModul& modul, QWidget* parent = nullptr);

    void setOpenDocument(OpenDocument open) { m_openDocument = std::move(open); }

    // Reads the files and folders (their *.xml) and plans them; what the buttons call.
    void load(const QStringList& paths);

    const Plan& plan() const { return m_plan; }
    // The user's choices of foodstuffs not stored yet.
    const std::vector<Mapping>& pending() const { return m_pending; }

    // The list's columns and the lines' columns.
    enum InvoiceColumn { ColSeller, ColNumber, ColDate, ColInstitution, ColSum, ColState };
    enum LineColumn { ColLine, ColItem, ColName, ColQuantity, ColUnit, ColCost, ColFoodstuff, ColFactor, ColKogus };

    QPushButton* filesButton = nullptr;
    QPushButton* folderButton = nullptr;
    QPushButton* storeButton = nullptr;
    QTableWidget* invoices = nullptr; // a row per invoice, then a row per file read as nothing
    QTableWidget* lines = nullptr; // the lines of the invoice opened
    QLabel* linesTitle = nullptr;
    QLabel* summary = nullptr;

    // The row of the list now shown in the lines; -1 when none.
    int openedInvoice() const { return m_opened; }
    // Shows the invoice of this row's lines (a row of the list).
    void openInvoice(int row);
    // The editors of an unmapped line, while its invoice is open; nullptr for a mapped line.
    QComboBox* foodstuffEditor(int lineRow) const;
    QLineEdit* factorEditor(int lineRow) const;

    // Closing with choices not stored asks first.
    void reject() override;

private:
    struct Foodstuff {
        int id = 0;
        QString name;
        QString unit;
    };

    void readFoodstuffs();
    void showPlan();
    void showLines();
    void replan();
    std::vector<int> chosen() const;
    void updateSummary();
    void foodstuffChosen(int lineRow);
    void factorTyped(int lineRow);
    void setPending(const Mapping& mapping);
    const Mapping* pendingFor(const PlannedInvoice& invoice, const PlannedLine& line) const;
    bool editable(const PlannedInvoice& invoice, const PlannedLine& line) const;
    void storeClick();
    bool askOpeningBalance(const std::vector<int>& chosen);

    TDModul& m_modul;
    OpenDocument m_openDocument;
    Plan m_plan;
    bool m_loaded = false;
    std::vector<Mapping> m_pending;
    QHash<QString, FactorOffer> m_offers; // the factors offered for the pending mappings, by their key
    std::vector<Foodstuff> m_foodstuffs;
    QStandardItemModel* m_foodstuffModel = nullptr; // the editors' entries, shared by every line
    QSet<std::pair<int, int>> m_unchecked; // (file, place) of New invoices the user left out
    int m_opened = -1;
    bool m_showing = false; // the tables being filled: their signals are not the user's
};

// "Asutuse e-arved" of the selected institution.
class InstitutionInvoiceDialog : public QDialog {
    Q_OBJECT

public:
    explicit InstitutionInvoiceDialog(TDModul& modul, QWidget* parent = nullptr);

    QLineEdit* registryCode = nullptr;
    QCheckBox* pricesWithVat = nullptr;
    QPushButton* saveButton = nullptr;

private:
    void saveClick();

    TDModul& m_modul;
};

} // namespace einvoice
