#pragma once

// Waiting in a test for what another process or a queued call does: the event
// loop runs until the condition holds or five seconds pass, then the gtest
// assertion judges, so a time-out fails the test like any other assertion
// (which is why the wait's own answer is not needed).
// (Qt's QTRY_ macros report to Qt's own test runner, which gtest never hears.)

#include <QTest>

#include <gtest/gtest.h>

#define EXPECT_EVENTUALLY_EQ(actual, expected)                           \
  do {                                                                   \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5000); \
    EXPECT_EQ(actual, expected);                                         \
  } while (false)

#define EXPECT_EVENTUALLY_TRUE(condition)                                      \
  do {                                                                         \
    (void)QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000); \
    EXPECT_TRUE(condition);                                                    \
  } while (false)
