#pragma once
// The board's tests parse small documents written in the test itself.
#include "game/shell/XmlHelpers.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace BoardTest {

// A document parsed from text; the test fails when it is not well formed.
inline std::unique_ptr<XmlDocument> Parse(const std::string& text)
{
    auto document = std::make_unique<XmlDocument>();
    EXPECT_TRUE(XmlLoadBuffer(text.data(), text.size(), *document)) << text;
    return document;
}

} // namespace BoardTest
