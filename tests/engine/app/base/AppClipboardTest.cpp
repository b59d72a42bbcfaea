// The application's clipboard calls, narrow and wide, over one clipboard.
#include "TestApp.h"

#include <gtest/gtest.h>

namespace {

using namespace KestoTest;

class AppClipboard : public ::testing::Test
{
protected:
    TempConfigHome mHome;
    FakeServices mFakes;
};

TEST_F(AppClipboard, WideTextRoundTripAsUtf8)
{
    TestApp app(mFakes);
    const std::u16string cyrillic = u"\u0418\u0433\u0440\u043e\u043a_1";
    app.CopyToClipboardWide(cyrillic);
    EXPECT_EQ(mFakes.clipboard.utf8, "\xd0\x98\xd0\xb3\xd1\x80\xd0\xbe\xd0\xba_1");
    EXPECT_EQ(app.GetClipboardTextWide(), cyrillic);
    // The narrow call reads the same clipboard.
    EXPECT_EQ(app.GetClipboardText(), "?????_1");
    app.CopyToClipboard("Caf\xe9");
    EXPECT_EQ(app.GetClipboardTextWide(), u"Caf\u00e9");
    app.CopyToClipboardWide(u"");
    EXPECT_EQ(app.GetClipboardTextWide(), u"");
    EXPECT_EQ(mFakes.clipboard.setCount, 3);
}

} // namespace
