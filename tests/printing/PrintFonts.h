#pragma once
// The desktop fonts the printouts print in, for tests run once per font: the
// printouts take the application's font, and the three differ most in line
// height (DejaVu Sans the shortest lines, Noto Sans the tallest). A font the
// machine lacks fails the test rather than letting fontconfig test another.
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace printfonts {

// DejaVu Sans: the CI machine's only font. Noto Sans: KDE's, and fontconfig's
// sans-serif on Debian once fonts-noto-core is there. Cantarell: GNOME's.
inline const char* const kFamilies[] = {"DejaVu Sans", "Noto Sans", "Cantarell"};

// A test's name for the font: its family without blanks.
inline std::string paramName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name;
    for (const char* c = info.param; *c != 0; ++c)
        if (*c != ' ')
            name += *c;
    return name;
}

// The application's font for as long as it lives, as a desktop would set it;
// the font before it afterwards.
class AppFont {
public:
    explicit AppFont(const char* family) : saved_(QGuiApplication::font())
    {
        QGuiApplication::setFont(QFont(QString::fromLatin1(family)));
    }
    ~AppFont() { QGuiApplication::setFont(saved_); }
    AppFont(const AppFont&) = delete;
    AppFont& operator=(const AppFont&) = delete;

    // Whether the family asked for is the one that prints.
    static ::testing::AssertionResult resolves(const char* family)
    {
        const QString got = QFontInfo(QGuiApplication::font()).family();
        if (got == QLatin1String(family))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << family << " is not installed (fontconfig gives " << got.toStdString() << " for it)";
    }

private:
    QFont saved_;
};

} // namespace printfonts
