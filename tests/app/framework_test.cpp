// The framework layer without a window: the wait-cursor count, the names taken
// from the executable's path and the message-map lookup.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/framework/cmd_target.h"
#include "app/framework/win_app.h"

namespace {

// With a null instance, LoadCursorA returns a predefined system cursor, so the tests can compare
// these handles directly with what GetCursor reports.
HCURSOR SystemCursor(LPCSTR id)
{
    return LoadCursorA(nullptr, id);
}

// Each test gets a new CWinApp, so the wait-cursor count starts fresh, while the three cursor
// handles are loaded again for every test.
class WaitCursorTest : public ::testing::Test {
protected:
    CWinApp app;
    const HCURSOR arrow = SystemCursor(IDC_ARROW);
    const HCURSOR cross = SystemCursor(IDC_CROSS);
    const HCURSOR wait = SystemCursor(IDC_WAIT);
};

TEST_F(WaitCursorTest, NestedBeginsRestoreTheCursorOfTheFirst)
{
    // If the arrow and wait handles were the same, the table below could not tell a restored
    // cursor from a wait cursor still showing.
    ASSERT_NE(arrow, wait);
    SetCursor(arrow);
    struct Step {
        int delta;
        int count;
        HCURSOR shown;
    };
    // Traced: begin (+1) gives count 1 and the wait cursor, a nested begin gives 2 and still wait,
    // the first end leaves 1 and wait, and the last end reaches 0 and restores the arrow that was
    // current before the first begin.
    const Step steps[] = {
        {1, 1, wait},
        {1, 2, wait},
        {-1, 1, wait},
        {-1, 0, arrow},
    };
    for (const Step& step : steps) {
        app.DoWaitCursor(step.delta);
        EXPECT_EQ(app.m_nWaitCursorCount, step.count);
        EXPECT_EQ(GetCursor(), step.shown) << "after " << step.delta << " to " << step.count;
    }
}

TEST_F(WaitCursorTest, EndWithoutBeginStaysAtZero)
{
    SetCursor(cross);
    app.DoWaitCursor(1);
    app.DoWaitCursor(-1);
    EXPECT_EQ(GetCursor(), cross);
    // An end with the count already at 0 must leave the count at 0, not −1, and must not change
    // the cursor.
    app.DoWaitCursor(-1);
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    EXPECT_EQ(GetCursor(), cross);
    // The next begin counts from 0 again and its end restores.
    SetCursor(arrow);
    app.DoWaitCursor(1);
    EXPECT_EQ(app.m_nWaitCursorCount, 1);
    EXPECT_EQ(GetCursor(), wait);
    app.DoWaitCursor(-1);
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    EXPECT_EQ(GetCursor(), arrow);
}

// Had the second begin saved the current cursor, it would save the wait cursor, and the final end
// would restore wait instead of cross.
TEST_F(WaitCursorTest, SecondBeginKeepsTheCursorToRestore)
{
    SetCursor(cross);
    app.DoWaitCursor(1);
    app.DoWaitCursor(1); // the wait cursor is current now; it must not be kept
    app.DoWaitCursor(-1);
    app.DoWaitCursor(-1);
    EXPECT_EQ(GetCursor(), cross);
}

TEST(ModulePath, GivesApplicationNameAndHelpFile)
{
    struct Case {
        const char* module;
        const char* appName;
        const char* helpPath;
    };
    // Only the part after the last backslash and before its last dot is the name. "My.Copy.exe"
    // keeps its inner dot, "dir.v2" shows that a dot in a folder is ignored and that a file
    // without an extension just gets ".HLP", and ".EXE" shows that upper case is stripped too.
    const Case cases[] = {
        {"C:\\Program Files\\Banksmith\\Banksmith.exe", "Banksmith",
         "C:\\Program Files\\Banksmith\\Banksmith.HLP"},
        {"Z:\\tmp\\My.Copy.exe", "My.Copy", "Z:\\tmp\\My.Copy.HLP"},
        {"C:\\dir.v2\\Tool", "Tool", "C:\\dir.v2\\Tool.HLP"},
        {"Banksmith.EXE", "Banksmith", "Banksmith.HLP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppNameFromModulePath(c.module), c.appName) << c.module;
        EXPECT_EQ(HelpPathFromModulePath(c.module), c.helpPath) << c.module;
    }
}

// SetRegistryKey stores the key, but the profile name stays the application name rather than the
// key.
TEST(ModulePath, RegistryKeyIsOnlyRecorded)
{
    CWinApp app;
    app.m_pszAppName = "Banksmith";
    app.SetRegistryKey("Some Key");
    EXPECT_EQ(app.m_pszRegistryKey, "Some Key");
    EXPECT_EQ(app.m_pszProfileName, "Banksmith");
}

// A base and a derived handler class, to see which map answers.
class BaseTarget : public CCmdTarget {
public:
    const MessageMap* GetMessageMap() const override
    {
        // Function statics are built on the first call and reused, so every instance shares one
        // map that chains to the CCmdTarget map.
        static const MessageMapEntry entries[] = {
            OnCommand<BaseTarget, &BaseTarget::OnFirst>(100),
            OnCommand<BaseTarget, &BaseTarget::OnSecond>(200),
        };
        static const MessageMap map = MakeMessageMap(CCmdTarget::GetMessageMap(), entries);
        return &map;
    }
    void OnFirst() { calls += "base-first "; }
    void OnSecond() { calls += "base-second "; }
    std::string calls;
};

class DerivedTarget : public BaseTarget {
public:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnClicked<DerivedTarget, &DerivedTarget::OnOwnFirst>(100),
            OnMessage<DerivedTarget, &DerivedTarget::OnPaint>(WM_PAINT),
        };
        // This map chains to BaseTarget's map, so a lookup tries these entries first and then
        // falls back to the base entries.
        static const MessageMap map = MakeMessageMap(BaseTarget::GetMessageMap(), entries);
        return &map;
    }
    void OnOwnFirst() { calls += "derived-first "; }
    void OnPaint() { calls += "paint "; }
};

TEST(MessageMap, DerivedEntriesComeFirstThenTheBaseMap)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        bool handled;
        const char* calls;
    };
    // Because BN_CLICKED is 0, the first two rows differ only in the ID. ID 100 reaches the
    // derived handler even though the base map also has 100, and 200 falls through to the base.
    // 200 with EN_CHANGE and 300 match nothing, and WM_SYSCOMMAND has no entry.
    const Case cases[] = {
        {WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), true, "derived-first "},
        {WM_COMMAND, MAKEWPARAM(200, 0), true, "base-second "},
        {WM_COMMAND, MAKEWPARAM(200, EN_CHANGE), false, ""}, // another notification
        {WM_COMMAND, MAKEWPARAM(300, 0), false, ""},
        {WM_PAINT, 0, true, "paint "},
        {WM_SYSCOMMAND, SC_CLOSE, false, ""},
    };
    for (const Case& c : cases) {
        // A new target for each case, so calls holds only that case's handler output.
        DerivedTarget target;
        LRESULT result = -1;
        EXPECT_EQ(target.HandleMapped(c.message, c.wParam, 0, result), c.handled)
            << c.message << " " << c.wParam;
        EXPECT_EQ(target.calls, c.calls);
    }
}

} // namespace
