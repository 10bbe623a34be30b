#include "registers/CompositionPanel.h"

#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/ValueText.h"
#include "platform/fb/DatabaseError.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

QString numberText(const std::optional<double>& v)
{
    if (!v)
        return QString();
    return QString::number(*v == 0 ? 0.0 : *v, 'f', QLocale::FloatingPointShortest).replace(u'.', u',');
}

QLineEdit* numberEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(110);
    return edit;
}

} // namespace

CompositionPanel::CompositionPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    Toiduaine = new QLabel(this);
    QFont bold = Toiduaine->font();
    bold.setBold(true);
    Toiduaine->setFont(bold);
    layout->addWidget(Toiduaine);
    Teade = new QLabel(this);
    Teade->setWordWrap(true);
    layout->addWidget(Teade);

    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    auto* figures = new QGroupBox(QStringLiteral("100 g söödava osa kohta"), this);
    auto* form = new QFormLayout(figures);
    for (int n = 0; n < nutrition::NutrientCount; ++n) {
        Toitaine[size_t(n)] = numberEdit(figures);
        form->addRow(nutrition::label(nutrition::Nutrient(n)), Toitaine[size_t(n)]);
    }
    YhikuMassLabel = new QLabel(figures);
    YhikuMass = numberEdit(figures);
    YhikuMassLabel->setBuddy(YhikuMass);
    form->addRow(YhikuMassLabel, YhikuMass);
    columns->addWidget(figures, 0, Qt::AlignTop);

    auto* allergenBox = new QGroupBox(QStringLiteral("Allergeenid"), this);
    auto* grid = new QGridLayout(allergenBox);
    auto* choiceLabel = new QLabel(QStringLiteral("Allergeenid:"), allergenBox);
    Allergeenid = new QComboBox(allergenBox);
    Allergeenid->addItems({QStringLiteral("teadmata"), QStringLiteral("puuduvad"), QStringLiteral("valitud")});
    Allergeenid->setToolTip(QStringLiteral("teadmata: keegi ei ole allergeene andnud; puuduvad: toiduaines ei ole "
                                           "ühtegi neist"));
    choiceLabel->setBuddy(Allergeenid);
    grid->addWidget(choiceLabel, 0, 0);
    grid->addWidget(Allergeenid, 0, 1, Qt::AlignLeft);
    const std::vector<nutrition::Allergen>& all = nutrition::allergens();
    const int half = int(all.size() + 1) / 2;
    for (size_t i = 0; i < all.size(); ++i) {
        auto* box = new QCheckBox(QStringLiteral("%1 %2").arg(all[i].number).arg(all[i].name), allergenBox);
        Allergeen.push_back(box);
        grid->addWidget(box, 1 + int(i) % half, int(i) / half);
        connect(box, &QCheckBox::toggled, this, [this] { followAllergenBox(); });
    }
    grid->setRowStretch(1 + half, 1);
    columns->addWidget(allergenBox, 1, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Salvesta = new QPushButton(QStringLiteral("&Salvesta"), this);
    Salvesta->setToolTip(QStringLiteral("Salvesta koostis (Ctrl+S)"));
    Loobu = new QPushButton(QStringLiteral("&Loobu"), this);
    Loobu->setToolTip(QStringLiteral("Näita salvestatud koostist"));
    buttons->addWidget(Salvesta);
    buttons->addWidget(Loobu);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(Allergeenid, &QComboBox::currentIndexChanged, this, [this] { followAllergenChoice(); });
    connect(Salvesta, &QPushButton::clicked, this, &CompositionPanel::storeRequested);
    connect(Loobu, &QPushButton::clicked, this, &CompositionPanel::revert);
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QAction::triggered, this, &CompositionPanel::storeRequested);
    addAction(save);

    // The figures top to bottom, then the allergens, then the buttons.
    QList<QWidget*> chain(Toitaine.begin(), Toitaine.end());
    chain << YhikuMass << Allergeenid;
    for (QCheckBox* box : Allergeen)
        chain << box;
    chain << Salvesta << Loobu;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    setFoodstuff(0, QString(), QString());
}

void CompositionPanel::setFoodstuff(int id, const QString& name, const QString& unit)
{
    m_id = id;
    m_loaded = false;
    setNameAndUnit(name, unit);
    if (id == 0) {
        Teade->setText(QStringLiteral("Koostist saab sisestada salvestatud toiduainele."));
        setEditable(false);
        show(nutrition::Composition{});
        m_stored = snapshot();
        m_loaded = true;
        return;
    }
    if (isVisible())
        load();
}

void CompositionPanel::setNameAndUnit(const QString& name, const QString& unit)
{
    m_name = name;
    m_unit = unit.trimmed();
    Toiduaine->setText(m_id == 0 ? QStringLiteral("Toiduainet ei ole valitud")
                                 : QStringLiteral("%1 %2 (%3)").arg(m_id).arg(m_name, m_unit));
    followUnit();
}

void CompositionPanel::followUnit()
{
    const bool needed = nutrition::needsUnitMass(m_unit);
    YhikuMassLabel->setText(needed && !m_unit.isEmpty() ? QStringLiteral("1 %1 mass, g").arg(m_unit)
                                                        : QStringLiteral("Ühiku mass, g"));
    YhikuMass->setEnabled(m_editable && needed);
    YhikuMass->setPlaceholderText(needed ? QStringLiteral("vajalik") : QString());
}

void CompositionPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
}

void CompositionPanel::load()
{
    m_loaded = true;
    try {
        show(nutrition::composition(*DModul, m_id));
        Teade->clear();
        setEditable(true);
    } catch (const fb::Error& e) {
        show(nutrition::Composition{});
        Teade->setText(QStringLiteral("Koostist ei saa lugeda: %1").arg(worklock::errorText(e)));
        setEditable(false);
    }
    m_stored = snapshot();
}

void CompositionPanel::revert()
{
    if (m_id != 0)
        load();
}

void CompositionPanel::show(const nutrition::Composition& c)
{
    QScopedValueRollback showing(m_showing, true);
    for (int n = 0; n < nutrition::NutrientCount; ++n)
        Toitaine[size_t(n)]->setText(numberText(c.per100g[size_t(n)]));
    YhikuMass->setText(numberText(c.unitMass));
    const int mask = c.allergens.value_or(0);
    for (size_t i = 0; i < Allergeen.size(); ++i)
        Allergeen[i]->setChecked(mask & (1 << i));
    Allergeenid->setCurrentIndex(!c.allergens ? AllergensUnknown : mask == 0 ? AllergensNone : AllergensChosen);
}

void CompositionPanel::setEditable(bool editable)
{
    m_editable = editable;
    for (QLineEdit* e : Toitaine)
        e->setEnabled(editable);
    Allergeenid->setEnabled(editable);
    for (QCheckBox* box : Allergeen)
        box->setEnabled(editable);
    Salvesta->setEnabled(editable);
    Loobu->setEnabled(editable);
    Teade->setVisible(!editable);
    followUnit();
}

// Known to hold none or unknown: no box stays ticked.
void CompositionPanel::followAllergenChoice()
{
    if (m_showing || Allergeenid->currentIndex() == AllergensChosen)
        return;
    QScopedValueRollback showing(m_showing, true);
    for (QCheckBox* box : Allergeen)
        box->setChecked(false);
}

// A ticked box is a choice of allergens.
void CompositionPanel::followAllergenBox()
{
    if (m_showing)
        return;
    for (QCheckBox* box : Allergeen)
        if (box->isChecked()) {
            QScopedValueRollback showing(m_showing, true);
            Allergeenid->setCurrentIndex(AllergensChosen);
            return;
        }
}

QString CompositionPanel::snapshot() const
{
    QStringList parts;
    for (QLineEdit* e : Toitaine)
        parts << e->text().trimmed();
    parts << YhikuMass->text().trimmed() << QString::number(Allergeenid->currentIndex());
    for (QCheckBox* box : Allergeen)
        parts << QString::number(box->isChecked());
    return parts.join(u'\x1f');
}

bool CompositionPanel::isModified() const
{
    return m_id != 0 && m_loaded && m_editable && snapshot() != m_stored;
}

std::optional<nutrition::Composition> CompositionPanel::typed() const
{
    nutrition::Composition c;
    c.foodstuff = m_id;
    QStringList refused;
    QWidget* first = nullptr;
    const auto read = [&](QLineEdit* edit, const QString& label) -> std::optional<double> {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        const std::optional<double> v = parseNumber(text);
        if (!v) {
            refused << QStringLiteral("%1: „%2“ ei ole arv.").arg(label, text);
            if (!first)
                first = edit;
        }
        return v;
    };
    for (int n = 0; n < nutrition::NutrientCount; ++n)
        c.per100g[size_t(n)] = read(Toitaine[size_t(n)], nutrition::label(nutrition::Nutrient(n)));
    c.unitMass = read(YhikuMass, YhikuMassLabel->text());
    int mask = 0;
    for (size_t i = 0; i < Allergeen.size(); ++i)
        if (Allergeen[i]->isChecked())
            mask |= 1 << i;
    switch (Allergeenid->currentIndex()) {
    case AllergensNone:
        c.allergens = 0;
        break;
    case AllergensChosen:
        if (mask == 0) {
            refused << QStringLiteral("Allergeenid on „valitud“, kuid ühtegi ei ole märgitud: märkige need või "
                                      "valige „puuduvad“.");
            if (!first)
                first = Allergeenid;
        }
        c.allergens = mask;
        break;
    default:
        break;
    }
    if (refused.isEmpty())
        return c;
    ErrorBoxText(refused.join(u'\n'));
    if (first)
        first->setFocus();
    return std::nullopt;
}

bool CompositionPanel::store()
{
    if (!isModified())
        return true;
    const std::optional<nutrition::Composition> c = typed();
    if (!c)
        return false;
    const QStringList refused = nutrition::check(*c, m_unit);
    if (!refused.isEmpty()) {
        ErrorBoxText(refused.join(u'\n'));
        // Without the mass of one unit nothing of it can be turned into grams: that is what is asked.
        if (nutrition::needsUnitMass(m_unit) && !c->unitMass)
            YhikuMass->setFocus();
        return false;
    }
    try {
        nutrition::store(*DModul, *c);
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
        return false;
    }
    load();
    return true;
}

void CompositionPanel::keyPressEvent(QKeyEvent* event)
{
    // Enter goes on to the next field, as in the grids; on a button it presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}
