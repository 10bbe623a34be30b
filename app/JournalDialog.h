#pragma once
// "Muudatuste logi": the journal of changes, filtered by period, user, institution, month and
// table; one line per changed column with its old and new value side by side. Printed and saved
// as CSV through the journal's report. Only an administrator reads the journal.

#include "data/Journal.h"
#include "platform/report/PageModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TDModul;

class JournalModel;

class JournalDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the pages in a window over `owner` (the dialog: its preview is not blocked by it).
    using PreviewHook = std::function<void(QWidget* owner, std::shared_ptr<const report::Document> pages)>;
    JournalDialog(TDModul& modul, PreviewHook preview, QWidget* parent = nullptr);
    ~JournalDialog() override;

    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QComboBox* user = nullptr;
    QComboBox* institution = nullptr;
    QComboBox* month = nullptr;
    QComboBox* table = nullptr;
    QPushButton* showButton = nullptr;
    QTableView* lines = nullptr;
    QLabel* count = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* csvButton = nullptr;

    // The filter as the fields say.
    journal::Filter filter() const;
    // Reads the journal again with the filter.
    void showClick();

private:
    void fillChoices();
    void previewClick();
    void csvClick();

    TDModul& m_modul;
    PreviewHook m_preview;
    JournalModel* m_model = nullptr;
    journal::Filter m_shown; // what the lines were read with
};
