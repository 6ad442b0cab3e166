#include "screens/scrivela_app.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return ScrivelaApp::run(app);
}
