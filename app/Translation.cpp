#include "app/Translation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

bool installToolkitTranslation()
{
    // Owned by the application; a later application (the tests make several) loads it afresh.
    static QPointer<QTranslator> translator;
    if (translator)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral(":/i18n/qtbase_et.qm"))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}
