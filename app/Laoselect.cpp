#include "app/Laoselect.h"

#include "platform/messages/Messages.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/widgets/ErrorGuard.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The entry whose text is the typed text: a typed name counts only when it is a list entry.
int entryIndex(const QComboBox* box)
{
    const int i = box->findText(box->currentText(), Qt::MatchFixedString);
    if (i >= 0 && box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == box->currentText())
        return box->currentIndex();
    return i;
}

} // namespace

TDSelectLadu::TDSelectLadu(QMainWindow* mainWindow)
    : QDialog(mainWindow)
    , m_mainWindow(mainWindow)
{
    setWindowTitle(QStringLiteral("Valik"));
    Ladu = new QComboBox(this);
    Ladu->setEditable(true);
    Ladu->setInsertPolicy(QComboBox::NoInsert);
    Ladu->setMinimumContentsLength(28);
    Kuu = new QComboBox(this);
    Kuu->setEditable(true);
    Kuu->setInsertPolicy(QComboBox::NoInsert);
    for (int month = 1; month <= 12; ++month)
        Kuu->addItem(TDModul::monthName(month));
    Aasta = new QSpinBox(this);
    Aasta->setRange(kFirstYear, kLastYear);
    Aasta->setSingleStep(1);
    Aasta->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    auto* form = new QFormLayout;
    auto addRow = [&](const QString& text, QWidget* w) {
        auto* l = new QLabel(text, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    addRow(QStringLiteral("&Asutus:"), Ladu);
    addRow(QStringLiteral("&Kuu:"), Kuu);
    addRow(QStringLiteral("Aa&sta:"), Aasta);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Katkesta"), this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        fill(); // OK pressed before the list came in chooses from the list
        // Typed text that is no list entry would make a wrong choice: the dialog stays open.
        if (Ladu->count() > 0 && entryIndex(Ladu) < 0) {
            ErrorBox(QStringLiteral("Valige asutus loendist."));
            Ladu->setFocus();
            return;
        }
        if (entryIndex(Kuu) < 0) {
            ErrorBox(QStringLiteral("Valige kuu loendist."));
            Kuu->setFocus();
            return;
        }
        if (beforeConfirm && !beforeConfirm())
            return;
        setResult(QDialog::Accepted);
        guarded([this] { OKBtnClick(); });
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(Ladu, Kuu);
    setTabOrder(Kuu, Aasta);
    setTabOrder(Aasta, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void TDSelectLadu::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Filled once the dialog is on the screen at its size: an error box shown while the window
    // is still being shown would leave it a sliver behind the box.
    if (!m_filled)
        QMetaObject::invokeMethod(this, &TDSelectLadu::fill, Qt::QueuedConnection);
}

void TDSelectLadu::fill()
{
    if (!m_filled)
        guarded([this] { FormShow(); });
}

void TDSelectLadu::FormShow()
{
    m_filled = true;
    Ladu->clear();
    int remembered = 0;
    const auto institutions = readInstitutions(*DModul);
    for (int i = 0; i < int(institutions.size()); ++i) {
        Ladu->addItem(institutions[size_t(i)].name, institutions[size_t(i)].id);
        if (institutions[size_t(i)].id == DModul->InstitutionId)
            remembered = i;
    }
    Ladu->setCurrentIndex(Ladu->count() > 0 ? remembered : -1);
    if (DModul->Year != 0) {
        Aasta->setValue(DModul->Year);
        Kuu->setCurrentIndex(DModul->Month - 1);
    } else {
        const QDate today = QDate::currentDate();
        Aasta->setValue(today.year());
        Kuu->setCurrentIndex(today.month() - 1);
    }
}

void TDSelectLadu::OKBtnClick()
{
    const int institution = entryIndex(Ladu);
    if (institution < 0) {
        // Nothing to choose from yet: the program starts so that institutions can be entered.
        ErrorBox(QStringLiteral("Andmebaasis ei ole veel ühtegi asutust. Sisestage asutused menüüst "
                                "„Parameetrid“ – „Asutused“ ja valige siis „Asutuse valik“."));
        return;
    }
    const QString name = Ladu->itemText(institution);
    m_mainWindow->setWindowTitle(QStringLiteral("Ruvantel - ") + name);
    confirmSelection(*DModul, Ladu->itemData(institution).toInt(), name, entryIndex(Kuu) + 1, Aasta->value());
}
