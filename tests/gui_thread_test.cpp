/*
 * Checks that closures posted from other threads, or from a closure already running, are run by
 * the event loop on the GUI thread. Each test opens the mailbox before it posts, then lets
 * qWaitFor turn the loop until the expected results are in.
 */
#include "app/core/gui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <thread>
#include <vector>

namespace velmo::testing_support {
namespace {

TEST(GuiThreadTest, NewsFromManyThreadsArrivesWholeInTheirOrderOnTheGuiThread) {
  open_gui_thread_mailbox();
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;  // far more than the pipe holds unread bytes for
  // Needs no lock: the posting threads only pass the references on, and the closures that write
  // run on one thread, which the flag checks.
  std::vector<std::vector<int>> arrived(kThreads);
  bool all_on_gui_thread = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &arrived, &all_on_gui_thread] {
      for (int i = 0; i < kEach; ++i) {
        post_to_gui_thread([t, i, &arrived, &all_on_gui_thread] {
          all_on_gui_thread &= QThread::currentThread() == QCoreApplication::instance()->thread();
          arrived[t].push_back(i);
        });
      }
    });
  }
  // Nothing is read until the threads are joined, so a post that waited for room would hang the
  // test here.
  for (auto& thread : threads) thread.join();  // every post was made before the loop runs
  EXPECT_TRUE(arrived[0].empty()) << "only the event loop delivers";
  const auto all_arrived = [&arrived] {
    for (const auto& from_one : arrived) {
      if (from_one.size() != kEach) return false;
    }
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor(all_arrived, 10'000));
  EXPECT_TRUE(all_on_gui_thread);
  // Order is promised per posting thread only; how the four mix is left open.
  for (const auto& from_one : arrived) {
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(from_one[i], i) << "out of order";
  }
}

TEST(GuiThreadTest, NewsPostedWhileNewsRunsArrivesToo) {
  open_gui_thread_mailbox();
  int steps = 0;
  post_to_gui_thread([&steps] {
    ++steps;
    // Posted from inside a delivery, so a mailbox holding a plain mutex while it runs closures
    // would deadlock here.
    post_to_gui_thread([&steps] { ++steps; });
  });
  EXPECT_TRUE(QTest::qWaitFor([&steps] { return steps == 2; }, 5'000));
}

}  // namespace
}  // namespace velmo::testing_support
