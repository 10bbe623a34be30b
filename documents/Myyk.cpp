#include "documents/Myyk.h"

#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "data/rules.h"
#include "platform/dataset/DataSource.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Win1252.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/TextInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>

using Dishes = std::array<QString, nutrition::kMeals>;

// The dish names of the current sheet. They belong to the sheet as its own fields do: typing one
// puts the sheet into editing, and whatever saves or leaves the sheet (Enter, leaving the field,
// the bars, moving to another sheet, closing the window) stores them first; a refusal keeps them
// typed and the sheet where it is. A new sheet's names are checked with it and stored once the
// sheet is.
class MenuDishes : public QWidget, public DataControl {
public:
    MenuDishes(DataSource* source, QWidget* parent);

    std::array<QLabel*, nutrition::kMeals> labels{};
    std::array<QLineEdit*, nutrition::kMeals> edits{};

    // The meals the institution serves: "H", "L", "O", "Õ" in its meal pattern. A pattern that
    // names none of them shows them all.
    void setServed(const QString& mealPattern);
    void setMonthClosed(bool closed);
    // Whether the database keeps dish names: one whose schema steps have not run has none to show.
    void checkAvailable();
    // Shows the current sheet's names; stores a new sheet's names once it has been stored.
    void follow();

    DataSet* boundDataSet() const override { return m_source->dataSet(); }
    bool commitEdit() override;
    void discardEdit() override;

private:
    Dishes typed() const;
    bool isModified() const;
    void load();
    void show(const Dishes& names);
    void updateFields();
    void startEdit();
    void editingFinished(QLineEdit* edit);
    void storeForNewSheet();
    // The first reason the names cannot be stored, in words; empty when they can.
    static QString refusal(const Dishes& names);

    DataSource* m_source;
    std::array<bool, nutrition::kMeals> m_served{};
    bool m_monthClosed = false;
    QVariant m_sheet;
    bool m_newSheet = false;
    bool m_available = true; // the database keeps dish names
    QString m_unreadable; // why the names could not be read
    Dishes m_stored;
    bool m_committing = false;
};

MenuDishes::MenuDishes(DataSource* source, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
{
    m_served.fill(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    static const char* const texts[nutrition::kMeals] = {"&Hommikusöök:", "&Lõunasöök:", "&Oode:", "&Õhtusöök:"};
    for (int m = 0; m < nutrition::kMeals; ++m) {
        edits[size_t(m)] = new QLineEdit(this);
        edits[size_t(m)]->setObjectName(QStringLiteral("Roog%1").arg(m + 1));
        // A pasted line break becomes a blank; a name too long is refused in words when stored.
        edits[size_t(m)]->setValidator(new TextInputValidator(0, edits[size_t(m)]));
        labels[size_t(m)] = new QLabel(QString::fromUtf8(texts[m]), this);
        labels[size_t(m)]->setBuddy(edits[size_t(m)]);
        grid->addWidget(labels[size_t(m)], m, 0);
        grid->addWidget(edits[size_t(m)], m, 1);
        connect(edits[size_t(m)], &QLineEdit::textEdited, this, [this] { startEdit(); });
        connect(edits[size_t(m)], &QLineEdit::editingFinished, this, [this, m] { editingFinished(edits[size_t(m)]); });
    }
    grid->setColumnStretch(1, 1);
    const auto followSheet = [this] { guarded([this] { follow(); }); };
    connect(source, &DataSource::dataSetChanged, this, followSheet);
    connect(source, &DataSource::currentRowChanged, this, followSheet);
    connect(source, &DataSource::rowsReset, this, followSheet);
    connect(source, &DataSource::stateChanged, this, followSheet);
    follow();
}

void MenuDishes::setServed(const QString& mealPattern)
{
    static const QString letters[nutrition::kMeals]
        = {QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("O"), QStringLiteral("Õ")};
    bool any = false;
    for (int m = 0; m < nutrition::kMeals; ++m) {
        // Dinner is Õ in the patterns and U as a column: either counts.
        m_served[size_t(m)] = mealPattern.contains(letters[m]) || (m == 3 && mealPattern.contains(u'U'));
        any = any || m_served[size_t(m)];
    }
    if (!any)
        m_served.fill(true);
    updateFields();
}

void MenuDishes::setMonthClosed(bool closed)
{
    m_monthClosed = closed;
    updateFields();
}

void MenuDishes::checkAvailable()
{
    m_available = true;
    try {
        nutrition::dishes(DModul->Trans.current(), 0);
    } catch (const fb::DatabaseError& e) {
        m_available = e.sqlState() != QLatin1String("42S02");
    }
    updateFields();
}

void MenuDishes::follow()
{
    DataSet* ds = boundDataSet();
    QVariant sheet;
    bool isNew = false;
    if (ds && ds->isActive() && ds->currentRow() >= 0) {
        sheet = ds->value(QStringLiteral("ID"));
        isNew = ds->isRowInserted(ds->currentRow());
    }
    if (sheet == m_sheet && !sheet.isNull()) {
        if (m_newSheet && !isNew) {
            m_newSheet = false;
            storeForNewSheet();
        }
        updateFields();
        return;
    }
    // Another sheet: what was typed for the one left has been stored on the way (or given up with
    // a new sheet that was cancelled).
    m_sheet = sheet;
    m_newSheet = isNew;
    load();
}

void MenuDishes::load()
{
    Dishes names;
    m_unreadable.clear();
    if (!m_sheet.isNull() && !m_newSheet) {
        try {
            if (m_available)
                names = nutrition::dishes(DModul->Trans.current(), m_sheet.toInt());
        } catch (const fb::Error& e) {
            m_unreadable = worklock::errorText(e);
        }
    }
    m_stored = names;
    show(names);
}

void MenuDishes::show(const Dishes& names)
{
    for (int m = 0; m < nutrition::kMeals; ++m) {
        edits[size_t(m)]->setText(names[size_t(m)]);
        edits[size_t(m)]->setModified(false);
    }
    updateFields();
}

void MenuDishes::updateFields()
{
    DataSet* ds = boundDataSet();
    const bool noSheet = !ds || !ds->isActive() || ds->currentRow() < 0;
    const bool readOnly = noSheet || ds->isReadOnly() || m_monthClosed || !m_unreadable.isEmpty();
    for (int m = 0; m < nutrition::kMeals; ++m) {
        QLineEdit* edit = edits[size_t(m)];
        const bool shown = m_available && (m_served[size_t(m)] || !edit->text().isEmpty());
        edit->setVisible(shown);
        labels[size_t(m)]->setVisible(shown);
        edit->setReadOnly(readOnly);
        edit->setPlaceholderText(m_unreadable.isEmpty() ? QString() : QStringLiteral("ei saa lugeda"));
        edit->setToolTip(m_unreadable);
    }
}

Dishes MenuDishes::typed() const
{
    Dishes names;
    for (int m = 0; m < nutrition::kMeals; ++m)
        names[size_t(m)] = edits[size_t(m)]->text().trimmed();
    return names;
}

bool MenuDishes::isModified() const
{
    const Dishes names = typed();
    for (int m = 0; m < nutrition::kMeals; ++m)
        if (names[size_t(m)] != m_stored[size_t(m)].trimmed())
            return true;
    return false;
}

// A typed name is a change of the sheet.
void MenuDishes::startEdit()
{
    DataSet* ds = boundDataSet();
    if (!ds || !ds->isActive() || ds->currentRow() < 0 || ds->state() != DataSetState::Browse)
        return;
    if (!guarded([ds] { ds->edit(); }))
        discardEdit();
}

QString MenuDishes::refusal(const Dishes& names)
{
    for (int m = 0; m < nutrition::kMeals; ++m) {
        const QString& name = names[size_t(m)];
        if (name.size() > nutrition::kDishLength)
            return QStringLiteral("%1: nimes on %2 märki, lubatud on kuni %3.")
                .arg(nutrition::mealName(m))
                .arg(name.size())
                .arg(nutrition::kDishLength);
        if (const char32_t c = fb::win1252::firstUnencodable(name))
            return QStringLiteral("%1: märki „%2“ ei saa andmebaasi salvestada: lubatud on ainult Windows-1252 "
                                  "märgistiku märgid.")
                .arg(nutrition::mealName(m), QString::fromUcs4(&c, 1));
    }
    return QString();
}

bool MenuDishes::commitEdit()
{
    // The message box of a refusal takes the focus, which finishes editing once more.
    if (m_committing)
        return false;
    if (!isModified())
        return true;
    DataSet* ds = boundDataSet();
    if (!ds || !ds->isActive() || ds->currentRow() < 0)
        return true;
    QScopedValueRollback committing(m_committing, true);
    const Dishes names = typed();
    if (const QString why = refusal(names); !why.isEmpty()) {
        ErrorBoxText(why);
        return false;
    }
    // A new sheet's are checked now and stored once the sheet is.
    if (ds->isRowInserted(ds->currentRow()))
        return true;
    try {
        nutrition::storeDishes(*DModul, ds->value(QStringLiteral("ID")).toInt(), names);
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
        return false;
    }
    load();
    return true;
}

void MenuDishes::discardEdit()
{
    show(m_stored);
}

// Enter or leaving a field typed in stores the names; with nothing else of the sheet changed, the
// sheet is back to browsing. Refused text keeps the focus.
void MenuDishes::editingFinished(QLineEdit* edit)
{
    if (!edit->isModified())
        return;
    const bool wasCommitting = m_committing;
    if (!commitEdit()) {
        if (!wasCommitting)
            QTimer::singleShot(0, edit, [edit] {
                if (edit->isVisible() && edit->isModified())
                    edit->setFocus();
            });
        return;
    }
    for (QLineEdit* e : edits)
        e->setModified(false);
    DataSet* ds = boundDataSet();
    if (ds && ds->isActive() && ds->state() == DataSetState::Edit && !ds->isModified())
        guarded([ds] { ds->cancel(); });
}

void MenuDishes::storeForNewSheet()
{
    if (!isModified())
        return;
    const int sheet = m_sheet.toInt();
    const Dishes names = typed();
    const auto store = [this, sheet, names] {
        try {
            nutrition::storeDishes(*DModul, sheet, names);
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
            // Still typed: the sheet goes back into editing, so that they are asked for again.
            QTimer::singleShot(0, this, [this, sheet] {
                DataSet* ds = boundDataSet();
                if (m_sheet == sheet && ds && ds->isActive() && ds->state() == DataSetState::Browse)
                    guarded([ds] { ds->edit(); });
            });
            return;
        }
        if (m_sheet == sheet)
            load();
    };
    // Inside another unit of work (a sheet stored with others) the names follow it once it ends.
    if (DModul->Trans.inUnitOfWork())
        QTimer::singleShot(0, this, store);
    else
        store();
}

TFMyyk::TFMyyk(QWidget* parent)
    : TFDocument(QStringLiteral("Väljaminekud"), parent)
{
    DMyykD = linesSource();
    QMyykD = newDataSet(QStringLiteral("select  MASTER , KAUP ,(select nimi from kaup where kaup.id=myyk_d.kaup) as "
                                       "kaubanimi , KOGUS1 , KOGUS2 , KOGUS3 , KOGUS4 FROM myyk_D order by master,kaup "
                                       "for update"));
    QMyykD->setMasterLink(DSource, QStringLiteral("MASTER"), QStringLiteral("ID"));
    QMyykD->addCalculatedColumn(QStringLiteral("YHIK"), 10);
    struct Column {
        const char* name;
        const char* label;
        int width;
    };
    static const Column columns[] = {
        {"KAUP", "Kood", 64},    {"KAUBANIMI", "Toiduaine", 0}, {"YHIK", "Ühik", 0},    {"KOGUS1", "Hommik", 64},
        {"KOGUS2", "Lõuna", 70}, {"KOGUS3", "Oode", 71},        {"KOGUS4", "Õhtu", 66},
    };
    QStringList order;
    for (const Column& c : columns) {
        ColumnSettings& s = QMyykD->columnSettings(QString::fromLatin1(c.name));
        s.label = QString::fromUtf8(c.label);
        s.width = c.width;
        order << QString::fromLatin1(c.name);
    }
    // A meal quantity is a number that adds up: a cleared cell is 0, never NULL.
    for (const char* meal : {"KOGUS1", "KOGUS2", "KOGUS3", "KOGUS4"}) {
        ColumnSettings& quantity = QMyykD->columnSettings(QString::fromLatin1(meal));
        quantity.defaultValue = 0;
        quantity.emptyValue = 0;
    }
    QMyykD->columnSettings(QStringLiteral("MASTER")).hidden = true;
    QMyykD->setColorScheme(true);
    QMyykD->setTwoStepDelete(true);
    QMyykD->setKeepCurrentRow(true);
    QMyykD->setErrorTranslator(explainWriteError);
    QMyykD->beforeOpen = [](DataSet& ds) { monthclose::followClosedState(*DModul, ds); };
    QMyykD->calculateField = [this](DataSet& ds, int row, const Field& f) { return QMyykDCalculateField(ds, row, f); };
    QMyykD->validateField = [this](DataSet& ds, const Field& f) { QMyykDValidateField(ds, f); };
    QMyykD->beforePost = checkMenuSheetLine;
    DMyykD->setDataSet(QMyykD);
    IB_Grid1->setColumnOrder(order);

    QCalc = newDataSet(QStringLiteral("select ID , NIMI , YHIK FROM kaup"));
    QCalc->setReadOnly(true);
    DCalc = new DataSource(this);
    DCalc->setDataSet(QCalc);
    DModul->QMyykD = QMyykD;

    QWidget* header = headerLayout()->parentWidget();
    Kuup = new DbDateEdit(header);
    Kuup->setDataSource(DSource);
    Kuup->setColumn(QStringLiteral("KUUP"));
    Label2 = new QLabel(QStringLiteral("&Kuupäev:"), header);
    Label2->setBuddy(Kuup);
    headerLayout()->addWidget(Label2, 0, Qt::AlignTop);
    headerLayout()->addWidget(Kuup, 0, Qt::AlignTop);
    headerLayout()->addSpacing(16);
    m_dishes = new MenuDishes(DSource, header);
    headerLayout()->addWidget(m_dishes, 1);
    RoogLabel = m_dishes->labels;
    Roog = m_dishes->edits;
    QList<QWidget*> fields{Kuup};
    for (QLineEdit* edit : Roog)
        fields << edit;
    setHeaderFields(fields);
}

TFMyyk::~TFMyyk()
{
    if (DModul && DModul->QMyykD == QMyykD)
        DModul->QMyykD = nullptr;
}

void TFMyyk::FormShow()
{
    TDModul& m = *DModul;
    m_dishes->setServed(m.MealPattern);
    m_dishes->setMonthClosed(monthclose::selectedMonthClosed(m));
    m_dishes->checkAvailable();
    QCalc->open();
    DSource->setDataSet(&m.QMyykM);
    m.QMyykM.open();
    QMyykD->open();
    QKaup->open();
    Pages->setCurrentWidget(TabSheet1);
}

void TFMyyk::FormClose()
{
    DModul->QMyykM.close();
    QMyykD->close();
    QKaup->close();
    QCalc->close();
}

QVariant TFMyyk::QMyykDCalculateField(DataSet& ds, int row, const Field& field)
{
    if (field.name != QLatin1String("YHIK"))
        return QVariant();
    return foodstuffColumn(*QCalc, ds.value(row, ds.fieldIndex(QStringLiteral("KAUP"))).toString(),
                           QStringLiteral("YHIK"));
}

void TFMyyk::QMyykDValidateField(DataSet& ds, const Field& field)
{
    if (field.name != QLatin1String("KAUP"))
        return;
    showFoodstuffName(ds, *QCalc);
}
