#pragma once
// The desktops' own fonts, for tests of windows run once per font: a window
// is laid out in the application's font, which the desktop picks, and the
// three differ most in line height and width (DejaVu Sans wide and short,
// Noto Sans the tallest lines, Cantarell the narrowest). A font the machine
// lacks fails the test rather than letting fontconfig stand in another.
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// DejaVu Sans: the plainest machine's font. Noto Sans: KDE's, and
// fontconfig's sans-serif on Debian once fonts-noto-core is there.
// Cantarell: GNOME's.
inline const char* const kDesktopFonts[] = {"DejaVu Sans", "Noto Sans", "Cantarell"};

// A test's name for the font: its family without blanks.
inline std::string fontParamName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name;
    for (const char* c = info.param; *c != 0; ++c)
        if (*c != ' ')
            name += *c;
    return name;
}

// The application's font in another family at the same size, as a desktop
// would set it, for as long as this lives; the font before it afterwards.
class DesktopFont {
public:
    explicit DesktopFont(const char* family) : saved_(QGuiApplication::font())
    {
        QFont font = saved_;
        font.setFamily(QString::fromLatin1(family));
        QGuiApplication::setFont(font);
    }
    ~DesktopFont() { QGuiApplication::setFont(saved_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

    // Whether the family asked for is the one the windows draw in.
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

} // namespace testsupport
