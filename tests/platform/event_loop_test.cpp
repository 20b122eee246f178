/*
 * Checks when the idle handler may run and what happens to exceptions that reach the event loop.
 * Idle work belongs to a waiting loop: ProcessMessages() must not start it, and an open message
 * box or an IdleBlocker holds it back. Exceptions from the idle handler or from Guarded() end up
 * as message boxes, which the tests catch with an answerer.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/event_loop.h"

namespace limnara {
namespace {

// Lets the application's loop wait once, as it does between two commands.
void LetLoopWait() {
  // The zero timer fires once the loop runs, so exec() returns by itself soon after.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

class IdleHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIdleHandler([this] { ++idles; });
  }
  void TearDown() override {
    // The handler captures this fixture and must be gone before the fixture is destroyed.
    SetIdleHandler(nullptr);
    SetMessageBoxAnswerer(nullptr);
  }
  int idles = 0;
};

TEST_F(IdleHandler, RunsWhenALoopWaitsNeverInsideProcessMessages) {
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(idles, 0);
  LetLoopWait();
  EXPECT_GE(idles, 1);
}

TEST_F(IdleHandler, DoesNotRunWhileAMessageBoxIsOpen) {
  // Starts at -1, so a box that never opened cannot pass for one without idle calls.
  int idlesInsideBox = -1;
  SetMessageBoxAnswerer([&](const MessageBoxRequest&) {
    // The box's own loop waits like any other; the idle work must stay out of it.
    const int before = idles;
    LetLoopWait();
    idlesInsideBox = idles - before;
    EXPECT_TRUE(IdleBlocked());
    return MsgResult::Ok;
  });
  ShowMessage(QStringLiteral("hello"));
  EXPECT_EQ(idlesInsideBox, 0);
  EXPECT_FALSE(IdleBlocked());
  // Closing the box has to lift the block, so the same wait now reaches the handler.
  LetLoopWait();
  EXPECT_GE(idles, 1);
}

TEST_F(IdleHandler, ABlockerKeepsItOutAndAFailingHandlerIsReported) {
  {
    IdleBlocker blocker;
    LetLoopWait();
    EXPECT_EQ(idles, 0);
  }
  QStringList shown;
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    shown << r.text;
    EXPECT_EQ(r.icon, MsgIcon::Error);
    return MsgResult::Ok;
  });
  SetIdleHandler([] { throw std::runtime_error("idle failed"); });
  LetLoopWait();
  // value(0) gives an empty string if nothing was shown, so the check fails without reading past
  // the list.
  EXPECT_EQ(shown.value(0), QStringLiteral("idle failed"));
}

struct CustomError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(Exceptions, ClassNamesReadAsInTheSource) {
  EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "std::runtime_error");
  EXPECT_EQ(ExceptionClassName(CustomError("x")), "limnara::(anonymous namespace)::CustomError");
  EXPECT_EQ(ExceptionClassName(std::bad_alloc()), "std::bad_alloc");
}

TEST(Exceptions, GuardedHandlersNeverLetOneThrough) {
  QStringList shown;
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    shown << r.text;
    return MsgResult::Ok;
  });
  EXPECT_NO_THROW(Guarded([] { throw std::logic_error("broken"); }));
  // A thrown int carries no message, so just the number of boxes is checked for it.
  EXPECT_NO_THROW(Guarded([] { throw 42; }));
  SetMessageBoxAnswerer(nullptr);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], QStringLiteral("broken"));
}

}  // namespace
}  // namespace limnara
