/*
 * Checks which exceptions thrown in slots, guarded calls and timer callbacks arrive at the handler
 * set with ui::setExceptionHandler. Each test installs a recorder through HandlerScope, provokes a
 * throw and then compares what was collected in Caught.
 */
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
struct Caught {
    QStringList classes;
    QList<QObject *> senders;
};

class HandlerScope {
public:
    explicit HandlerScope(Caught &c)
    {
        // The lambda holds a reference to the Caught, so the test must declare that object before
        // the scope, which is then destroyed first.
        ui::setExceptionHandler([&c](QObject *sender, const std::exception &e) {
            auto *err = dynamic_cast<const core::Error *>(&e);
            c.classes << QString::fromLatin1(err ? err->className() : "std");
            c.senders << sender;
        });
    }
    // Without this reset the handler would outlive the test and write into a local that is gone.
    ~HandlerScope() { ui::setExceptionHandler({}); }
};
} // namespace

TEST(ExceptionHook, ThrowInSlotReachesHandlerOnce)
{
    Caught caught;
    HandlerScope scope(caught);
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw core::RangeError("out of range"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(caught.classes.size(), 1);
    EXPECT_EQ(caught.classes.first(), "ERangeError");
    EXPECT_EQ(caught.senders.first(), &button);
}

TEST(ExceptionHook, SilentAbortReachesNobody)
{
    Caught caught;
    HandlerScope scope(caught);
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw core::Abort(); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The result tells whether the callable finished: true for the empty one, false for the Abort,
    // although the handler hears of neither.
    EXPECT_TRUE(ui::guarded(nullptr, [] {}));
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw core::Abort(); }));
    EXPECT_TRUE(caught.classes.isEmpty());
}

TEST(ExceptionHook, GuardedCallAndTimerReachHandler)
{
    Caught caught;
    HandlerScope scope(caught);
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw core::ConvertError("'x' is not a valid date"); }));
    QTimer::singleShot(0, [] { throw core::EngineError({core::engine::entry(core::engine::KeyViolation, "dup")}); });
    // The timer fires only once events are processed, which this wait does, so its error is
    // recorded second.
    QTest::qWait(20);
    ASSERT_EQ(caught.classes.size(), 2);
    EXPECT_EQ(caught.classes.at(0), "EConvertError");
    EXPECT_EQ(caught.classes.at(1), "EDBEngineError");
}
