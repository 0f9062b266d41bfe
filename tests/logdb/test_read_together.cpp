// The reads of one dive share one read transaction: it ends with them, keeps
// what was written meanwhile, and is never held while the diver is asked.
#include "logdb/MDI_Module.h"
#include "tests/logdb/FakeMainWindow.h"
#include "tests/logdb/LogdbTestSupport.h"

using namespace MDI_Module;

namespace {

// Notes whether the log is held in a transaction when the reload hands over
// to the window, where the dive editor may offer to save.
class WatchingWindow : public FakeMainWindow {
public:
    std::vector<bool> heldWhenAsked;
    void UpdateMDIInfo(bool askToSave) override
    {
        heldWhenAsked.push_back(LogDatabase && LogDatabase->inTransaction());
        FakeMainWindow::UpdateMDIInfo(askToSave);
    }
};

class ReadTogetherTest : public LogWithWindow {
protected:
    void SetUp() override
    {
        LogWithWindow::SetUp();
        SetMainWindow(&watching);
    }
    WatchingWindow watching;
};

} // namespace

TEST_F(ReadTogetherTest, TheReadsOfADiveLeaveNoTransactionAndKeepWhatTheyAdd)
{
    // A downloaded dive of the maker's own model without a settings row:
    // loading it adds the row.
    const long long id = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
                                 {{QStringLiteral("DATATYPE"), 1}, {QStringLiteral("MODELID"), 6865}});
    addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("10:00"));

    ReloadDiveList();
    EXPECT_FALSE(db().inTransaction());
    ASSERT_EQ(watching.heldWhenAsked.size(), 1u);
    EXPECT_FALSE(watching.heldWhenAsked[0]) << "the save offer may wait for the diver";
    EXPECT_EQ(logdbtest::count(db(), QStringLiteral("Select count(*) from DIVE_DC_SETTINGS where DIVEID = %1").arg(id)),
              1);

    LoadCurrentDive();
    EXPECT_FALSE(db().inTransaction());

    // Inside a caller's transaction the reads join it and leave it open.
    db().beginTrans();
    {
        const ReadTogether together;
        LoadCurrentDive();
        EXPECT_TRUE(db().inTransaction());
    }
    EXPECT_EQ(db().transactionDepth(), 1);
    db().commitTrans();

    // Without a log there is nothing to hold.
    auto log = std::move(LogDatabase);
    EXPECT_NO_THROW({ const ReadTogether together; });
    LogDatabase = std::move(log);
}
