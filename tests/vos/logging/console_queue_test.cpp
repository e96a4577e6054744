// The queue of lines for stderr holds no more than its bound, and what it gives up at the end counts every line
// stderr never got: those it holds, the gaps before them, and those dropped after the last line let in.
#include <gtest/gtest.h>

#include <string>

#include "vos/logging/console_queue.h"
#include "vos/logging/logging.h"

namespace {

using vos::logging::ConsoleQueue;

TEST(ConsoleQueueTest, ItHoldsNoMoreLinesNorBytesThanItsBound) {
  struct Case {
    const char* name;
    size_t max_lines, max_bytes, line_bytes;
    size_t fits;  // lines let in before the first is dropped
  };
  const Case cases[] = {
      {"the program's bound of lines", vos::logging::kConsoleQueueLines, vos::logging::kConsoleQueueBytes, 10,
       vos::logging::kConsoleQueueLines},
      {"the program's bound of bytes", vos::logging::kConsoleQueueLines, vos::logging::kConsoleQueueBytes, 1000,
       vos::logging::kConsoleQueueBytes / 1000},
      {"bytes that fill the bound exactly", 10, 40, 10, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleQueue queue(c.max_lines, c.max_bytes);
    const std::string line(c.line_bytes, 'x');
    for (size_t i = 0; i < c.fits; ++i) ASSERT_TRUE(queue.Push(line)) << "line " << i;
    EXPECT_FALSE(queue.Push(line)) << "one line more than its bound";
    EXPECT_EQ(queue.size(), c.fits);
    // A line taken out makes room for one, which carries the count of the line dropped before it.
    ASSERT_TRUE(queue.Pop().has_value());
    EXPECT_TRUE(queue.Push(line));
    EXPECT_FALSE(queue.Push(line));
    ConsoleQueue::Line first = *queue.Pop();
    EXPECT_EQ(first.dropped_before, 0u);
    while (queue.size() > 1) queue.Pop();
    EXPECT_EQ(queue.Pop()->dropped_before, 1u);
  }
}

TEST(ConsoleQueueTest, GivingUpCountsEveryLineItHoldsAndEveryLineItDropped) {
  ConsoleQueue queue(3, 1000);
  for (int i = 0; i < 5; ++i) queue.Push("line\n");  // 3 in, 2 dropped
  queue.Pop();
  queue.Push("line\n");  // in, after a gap of 2
  for (int i = 0; i < 4; ++i) queue.Push("line\n");  // dropped after the last line let in
  queue.CountDropped();                               // a line there was no memory for
  // Held: 3 lines; dropped: 2 before the last one let in, 5 after it.
  EXPECT_EQ(queue.GiveUp(), 3u + 2u + 5u);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.GiveUp(), 0u);
  EXPECT_TRUE(queue.Push("line\n"));
  EXPECT_EQ(queue.Pop()->dropped_before, 0u) << "a count given up is not said again";
}

}  // namespace
