// A stand-in for the program that started Kindler: it listens for close
// requests under the title given, writes "listening" and the socket's path
// once it does, and on a request either ends as its Exit would ("close") or
// stays open ("stay").
//   kindler_test_caller <title> close|stay
#include "platform/system/System.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const bool stay = args.at(2) == QLatin1String("stay");
    sys::CloseListener listener(args.at(1), [stay] {
        if (!stay)
            sys::endProgram(0);
    });
    if (!listener.isListening())
        return 3;
    std::printf("listening %s\n", qPrintable(sys::closeServerName(args.at(1))));
    std::fflush(stdout);
    return app.exec();
}
