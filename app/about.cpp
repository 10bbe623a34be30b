/*
 * Builds a fixed-size dialog: a sunken panel with a drawn picture beside three lines of text, and
 * below it an OK button that accepts the dialog. The picture comes from a static function, so it
 * can also be had at another size without creating the dialog.
 */
#include "app/about.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

QPixmap TAboutBox::programPicture(int size)
{
    // A plate with a spoon and a fork, drawn rather than shipped as a file.
    QPixmap pm(size, size);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn over it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 64-unit grid and scaled: size 128 gives s = 2, so the plate's
    // radius of 20 becomes 40 pixels, and the pen widths double too.
    const qreal s = size / 64.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(40, 90, 60), 2));
    p.setBrush(QColor(235, 245, 235));
    p.drawEllipse(QPointF(32, 32), 20, 20);
    p.setBrush(QColor(200, 225, 205));
    p.drawEllipse(QPointF(32, 32), 12, 12);
    p.setPen(QPen(QColor(90, 90, 100), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 14), QPointF(6, 54));
    for (qreal x : {3.0, 6.0, 9.0})
        p.drawLine(QPointF(x, 8), QPointF(x, 20));
    p.setBrush(QColor(90, 90, 100));
    p.drawEllipse(QPointF(58, 14), 3, 6);
    p.drawLine(QPointF(58, 20), QPointF(58, 54));
    return pm;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Üldinfo"));
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* picture = new QLabel(panel);
    picture->setPixmap(programPicture(64));
    auto* name = new QLabel(QStringLiteral("Ruvantel"), panel);
    QFont big = name->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    name->setFont(big);
    auto* version = new QLabel(QStringLiteral("Versioon 3.01"), panel);
    auto* notice = new QLabel(QStringLiteral("Toitlustuse arvestus lasteaedadele ja koolidele."), panel);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(notice);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addLayout(texts);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
