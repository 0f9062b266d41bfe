// The overprint check itself: on a page with one text, each drawing a diver
// would see over the text or off the paper is reported, and a drawing clear
// of both is not, in each desktop font.
#include "tests/printing/OverlapCheck.h"
#include "tests/support/DesktopFonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using printer::Surface;

// Each instance runs the whole case table in one font from kDesktopFonts, so a miss in any one
// font fails only that instance.
class OverlapCheck : public ::testing::TestWithParam<const char*> { };

TEST_P(OverlapCheck, DrawingsOverTextOrOffThePage)
{
    // The font object is built before the resolve check and lives through the whole body, so every
    // case below is printed and measured while it exists.
    const testsupport::DesktopFont font(GetParam());
    ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
    // Every case draws after the same text. A non-empty fault is a phrase that the single expected
    // report must contain.
    const struct {
        const char* name;
        std::function<void(Surface&)> draw;
        const char* fault; // "" when none
    } cases[] = {
        {"a rule well below the text", [](Surface& s) { s.line(1, 1.5, 3, 1.5); }, ""},
        {"a slanting line through the text", [](Surface& s) { s.line(0.9, 0.9, 2, 1.3); }, "drawn over by a line"},
        {"a thick pen beside the text reaching into it",
         [](Surface& s) {
             // The line alone runs at y 1.2, beside the text; the case expects an overprint only
             // because of this pen width.
             s.setDrawWidth(60);
             s.line(0.5, 1.2, 3, 1.2);
         },
         "drawn over by a line"},
        {"a filled box under the text", [](Surface& s) { s.line(0.8, 0.8, 3, 1.4, Surface::Shape::FilledBox); },
         "drawn over by a filled box"},
        {"a curve through the text",
         [](Surface& s) {
             // Both ends lie below the text at y 2; only the bend at 1.2, 1.05 reaches up into it.
             s.polyline(QPolygonF({{0.5, 2}, {1.2, 1.05}, {2, 2}}), 0);
         },
         "drawn over by a curve"},
        {"a filled shape over the text",
         [](Surface& s) {
             // The triangle spans x 1.1 to 1.5 and y 0.9 to 1.3, over the start of the text
             // printed at 1, 1.
             s.polygon(QPolygonF({{1.1, 0.9}, {1.5, 0.9}, {1.3, 1.3}}), 0);
         },
         "drawn over by a filled shape"},
        {"a line past the right edge", [](Surface& s) { s.line(7, 5, 8.7, 5); }, "leaves the printable area"},
        {"a box past the bottom edge", [](Surface& s) { s.line(6, 8.4, 8, 11.5, Surface::Shape::Box); },
         "leaves the printable area"},
        {"a thick pen on the page's edge",
         [](Surface& s) {
             // The line lies on the left edge at x 0, so only this width carries its ink off the
             // paper.
             s.setDrawWidth(40);
             s.line(0, 3, 0, 6);
         },
         "leaves the printable area"},
    };
    // Each case gets a fresh device, backend and surface, so no drawing or report carries into the
    // next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer::RecordingBackend::Device device;
        device.fontMetrics = true;
        auto backend = std::make_unique<printer::RecordingBackend>(device);
        // The reference is taken before the backend is moved into the surface, which then owns it;
        // it is read only while s is still alive.
        const printer::RecordingBackend& rec = *backend;
        Surface s(std::move(backend));
        // Page units are 8.5 by 11. A line ending at x 8.7 or a box reaching y 11.5 therefore
        // passes the paper's edge.
        s.scale(0, 0, 8.5, 11);
        s.setFontSize(10);
        s.setCurrentX(1);
        s.setCurrentY(1);
        s.print(QStringLiteral("Max. depth: 30 M"));
        c.draw(s);
        s.endDoc();
        const QStringList found = overlap::overprints(rec, 10.5);
        // An empty fault means the drawing must yield no report; any reports found are joined into
        // the failure message.
        if (*c.fault == 0) {
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        } else {
            // ASSERT rather than EXPECT, so front() is never read from an empty list.
            ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
            EXPECT_TRUE(found.front().contains(QLatin1String(c.fault))) << found.front().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, OverlapCheck, ::testing::ValuesIn(testsupport::kDesktopFonts),
                         testsupport::fontParamName);

} // namespace
