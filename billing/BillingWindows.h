#pragma once
// The windows of parents' statements and of the bank import: each works on the data module's
// current institution and month.

#include "billing/BankImport.h"
#include "billing/Statements.h"
#include "platform/report/PageModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TDModul;

namespace billing {

// "Toiduraha teatised": every eater, a group or one eater; "Eelvaade" hands the pages to the
// preview window through the hook.
class StatementsDialog : public QDialog {
    Q_OBJECT

public:
    using PreviewHook = std::function<void(std::shared_ptr<const report::Document> pages)>;
    StatementsDialog(TDModul& modul, PreviewHook preview, QWidget* parent = nullptr);

    QButtonGroup* scope = nullptr; // 0 every eater, 1 a group, 2 one eater
    QComboBox* groups = nullptr;
    QComboBox* eaters = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* pdfButton = nullptr; // straight to a file, a page at a time, for any number of eaters

private:
    StatementChoice choice() const;
    void previewClick();
    void pdfClick();

    TDModul& m_modul;
    PreviewHook m_preview;
};

// "Panga väljavõtte import": the file's payments, matched and not, shown before anything is
// stored; "Lisa maksed" stores the matched ones after its question.
class BankImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit BankImportDialog(TDModul& modul, QWidget* parent = nullptr);

    // Reads and matches a file; a file that is no statement is said in its error box.
    void load(const QString& path);

    QPushButton* openButton = nullptr;
    QPushButton* storeButton = nullptr;
    QTableWidget* table = nullptr;
    QLabel* summary = nullptr;

private:
    void showPlan(const ImportPlan& plan);
    void storeClick();

    TDModul& m_modul;
    CamtFile m_file;
    ImportPlan m_plan; // of the file as loaded
    bool m_loaded = false;
};

// "Asutuse arveldusarve": the account and the statements' text of the selected institution.
class BankDetailsDialog : public QDialog {
    Q_OBJECT

public:
    explicit BankDetailsDialog(TDModul& modul, QWidget* parent = nullptr);

    QLineEdit* iban = nullptr;
    QPlainTextEdit* text = nullptr;
    QPushButton* saveButton = nullptr;

private:
    void saveClick();

    TDModul& m_modul;
};

} // namespace billing
