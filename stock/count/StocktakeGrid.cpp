#include "stock/count/StocktakeGrid.h"

#include "platform/dataset/ValueText.h"
#include "platform/widgets/ErrorGuard.h"
#include "stock/StockBooks.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>

#include <cmath>
#include <utility>

namespace stocktake {

namespace {

const int kRowHeight = 17;
// The editor remembers its line and the text it started from.
const char* const kRowProperty = "kelvoRow";
const char* const kShownText = "kelvoShownText";

QString foodstuffText(const Line& line)
{
    return QStringLiteral("%1 %2").arg(line.foodstuff).arg(line.name);
}

bool isNumberColumn(int column)
{
    return column == SheetModel::ColCode || column == SheetModel::ColBooks || column == SheetModel::ColCounted
           || column == SheetModel::ColDifference || column == SheetModel::ColPrice || column == SheetModel::ColValue;
}

bool sameCount(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// A key that would type into a cell.
bool typesText(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return mods == Qt::NoModifier && !event->text().isEmpty() && event->text().front().isPrint();
}

} // namespace

std::optional<std::optional<double>> parseCount(const Line& line, const QString& text, QString* error)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::optional<double>();
    const std::optional<double> value = parseNumber(typed);
    if (!value || !std::isfinite(*value)) {
        *error = QStringLiteral("„%1“ ei ole arv: toiduaine %2 loetud kogus kirjutatakse numbriga, näiteks 12,5")
                     .arg(typed, foodstuffText(line));
        return std::nullopt;
    }
    if (*value < 0) {
        *error
            = QStringLiteral("Loetud kogus ei saa olla negatiivne: toiduaine %1, „%2“").arg(foodstuffText(line), typed);
        return std::nullopt;
    }
    return std::optional<double>(*value == 0 ? 0.0 : *value); // never -0
}

QString countEditText(double quantity)
{
    return QString::number(quantity, 'f', QLocale::FloatingPointShortest).replace(u'.', u',');
}

QString moneyText(double value)
{
    return QString::number(roundToScale(value, 2), 'f', 2).replace(u'.', u',');
}

// ---- SheetModel

SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void SheetModel::setLines(std::vector<Line> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_previewRow = -1;
    endResetModel();
    emit countsChanged();
}

std::vector<Line> SheetModel::linesAsTyped() const
{
    std::vector<Line> out = m_lines;
    if (m_previewRow >= 0 && m_previewRow < int(out.size()))
        out[size_t(m_previewRow)] = m_previewLine;
    return out;
}

void SheetModel::setReadOnlyReason(const QString& reason)
{
    if (reason == m_readOnlyReason)
        return;
    beginResetModel(); // the flags of every count change
    m_readOnlyReason = reason;
    m_previewRow = -1;
    endResetModel();
    emit countsChanged();
}

const Line& SheetModel::shown(int row) const
{
    return row == m_previewRow ? m_previewLine : m_lines[size_t(row)];
}

void SheetModel::rowChanged(int row, bool typing)
{
    // While typing only what follows the count: the view would write the stored count back into
    // the editor of a range that holds it.
    emit dataChanged(index(row, typing ? ColDifference : 0), index(row, ColumnCount - 1));
    emit countsChanged();
}

void SheetModel::preview(int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || isReadOnly())
        return;
    Line line = m_lines[size_t(row)];
    QString ignored;
    // Text that is no count yet leaves the difference as stored.
    if (const auto typed = parseCount(line, text, &ignored))
        line.counted = *typed;
    if (m_previewRow >= 0 && m_previewRow != row)
        endPreview();
    m_previewRow = row;
    m_previewLine = std::move(line);
    rowChanged(row, true);
}

void SheetModel::endPreview()
{
    if (m_previewRow < 0)
        return;
    const int row = m_previewRow;
    m_previewRow = -1;
    if (row < rowCount())
        rowChanged(row, true);
}

QString SheetModel::takeRefusal()
{
    return std::exchange(m_refusal, QString());
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Line& stored = m_lines[size_t(index.row())];
    const Line& line = shown(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColCode:
            return line.foodstuff;
        case ColName:
            return line.name;
        case ColUnit:
            return line.unit;
        case ColBooks:
            return stockbooks::quantityText(line.books);
        case ColCounted:
            return stored.counted ? stockbooks::quantityText(*stored.counted) : QString();
        case ColDifference:
            return line.counted ? stockbooks::quantityText(line.difference()) : QString();
        case ColPrice:
            return moneyText(line.price);
        case ColValue:
            return line.counted ? moneyText(line.value()) : QString();
        default:
            return {};
        }
    case Qt::EditRole:
        if (column == ColCounted)
            return stored.counted ? countEditText(*stored.counted) : QString();
        return data(index, Qt::DisplayRole);
    case Qt::TextAlignmentRole:
        if (isNumberColumn(column))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if ((column == ColDifference || column == ColValue) && line.counted) {
            if (line.difference() <= -kTolerance)
                return QBrush(QColor(0xb0, 0x00, 0x00)); // a shortage
            if (line.difference() >= kTolerance)
                return QBrush(QColor(0x00, 0x60, 0x00)); // a surplus
        }
        return {};
    case Qt::ToolTipRole:
        if (column == ColName)
            return line.name;
        return {};
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[ColumnCount]
        = {"Kood", "Toiduaine", "Ühik", "Arvel", "Loetud", "Vahe", "Hind", "Summa"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(captions[section]);
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColCounted && !isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != ColCounted || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    if (isReadOnly()) {
        m_refusal = m_readOnlyReason;
        return false;
    }
    const int row = index.row();
    Line& line = m_lines[size_t(row)];
    QString error;
    const auto typed = parseCount(line, value.toString(), &error);
    if (!typed) {
        m_refusal = error;
        return false;
    }
    if (sameCount(*typed, line.counted))
        return true;
    if (m_store && !m_store(row, *typed, &error)) {
        m_refusal = error;
        return false;
    }
    line.counted = *typed;
    if (m_previewRow == row)
        m_previewLine = line;
    rowChanged(row);
    return true;
}

// ---- CountDelegate

CountDelegate::CountDelegate(SheetModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

QWidget* CountDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignRight);
    editor->setMaxLength(30);
    editor->setProperty(kRowProperty, index.row());
    const int row = index.row();
    SheetModel* model = m_model;
    connect(editor, &QLineEdit::textEdited, editor, [model, row](const QString& text) { model->preview(row, text); });
    return editor;
}

void CountDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::EditRole).toString());
    line->setProperty(kShownText, line->text());
}

void CountDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    // Untouched text is not written again.
    if (line->text() != line->property(kShownText).toString())
        model->setData(index, line->text(), Qt::EditRole);
}

// ---- SheetGrid

SheetGrid::SheetGrid(SheetModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
{
    setModel(model);
    setItemDelegateForColumn(SheetModel::ColCounted, new CountDelegate(model, this));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);
    // Tab leaves the sheet for the window's buttons; the arrows and Enter move in it.
    setTabKeyNavigation(false);
    QHeaderView* rows = verticalHeader();
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setFixedWidth(16);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(SheetModel::ColName, QHeaderView::Stretch);
    const struct {
        int column;
        int width;
    } widths[] = {{SheetModel::ColCode, 52},    {SheetModel::ColUnit, 39},       {SheetModel::ColBooks, 72},
                  {SheetModel::ColCounted, 72}, {SheetModel::ColDifference, 72}, {SheetModel::ColPrice, 60},
                  {SheetModel::ColValue, 72}};
    for (const auto& w : widths)
        setColumnWidth(w.column, w.width);
    // The first line's count is where the counting starts.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            setCurrentIndex(m_model->index(0, SheetModel::ColCounted));
    });
}

QWidget* SheetGrid::openEditor() const
{
    return state() == EditingState ? indexWidget(currentIndex()) : nullptr;
}

bool SheetGrid::commitOpenEditor()
{
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    commitData(editor);
    const bool written = !m_refused;
    m_refused = false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return written;
}

void SheetGrid::discardOpenEditor()
{
    if (QWidget* editor = openEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void SheetGrid::commitData(QWidget* editor)
{
    // The message box takes the focus: that must not count as leaving the editor again.
    if (m_reporting || !editor)
        return;
    m_model->takeRefusal();
    QTableView::commitData(editor);
    const QString refusal = m_model->takeRefusal();
    m_refused = !refusal.isEmpty();
    if (!m_refused)
        return;
    QPointer<QWidget> held(editor);
    {
        QScopedValueRollback reporting(m_reporting, true);
        showError(refusal);
    }
    // The line keeps what it had, and its editor shows that again.
    if (held) {
        const int row = held->property(kRowProperty).toInt();
        if (row >= 0 && row < m_model->rowCount())
            itemDelegateForColumn(SheetModel::ColCounted)
                ->setEditorData(held, m_model->index(row, SheetModel::ColCounted));
    }
    m_model->endPreview();
}

void SheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The refusal's message took the focus from the editor: it is closed by whatever wrote it,
    // once the message is gone, never from under the writing.
    if (m_reporting)
        return;
    m_model->endPreview();
    QTableView::closeEditor(editor, hint);
}

void SheetGrid::goDown()
{
    // A refused count keeps the cursor on its line.
    if (std::exchange(m_refused, false) || openEditor())
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row() + 1 < m_model->rowCount() ? current.row() + 1 : current.row();
    setCurrentIndex(m_model->index(row, SheetModel::ColCounted));
}

void SheetGrid::keyPressEvent(QKeyEvent* event)
{
    const bool editing = state() == EditingState;
    const QModelIndex current = currentIndex();
    if (!editing && current.isValid() && typesText(event)) {
        // A read-only sheet says why rather than ignore the key.
        if (m_model->isReadOnly()) {
            showError(m_model->readOnlyReason());
            return;
        }
        // A number typed anywhere on a line is that line's count.
        if (current.column() != SheetModel::ColCounted)
            setCurrentIndex(m_model->index(current.row(), SheetModel::ColCounted));
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!current.isValid())
            break;
        // An editor's Enter has Qt write its text and close it, queued: the move waits for that.
        if (editing) {
            QMetaObject::invokeMethod(this, &SheetGrid::goDown, Qt::QueuedConnection);
        } else {
            m_refused = false;
            goDown();
        }
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

} // namespace stocktake
