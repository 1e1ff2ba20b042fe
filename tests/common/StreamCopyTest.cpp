/*
 * CopyStreamToMemory reads an input device from its current position into a QBuffer, replacing
 * whatever the buffer held, whether or not it was open. The flag decides whether the buffer ends
 * at position 0 or at its end. An input that isn't open, or a buffer that can't be written, makes
 * it throw StreamError. Pattern's data exposes a block that is lost, repeated or moved.
 */
#include "common/StreamCopy.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// Bytes that differ from block to block, so that a lost or repeated block shows.
QByteArray Pattern(qint64 size) {
  QByteArray data(size, '\0');
  for (qint64 i = 0; i < size; ++i) {
    // The i / 61440 term shifts each 61440-byte stretch. Byte 61440 is (430080 + 1) % 251 = 118,
    // not the 117 that the first term alone would give.
    data[i] = static_cast<char>((i * 7 + i / 61440) % 251);
  }
  return data;
}

// The parameter is the number of bytes copied.
class StreamCopySizeTest : public ::testing::TestWithParam<qint64> {};

TEST_P(StreamCopySizeTest, CopiesEveryByteIntoAnEmptiedBuffer) {
  const QByteArray data = Pattern(GetParam());

  // Stale contents longer than any copy, once in a closed and once in an open buffer.
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    QByteArray source = data;
    QBuffer input(&source);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    QBuffer memory;
    // The buffer holds stale bytes before the copy, so a copy that only overwrote would leave a
    // tail behind.
    memory.setData(QByteArray(4 * kStreamBlockSize, 'x'));
    if (open) {
      ASSERT_TRUE(memory.open(QIODevice::ReadWrite));
      // When the buffer is already open, its position is at the end of the stale data, so the copy
      // must reset the position as well as the size.
      memory.seek(memory.size());
    }

    CopyStreamToMemory(input, memory, true);

    // Size equal to the data proves the stale tail was cut off. Position 0 with readAll proves the
    // rewind, and atEnd proves the whole input was consumed.
    EXPECT_EQ(memory.size(), data.size());
    EXPECT_TRUE(memory.data() == data);
    EXPECT_EQ(memory.pos(), 0);
    EXPECT_TRUE(memory.readAll() == data);
    EXPECT_TRUE(input.atEnd());
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamCopySizeTest,
                         ::testing::Values(0, 1, 61439, 61440, 61441, 2 * 61440 + 17, 3 * 61440));

TEST(StreamCopyTest, WithoutRewindTheBufferStaysAtItsEnd) {
  QByteArray source = Pattern(100000);
  QBuffer input(&source);
  ASSERT_TRUE(input.open(QIODevice::ReadOnly));
  QBuffer memory;

  // Without rewind, the buffer is left positioned after the last byte copied.
  CopyStreamToMemory(input, memory, false);

  EXPECT_EQ(memory.pos(), 100000);
  EXPECT_TRUE(memory.data() == source);
}

TEST(StreamCopyTest, CopiesFromTheSourcesCurrentPosition) {
  QByteArray source = Pattern(3 * kStreamBlockSize);
  QBuffer input(&source);
  ASSERT_TRUE(input.open(QIODevice::ReadOnly));
  // Starting five bytes into the second block checks that the copy begins at the input's position,
  // not at its start, even mid-block.
  ASSERT_TRUE(input.seek(kStreamBlockSize + 5));
  QBuffer memory;

  CopyStreamToMemory(input, memory, true);

  EXPECT_TRUE(memory.data() == source.mid(kStreamBlockSize + 5));
}

TEST(StreamCopyTest, FailuresThrow) {
  QByteArray source = Pattern(10);
  // This input is never opened, so the copy throws.
  QBuffer closedInput(&source);
  QBuffer memory;
  EXPECT_THROW(CopyStreamToMemory(closedInput, memory, true), StreamError);

  QBuffer input(&source);
  ASSERT_TRUE(input.open(QIODevice::ReadOnly));
  QBuffer readOnly;
  // A buffer opened only for reading can't take the data, so the copy throws.
  ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
  EXPECT_THROW(CopyStreamToMemory(input, readOnly, true), StreamError);
}

}  // namespace
}  // namespace tresoria
