#include "nutrition/NormDialog.h"

#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/ErrorGuard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The indicator as the table names it, with the unit its range is in.
QString indicatorLabel(const QString& indicator)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"energia_kcal", "Energia, kcal"},
        {"valk", "Valk, % energiast"},
        {"rasv", "Rasvad, % energiast"},
        {"kyllastunud", "Küllastunud rasvhapped, % energiast"},
        {"susivesikud", "Süsivesikud, % energiast"},
        {"suhkrud", "Suhkrud, % energiast"},
        {"kiudained", "Kiudained, g"},
        {"sool", "Sool, g"},
    };
    for (const auto& [code, label] : labels)
        if (indicator == QLatin1String(code))
            return QString::fromUtf8(label);
    return indicator;
}

QString boundText(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 12).replace(u'.', u',') : QString();
}

// A bound as typed: empty is none; a decimal comma or point.
std::optional<std::optional<double>> parseBound(QString text)
{
    text.remove(u' ').remove(QChar(0x00A0));
    if (text.isEmpty())
        return std::optional<double>();
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return std::optional<double>(v);
}

QTableWidget* rangeTable(const QStringList& rows, const QString& first)
{
    auto* table = new QTableWidget(int(rows.size()), 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Alates"), QStringLiteral("Kuni")});
    table->setVerticalHeaderLabels(rows);
    table->verticalHeader()->setDefaultSectionSize(17);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setCornerButtonEnabled(false);
    table->setToolTip(first);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    return table;
}

} // namespace

NormDialog::NormDialog(TDModul& modul, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
    , m_readOnly(modul.isKitchen())
{
    setWindowTitle(QStringLiteral("Toitumisnormid"));
    normList = new QListWidget;
    addButton = new QPushButton(QStringLiteral("&Lisa norm"));
    name = new QLineEdit;
    name->setMaxLength(60);
    auto* nameLabel = new QLabel(QStringLiteral("&Nimi:"));
    nameLabel->setBuddy(name);

    QStringList indicatorRows;
    for (const QString& indicator : nutrition::indicators())
        indicatorRows << indicatorLabel(indicator);
    dayRanges = rangeTable(indicatorRows, QStringLiteral("Päeva vahemik: tühi piir on piiranguta."));
    QStringList mealRows;
    for (int meal = 0; meal < nutrition::kMeals; ++meal)
        mealRows << nutrition::mealName(meal);
    mealShares = rangeTable(mealRows, QStringLiteral("Söögikorra osa päeva energiast, %: tühi piir on piiranguta."));
    storeButton = new QPushButton(QStringLiteral("&Salvesta"));

    institution = new QLabel(QStringLiteral("Asutuse „%1“ norm:").arg(modul.InstitutionName));
    institutionNorm = new QComboBox;
    chooseButton = new QPushButton(QStringLiteral("&Vali asutusele"));
    auto* close = new QPushButton(QStringLiteral("&Välju"));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Normid:")));
    left->addWidget(normList);
    left->addWidget(addButton);

    auto* right = new QGridLayout;
    right->addWidget(nameLabel, 0, 0);
    right->addWidget(name, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Päeva näitajad:")), 1, 0, 1, 2);
    right->addWidget(dayRanges, 2, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Söögikorra osa päeva energiast, %:")), 3, 0, 1, 2);
    right->addWidget(mealShares, 4, 0, 1, 2);
    auto* storeRow = new QHBoxLayout;
    storeRow->addStretch();
    storeRow->addWidget(storeButton);
    right->addLayout(storeRow, 5, 0, 1, 2);
    right->setRowStretch(2, 2);
    right->setRowStretch(4, 1);

    auto* tables = new QHBoxLayout;
    tables->addLayout(left, 1);
    tables->addLayout(right, 2);

    auto* choice = new QHBoxLayout;
    choice->addWidget(institution);
    choice->addWidget(institutionNorm, 1);
    choice->addWidget(chooseButton);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tables);
    layout->addLayout(choice);
    if (m_readOnly)
        layout->addWidget(new QLabel(QStringLiteral("Norme muudavad ja asutusele valivad raamatupidaja ja haldur.")));
    layout->addLayout(bottom);
    resize(760, 560);

    // The kitchen reads the norms; the office keeps them.
    const bool editable = !m_readOnly;
    addButton->setEnabled(editable);
    storeButton->setEnabled(editable);
    chooseButton->setEnabled(editable);
    institutionNorm->setEnabled(editable);
    name->setReadOnly(!editable);
    for (QTableWidget* table : {dayRanges, mealShares}) {
        if (!editable)
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(table, &QTableWidget::itemChanged, this, [this] {
            if (!m_filling)
                m_dirty = true;
        });
    }
    connect(name, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
    connect(normList, &QListWidget::currentRowChanged, this, [this](int row) { rowChanged(row); });
    connect(addButton, &QPushButton::clicked, this, [this] { guarded([this] { addNorm(); }); });
    connect(storeButton, &QPushButton::clicked, this, [this] { guarded([this] { storeShown(); }); });
    connect(chooseButton, &QPushButton::clicked, this, [this] { guarded([this] { chooseClick(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    guarded([this] { reload(0); });
}

void NormDialog::reload(int selectId)
{
    // In the order they were made: the default ones by age.
    m_norms = nutrition::norms(m_modul.Trans.current());
    m_filling = true;
    normList->clear();
    int select = m_norms.empty() ? -1 : 0;
    for (size_t i = 0; i < m_norms.size(); ++i) {
        normList->addItem(m_norms[i].name);
        if (m_norms[i].id == selectId)
            select = int(i);
    }
    m_filling = false;
    m_row = -1;
    m_dirty = false;
    normList->setCurrentRow(select);
    if (select < 0)
        showNorm(-1);
    fillChoice();
}

void NormDialog::fillChoice()
{
    const std::optional<nutrition::Norm> chosen = nutrition::normOf(m_modul.Trans.current(), m_modul.InstitutionId);
    institutionNorm->clear();
    institutionNorm->addItem(QStringLiteral("(valimata)"), QVariant());
    for (const nutrition::Norm& n : m_norms)
        if (n.id != 0) {
            institutionNorm->addItem(n.name, n.id);
            if (chosen && chosen->id == n.id)
                institutionNorm->setCurrentIndex(institutionNorm->count() - 1);
        }
}

void NormDialog::showNorm(int row)
{
    m_filling = true;
    const nutrition::Norm shown = row >= 0 && row < int(m_norms.size()) ? m_norms[size_t(row)] : nutrition::Norm{};
    name->setText(shown.name);
    const QStringList indicators = nutrition::indicators();
    for (int r = 0; r < int(indicators.size()); ++r) {
        const auto it = shown.day.find(indicators[r]);
        const nutrition::Range range = it == shown.day.end() ? nutrition::Range{} : it->second;
        dayRanges->item(r, ColFrom)->setText(boundText(range.from));
        dayRanges->item(r, ColTo)->setText(boundText(range.to));
    }
    for (int meal = 0; meal < nutrition::kMeals; ++meal) {
        mealShares->item(meal, ColFrom)->setText(boundText(shown.mealShare[size_t(meal)].from));
        mealShares->item(meal, ColTo)->setText(boundText(shown.mealShare[size_t(meal)].to));
    }
    const bool editable = !m_readOnly && row >= 0;
    name->setEnabled(row >= 0);
    dayRanges->setEnabled(row >= 0);
    mealShares->setEnabled(row >= 0);
    storeButton->setEnabled(editable);
    m_filling = false;
    m_row = row;
    m_dirty = false;
}

void NormDialog::rowChanged(int row)
{
    if (m_filling || row == m_row)
        return;
    const int previous = m_row;
    if (m_dirty && !leaveChanges()) {
        // The changes stay on screen under their own norm.
        m_filling = true;
        normList->setCurrentRow(previous);
        m_filling = false;
        return;
    }
    // Storing may have read the list anew.
    if (normList->currentRow() != m_row)
        showNorm(normList->currentRow());
}

bool NormDialog::leaveChanges()
{
    const QString shown = name->text().trimmed().isEmpty() ? QStringLiteral("uus norm") : name->text().trimmed();
    if (MsgBox(0, QStringLiteral("Normi „%s“ muudatused on salvestamata. Kas salvestada?"), shown) == mrYes) {
        const int target = normList->currentRow();
        const int targetId = target >= 0 && target < int(m_norms.size()) ? m_norms[size_t(target)].id : 0;
        // The row being left is the one stored.
        m_filling = true;
        normList->setCurrentRow(m_row);
        m_filling = false;
        if (!storeShown())
            return false;
        if (targetId != 0)
            for (size_t i = 0; i < m_norms.size(); ++i)
                if (m_norms[i].id == targetId) {
                    m_filling = true;
                    normList->setCurrentRow(int(i));
                    m_filling = false;
                    showNorm(int(i));
                }
        return true;
    }
    // A new norm never stored goes with its changes.
    m_dirty = false;
    const int leaving = m_row;
    if (leaving >= 0 && leaving < int(m_norms.size()) && m_norms[size_t(leaving)].id == 0) {
        int target = normList->currentRow();
        if (target > leaving)
            --target;
        else if (target == leaving)
            target = leaving - 1;
        m_norms.erase(m_norms.begin() + leaving);
        m_filling = true;
        delete normList->takeItem(leaving);
        normList->setCurrentRow(target);
        m_filling = false;
        showNorm(target);
    }
    return true;
}

void NormDialog::addNorm()
{
    if (m_dirty && !leaveChanges())
        return;
    // One new norm at a time: it is typed until it is stored.
    for (size_t i = 0; i < m_norms.size(); ++i)
        if (m_norms[i].id == 0) {
            normList->setCurrentRow(int(i));
            name->setFocus();
            return;
        }
    m_norms.push_back(nutrition::Norm{0, QString(), {}, {}});
    m_filling = true;
    normList->addItem(QStringLiteral("(uus norm)"));
    normList->setCurrentRow(int(m_norms.size()) - 1);
    m_filling = false;
    showNorm(int(m_norms.size()) - 1);
    // Nothing typed yet is nothing to lose, but a new norm is a change to store.
    m_dirty = true;
    name->setFocus();
}

std::optional<nutrition::Norm> NormDialog::normAsTyped()
{
    nutrition::Norm n = m_norms[size_t(m_row)];
    n.name = name->text().trimmed();
    const auto read = [this](QTableWidget* table, int row, const QString& label) -> std::optional<nutrition::Range> {
        nutrition::Range range;
        for (int c : {ColFrom, ColTo}) {
            const QString text = table->item(row, c)->text();
            const std::optional<std::optional<double>> bound = parseBound(text);
            if (!bound) {
                ErrorBoxText(
                    QStringLiteral("%1, %2: „%3“ ei ole arv.")
                        .arg(label, c == ColFrom ? QStringLiteral("alates") : QStringLiteral("kuni"), text.trimmed()));
                table->setCurrentCell(row, c);
                table->setFocus();
                return std::nullopt;
            }
            (c == ColFrom ? range.from : range.to) = *bound;
        }
        return range;
    };
    const QStringList indicators = nutrition::indicators();
    n.day.clear();
    for (int r = 0; r < int(indicators.size()); ++r) {
        const std::optional<nutrition::Range> range = read(dayRanges, r, indicatorLabel(indicators[r]));
        if (!range)
            return std::nullopt;
        n.day[indicators[r]] = *range;
    }
    for (int meal = 0; meal < nutrition::kMeals; ++meal) {
        const std::optional<nutrition::Range> range
            = read(mealShares, meal, nutrition::mealName(meal) + QStringLiteral(", osa päeva energiast"));
        if (!range)
            return std::nullopt;
        n.mealShare[size_t(meal)] = *range;
    }
    return n;
}

bool NormDialog::storeShown()
{
    if (m_readOnly || m_row < 0 || m_row >= int(m_norms.size()))
        return false;
    const std::optional<nutrition::Norm> typed = normAsTyped();
    if (!typed)
        return false;
    int id = 0;
    try {
        id = nutrition::storeNorm(m_modul, *typed);
    } catch (const fb::Interrupted&) {
        throw;
    } catch (const fb::Error& e) {
        // A refusal in words: what was typed stays to be mended.
        ErrorBoxText(e.message());
        return false;
    }
    // A new norm typed but not stored is kept out of the list read anew.
    reload(id);
    return true;
}

void NormDialog::chooseClick()
{
    if (m_readOnly)
        return;
    const QVariant id = institutionNorm->currentData();
    nutrition::chooseNorm(m_modul, m_modul.InstitutionId, id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt);
    fillChoice();
}

void NormDialog::reject()
{
    if (m_dirty && !m_readOnly && !leaveChanges())
        return;
    QDialog::reject();
}

void showNormDialog(QWidget* parent, TDModul& modul)
{
    NormDialog dialog(modul, parent);
    dialog.exec();
}
