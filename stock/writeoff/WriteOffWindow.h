#pragma once

#include "documents/DocumentWindow.h"

#include <QDate>
#include <QVariant>

#include <map>
#include <optional>

class DbDateEdit;
class DbEdit;
struct Field;
class QAction;
class QLabel;

// "Mahakandmine": the month's write-off documents of the institution, each with its commission
// and its lines (foodstuff, quantity, reason, remark). A line leaves the stock at the day's
// running average price, shown beside it with its value; no line takes more than the books hold
// at the end of the document's day. The documents a stocktaking wrote (its shortages and its
// surplus) are shown among them, read-only. A document never stays without lines.
class TFMaha : public TFDocument {
    Q_OBJECT

public:
    explicit TFMaha(QWidget* parent = nullptr);
    ~TFMaha() override;

    QLabel* Label1 = nullptr;
    DbEdit* Docnr = nullptr;
    QLabel* Label2 = nullptr;
    DbDateEdit* Kuup = nullptr;
    QLabel* Label3 = nullptr;
    DbEdit* Komisjon1 = nullptr;
    DbEdit* Komisjon2 = nullptr;
    DbEdit* Komisjon3 = nullptr;
    QLabel* Allikas = nullptr; // whose document the current one is, when a stocktaking wrote it
    QAction* PrindiAkt = nullptr;
    DataSet* QMahaM = nullptr; // the documents
    DataSet* QMahaD = nullptr; // the current document's lines
    DataSource* DMahaD = nullptr;
    DataSet* QCalc = nullptr; // the unit lookup of the lines
    DataSet* QPohjus = nullptr; // the reasons a line may give

protected:
    void FormShow() override;
    void FormClose() override;
    void postPendingChanges() override;

private:
    // "Inventuur 15.03.2024" (", ülejääk" for its surplus) for a document of a stocktaking;
    // empty for one typed here.
    QString sourceText(const DataSet& documents, int row) const;
    bool fromStocktaking(const DataSet& documents, int row) const;
    bool currentFromStocktaking() const;
    [[noreturn]] void refuseStocktaking() const;
    void followDocument();
    bool canPrint() const;
    void printAct();

    void QMahaMBeforeOpen(DataSet& ds);
    void QMahaMBeforePost(DataSet& ds);
    void QMahaMAfterPost(DataSet& ds);
    void QMahaMBeforeDelete(DataSet& ds);
    QVariant QMahaMCalculateField(DataSet& ds, int row, const Field& field);
    void QMahaDBeforePost(DataSet& ds);
    void QMahaDBeforeDelete(DataSet& ds);
    void QMahaDAfterDelete(DataSet& ds);
    QVariant QMahaDCalculateField(DataSet& ds, int row, const Field& field);
    void QMahaDValidateField(DataSet& ds, const Field& field);

    void checkLine(DataSet& line);
    void checkLinesOnDate(int documentId, QDate storedDate, QDate newDate);
    void deleteCurrentDocument();
    // The current document when it is stored, typed here and has no lines: its id, else 0.
    int emptyStoredDocument();
    std::optional<double> priceOf(int foodstuff);

    std::map<int, double> m_prices; // the averages at the end of m_priceDay, by foodstuff
    QDate m_priceDay;
    std::optional<bool> m_locked; // what the fields and the lines' grid were last set to
    bool m_redateLines = false; // the document moved to another day
    bool m_dropDocument = false; // the last line deleted takes its document along
    bool m_deleteConfirmed = false; // the user has already said yes
};
