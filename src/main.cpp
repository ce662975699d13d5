#include "widget.h"

#include <QApplication>
#include <QTextCodec>

int main(int argc, char *argv[])
{
    QApplication a(argc, argv);
    // The phrase and result files are UTF-8 whatever the system's code page.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    Widget w;
    w.show();
    return QApplication::exec();
}
