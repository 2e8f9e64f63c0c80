// The click that activates the window of the staged sample game, queued
// with the activation in any order (as window systems hand them over): it
// only brings the window forward and does not pass the page the story
// waits on. A click of the player's own after it goes on as ever.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/play_driver.h"

namespace {

constexpr pl::Point kTitleStart{262 + 60, 264 + 20};

enum Event { kFocus, kDown, kUp, kNextPump };
struct OrderCase {
  const char* name;
  std::vector<Event> events;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

struct ActivationClick : kvtest::PlayDriver, ::testing::WithParamInterface<OrderCase> {
  // Delivers the events, a kNextPump between them putting the rest into a
  // later pump.
  void Deliver(std::vector<Event> events) {
    while (!events.empty()) {
      const Event e = events.front();
      events.erase(events.begin());
      if (e == kNextPump) {
        At(1, [this, events] { Deliver(events); });
        return;
      }
      if (e == kFocus) fake.InjectFocus(true);
      if (e == kDown || e == kUp) fake.InjectMouseButton(pl::MOUSE_LEFT, e == kDown, kTextArea);
    }
  }
};

TEST_P(ActivationClick, OnlyActivatesTheWindow) {
  const OrderCase& c = GetParam();
  Do("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); }, [this] { Click(kTitleStart); },
     60000);
  ReadUntil("the first click wait", [this] { return ClickWait(); });
  std::string page;
  DoSettled("the page settled", [this] { return ClickWait(); },
            [&] {
              page = Page();
              Move(kTextArea);
              fake.InjectFocus(false);
            },
            20);
  Pause(30);
  Do("the activating click", [] { return true; }, [&] { Deliver(c.events); });
  Pause(90);
  std::string pageAfterActivation;
  bool waitingAfterActivation = false;
  Do("after the activation", [] { return true; },
     [&] {
       pageAfterActivation = Page();
       waitingAfterActivation = ClickWait();
     });
  // A click of the player's own, once the window is active, passes the page.
  ClickOn("a click of the player's", [this] { return ClickWait(); });
  Do("the next page", [&] { return Page() != page; }, {}, 3000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_FALSE(page.empty());
  EXPECT_TRUE(waitingAfterActivation);
  EXPECT_EQ(pageAfterActivation, page);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ActivationClick,
    ::testing::Values(OrderCase{"ActivationThenClick", {kFocus, kDown, kUp}},
                      OrderCase{"PressActivationRelease", {kDown, kFocus, kUp}},
                      OrderCase{"ClickThenActivation", {kDown, kUp, kFocus}},
                      OrderCase{"ClickAPumpBeforeActivation", {kDown, kUp, kNextPump, kFocus}},
                      OrderCase{"PressAPumpBeforeActivation", {kDown, kNextPump, kFocus, kUp}},
                      OrderCase{"ActivationThenAHeldPress", {kFocus, kDown, kNextPump, kNextPump, kUp}}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

}  // namespace
