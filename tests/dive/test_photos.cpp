// The photo page on real image files: adding, stepping, captions kept per
// file, a file shared by two dives, a path with an apostrophe, files that
// have gone and folders that can't be reached.
#include "tests/dive/DiveTestSupport.h"

#include <QDir>
#include <QImage>
#include <QLabel>

using namespace divetest;

namespace {

QString WriteImage(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

long long PhotoRows(long long diveId)
{
    return LogDatabase->scalar(QStringLiteral("Select count(*) from PHOTOS where DIVEID = ?"), {diveId}).toLongLong();
}

QString Caption(const QString& path)
{
    return LogDatabase->scalar(QStringLiteral("Select CAPTION from PHOTOS where PATH = ?"), {path}).toStringOr("Null");
}

} // namespace

TEST_F(DiveEditorTest, PhotosAreAddedSteppedAndCaptionedPerFile)
{
    testsupport::TempDir pictures;
    const QString a = WriteImage(pictures.file("a.jpg"), 800, 600, "JPG");
    const QString b = WriteImage(pictures.file("O'Brien.BMP"), 600, 800, "BMP");
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LastPhotoIndex, -1);

    // Add both; adding one again adds no second row but remembers the folder.
    for (const QString& file : {a, b, a}) {
        dialogs::queueFile(file);
        e->Cmd_ItemClick(QStringLiteral("Add"));
    }
    EXPECT_TRUE(msgbox::asked().isEmpty()) << Prompts().join(u'|').toStdString();
    EXPECT_EQ(PhotoRows(ids[0]), 2);
    EXPECT_EQ(LastPhotoPath, QFileInfo(a).absolutePath());
    EXPECT_EQ(e->LastPhotoIndex, 1);
    EXPECT_EQ(e->Cmd()->item(QStringLiteral("Panel")).caption(), QStringLiteral("1 of 2"));
    // The dialog offers both kinds of file in any case.
    ASSERT_FALSE(dialogs::asked().isEmpty());
    const QString filter = dialogs::asked().last().request.filter;
    EXPECT_TRUE(filter.contains("*.BMP") && filter.contains("*.jpg") && filter.contains("*.JPG") && filter.contains("*.bmp"));

    // A caption with an apostrophe, then Next: stored before the move.
    e->CapTxt()->setText(QStringLiteral("Divers' reef"));
    e->Cmd_ItemClick(QStringLiteral("Next"));
    EXPECT_EQ(e->PhotoIndex, 1);
    EXPECT_EQ(e->Cmd()->item(QStringLiteral("Panel")).caption(), QStringLiteral("2 of 2"));
    const QString first = e->PhotoPaths.at(0);
    EXPECT_EQ(Caption(first), QStringLiteral("Divers' reef"));
    // A caption typed, then a click on another thumbnail: stored too.
    e->CapTxt()->setText(QStringLiteral("O'Brien's wreck"));
    e->Photos_MouseDown(0);
    EXPECT_EQ(Caption(e->PhotoPaths.at(1)), QStringLiteral("O'Brien's wreck"));
    EXPECT_EQ(e->CapTxt()->text(), QStringLiteral("Divers' reef"));
    // Next on the last and Prev on the first keep the index.
    e->Cmd_ItemClick(QStringLiteral("Prev"));
    EXPECT_EQ(e->PhotoIndex, 0);
    e->Cmd_ItemClick(QStringLiteral("Last"));
    e->Cmd_ItemClick(QStringLiteral("Next"));
    EXPECT_EQ(e->PhotoIndex, 1);
    EXPECT_TRUE(msgbox::asked().isEmpty()) << Prompts().join(u'|').toStdString();

    // The second dive holds the same file: it shows its caption; deleting it
    // there leaves the first dive's row.
    ShowDive(1);
    dialogs::queueFile(b);
    e->Cmd_ItemClick(QStringLiteral("Add"));
    EXPECT_EQ(PhotoRows(ids[1]), 1);
    EXPECT_EQ(e->CapTxt()->text(), QStringLiteral("O'Brien's wreck"));
    e->Cmd_ItemClick(QStringLiteral("Delete"));
    EXPECT_EQ(PhotoRows(ids[1]), 0);
    EXPECT_EQ(PhotoRows(ids[0]), 2);
    EXPECT_EQ(e->LastPhotoIndex, -1);
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_TRUE(msgbox::asked().isEmpty()) << Prompts().join(u'|').toStdString();

    // Cancelling the dialog changes nothing.
    LastPhotoPath = QStringLiteral("/nowhere");
    dialogs::queueFile(QString());
    e->Cmd_ItemClick(QStringLiteral("Add"));
    EXPECT_EQ(LastPhotoPath, QStringLiteral("/nowhere"));
    EXPECT_EQ(PhotoRows(ids[1]), 0);
}

TEST_F(DiveEditorTest, GoneFilesAreForgottenOnlyWhereTheirFolderIsThere)
{
    testsupport::TempDir pictures;
    const QString kept = WriteImage(pictures.file("kept.jpg"), 100, 100, "JPG");
    const QString gone = pictures.file("gone.jpg");
    const QString unmounted = QStringLiteral("/no/such/share/photo.jpg");
    const auto ids = StartWith({{0, 0, {}}});
    for (const QString& path : {kept, gone, unmounted})
        LogDatabase->execute(QStringLiteral("Insert into PHOTOS (DIVEID, PATH, CAPTION) values (?, ?, 'x')"),
                             {ids[0], path});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PhotoPaths, QStringList({kept}));
    const QStringList rows = [&] {
        QStringList out;
        auto rs = LogDatabase->openRecordset(QStringLiteral("Select PATH from PHOTOS order by PATH"), dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(0).toString();
        return out;
    }();
    EXPECT_TRUE(rows.contains(kept));
    EXPECT_TRUE(rows.contains(unmounted));
    EXPECT_FALSE(rows.contains(gone));
}

TEST_F(DiveEditorTest, TheSaveStoresTheCaptionOfTheShownPhoto)
{
    testsupport::TempDir pictures;
    const QString a = WriteImage(pictures.file("it's.jpg"), 320, 200, "JPG");
    const auto ids = StartWith({{0, 0, {}}});
    LogDatabase->execute(QStringLiteral("Insert into PHOTOS (DIVEID, PATH, CAPTION) values (?, ?, '')"), {ids[0], a});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    e->CapTxt()->setText(QStringLiteral("Seal's cave"));
    DiveFormState = 2;
    EXPECT_TRUE(e->Dive_IsAnyChange());
    e->DIVE_Update_DiveData();
    EXPECT_EQ(Caption(a), QStringLiteral("Seal's cave"));
}
