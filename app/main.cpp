/*
 * Ends early with answerWithoutWindow's exit code when it gives one; otherwise starts the GUI.
 */
#include "shell/scrivela_app.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = ScrivelaApp::answerWithoutWindow(argc, argv))
        return *answered;
    QGuiApplication app(argc, argv);
    return ScrivelaApp::run(app);
}
