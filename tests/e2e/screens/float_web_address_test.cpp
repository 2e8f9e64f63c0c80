// `float(11, text)` hands the text to the system's opener only when it is a
// web address (http or https with a host); anything else is reported in the
// script-error box and opens nothing, and the script goes on either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Texts;
using kvtest::Utf8;

struct Case {
  const char* what;
  const char* address;  // as the script writes it, between the quotes
  bool opens;
};
const Case kCases[] = {
    {"https address", "https://example.com/news?id=3", true},
    {"http address", "http://example.com", true},
    {"upper-case scheme", "HTTPS://EXAMPLE.COM/", true},
    {"a local file", "file:///etc/passwd", false},
    {"a program path", "/usr/bin/xterm", false},
    {"a bare name", "readme.txt", false},
    {"another scheme", "javascript:alert(1)", false},
    {"no host", "http:///etc/passwd", false},
    {"scheme alone", "https://", false},
    {"a look-alike scheme", "httpx://example.com", false},
    {"no slashes", "https:example.com", false},
    {"empty text", "", false},
};

struct FloatWebAddress : kvtest::SceneScript, ::testing::WithParamInterface<Case> {};

TEST_P(FloatWebAddress, OnlyAWebAddressIsOpened) {
  const Case& c = GetParam();
  startScript = Script({"var(%after)", std::string("float(11,\"") + c.address + "\")", "%after=1"});
  int after = -1;
  onPump = [&](int count) {
    if (count == 30) {
      after = Var("after");
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(after, 1) << "the script went on";
  const std::vector<pl::RecordedBox> boxes = OtherBoxes();
  if (c.opens) {
    ASSERT_EQ(fake.openedUrls.size(), 1u);
    EXPECT_EQ(fake.openedUrls[0], c.address);
    EXPECT_TRUE(boxes.empty()) << Texts(boxes);
  } else {
    EXPECT_TRUE(fake.openedUrls.empty()) << fake.openedUrls[0];
    ASSERT_EQ(boxes.size(), 1u) << Texts(fake.boxes);
    EXPECT_EQ(Utf8(boxes[0].caption), "デバッグ");
    EXPECT_EQ(Utf8(boxes[0].text), "floatコマンドの引数が不正です。");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatWebAddress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return kvtest::CaseName(i.param.what); });

}  // namespace
