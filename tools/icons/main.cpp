// Writes the program's icon, as the windows draw it, as PNG files of the sizes installed:
// kelvo-icons DIR SIZE... gives DIR/SIZE/kelvo.png.

#include "app/about.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "kelvo-icons DIR SIZE...\n");
        return 2;
    }
    for (const QString& sizeText : args.mid(1)) {
        const int size = sizeText.toInt();
        const QDir dir(QDir(args[0]).filePath(sizeText));
        if (size <= 0 || !dir.mkpath(QStringLiteral(".")) || !TAboutBox::programPicture(size).save(dir.filePath(QStringLiteral("kelvo.png")))) {
            std::fprintf(stderr, "kelvo-icons: %s\n", qPrintable(dir.filePath(QStringLiteral("kelvo.png"))));
            return 1;
        }
    }
    return 0;
}
