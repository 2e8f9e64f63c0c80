// `def` with nothing after the name makes an integer 0 that expressions
// can use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Texts;

struct DefValue : kvtest::SceneScript {};

TEST_F(DefValue, DefWithoutAValueMakesAZeroIntegerForExpressions) {
  struct Case {
    const char* name;   // as written after `def`
    const char* value;  // what follows it
    std::int32_t expected;
  };
  // The name follows the word directly (command lines lose their blanks),
  // so it begins with a two-byte character.
  const Case cases[] = {
      {"零", "", 5},
      {"空値", "", 5},
      {"負", "-3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + c.value);
    const std::string name = c.name;
    startScript = pl::Utf8ToCp932(Script({"var(%r,%done)", "%r=-1", "def" + name + c.value, "%r=%" + name + "+5",
                                          "%done=1"}));
    fake.boxes.clear();
    std::int32_t r = -999, done = -1;
    bool quitting = false;
    onPump = [&](int count) {
      if (quitting) return;
      done = Var("done");
      if (done == 1 || count > 300) {
        r = Var("r");
        quitting = true;
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(r, c.expected);
    EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  }
}

}  // namespace
