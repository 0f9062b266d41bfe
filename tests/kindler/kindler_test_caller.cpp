// A stand-in for the program that started Kindler: it listens for close
// requests under the title given, writes "listening" and the socket's path
// once it does, and on a request either ends as its Exit would ("close"),
// stays open ("stay"), or writes "asked" and holds the request until a line
// arrives on its standard input, then ends ("hold").
//   kindler_test_caller <title> close|stay|hold
#include "platform/system/System.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString how = args.at(2);
    sys::CloseListener listener(args.at(1), [how] {
        if (how == QLatin1String("stay"))
            return;
        if (how == QLatin1String("hold")) {
            std::printf("asked\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return;
        }
        sys::endProgram(0);
    });
    if (!listener.isListening())
        return 3;
    std::printf("listening %s\n", qPrintable(sys::closeServerName(args.at(1))));
    std::fflush(stdout);
    return app.exec();
}
