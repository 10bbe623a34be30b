#pragma once

#include <QDialog>

// "Üldinfo": the program's picture, name and version.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    static QPixmap programPicture(int size);
};
