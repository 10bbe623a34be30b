#include "stock/count/StocktakeWindow.h"

#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/Session.h"
#include "platform/dataset/ValueText.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/messages/Messages.h"
#include "platform/report/ReportError.h"
#include "platform/text/Printable.h"
#include "platform/widgets/DateInput.h"
#include "platform/widgets/ErrorGuard.h"
#include "reports/PrintJob.h"
#include "reports/netprev.h"
#include "stock/count/CountSheet.h"
#include "stock/count/StocktakeGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

using stocktake::SheetModel;

namespace {

const QString kDay = QStringLiteral("dd.MM.yyyy");
constexpr int kCommitteeLength = 60;
// A count file is a few thousand lines at most; anything far larger is some other file.
constexpr qint64 kMaxCountFile = 4 * 1024 * 1024;
// The faults of a count file shown at once; the rest are counted.
constexpr int kShownFaults = 20;

QString dayText(QDate day)
{
    return day.toString(kDay);
}

// "1 toiduaine", "2 toiduainet".
QString foodstuffs(int count)
{
    return count == 1 ? QStringLiteral("1 toiduaine") : QStringLiteral("%1 toiduainet").arg(count);
}

QString confirmedText()
{
    return QStringLiteral("Inventuur on kinnitatud: seda ei saa enam muuta.");
}

QPushButton* button(const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption);
    b->setAutoDefault(false);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    return b;
}

std::set<int> knownFoodstuffs(TDModul& modul)
{
    std::set<int> out;
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select ID from KAUP"));
    fb::Cursor c = st.open(t);
    while (c.next())
        out.insert(c.value(0).toInt());
    return out;
}

} // namespace

TFInventuur::TFInventuur(QWidget* parent)
    : TFBaseSimple(parent)
    , m_model(new SheetModel(this))
{
    setWindowTitle(QStringLiteral("Inventuur"));
    // The sheet is no dataset: the bars would stand there over nothing.
    Panel1->hide();
    m_preview = [this](QWidget* owner, std::shared_ptr<const report::Document> pages) {
        // The day names the saved PDF.
        auto* job = new reports::PrintJob(std::move(pages), dayText(m_sheet.day));
        job->setParent(reports::showPreview(owner, *job));
    };

    auto* head = new QWidget(this);
    auto* headLayout = new QGridLayout(head);
    headLayout->setContentsMargins(4, 4, 4, 4);
    Kuup = new QLineEdit(head);
    setUpDateInput(Kuup);
    Kuup->setText(dayText(DModul ? defaultDay(*DModul) : QDate::currentDate()));
    Kuup->setMaximumWidth(Kuup->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
    Kuup->setToolTip(QStringLiteral("Inventuuri päev: loendatakse laoseis selle päeva lõpul"));
    auto* dayLabel = new QLabel(QStringLiteral("&Kuupäev:"), head);
    dayLabel->setBuddy(Kuup);
    Pime = new QCheckBox(QStringLiteral("&pime loendus"), head);
    Pime->setToolTip(QStringLiteral("Loendajad ei näe arvestuslikke koguseid ega vahesid: ei ekraanil ega "
                                    "loenduslehel. Valitakse inventuuri alustamisel."));
    Ava = button(QStringLiteral("&Ava"),
                 QStringLiteral("Selle päeva inventuuri loendusleht; alustab uue, kui seda veel ei ole"));
    headLayout->addWidget(dayLabel, 0, 0);
    headLayout->addWidget(Kuup, 0, 1);
    headLayout->addWidget(Pime, 0, 2);
    headLayout->addWidget(Ava, 0, 3, Qt::AlignLeft);
    auto* committeeLabel = new QLabel(QStringLiteral("Ko&misjon:"), head);
    headLayout->addWidget(committeeLabel, 1, 0);
    for (int i = 0; i < 3; ++i) {
        Komisjon[i] = new QLineEdit(head);
        Komisjon[i]->setMaxLength(kCommitteeLength);
        Komisjon[i]->setPlaceholderText(QStringLiteral("liige %1").arg(i + 1));
        Komisjon[i]->setToolTip(QStringLiteral("Inventuurikomisjoni liikme nimi: trükitakse loenduslehele ja "
                                               "kinnitamisel kirjutatavatele dokumentidele"));
        headLayout->addWidget(Komisjon[i], 1, 1 + i);
        connect(Komisjon[i], &QLineEdit::editingFinished, this, [this] { guarded([this] { storeCommittee(); }); });
    }
    committeeLabel->setBuddy(Komisjon[0]);
    headLayout->setColumnStretch(5, 1);
    body()->addWidget(head);

    Olek = new QLabel(this);
    Olek->setTextFormat(Qt::PlainText);
    Olek->setWordWrap(true);
    Olek->setContentsMargins(6, 2, 6, 2);
    body()->addWidget(Olek);

    Grid = new stocktake::SheetGrid(m_model, this);
    body()->addWidget(Grid, 1);
    m_model->setStore(
        [this](int row, std::optional<double> counted, QString* error) { return storeCount(row, counted, error); });

    Kokku = new QLabel(this);
    Kokku->setTextFormat(Qt::PlainText);
    Kokku->setWordWrap(true);
    Kokku->setContentsMargins(6, 4, 6, 2);
    body()->addWidget(Kokku);

    auto* buttons = new QWidget(this);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(4, 4, 4, 4);
    LoeFailist
        = button(QStringLiteral("&Loe failist…"), QStringLiteral("Loetud kogused CSV-failist: read kujul kood;kogus või täidetud loendusleht"));
    Prindi = button(QStringLiteral("P&rindi loendusleht"),
                    QStringLiteral("Loendusleht komisjonile: eelvaade, trükk ja PDF"));
    Csv = button(QStringLiteral("Salvesta &CSV…"), QStringLiteral("Loendusleht CSV-failina"));
    Kinnita = button(QStringLiteral("K&innita"), QStringLiteral("Puudujääk kantakse maha, ülejääk võetakse arvele"));
    buttonsLayout->addWidget(LoeFailist);
    buttonsLayout->addStretch();
    buttonsLayout->addWidget(Prindi);
    buttonsLayout->addWidget(Csv);
    buttonsLayout->addWidget(Kinnita);
    body()->addWidget(buttons);

    setTabOrder(Kuup, Pime);
    setTabOrder(Pime, Ava);
    setTabOrder(Ava, Komisjon[0]);
    setTabOrder(Komisjon[0], Komisjon[1]);
    setTabOrder(Komisjon[1], Komisjon[2]);
    setTabOrder(Komisjon[2], Grid);

    connect(Kuup, &QLineEdit::returnPressed, this, [this] { AvaClick(); });
    connect(Kuup, &QLineEdit::textChanged, this, [this] { updateBlindChoice(); });
    connect(Ava, &QPushButton::clicked, this, [this] { AvaClick(); });
    connect(Kinnita, &QPushButton::clicked, this, [this] { KinnitaClick(); });
    connect(Prindi, &QPushButton::clicked, this, [this] { PrindiClick(); });
    connect(Csv, &QPushButton::clicked, this, [this] { CsvClick(); });
    connect(LoeFailist, &QPushButton::clicked, this, [this] { LoeFailistClick(); });
    connect(m_model, &SheetModel::countsChanged, this, &TFInventuur::updateTotals);

    showSheet(stocktake::Sheet{});
    resize(720, 480);
}

TFInventuur::~TFInventuur() = default;

QDate TFInventuur::defaultDay(const TDModul& modul)
{
    const QDate today = QDate::currentDate();
    if (modul.Year <= 0 || modul.Month <= 0)
        return today;
    if (today >= modul.monthStart() && today < modul.monthEnd())
        return today;
    return modul.monthEnd().addDays(-1);
}

stocktake::Sheet TFInventuur::sheet() const
{
    stocktake::Sheet s = m_sheet;
    s.lines = m_model->lines();
    return s;
}

// Nothing opens by itself: opening a day's sheet makes it, and whether it is a blind count is
// chosen first.
void TFInventuur::FormShow()
{
    Kuup->setFocus();
    Kuup->selectAll();
}

void TFInventuur::FormClose()
{
}

bool TFInventuur::savePending()
{
    const bool written = Grid->commitOpenEditor();
    storeCommittee();
    return written;
}

// Closing keeps what was typed: the count being typed is stored; a refused one keeps the window
// open on its line.
void TFInventuur::postPendingChanges()
{
    if (!savePending())
        throw Abort();
}

void TFInventuur::discardPendingChanges()
{
    Grid->discardOpenEditor();
    for (int i = 0; i < 3; ++i)
        Komisjon[i]->setText(m_sheet.committee[i]);
}

void TFInventuur::showSheet(stocktake::Sheet sheet)
{
    m_sheet = std::move(sheet);
    std::vector<stocktake::Line> lines = std::move(m_sheet.lines);
    m_sheet.lines.clear();
    const bool open = m_sheet.id != 0;
    m_readOnlyReason.clear();
    if (open && m_sheet.confirmed)
        m_readOnlyReason = confirmedText();
    else if (open && monthclose::isClosed(*DModul, m_sheet.institutionId, m_sheet.day))
        m_readOnlyReason = monthclose::closedText(m_sheet.day);
    m_model->setReadOnlyReason(m_readOnlyReason);
    m_model->setLines(std::move(lines));

    // A blind count shows neither the books nor the differences that would give them away, until
    // it is confirmed.
    const bool hideBooks = open && m_sheet.blind && !m_sheet.confirmed;
    for (int column : {SheetModel::ColBooks, SheetModel::ColDifference, SheetModel::ColValue})
        Grid->setColumnHidden(column, hideBooks);

    if (open) {
        QSignalBlocker block(Kuup);
        Kuup->setText(dayText(m_sheet.day));
        Pime->setChecked(m_sheet.blind);
    }
    const bool editable = open && m_readOnlyReason.isEmpty();
    for (int i = 0; i < 3; ++i) {
        Komisjon[i]->setText(m_sheet.committee[i]);
        Komisjon[i]->setEnabled(open);
        Komisjon[i]->setReadOnly(!editable);
    }
    Kinnita->setEnabled(editable);
    LoeFailist->setEnabled(editable);
    Prindi->setEnabled(open);
    Csv->setEnabled(open);
    Grid->setEnabled(open);
    updateBlindChoice();
    updateState();
    updateTotals();
}

void TFInventuur::reread()
{
    if (m_sheet.id == 0)
        return;
    try {
        showSheet(stocktake::read(*DModul, m_sheet.id));
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
    }
}

// The choice counts when a sheet is begun: the open sheet's own stays as it was begun.
void TFInventuur::updateBlindChoice()
{
    const std::optional<QDate> typed = parseDate(Kuup->text().trimmed());
    const bool sameDay = m_sheet.id != 0 && typed && *typed == m_sheet.day;
    Pime->setEnabled(!sameDay);
    if (sameDay)
        Pime->setChecked(m_sheet.blind);
}

void TFInventuur::updateState()
{
    if (m_sheet.id == 0) {
        Olek->setText(QStringLiteral("Valige inventuuri päev ja vajutage „Ava“. Pime loendus valitakse enne avamist."));
        return;
    }
    QStringList parts;
    parts << QStringLiteral("Inventuur %1 päeva lõpu seisuga%2.")
                 .arg(dayText(m_sheet.day), m_sheet.blind ? QStringLiteral(", pime loendus") : QString());
    if (m_sheet.confirmed) {
        parts << QStringLiteral("Kinnitatud %1, kinnitaja %2.")
                     .arg(m_sheet.confirmedAt.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                          m_sheet.confirmedBy.isEmpty() ? QStringLiteral("teadmata") : m_sheet.confirmedBy);
        if (m_sheet.writeOffId)
            parts << QStringLiteral("Puudujääk on kantud maha dokumendiga nr %1.").arg(m_sheet.writeOffId);
        if (m_sheet.surplusId)
            parts << QStringLiteral("Ülejääk on võetud arvele dokumendiga nr %1.").arg(m_sheet.surplusId);
        if (!m_sheet.writeOffId && !m_sheet.surplusId)
            parts << QStringLiteral("Vahesid ei olnud.");
        parts << QStringLiteral("Inventuuri ei saa enam muuta.");
    } else if (!m_readOnlyReason.isEmpty()) {
        parts << m_readOnlyReason;
    } else if (m_sheet.blind) {
        parts << QStringLiteral("Arvestuslikke koguseid ega vahesid enne kinnitamist ei näidata.");
    }
    Olek->setText(parts.join(u' '));
}

void TFInventuur::updateTotals()
{
    if (m_sheet.id == 0) {
        Kokku->clear();
        return;
    }
    const std::vector<stocktake::Line> lines = m_model->linesAsTyped();
    const stocktake::Totals t = stocktake::totals(lines);
    if (m_sheet.blind && !m_sheet.confirmed) {
        Kokku->setText(QStringLiteral("Loetud: %1.   Lugemata: %2.")
                           .arg(foodstuffs(int(lines.size()) - t.uncounted), foodstuffs(t.uncounted)));
        return;
    }
    Kokku->setText(QStringLiteral("Puudujääk: %1, %2 EUR.   Ülejääk: %3, %4 EUR.   Lugemata: %5.")
                       .arg(foodstuffs(t.shortages), stocktake::moneyText(t.shortageValue), foodstuffs(t.surpluses),
                            stocktake::moneyText(t.surplusValue), foodstuffs(t.uncounted)));
}

void TFInventuur::AvaClick()
{
    guarded([&] {
        const QString typed = Kuup->text().trimmed();
        const std::optional<QDate> day = parseDate(typed);
        if (!day) {
            ErrorBox(QStringLiteral("„%s“ ei ole kuupäev."), typed);
            Kuup->setFocus();
            return;
        }
        if (m_sheet.id != 0 && !savePending())
            return;
        try {
            stocktake::Sheet opened;
            {
                Session::BusyScope busy;
                opened = stocktake::open(*DModul, DModul->InstitutionId, *day, Pime->isChecked());
            }
            showSheet(std::move(opened));
        } catch (const fb::Error& e) {
            // Refused: no other day's sheet stays under this date.
            showSheet(stocktake::Sheet{});
            Kuup->setText(typed);
            ErrorBoxText(worklock::errorText(e));
            Kuup->setFocus();
            return;
        }
        Grid->setFocus();
    });
}

bool TFInventuur::storeCount(int row, std::optional<double> counted, QString* error)
{
    if (m_sheet.id == 0 || row < 0 || row >= m_model->rowCount())
        return false;
    try {
        Session::BusyScope busy;
        stocktake::storeCounts(*DModul, m_sheet.id, {{m_model->lines()[size_t(row)].foodstuff, counted}});
        return true;
    } catch (const fb::Error& e) {
        *error = worklock::errorText(e);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    // Another seat confirmed it, the month was closed: the sheet as it stands now, once the
    // refusal has been said.
    QTimer::singleShot(0, this, [this] { guarded([this] { reread(); }); });
    return false;
}

QStringList TFInventuur::committeeTyped() const
{
    QStringList names;
    for (QLineEdit* e : Komisjon)
        names << e->text().trimmed();
    return names;
}

void TFInventuur::storeCommittee()
{
    if (m_sheet.id == 0 || !m_readOnlyReason.isEmpty() || m_storingCommittee)
        return;
    const QStringList names = committeeTyped();
    bool changed = false;
    for (int i = 0; i < 3; ++i)
        changed = changed || names[i] != m_sheet.committee[i];
    if (!changed)
        return;
    // Its message takes the focus from the field, which would store it again.
    m_storingCommittee = true;
    try {
        stocktake::storeCommittee(*DModul, m_sheet.id, names);
        for (int i = 0; i < 3; ++i)
            m_sheet.committee[i] = names[i];
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
        for (int i = 0; i < 3; ++i)
            Komisjon[i]->setText(m_sheet.committee[i]);
    }
    m_storingCommittee = false;
}

bool TFInventuur::askConfirm(const stocktake::Totals& t) const
{
    const QString day = dayText(m_sheet.day);
    const QString shortages = foodstuffs(t.shortages), shortageValue = stocktake::moneyText(t.shortageValue);
    const QString surpluses = foodstuffs(t.surpluses), surplusValue = stocktake::moneyText(t.surplusValue);
    if (t.uncounted == 0)
        return MsgBox(0,
                      QStringLiteral("Kas kinnitada inventuur %s?\n"
                                     "Puudujääk: %s, %s EUR – kantakse maha.\n"
                                     "Ülejääk: %s, %s EUR – võetakse arvele.\n"
                                     "Kinnitatud inventuuri ei saa enam muuta."),
                      day, shortages, shortageValue, surpluses, surplusValue)
               == mrYes;
    return MsgBox(0,
                  QStringLiteral("Kas kinnitada inventuur %s?\n"
                                 "Puudujääk: %s, %s EUR – kantakse maha.\n"
                                 "Ülejääk: %s, %s EUR – võetakse arvele.\n"
                                 "Lugemata: %s – nende arvestuslik kogus jääb, nagu on.\n"
                                 "Kinnitatud inventuuri ei saa enam muuta."),
                  day, shortages, shortageValue, surpluses, surplusValue, foodstuffs(t.uncounted))
           == mrYes;
}

void TFInventuur::KinnitaClick()
{
    guarded([&] {
        if (m_sheet.id == 0 || !m_readOnlyReason.isEmpty() || !savePending())
            return;
        const int id = m_sheet.id;
        // The totals as the confirmation will find them (the books may have moved since the sheet
        // was opened), and its refusals before the question.
        stocktake::Outcome trial;
        {
            Session::BusyScope busy;
            trial = stocktake::confirm(*DModul, id, true);
        }
        if (!trial.done) {
            ErrorBoxText(trial.error);
            reread();
            return;
        }
        try {
            Session::BusyScope busy;
            showSheet(stocktake::open(*DModul, m_sheet.institutionId, m_sheet.day));
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
            reread();
            return;
        }
        if (!askConfirm(trial.totals))
            return;
        stocktake::Outcome out;
        {
            Session::BusyScope busy;
            out = stocktake::confirm(*DModul, id);
        }
        reread();
        if (!out.done) {
            ErrorBoxText(out.error);
            return;
        }
        const stocktake::Totals& t = out.totals;
        QStringList said;
        said << QStringLiteral("Inventuur %1 on kinnitatud.").arg(dayText(m_sheet.day));
        if (out.writeOffId)
            said << QStringLiteral("Puudujääk (%1, %2 EUR) on kantud maha dokumendiga nr %3.")
                        .arg(foodstuffs(t.shortages), stocktake::moneyText(t.shortageValue))
                        .arg(out.writeOffId);
        if (out.surplusId)
            said << QStringLiteral("Ülejääk (%1, %2 EUR) on võetud arvele dokumendiga nr %3.")
                        .arg(foodstuffs(t.surpluses), stocktake::moneyText(t.surplusValue))
                        .arg(out.surplusId);
        if (!out.writeOffId && !out.surplusId)
            said << QStringLiteral("Loetud kogused vastasid arvestusele: dokumente ei kirjutatud.");
        MsgBox(3, QStringLiteral("%s"), said.join(u' '));
    });
}

void TFInventuur::PrindiClick()
{
    guarded([&] {
        if (m_sheet.id == 0)
            return;
        storeCommittee(); // the names print as they stand
        auto pages
            = std::make_shared<const report::Document>(stocktake::countSheetDocument(sheet(), DModul->InstitutionName));
        if (m_preview)
            m_preview(window(), std::move(pages));
    });
}

void TFInventuur::CsvClick()
{
    guarded([&] {
        if (m_sheet.id == 0)
            return;
        const QString file = reports::askSaveFileName(
            this, QStringLiteral("Loendusleht salvestamine CSV-failina"),
            reports::inDocuments(QStringLiteral("Loendusleht %1.csv").arg(dayText(m_sheet.day))),
            QStringLiteral("CSV-failid (*.csv)"), QStringLiteral("csv"));
        if (file.isEmpty())
            return;
        try {
            stocktake::saveCountSheetCsv(sheet(), DModul->InstitutionName, file);
        } catch (const report::ReportError& e) {
            ErrorBoxText(e.message());
        }
    });
}

void TFInventuur::LoeFailistClick()
{
    guarded([&] {
        if (m_sheet.id == 0 || !m_readOnlyReason.isEmpty())
            return;
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Loetud kogused failist"), QString(),
                                                          QStringLiteral("CSV-failid (*.csv *.txt);;Kõik failid (*)"));
        if (!path.isEmpty())
            readCountsFile(path);
    });
}

bool TFInventuur::readCountsFile(const QString& path)
{
    bool stored = false;
    guarded([&] {
        if (m_sheet.id == 0 || !m_readOnlyReason.isEmpty() || !savePending())
            return;
        const QString shownPath = QDir::toNativeSeparators(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ErrorBox(QStringLiteral("Faili %s ei saa lugeda."), shownPath);
            return;
        }
        if (file.size() > kMaxCountFile) {
            ErrorBox(QStringLiteral("Fail %s on loetud kogusteks liiga suur."), shownPath);
            return;
        }
        const QByteArray content = file.readAll();
        std::set<int> onSheet;
        for (const stocktake::Line& l : m_model->lines())
            onSheet.insert(l.foodstuff);
        const stocktake::ParsedCounts parsed = stocktake::parseCounts(content, knownFoodstuffs(*DModul), onSheet);
        if (!parsed.errors.isEmpty()) {
            // A fault a line: each is made safe as a value would be, the line breaks are the box's.
            QString faults;
            for (const QString& fault : parsed.errors.mid(0, kShownFaults))
                faults += u'\n' + withoutControls(fault).replace(u'%', QStringLiteral("%%"));
            if (parsed.errors.size() > kShownFaults)
                faults += QStringLiteral("\n… ja veel %1 viga.").arg(parsed.errors.size() - kShownFaults);
            ErrorBox(QStringLiteral("Failist %s ei võetud ühtegi kogust:") + faults, shownPath);
            return;
        }
        if (parsed.counts.empty()) {
            ErrorBox(QStringLiteral("Failis %s ei ole ühtegi loetud kogust."), shownPath);
            return;
        }
        std::vector<stocktake::Line> lines = m_model->lines();
        int replaced = 0;
        for (const auto& [foodstuff, quantity] : parsed.counts)
            for (const stocktake::Line& l : lines)
                if (l.foodstuff == foodstuff && l.counted && *l.counted != quantity)
                    ++replaced;
        if (replaced > 0
            && MsgBox(0, QStringLiteral("Failis on %d loetud kogust; %s. Kas võtta need failist?"),
                      int(parsed.counts.size()),
                      replaced == 1 ? QStringLiteral("neist üks asendab juba sisestatud koguse")
                                    : QStringLiteral("neist %1 asendavad juba sisestatud kogused").arg(replaced))
                   != mrYes)
            return;
        std::vector<std::pair<int, std::optional<double>>> counts;
        for (const auto& [foodstuff, quantity] : parsed.counts)
            counts.push_back({foodstuff, quantity});
        try {
            Session::BusyScope busy;
            stocktake::storeCounts(*DModul, m_sheet.id, counts);
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
            reread();
            return;
        }
        for (const auto& [foodstuff, quantity] : parsed.counts)
            for (stocktake::Line& l : lines)
                if (l.foodstuff == foodstuff)
                    l.counted = quantity;
        m_model->setLines(std::move(lines));
        stored = true;
        MsgBox(3, QStringLiteral("Failist on salvestatud %s."),
               parsed.counts.size() == 1 ? QStringLiteral("1 loetud kogus")
                                         : QStringLiteral("%1 loetud kogust").arg(parsed.counts.size()));
    });
    return stored;
}
