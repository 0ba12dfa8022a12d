#include "txa_ui.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Windows takes the icon from the executable's resource; elsewhere the application sets it.
    QIcon icon;
    for (int size : {128, 96, 64, 48, 32})
        icon.addFile(QStringLiteral(":/icon/corvale-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
#endif
    txa_ui window;
    window.show();
    return app.exec();
}
