#pragma once
// "Inventuur": the stocktaking of the selected institution on a day of the selected month. The
// sheet lists what the books hold at the end of the day; the counts are typed beside it and
// stored as they are typed, the differences and their totals following. Confirming writes the
// shortages off and takes the surpluses in; a confirmed stocktaking stays as it was. The count
// sheet prints for the commission to count with.

#include "platform/report/PageModel.h"
#include "registers/BaseSimple.h"
#include "stock/Stocktake.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDModul;

namespace stocktake {
class SheetGrid;
class SheetModel;
} // namespace stocktake

class TFInventuur : public TFBaseSimple {
    Q_OBJECT

public:
    // Shows the count sheet's pages in a preview window over `owner`.
    using PreviewHook = std::function<void(QWidget* owner, std::shared_ptr<const report::Document> pages)>;

    explicit TFInventuur(QWidget* parent = nullptr);
    ~TFInventuur() override;

    QLineEdit* Kuup = nullptr;
    QCheckBox* Pime = nullptr;
    QPushButton* Ava = nullptr;
    QLineEdit* Komisjon[3] = {};
    QLabel* Olek = nullptr; // the sheet's day and state
    stocktake::SheetGrid* Grid = nullptr;
    QLabel* Kokku = nullptr; // the totals
    QPushButton* LoeFailist = nullptr;
    QPushButton* Prindi = nullptr;
    QPushButton* Csv = nullptr;
    QPushButton* Kinnita = nullptr;

    // The day offered: today when it lies in the selected month, else the month's last day.
    static QDate defaultDay(const TDModul& modul);

    // The sheet as shown, its counts as stored; id 0 while none is open.
    stocktake::Sheet sheet() const;
    stocktake::SheetModel* sheetModel() const { return m_model; }
    // Why the counts cannot be changed (confirmed, its month closed); empty while they can.
    const QString& readOnlyReason() const { return m_readOnlyReason; }

    void setPreview(PreviewHook preview) { m_preview = std::move(preview); }

    void AvaClick();
    void KinnitaClick();
    void PrindiClick();
    void CsvClick();
    void LoeFailistClick();
    // Takes the counts of a file "code;quantity" (as stocktake::parseCounts reads it); every fault
    // is shown with its line number and then nothing is taken. False when nothing was stored.
    bool readCountsFile(const QString& path);

    void discardPendingChanges() override;

protected:
    void FormShow() override;
    void FormClose() override;
    void postPendingChanges() override;

private:
    void showSheet(stocktake::Sheet sheet);
    // The sheet again as stored, after a write was refused (another seat, a closed month).
    void reread();
    // Writes what is being typed; false when a count was refused.
    bool savePending();
    bool storeCount(int row, std::optional<double> counted, QString* error);
    void storeCommittee();
    QStringList committeeTyped() const;
    void updateBlindChoice();
    void updateState();
    void updateTotals();
    // The question before confirming, with the totals; true when the answer is Yes.
    bool askConfirm(const stocktake::Totals& totals) const;

    stocktake::Sheet m_sheet; // its lines live in the model
    stocktake::SheetModel* m_model = nullptr;
    PreviewHook m_preview;
    QString m_readOnlyReason;
    bool m_storingCommittee = false;
};
