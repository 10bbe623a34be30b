#include "app/Windows.h"

#include "app/LogoMain.h"
#include "data/database.h"
#include "documents/Myyk.h"
#include "documents/Ost.h"
#include "foodmoney/Maksmine.h"
#include "foodmoney/Toiduraha.h"
#include "registers/Laod.h"
#include "registers/Lapsed.h"
#include "registers/Toiduained.h"
#include "reports/ReportRunner.h"

namespace {

template <class Window>
TLogoAppForm::ChildFactory make()
{
    return [](QWidget* parent) -> QWidget* { return new Window(parent); };
}

} // namespace

void registerWindows(TLogoAppForm& mainWindow)
{
    mainWindow.setChildFactory(ChildKind::Ladu, make<TFLadu>());
    mainWindow.setChildFactory(ChildKind::Lapsed, make<TFLapsed>());
    mainWindow.setChildFactory(ChildKind::Toiduained, make<TFToiduained>());
    mainWindow.setChildFactory(ChildKind::Ost, make<TFOst>());
    mainWindow.setChildFactory(ChildKind::Myyk, make<TFMyyk>());
    mainWindow.setChildFactory(ChildKind::Toiduraha, make<TFToiduraha>());
    mainWindow.setChildFactory(ChildKind::Tasu, make<TFMaksmine>());
    mainWindow.setReportHandler([&mainWindow](const QString& name) {
        if (const auto kind = reports::reportKindByName(name))
            reports::runReport(*DModul, *kind, [&mainWindow](reports::PrintJob& job) { mainWindow.ShowPreview(job); });
    });
}
