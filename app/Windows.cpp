#include "app/Windows.h"

#include "app/LogoMain.h"
#include "registers/Laod.h"
#include "registers/Lapsed.h"
#include "registers/Toiduained.h"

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
}
