#pragma once
// The lines of a stocktaking on screen: what the books hold, the count typed beside it, the
// difference and its value. Only the count is edited; it is stored the moment its cell is left.

#include "stock/Stocktake.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

namespace stocktake {

// A count as typed: a decimal comma or point, empty for no count. On refusal returns nothing and
// sets *error to the words for the user.
std::optional<std::optional<double>> parseCount(const Line& line, const QString& text, QString* error);
// A count as it is typed back into its cell: every digit it has, with a decimal comma.
QString countEditText(double quantity);
// Money to the cent, half away from zero, with a decimal comma.
QString moneyText(double value);

class SheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ColCode, ColName, ColUnit, ColBooks, ColCounted, ColDifference, ColPrice, ColValue, ColumnCount };

    // Stores a line's count; false when it was not stored (the reason is in *error).
    using Store = std::function<bool(int row, std::optional<double> counted, QString* error)>;

    explicit SheetModel(QObject* parent = nullptr);

    void setStore(Store store) { m_store = std::move(store); }
    void setLines(std::vector<Line> lines);
    const std::vector<Line>& lines() const { return m_lines; }
    // The lines with the count being typed in place of the stored one.
    std::vector<Line> linesAsTyped() const;

    // Why the counts cannot be changed; empty while they can.
    void setReadOnlyReason(const QString& reason);
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    bool isReadOnly() const { return !m_readOnlyReason.isEmpty(); }

    // The text in a count's editor, before it is written: the line's difference and value show it.
    void preview(int row, const QString& text);
    void endPreview();

    // The words of the last refused count, taken once.
    QString takeRefusal();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A count, stored or being typed, changed what the totals add up.
    void countsChanged();

private:
    const Line& shown(int row) const;
    void rowChanged(int row, bool typing = false);

    std::vector<Line> m_lines;
    Store m_store;
    QString m_readOnlyReason;
    QString m_refusal;
    int m_previewRow = -1;
    Line m_previewLine;
};

// The count's editor: a right-aligned line edit whose text the difference follows as it is typed.
class CountDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CountDelegate(SheetModel* model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    SheetModel* m_model;
};

// The sheet's grid, keyed as the program's other grids: arrows move, typing a number starts the
// count's editor, Enter writes it and goes down to the next line, Esc drops what was typed. A
// count refused is said in words and the line keeps what it had.
class SheetGrid : public QTableView {
    Q_OBJECT

public:
    explicit SheetGrid(SheetModel* model, QWidget* parent = nullptr);

    SheetModel* sheetModel() const { return m_model; }
    // Writes the count being typed, if any; false when it was refused (the user has been told).
    bool commitOpenEditor();
    // Drops the count being typed.
    void discardOpenEditor();
    QWidget* openEditor() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void goDown();

    SheetModel* m_model;
    bool m_reporting = false; // a refusal's message is being shown
    bool m_refused = false; // the last write was refused
};

} // namespace stocktake
